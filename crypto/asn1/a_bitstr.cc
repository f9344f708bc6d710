// BIT STRING values: content octets with the unused-bits count, single
// bits, the check against a mask and bits known by name.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "crypto/asn1/asn1_local.h"
#include "include/internal/err.h"
#include "include/korvane/bio.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"

namespace {

// Converts between BIT STRING content octets and a value held as a byte buffer, a length and a
// flags word, with bit 0 as the top bit of the first byte. The decoder stores the wire's
// unused-bits count in the flags, and the encoder reads it back from there. Changing a single bit
// drops that count, so the next encoding derives it from the data. The name functions map table
// entries to bit numbers and go through the single-bit functions.
constexpr long kMaxContent = 0x7fffffff;
// Covers the marker flag and the three-bit count together, so clearing with it leaves no stale
// count behind.
constexpr uint32_t kBitsLeftMask = ASN1_STRING_FLAG_BITS_LEFT | 0x07u;

// Unused bits below the lowest set bit of a non-zero byte.
int trailing_zero_bits(unsigned char c) {
  int bits = 0;
  while ((c & 1u) == 0) {
    c = static_cast<unsigned char>(c >> 1);
    bits++;
  }
  return bits;
}

// Null data or a length of zero or less counts as empty, which keeps callers from reading the
// buffer.
size_t data_length(const ASN1_STRING *a) {
  return a->data != nullptr && a->length > 0 ? static_cast<size_t>(a->length) : 0;
}

}  // namespace

