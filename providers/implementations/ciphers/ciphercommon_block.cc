// Partial-block buffering and block padding for the provider ciphers.
#include "providers/implementations/ciphers/ciphercommon_block.h"

#include <cstring>

#include "include/korvane/err.h"
#include "include/korvane/proverr.h"

extern "C" {

// Two jobs meet here: gathering odd-sized input into a one-block buffer, and writing or checking
// the padding of a last block. The first two functions move the caller's input pointer and lengths
// as they copy, so a caller can go on from where they stopped. The padding functions work on that
// same buffer in place.
size_t krvn_cipher_fill_partial_block(unsigned char *buf, size_t *buflen, size_t blocksize, const unsigned char **in,
                                      size_t *inlen) {
  // *buflen must not exceed blocksize, or this subtraction wraps. With blocksize 16, *buflen 5 and
  // *inlen 40, 11 bytes are taken, 29 remain and 16 is returned.
  const size_t room = blocksize - *buflen;
  const size_t take = *inlen < room ? *inlen : room;
  if (take != 0) {
    std::memcpy(buf + *buflen, *in, take);
    *buflen += take;
    *in += take;
    *inlen -= take;
  }
  // Block sizes are powers of two.
  return *inlen & ~(blocksize - 1);
}

int krvn_cipher_trailingdata(unsigned char *buf, size_t *buflen, size_t blocksize, const unsigned char **in,
                             size_t *inlen) {
  if (*inlen == 0) return 1;
  if (*buflen + *inlen > blocksize) {
    ERR_raise(ERR_LIB_PROV, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  std::memcpy(buf + *buflen, *in, *inlen);
  *buflen += *inlen;
  *in += *inlen;
  *inlen = 0;
  return 1;
}

void krvn_cipher_pad_block(unsigned char *buf, size_t buflen, size_t blocksize) {
  const auto pad = static_cast<unsigned char>(blocksize - buflen);
  std::memset(buf + buflen, pad, blocksize - buflen);
}

int krvn_cipher_unpadblock(unsigned char *buf, size_t *buflen, size_t blocksize) {
  if (*buflen != blocksize) {
    ERR_raise(ERR_LIB_PROV, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  const size_t pad = buf[blocksize - 1];
  // This range check keeps blocksize - pad below from wrapping.
  if (pad == 0 || pad > blocksize) {
    ERR_raise(ERR_LIB_PROV, PROV_R_BAD_DECRYPT);
    return 0;
  }
  for (size_t i = blocksize - pad; i < blocksize; ++i) {
    if (buf[i] != pad) {
      ERR_raise(ERR_LIB_PROV, PROV_R_BAD_DECRYPT);
      return 0;
    }
  }
  *buflen = blocksize - pad;
  return 1;
}
}
