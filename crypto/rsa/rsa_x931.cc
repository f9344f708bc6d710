// The ANSI X9.31 signature block: a header of 0x6A, or 0x6B with 0xBB
// bytes up to 0xBA, then the hash with its identifier byte, then 0xCC.
#include <cstring>

#include "include/korvane/err.h"
#include "include/korvane/rsa.h"

namespace {

constexpr unsigned char kHeaderShort = 0x6A;
constexpr unsigned char kHeaderLong = 0x6B;
constexpr unsigned char kPad = 0xBB;
constexpr unsigned char kPadEnd = 0xBA;
constexpr unsigned char kTrailer = 0xCC;

}  // namespace

extern "C" int RSA_padding_add_X931(unsigned char *to, int tlen, const unsigned char *from, int flen) {
  const int j = tlen - flen - 2;
  if (flen < 0 || j < 0) {
    ERR_raise(ERR_LIB_RSA, flen < 0 ? RSA_R_INVALID_LENGTH : RSA_R_DATA_TOO_LARGE_FOR_KEY_SIZE);
    return -1;
  }
  unsigned char *p = to;
  if (j == 0) {
    *p++ = kHeaderShort;
  } else {
    *p++ = kHeaderLong;
    std::memset(p, kPad, static_cast<size_t>(j - 1));
    p += j - 1;
    *p++ = kPadEnd;
  }
  if (flen > 0) std::memcpy(p, from, static_cast<size_t>(flen));
  p[flen] = kTrailer;
  return 1;
}

// Every block the encoder makes passes, the 0x6B 0xBA header of a block
// one byte longer than the short form included.
extern "C" int RSA_padding_check_X931(unsigned char *to, int tlen, const unsigned char *from, int flen, int num) {
  const unsigned char *p = from;
  if (num != flen || num < 2 || (*p != kHeaderShort && *p != kHeaderLong)) {
    ERR_raise(ERR_LIB_RSA, RSA_R_INVALID_HEADER);
    return -1;
  }
  int dlen = flen - 2;
  if (*p++ == kHeaderLong) {
    const int scan = flen - 3;
    int pads = 0;
    while (pads < scan && p[pads] == kPad) ++pads;
    if (pads >= scan || p[pads] != kPadEnd) {
      ERR_raise(ERR_LIB_RSA, RSA_R_INVALID_PADDING);
      return -1;
    }
    p += pads + 1;
    dlen = flen - 3 - pads;
  }
  if (p[dlen] != kTrailer) {
    ERR_raise(ERR_LIB_RSA, RSA_R_INVALID_TRAILER);
    return -1;
  }
  if (dlen > tlen) {
    ERR_raise(ERR_LIB_RSA, RSA_R_DATA_TOO_LARGE);
    return -1;
  }
  std::memcpy(to, p, static_cast<size_t>(dlen));
  return dlen;
}

extern "C" int RSA_X931_hash_id(int nid) {
  switch (nid) {
    case 64:  // SHA-1
      return 0x33;
    case 672:  // SHA-256
      return 0x34;
    case 673:  // SHA-384
      return 0x36;
    case 674:  // SHA-512
      return 0x35;
    default:
      return -1;
  }
}