extern "C" {

int krvn_i2c_ASN1_BIT_STRING(ASN1_BIT_STRING *a, unsigned char **pp) {
  if (a == nullptr) return 0;
  size_t len = data_length(a);
  int bits = 0;
  if (len > 0) {
    // A recorded count is used as it stands and trailing zero bytes are kept. Without one, they
    // are trimmed: A0 00 encodes as 05 A0, and all-zero data as the single octet 00.
    if ((a->flags & ASN1_STRING_FLAG_BITS_LEFT) != 0) {
      bits = static_cast<int>(a->flags & 0x07u);
    } else {
      while (len > 0 && a->data[len - 1] == 0) len--;
      if (len > 0) bits = trailing_zero_bits(a->data[len - 1]);
    }
  }
  const int ret = static_cast<int>(len + 1);
  // With no output buffer only the size is returned, so a caller can measure first and write
  // second.
  if (pp == nullptr || *pp == nullptr) return ret;
  unsigned char *p = *pp;
  *p++ = static_cast<unsigned char>(bits);
  if (len > 0) {
    memcpy(p, a->data, len);
    p[len - 1] &= static_cast<unsigned char>(0xFF << bits);
    p += len;
  }
  *pp = p;
  return ret;
}

ASN1_BIT_STRING *krvn_c2i_ASN1_BIT_STRING(ASN1_BIT_STRING **a, const unsigned char **pp,
                                          long len) {
  KRVN_RAISE_RETURN_IF(len < 1, ERR_LIB_ASN1, ASN1_R_STRING_TOO_SHORT, nullptr);
  KRVN_RAISE_RETURN_IF(len > kMaxContent, ERR_LIB_ASN1, ASN1_R_TOO_LARGE, nullptr);
  ASN1_BIT_STRING *ret = a != nullptr ? *a : nullptr;
  // Failure paths free only an object allocated here; one passed in through a stays with the
  // caller.
  const bool made_here = ret == nullptr;
  if (made_here) {
    ret = ASN1_STRING_type_new(V_ASN1_BIT_STRING);
    if (ret == nullptr) return nullptr;
  }
  const unsigned char *p = *pp;
  const unsigned int unused = *p++;
  if (unused > 7) {
    ERR_raise(ERR_LIB_ASN1, ASN1_R_INVALID_BIT_STRING_BITS_LEFT);
    if (made_here) ASN1_STRING_free(ret);
    return nullptr;
  }
  krvn_asn1_string_set_bits_left(ret, unused);
  const size_t n = static_cast<size_t>(len - 1);
  unsigned char *s = nullptr;
  if (n > 0) {
    s = static_cast<unsigned char *>(KRVN_malloc(static_cast<uint32_t>(n)));
    if (s == nullptr) {
      if (made_here) ASN1_STRING_free(ret);
      return nullptr;
    }
    memcpy(s, p, n);
    // Clears the padding bits, so the stored value does not depend on what the sender put there;
    // with 3 unused bits the mask is 0xF8.
    s[n - 1] &= static_cast<unsigned char>(0xFF << unused);
    p += n;
  }
  ASN1_STRING_set0(ret, s, static_cast<int>(n));
  ret->type = V_ASN1_BIT_STRING;
  if (a != nullptr) *a = ret;
  *pp = p;
  return ret;
}

int ASN1_BIT_STRING_set(ASN1_BIT_STRING *a, const unsigned char *d, int length) {
  return ASN1_STRING_set(a, d, length);
}

int ASN1_BIT_STRING_set_bit(ASN1_BIT_STRING *a, int n, int value) {
  if (n < 0 || a == nullptr) return 0;
  const size_t w = static_cast<size_t>(n) / 8;
  // Bit 10 gives byte 1 and mask 0x20.
  const unsigned char v = static_cast<unsigned char>(0x80u >> (n & 7));
  // The encoder works the count out again from the changed bits.
  a->flags &= ~kBitsLeftMask;
  const size_t have = data_length(a);
  if (w >= have) {
    // A bit past the end already reads as zero, so clearing it needs no growth.
    if (value == 0) return 1;
    unsigned char *c = static_cast<unsigned char *>(
        KRVN_clear_realloc(a->data, static_cast<uint32_t>(have), static_cast<uint32_t>(w + 1)));
    if (c == nullptr) return 0;
    // The bytes between the old end and the new bit must read as unset.
    memset(c + have, 0, w + 1 - have);
    a->data = c;
    a->length = static_cast<int32_t>(w + 1);
  }
  if (value != 0)
    a->data[w] = static_cast<unsigned char>(a->data[w] | v);
  else
    a->data[w] = static_cast<unsigned char>(a->data[w] & ~v);
  while (a->length > 0 && a->data[a->length - 1] == 0) a->length--;
  return 1;
}

int ASN1_BIT_STRING_get_bit(const ASN1_BIT_STRING *a, int n) {
  if (n < 0 || a == nullptr) return 0;
  const size_t w = static_cast<size_t>(n) / 8;
  if (w >= data_length(a)) return 0;
  return (a->data[w] & (0x80u >> (n & 7))) != 0 ? 1 : 0;
}

int ASN1_BIT_STRING_check(const ASN1_BIT_STRING *a, const unsigned char *flags, int flags_len) {
  if (a == nullptr) return 1;
  const size_t len = data_length(a);
  for (size_t i = 0; i < len; i++) {
    // Bytes past the end of flags allow no bits. The signed comparison makes a negative flags_len
    // behave like zero. Data A0 against flags 80 leaves 20 outside, so the check fails.
    const unsigned char outside =
        static_cast<int64_t>(i) < flags_len ? static_cast<unsigned char>(~flags[i]) : 0xFF;
    if ((a->data[i] & outside) != 0) return 0;
  }
  return 1;
}

int ASN1_BIT_STRING_name_print(BIO *out, ASN1_BIT_STRING *bs, BIT_STRING_BITNAME *tbl,
                               int indent) {
  BIO_printf(out, "%*s", indent, "");
  bool first = true;
  // The table ends at the entry whose lname is null.
  for (const BIT_STRING_BITNAME *bn = tbl; bn->lname != nullptr; bn++) {
    if (ASN1_BIT_STRING_get_bit(bs, bn->bitnum) == 0) continue;
    if (!first) BIO_puts(out, ", ");
    BIO_puts(out, bn->lname);
    first = false;
  }
  BIO_puts(out, "\n");
  return 1;
}

int ASN1_BIT_STRING_num_asc(const char *name, BIT_STRING_BITNAME *tbl) {
  for (const BIT_STRING_BITNAME *bn = tbl; bn->lname != nullptr; bn++) {
    if ((bn->sname != nullptr && strcmp(bn->sname, name) == 0) || strcmp(bn->lname, name) == 0)
      return bn->bitnum;
  }
  return -1;
}

int ASN1_BIT_STRING_set_asc(ASN1_BIT_STRING *bs, const char *name, int value,
                            BIT_STRING_BITNAME *tbl) {
  const int bitnum = ASN1_BIT_STRING_num_asc(name, tbl);
  if (bitnum < 0) return 0;
  // A null bs only tests whether the name is known.
  if (bs != nullptr && ASN1_BIT_STRING_set_bit(bs, bitnum, value) == 0) return 0;
  return 1;
}

}  // extern "C"
