// INTEGER and ENUMERATED values to and from big numbers, 64-bit integers
// and long (32 bits on the target; the host's wider long is held to the
// same range so that both give the same answers).
#include <stddef.h>
#include <stdint.h>

#include "crypto/asn1/asn1_local.h"
#include "include/internal/err.h"
#include "include/korvane/bn.h"
#include "include/korvane/err.h"

// Errors of these conversions belong with the content coding.
#undef KRVN_FILE
#define KRVN_FILE "crypto/asn1/a_int"

namespace {

// The largest magnitude a non-negative int64_t can hold. A negative value may go one further,
// which is how asn1_get_int64 tells INT64_MIN from a value out of range.
constexpr uint64_t kInt64Max = 0x7fffffffffffffffull;

// Drops the sign mark, so a negative INTEGER still compares equal to the INTEGER kind.
int kind_of(const ASN1_STRING *a) { return a->type & ~V_ASN1_NEG; }

// Fills ai, or a new string when ai is null, with the big-endian magnitude of bn; the sign is kept
// in the type alone. On failure a new string is freed, while a caller's ai stays with the caller
// but has already taken the new type.
ASN1_STRING *bn_to_asn1_string(const BIGNUM *bn, ASN1_STRING *ai, int kind) {
  ASN1_STRING *ret = ai;
  if (ret == nullptr) {
    ret = ASN1_STRING_type_new(kind);
    KRVN_RAISE_RETURN_IF(ret == nullptr, ERR_LIB_ASN1, ERR_R_NESTED_ASN1_ERROR, nullptr);
  } else {
    ret->type = kind;
  }
  // Zero gets no sign mark. ENUMERATED's tag 10 already contains the bit of INTEGER's tag 2, so
  // or-ing in the INTEGER constant marks either kind negative without changing the kind.
  if (BN_is_negative(bn) != 0 && BN_is_zero(bn) == 0) ret->type |= V_ASN1_NEG_INTEGER;
  int len = BN_num_bytes(bn);
  // Zero has no significant bytes but is stored as a single 0 byte, so one byte of room is needed
  // for the write below.
  if (len == 0) len = 1;
  if (ASN1_STRING_set(ret, nullptr, len) == 0) {
    ERR_raise(ERR_LIB_ASN1, ERR_R_ASN1_LIB);
    if (ret != ai) ASN1_STRING_free(ret);
    return nullptr;
  }
  if (BN_is_zero(bn) != 0)
    ret->data[0] = 0;
  else
    ret->length = BN_bn2bin(bn, ret->data);
  return ret;
}

// ai must not be null, since its type is read at once. A null bn makes BN_bin2bn allocate the
// result; otherwise bn itself is filled and returned.
BIGNUM *asn1_string_to_bn(const ASN1_INTEGER *ai, BIGNUM *bn, int kind) {
  KRVN_RAISE_RETURN_IF(kind_of(ai) != kind, ERR_LIB_ASN1, ASN1_R_WRONG_INTEGER_TYPE, nullptr);
  BIGNUM *ret = BN_bin2bn(ai->data, ai->length, bn);
  KRVN_RAISE_RETURN_IF(ret == nullptr, ERR_LIB_ASN1, ASN1_R_BN_LIB, nullptr);
  // The bytes are an unsigned magnitude, so the sign has to be put back after the read.
  if ((ai->type & V_ASN1_NEG) != 0) BN_set_negative(ret, 1);
  return ret;
}

int asn1_string_set_uint64(ASN1_STRING *a, uint64_t r, bool neg, int kind) {
  a->type = neg ? (kind | V_ASN1_NEG) : kind;
  unsigned char tbuf[8];
  const size_t n = krvn_asn1_put_uint64(tbuf, r);
  return ASN1_STRING_set(a, tbuf, static_cast<int>(n));
}

// The magnitude of a negative r is 0 - r taken unsigned, which holds even
// the most negative value.
int asn1_string_set_int64(ASN1_STRING *a, int64_t r, int kind) {
  // For example -256 is stored as the magnitude 0x100 with the sign mark, and INT64_MIN as
  // 0x8000000000000000.
  if (r < 0) return asn1_string_set_uint64(a, 0u - static_cast<uint64_t>(r), true, kind);
  return asn1_string_set_uint64(a, static_cast<uint64_t>(r), false, kind);
}

// Reads big-endian bytes: 01 02 gives 258. The limit is on the byte count, so nine bytes are
// refused even if the first is 0. A null b fails without recording an error; a non-null b with no
// bytes gives 0.
int asn1_get_uint64(uint64_t *pr, const unsigned char *b, size_t blen) {
  KRVN_RAISE_RETURN_IF(blen > 8, ERR_LIB_ASN1, ASN1_R_TOO_LARGE, 0);
  if (b == nullptr) return 0;
  uint64_t r = 0;
  for (size_t i = 0; i < blen; i++) r = (r << 8) | b[i];
  *pr = r;
  return 1;
}

int asn1_get_int64(int64_t *pr, const unsigned char *b, size_t blen, bool neg) {
  uint64_t r = 0;
  if (asn1_get_uint64(&r, b, blen) == 0) return 0;
  if (!neg) {
    KRVN_RAISE_RETURN_IF(r > kInt64Max, ERR_LIB_ASN1, ASN1_R_TOO_LARGE, 0);
    *pr = static_cast<int64_t>(r);
    return 1;
  }
  // The magnitude fits int64_t here, so the cast and the negation cannot overflow.
  if (r <= kInt64Max) {
    *pr = -static_cast<int64_t>(r);
    return 1;
  }
  // A magnitude of 2^63 has no positive int64_t to negate, so the one value it stands for is
  // assigned directly.
  if (r == kInt64Max + 1) {
    *pr = INT64_MIN;
    return 1;
  }
  KRVN_RAISE_RETURN(ERR_LIB_ASN1, ASN1_R_TOO_SMALL, 0);
}

// A negative length counts as empty; cast directly it would become a huge size_t.
size_t magnitude_length(const ASN1_STRING *a) {
  return a->length > 0 ? static_cast<size_t>(a->length) : 0;
}

// A value to read as a number of the kind; a refusal is recorded against
// the reader that asked.
bool readable(const ASN1_STRING *a, int kind, const char *func) {
  int reason = 0;
  if (a == nullptr)
    reason = ERR_R_PASSED_NULL_PARAMETER;
  else if (kind_of(a) != kind)
    reason = ASN1_R_WRONG_INTEGER_TYPE;
  if (reason == 0) return true;
  KRVN_RAISE_FOR(func, ERR_LIB_ASN1, reason);
  return false;
}

int asn1_string_get_int64(int64_t *pr, const ASN1_STRING *a, int kind) {
  if (!readable(a, kind, __func__)) return 0;
  return asn1_get_int64(pr, a->data, magnitude_length(a), (a->type & V_ASN1_NEG) != 0);
}

int asn1_string_get_uint64(uint64_t *pr, const ASN1_STRING *a, int kind) {
  if (!readable(a, kind, __func__)) return 0;
  // The sign mark alone decides, so a marked value is refused whatever its magnitude.
  KRVN_RAISE_RETURN_IF((a->type & V_ASN1_NEG) != 0, ERR_LIB_ASN1, ASN1_R_ILLEGAL_NEGATIVE_VALUE, 0);
  return asn1_get_uint64(pr, a->data, magnitude_length(a));
}

// long is read through 64 bits and held to the 32-bit range; -1 for any
// failure, as for a stored -1.
long asn1_string_get_long(const ASN1_STRING *a, int kind) {
  int64_t r = 0;
  if (asn1_string_get_int64(&r, a, kind) == 0) return -1;
  if (r < INT32_MIN || r > INT32_MAX) return -1;
  return static_cast<long>(r);
}

}  // namespace

