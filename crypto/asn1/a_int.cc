// INTEGER and ENUMERATED content octets: DER two's complement on the wire,
// sign and magnitude in the value (the sign in the type word), and the
// plain value operations that need nothing more than the bytes.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "crypto/asn1/asn1_local.h"
#include "include/internal/err.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"

namespace {

constexpr long kMaxContent = 0x7ffffffe;

// Two's complement of src into dst (n bytes, both big-endian), as if the
// number continued to the left with pad bytes; pad 0x00 makes it a copy.
// dst may be src.
void twos_complement(unsigned char *dst, const unsigned char *src, size_t n, unsigned char pad) {
  unsigned int carry = pad & 1u;
  for (size_t i = n; i-- > 0;) {
    const unsigned int t = (src[i] ^ pad) + carry;
    dst[i] = static_cast<unsigned char>(t);
    carry = t >> 8;
  }
}

// The content octets of a magnitude and a sign: their count, written to
// out when out is given. An empty magnitude is zero.
size_t i2c_ibuf(const unsigned char *b, size_t blen, int neg, unsigned char *out) {
  if (b == nullptr || blen == 0) {
    if (out != nullptr) out[0] = 0;
    return 1;
  }
  size_t pad = 0;
  unsigned char pb = 0;
  if (neg == 0) {
    if (b[0] > 127) pad = 1;
  } else {
    pb = 0xFF;
    if (b[0] > 128) {
      pad = 1;
    } else if (b[0] == 128) {
      // -128, -32768, ...: the top bit alone already says "negative".
      for (size_t i = 1; i < blen; i++)
        if (b[i] != 0) {
          pad = 1;
          break;
        }
    }
  }
  if (out == nullptr) return blen + pad;
  out[0] = pb;
  twos_complement(out + pad, b, blen, pb);
  return blen + pad;
}

// Content of at most kMaxContent octets with a length that is not negative;
// anything else cannot have come from a header.
bool content_length_ok(long length) {
  KRVN_RAISE_RETURN_IF(length < 0 || length > kMaxContent,
                       ERR_LIB_ASN1, ERR_R_PASSED_INVALID_ARGUMENT, false);
  return true;
}

}  // namespace

