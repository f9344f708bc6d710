// Raw RSA: the data fills the block exactly.
#include <cstring>

#include "include/korvane/err.h"
#include "include/korvane/rsa.h"

extern "C" int RSA_padding_add_none(unsigned char *to, int tlen, const unsigned char *from, int flen) {
  if (flen < 0) {
    ERR_raise(ERR_LIB_RSA, RSA_R_INVALID_LENGTH);
    return 0;
  }
  if (flen > tlen) {
    ERR_raise(ERR_LIB_RSA, RSA_R_DATA_TOO_LARGE_FOR_KEY_SIZE);
    return 0;
  }
  if (flen < tlen) {
    ERR_raise(ERR_LIB_RSA, RSA_R_DATA_TOO_SMALL_FOR_KEY_SIZE);
    return 0;
  }
  if (flen > 0) std::memcpy(to, from, static_cast<size_t>(flen));
  return 1;
}

// A decrypted number shorter than the modulus lost its leading zeros; they
// come back in front.
extern "C" int RSA_padding_check_none(unsigned char *to, int tlen, const unsigned char *from, int flen, int) {
  if (flen < 0) {
    ERR_raise(ERR_LIB_RSA, RSA_R_INVALID_LENGTH);
    return -1;
  }
  if (flen > tlen) {
    ERR_raise(ERR_LIB_RSA, RSA_R_DATA_TOO_LARGE);
    return -1;
  }
  std::memset(to, 0, static_cast<size_t>(tlen - flen));
  if (flen > 0) std::memcpy(to + tlen - flen, from, static_cast<size_t>(flen));
  return tlen;
}