extern "C" {

ASN1_INTEGER *BN_to_ASN1_INTEGER(const BIGNUM *bn, ASN1_INTEGER *ai) {
  return bn_to_asn1_string(bn, ai, V_ASN1_INTEGER);
}

BIGNUM *ASN1_INTEGER_to_BN(const ASN1_INTEGER *ai, BIGNUM *bn) {
  return asn1_string_to_bn(ai, bn, V_ASN1_INTEGER);
}

ASN1_ENUMERATED *BN_to_ASN1_ENUMERATED(const BIGNUM *bn, ASN1_ENUMERATED *ai) {
  return bn_to_asn1_string(bn, ai, V_ASN1_ENUMERATED);
}

BIGNUM *ASN1_ENUMERATED_to_BN(const ASN1_ENUMERATED *ai, BIGNUM *bn) {
  return asn1_string_to_bn(ai, bn, V_ASN1_ENUMERATED);
}

int ASN1_INTEGER_set(ASN1_INTEGER *a, long v) {
  return asn1_string_set_int64(a, static_cast<int64_t>(v), V_ASN1_INTEGER);
}

int ASN1_INTEGER_set_int64(ASN1_INTEGER *a, int64_t r) {
  return asn1_string_set_int64(a, r, V_ASN1_INTEGER);
}

int ASN1_INTEGER_set_uint64(ASN1_INTEGER *a, uint64_t r) {
  return asn1_string_set_uint64(a, r, false, V_ASN1_INTEGER);
}

int ASN1_ENUMERATED_set(ASN1_ENUMERATED *a, long v) {
  return asn1_string_set_int64(a, static_cast<int64_t>(v), V_ASN1_ENUMERATED);
}

int ASN1_ENUMERATED_set_int64(ASN1_ENUMERATED *a, int64_t r) {
  return asn1_string_set_int64(a, r, V_ASN1_ENUMERATED);
}

int ASN1_INTEGER_get_int64(int64_t *pr, const ASN1_INTEGER *a) {
  return asn1_string_get_int64(pr, a, V_ASN1_INTEGER);
}

int ASN1_INTEGER_get_uint64(uint64_t *pr, const ASN1_INTEGER *a) {
  return asn1_string_get_uint64(pr, a, V_ASN1_INTEGER);
}

int ASN1_ENUMERATED_get_int64(int64_t *pr, const ASN1_ENUMERATED *a) {
  return asn1_string_get_int64(pr, a, V_ASN1_ENUMERATED);
}

long ASN1_INTEGER_get(const ASN1_INTEGER *a) {
  // Null reads as 0 here, unlike the -1 given for other failures.
  if (a == nullptr) return 0;
  return asn1_string_get_long(a, V_ASN1_INTEGER);
}

long ASN1_ENUMERATED_get(const ASN1_ENUMERATED *a) {
  if (a == nullptr) return 0;
  // Checked ahead of the shared reader so that a wrong kind gives -1 without an error being
  // recorded.
  if (kind_of(a) != V_ASN1_ENUMERATED) return -1;
  // More than four bytes cannot be a minimal 32-bit magnitude. Four bytes may still be out of
  // range, such as 80 00 00 00 without a sign mark, and the shared reader turns that into -1.
  if (a->length > 4) return -1;
  return asn1_string_get_long(a, V_ASN1_ENUMERATED);
}

}  // extern "C"