extern "C" {

size_t c2i_ibuf(unsigned char *b, int *pneg, const unsigned char *p, size_t plen) {
  KRVN_RAISE_RETURN_IF(plen == 0, ERR_LIB_ASN1, ASN1_R_ILLEGAL_ZERO_CONTENT, 0);
  const int neg = p[0] & 0x80;
  if (pneg != nullptr) *pneg = neg;
  if (plen == 1) {
    if (b != nullptr) b[0] = neg != 0 ? static_cast<unsigned char>((p[0] ^ 0xFF) + 1) : p[0];
    return 1;
  }
  size_t pad = 0;
  if (p[0] == 0) {
    pad = 1;
  } else if (p[0] == 0xFF) {
    // 0xFF followed only by zeros is the shortest form of -256^(n-1).
    for (size_t i = 1; i < plen; i++)
      if (p[i] != 0) {
        pad = 1;
        break;
      }
  }
  KRVN_RAISE_RETURN_IF(pad != 0 && (neg != 0) == ((p[1] & 0x80) != 0),
                       ERR_LIB_ASN1, ASN1_R_ILLEGAL_PADDING, 0);
  const size_t n = plen - pad;
  if (b != nullptr) twos_complement(b, p + pad, n, neg != 0 ? 0xFF : 0x00);
  return n;
}

ASN1_INTEGER *krvn_c2i_ASN1_INTEGER(ASN1_INTEGER **a, const unsigned char **pp, long length) {
  if (!content_length_ok(length)) return nullptr;
  int neg = 0;
  const size_t r = c2i_ibuf(nullptr, nullptr, *pp, static_cast<size_t>(length));
  if (r == 0) return nullptr;
  ASN1_INTEGER *ret = a != nullptr ? *a : nullptr;
  const bool made_here = ret == nullptr;
  if (made_here) {
    ret = ASN1_STRING_type_new(V_ASN1_INTEGER);
    if (ret == nullptr) return nullptr;
  }
  if (ASN1_STRING_set(ret, nullptr, static_cast<int>(r)) == 0) {
    ERR_raise(ERR_LIB_ASN1, ERR_R_ASN1_LIB);
    if (made_here) ASN1_STRING_free(ret);
    return nullptr;
  }
  c2i_ibuf(ret->data, &neg, *pp, static_cast<size_t>(length));
  if (neg != 0)
    ret->type |= V_ASN1_NEG;
  else
    ret->type &= ~V_ASN1_NEG;
  *pp += length;
  if (a != nullptr) *a = ret;
  return ret;
}

int krvn_i2c_ASN1_INTEGER(const ASN1_INTEGER *a, unsigned char **pp) {
  if (a == nullptr) return 0;
  const int neg = a->type & V_ASN1_NEG;
  const size_t mlen = a->length > 0 ? static_cast<size_t>(a->length) : 0;
  unsigned char *out = pp != nullptr ? *pp : nullptr;
  const size_t n = i2c_ibuf(a->data, mlen, neg, out);
  if (out != nullptr) *pp += n;
  return static_cast<int>(n);
}

size_t krvn_asn1_put_uint64(unsigned char b[8], uint64_t r) {
  size_t i = 8;
  do {
    b[--i] = static_cast<unsigned char>(r & 0xFF);
    r >>= 8;
  } while (r != 0);
  const size_t n = 8 - i;
  if (i != 0) memmove(b, b + i, n);
  return n;
}

int krvn_c2i_uint64_int(uint64_t *ret, int *neg, const unsigned char **pp, long length) {
  if (!content_length_ok(length)) return 0;
  const size_t n = c2i_ibuf(nullptr, nullptr, *pp, static_cast<size_t>(length));
  if (n == 0) return 0;
  KRVN_RAISE_RETURN_IF(n > 8, ERR_LIB_ASN1, ASN1_R_TOO_LARGE, 0);
  unsigned char buf[8];
  c2i_ibuf(buf, neg, *pp, static_cast<size_t>(length));
  uint64_t r = 0;
  for (size_t i = 0; i < n; i++) r = (r << 8) | buf[i];
  *ret = r;
  return 1;
}

int krvn_i2c_uint64_int(unsigned char *out, uint64_t value, int neg) {
  unsigned char buf[8];
  const size_t n = krvn_asn1_put_uint64(buf, value);
  return static_cast<int>(i2c_ibuf(buf, n, neg, out));
}

ASN1_INTEGER *d2i_ASN1_UINTEGER(ASN1_INTEGER **a, const unsigned char **pp, long length) {
  ASN1_INTEGER *ret = a != nullptr ? *a : nullptr;
  const bool made_here = ret == nullptr;
  if (made_here) {
    ret = ASN1_STRING_type_new(V_ASN1_INTEGER);
    if (ret == nullptr) return nullptr;
  }
  const unsigned char *p = *pp;
  int32_t len = 0;
  int tag = 0, xclass = 0;
  int reason = 0;
  const int hdr = ASN1_get_object(&p, &len, &tag, &xclass, length);
  if ((hdr & KRVN_ASN1_HDR_ERROR) != 0)
    reason = ASN1_R_BAD_OBJECT_HEADER;
  else if (tag != V_ASN1_INTEGER)
    reason = ASN1_R_EXPECTING_AN_INTEGER;
  else if (len < 0)
    reason = ASN1_R_ILLEGAL_NEGATIVE_VALUE;
  if (reason != 0) {
    ERR_raise(ERR_LIB_ASN1, reason);
    if (made_here) ASN1_STRING_free(ret);
    return nullptr;
  }
  // One byte more, so that an empty value still has a buffer.
  unsigned char *s = static_cast<unsigned char *>(KRVN_malloc(static_cast<uint32_t>(len) + 1));
  if (s == nullptr) {
    if (made_here) ASN1_STRING_free(ret);
    return nullptr;
  }
  ret->type = V_ASN1_INTEGER;
  if (len > 1 && p[0] == 0) {
    p++;
    len--;
  }
  if (len > 0) memcpy(s, p, static_cast<size_t>(len));
  p += len;
  ASN1_STRING_set0(ret, s, len);
  if (a != nullptr) *a = ret;
  *pp = p;
  return ret;
}

ASN1_INTEGER *ASN1_INTEGER_dup(const ASN1_INTEGER *x) { return ASN1_STRING_dup(x); }

int ASN1_INTEGER_cmp(const ASN1_INTEGER *x, const ASN1_INTEGER *y) {
  const bool xneg = (x->type & V_ASN1_NEG) != 0;
  const bool yneg = (y->type & V_ASN1_NEG) != 0;
  if (xneg != yneg) return xneg ? -1 : 1;
  const int r = ASN1_STRING_cmp(x, y);
  return xneg ? -r : r;
}

}  // extern "C"
