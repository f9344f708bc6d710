// ANY values that carry an OCTET STRING alone or paired with a 32-bit
// INTEGER, in either order: the shapes of cipher parameters.
#include <cstdint>
#include <cstring>

#include "include/internal/asn1_octet_int.h"
#include "include/korvane/asn1.h"
#include "include/korvane/asn1err.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/err.h"

namespace {

// Stores a byte string, or a byte string and a 32-bit number, in an ASN1_TYPE and reads them back.
// The lone string is held directly; a pair is packed as a SEQUENCE through a struct whose template
// sets the field order, which is why two mirrored structs exist. set_pair fills such a struct on
// the stack and packs it, while get_pair unpacks one, copies the parts out and frees it. The
// getters answer the string's full length, or -1 with an error raised.
struct IntOctet {
  int32_t num;
  ASN1_OCTET_STRING *oct;
};

struct OctetInt {
  ASN1_OCTET_STRING *oct;
  int32_t num;
};

// The flag must match the member: num lies inside the struct and needs ASN1_TFLG_EMBED, while oct
// is a pointer and must go without it.
const ASN1_TEMPLATE kIntOctetFields[] = {
    KRVN_ASN1_TT(ASN1_TFLG_EMBED, 0, IntOctet, num, INT32),
    KRVN_ASN1_TT(0, 0, IntOctet, oct, ASN1_OCTET_STRING),
};

const ASN1_TEMPLATE kOctetIntFields[] = {
    KRVN_ASN1_TT(0, 0, OctetInt, oct, ASN1_OCTET_STRING),
    KRVN_ASN1_TT(ASN1_TFLG_EMBED, 0, OctetInt, num, INT32),
};

}  // namespace

KRVN_ASN1_SEQUENCE_ITEM(krvn_asn1_int_octet, IntOctet, kIntOctetFields, nullptr)
KRVN_ASN1_SEQUENCE_ITEM(krvn_asn1_octet_int, OctetInt, kOctetIntFields, nullptr)

namespace {

// Copies what fits of the string and answers its full length.
int copy_out(const ASN1_OCTET_STRING *oct, unsigned char *data, int max_len) {
  const int len = ASN1_STRING_length(oct);
  // With 16 bytes stored and max_len 8, 8 bytes are copied and 16 is returned, so a result above
  // max_len tells the caller the data was cut. A zero or negative max_len copies nothing.
  const int n = len < max_len ? len : max_len;
  if (data != nullptr && n > 0) std::memcpy(data, ASN1_STRING_get0_data(oct), static_cast<size_t>(n));
  return len;
}

template <class Pair>
int set_pair(ASN1_TYPE *a, const ASN1_ITEM *it, long num, const unsigned char *data, int len) {
  // Without a value to fill the packed sequence would have no owner. The
  // INTEGER is 32 bits wide wherever long is wider.
  if (a == nullptr || num < INT32_MIN || num > INT32_MAX) return 0;
  Pair pair{};
  pair.num = static_cast<int32_t>(num);
  // The string lives on the stack and borrows the caller's bytes, so neither it nor the pair may
  // be freed as a decoded one would be.
  ASN1_OCTET_STRING oct{};
  oct.type = V_ASN1_OCTET_STRING;
  oct.length = len;
  oct.data = const_cast<unsigned char *>(data);
  pair.oct = &oct;
  return ASN1_TYPE_pack_sequence(it, &pair, &a) != nullptr ? 1 : 0;
}

template <class Pair>
int get_pair(const ASN1_TYPE *a, const ASN1_ITEM *it, long *num, unsigned char *data, int max_len) {
  Pair *pair = nullptr;
  // The type is tested before the union is read as a sequence; a wrong type, an empty value and a
  // failed unpack all end in the same error.
  if (a != nullptr && a->type == V_ASN1_SEQUENCE && a->value.sequence != nullptr)
    pair = static_cast<Pair *>(ASN1_TYPE_unpack_sequence(it, a));
  if (pair == nullptr) {
    ERR_raise(ERR_LIB_ASN1, ASN1_R_DATA_IS_WRONG);
    return -1;
  }
  if (num != nullptr) *num = pair->num;
  // The bytes must be copied before the free below, which releases pair->oct along with the pair.
  const int len = copy_out(pair->oct, data, max_len);
  ASN1_item_free(reinterpret_cast<ASN1_VALUE *>(pair), it);
  return len;
}

}  // namespace

extern "C" {

int ASN1_TYPE_set_octetstring(ASN1_TYPE *a, const unsigned char *data, int len) {
  ASN1_OCTET_STRING *os = ASN1_OCTET_STRING_new();
  if (os == nullptr) return 0;
  if (ASN1_OCTET_STRING_set(os, data, len) == 0) {
    ASN1_OCTET_STRING_free(os);
    return 0;
  }
  // The ASN1_TYPE owns os from here on, so it is not freed on this path. The failures above leave
  // the old value of a in place.
  ASN1_TYPE_set(a, V_ASN1_OCTET_STRING, os);
  return 1;
}

int ASN1_TYPE_get_octetstring(const ASN1_TYPE *a, unsigned char *data, int max_len) {
  if (a == nullptr || a->type != V_ASN1_OCTET_STRING || a->value.octet_string == nullptr) {
    ERR_raise(ERR_LIB_ASN1, ASN1_R_DATA_IS_WRONG);
    return -1;
  }
  return copy_out(a->value.octet_string, data, max_len);
}

int ASN1_TYPE_set_int_octetstring(ASN1_TYPE *a, long num, const unsigned char *data, int len) {
  return set_pair<IntOctet>(a, krvn_asn1_int_octet_it(), num, data, len);
}

int ASN1_TYPE_get_int_octetstring(const ASN1_TYPE *a, long *num, unsigned char *data, int max_len) {
  return get_pair<IntOctet>(a, krvn_asn1_int_octet_it(), num, data, max_len);
}

int krvn_asn1_type_set_octetstring_int(ASN1_TYPE *a, long num, const unsigned char *data, int len) {
  return set_pair<OctetInt>(a, krvn_asn1_octet_int_it(), num, data, len);
}

int krvn_asn1_type_get_octetstring_int(const ASN1_TYPE *a, long *num, unsigned char *data, int max_len) {
  return get_pair<OctetInt>(a, krvn_asn1_octet_int_it(), num, data, max_len);
}
}
