// One BER/DER identifier-and-length header: reading, writing and sizing.
#include <stdint.h>

#include "include/korvane/asn1.h"
#include "include/internal/err.h"
#include "include/korvane/err.h"

namespace {

// Reads the length octets; false when they are malformed or too short.
bool read_length(const unsigned char **pp, long *rest, int32_t *out, bool *indefinite) {
  const unsigned char *p = *pp;
  long max = *rest;
  if (max-- < 1) return false;
  *indefinite = false;
  if (*p == 0x80) {
    *indefinite = true;
    *out = 0;
    p++;
  } else if ((*p & 0x80) == 0) {
    *out = *p++ & 0x7f;
  } else {
    long n = *p++ & 0x7f;
    // Long-form length octets and at least one byte behind them.
    if (max < n + 1) return false;
    while (n > 0 && *p == 0) {
      p++;
      n--;
      max--;
    }
    if (n > 4) return false;
    uint32_t value = 0;
    while (n-- > 0) {
      value = (value << 8) | *p++;
      max--;
    }
    if (value > 0x7fffffffu) return false;
    *out = static_cast<int32_t>(value);
  }
  *pp = p;
  *rest = max;
  return true;
}

}  // namespace

extern "C" {

int ASN1_get_object(const unsigned char **pp, int32_t *plength, int *ptag, int *pclass,
                    long omax) {
  KRVN_RAISE_RETURN_IF(omax <= 0, ERR_LIB_ASN1, ASN1_R_TOO_SMALL, KRVN_ASN1_HDR_ERROR);
  const unsigned char *p = *pp;
  long max = omax;
  const int ret = *p & V_ASN1_CONSTRUCTED;
  const int xclass = *p & V_ASN1_PRIVATE;
  long tag = *p & V_ASN1_PRIMITIVE_TAG;
  bool ok = true;
  if (tag == V_ASN1_PRIMITIVE_TAG) {
    p++;
    if (--max == 0) ok = false;
    long l = 0;
    while (ok && (*p & 0x80) != 0) {
      l = (l << 7) | (*p++ & 0x7f);
      if (--max == 0 || l > 0xffffff) ok = false;
    }
    if (ok) {
      l = (l << 7) | (*p++ & 0x7f);
      tag = l;
      if (--max == 0) ok = false;
    }
  } else {
    p++;
    if (--max == 0) ok = false;
  }
  int32_t len = 0;
  bool indefinite = false;
  if (ok) {
    *ptag = static_cast<int>(tag);
    *pclass = xclass;
    ok = read_length(&p, &max, &len, &indefinite);
  }
  if (ok && indefinite && ret == 0) ok = false;
  KRVN_RAISE_RETURN_IF(!ok, ERR_LIB_ASN1, ASN1_R_HEADER_TOO_LONG, KRVN_ASN1_HDR_ERROR);
  int result = ret | (indefinite ? KRVN_ASN1_HDR_INDEFINITE : 0);
  *plength = len;
  if (len > max) {
    ERR_raise(ERR_LIB_ASN1, ASN1_R_TOO_LONG);
    result |= KRVN_ASN1_HDR_ERROR;
  }
  *pp = p;
  return result;
}

void ASN1_put_object(unsigned char **pp, int constructed, int length, int tag, int xclass) {
  unsigned char *p = *pp;
  unsigned char id = static_cast<unsigned char>((constructed != 0 ? V_ASN1_CONSTRUCTED : 0) |
                                                (xclass & V_ASN1_PRIVATE));
  if (tag < 31) {
    *p++ = static_cast<unsigned char>(id | (tag & V_ASN1_PRIMITIVE_TAG));
  } else {
    *p++ = static_cast<unsigned char>(id | V_ASN1_PRIMITIVE_TAG);
    int groups = 0;
    for (unsigned t = static_cast<unsigned>(tag); t != 0; t >>= 7) groups++;
    for (int i = groups - 1; i >= 0; i--) {
      const unsigned char g = static_cast<unsigned char>((static_cast<unsigned>(tag) >> (7 * i)) & 0x7f);
      *p++ = static_cast<unsigned char>(g | (i != 0 ? 0x80 : 0));
    }
  }
  if (constructed == 2) {
    *p++ = 0x80;
  } else if (length <= 127) {
    *p++ = static_cast<unsigned char>(length);
  } else {
    int n = 0;
    for (unsigned l = static_cast<unsigned>(length); l != 0; l >>= 8) n++;
    *p++ = static_cast<unsigned char>(0x80 | n);
    for (int i = n - 1; i >= 0; i--)
      *p++ = static_cast<unsigned char>((static_cast<unsigned>(length) >> (8 * i)) & 0xff);
  }
  *pp = p;
}

int ASN1_put_eoc(unsigned char **pp) {
  unsigned char *p = *pp;
  *p++ = 0;
  *p++ = 0;
  *pp = p;
  return 2;
}

int ASN1_object_size(int constructed, int length, int tag) {
  if (length < 0) return -1;
  int ret = 1;
  if (tag >= 31) {
    for (unsigned t = static_cast<unsigned>(tag); t != 0; t >>= 7) ret++;
  }
  if (constructed == 2) {
    ret += 3;
  } else {
    ret++;
    if (length > 127) {
      for (unsigned l = static_cast<unsigned>(length); l != 0; l >>= 8) ret++;
    }
  }
  if (ret >= INT32_MAX - length) return -1;
  return ret + length;
}

int ASN1_const_check_infinite_end(const unsigned char **p, long len) {
  if (len <= 0) return 1;
  if (len >= 2 && (*p)[0] == 0 && (*p)[1] == 0) {
    *p += 2;
    return 1;
  }
  return 0;
}

int ASN1_check_infinite_end(unsigned char **p, long len) {
  const unsigned char *q = *p;
  const int ret = ASN1_const_check_infinite_end(&q, len);
  *p = const_cast<unsigned char *>(q);
  return ret;
}

}  // extern "C"
