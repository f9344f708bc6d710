// One BER/DER identifier-and-length header: reading, writing and sizing.
#include <stdint.h>

#include <algorithm>

#include "crypto/asn1/asn1_local.h"
#include "include/internal/err.h"
#include "include/internal/packet.h"
#include "include/korvane/asn1.h"
#include "include/korvane/err.h"

namespace {

// Reads the identifier's tag number past the first octet; false when the
// octets run out or the number passes 24 bits. At least one octet must
// follow the identifier, for the length.
bool read_tag_number(PACKET *pkt, long *tag) {
  long l = 0;
  uint32_t c = 0;
  for (;;) {
    if (!packet_get_1(pkt, &c)) return false;
    if ((c & 0x80) == 0) break;
    l = (l << 7) | (c & 0x7f);
    if (l > 0xffffff) return false;
  }
  *tag = (l << 7) | (c & 0x7f);
  return true;
}

// Reads the length octets; false when they are malformed or too short.
bool read_length(PACKET *pkt, int32_t *out, bool *indefinite) {
  uint32_t first = 0;
  if (!packet_get_1(pkt, &first)) return false;
  *indefinite = false;
  if (first == 0x80) {
    *indefinite = true;
    *out = 0;
    return true;
  }
  if ((first & 0x80) == 0) {
    *out = static_cast<int32_t>(first);
    return true;
  }
  size_t n = first & 0x7f;
  // Long-form length octets and at least one byte behind them.
  if (packet_remaining(pkt) < n + 1) return false;
  uint32_t c = 0;
  while (n > 0 && packet_peek_1(pkt, &c) && c == 0) {
    packet_forward(pkt, 1);
    n--;
  }
  if (n > 4) return false;
  uint32_t value = 0;
  if (n > 0 && !packet_get_net_n_(pkt, n, &value)) return false;
  if (value > 0x7fffffffu) return false;
  *out = static_cast<int32_t>(value);
  return true;
}

}  // namespace

extern "C" {

int krvn_asn1_get_header(const unsigned char **pp, int32_t *plength, int *ptag, int *pclass, long omax,
                         bool *beyond) {
  KRVN_RAISE_RETURN_IF(omax <= 0, ERR_LIB_ASN1, ASN1_R_TOO_SMALL, KRVN_ASN1_HDR_ERROR);
  // Most headers are two octets, a low tag number and a short length: read
  // at once, with the answer of the full reading below.
  const unsigned char *p = *pp;
  if (omax >= 2 && (p[0] & V_ASN1_PRIMITIVE_TAG) != V_ASN1_PRIMITIVE_TAG && (p[1] & 0x80) == 0) {
    *ptag = p[0] & V_ASN1_PRIMITIVE_TAG;
    *pclass = p[0] & V_ASN1_PRIVATE;
    *plength = p[1];
    *beyond = p[1] > omax - 2;
    *pp = p + 2;
    return p[0] & V_ASN1_CONSTRUCTED;
  }
  // A header is a few octets; the reader sees no further than the packet
  // limit, and the content length is held against what the caller gave.
  PACKET pkt;
  packet_buf_init(&pkt, *pp, std::min<size_t>(static_cast<size_t>(omax), 0x7fffffffu));
  uint32_t id = 0;
  packet_get_1(&pkt, &id);
  const int ret = static_cast<int>(id) & V_ASN1_CONSTRUCTED;
  const int xclass = static_cast<int>(id) & V_ASN1_PRIVATE;
  long tag = static_cast<long>(id) & V_ASN1_PRIMITIVE_TAG;
  bool ok = tag != V_ASN1_PRIMITIVE_TAG || read_tag_number(&pkt, &tag);
  ok = ok && packet_remaining(&pkt) > 0;
  int32_t len = 0;
  bool indefinite = false;
  if (ok) {
    *ptag = static_cast<int>(tag);
    *pclass = xclass;
    ok = read_length(&pkt, &len, &indefinite);
  }
  if (ok && indefinite && ret == 0) ok = false;
  KRVN_RAISE_RETURN_IF(!ok, ERR_LIB_ASN1, ASN1_R_HEADER_TOO_LONG, KRVN_ASN1_HDR_ERROR);
  *plength = len;
  const long header = static_cast<long>(packet_data(&pkt) - *pp);
  *beyond = len > omax - header;
  *pp = packet_data(&pkt);
  return ret | (indefinite ? KRVN_ASN1_HDR_INDEFINITE : 0);
}

int ASN1_get_object(const unsigned char **pp, int32_t *plength, int *ptag, int *pclass,
                    long omax) {
  bool beyond = false;
  const int result = krvn_asn1_get_header(pp, plength, ptag, pclass, omax, &beyond);
  if (!beyond) return result;
  ERR_raise(ERR_LIB_ASN1, ASN1_R_TOO_LONG);
  return result | KRVN_ASN1_HDR_ERROR;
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
