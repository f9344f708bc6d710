// The CMS triple-DES key wrap of RFC 3217 over three DES schedules, shared
// by the built-in record and the provider: the key and the first 8 bytes
// of its SHA-1 CBC-encrypted under a random IV, then the whole, byte
// reversed, again under the fixed IV. The caller draws the random IV.
#ifndef QUORIX_INTERNAL_DES3_WRAP_H
#define QUORIX_INTERNAL_DES3_WRAP_H

#include <cstddef>

#include "include/korvane/des.h"

// n key bytes at in (a multiple of 8) to n + 16 bytes at out; in and out
// may be the same buffer. 0 when the digest fails.
int krvn_des3_wrap(const DES_key_schedule *ks1, const DES_key_schedule *ks2, const DES_key_schedule *ks3,
                   const unsigned char random_iv[8], unsigned char *out, const unsigned char *in, size_t n);

// n wrapped bytes at in (n >= 24, a multiple of 8) to n - 16 key bytes at
// out, which may be in. 1 when the check value holds; else 0 with the n -
// 16 output bytes wiped. Every intermediate value is wiped.
int krvn_des3_unwrap(const DES_key_schedule *ks1, const DES_key_schedule *ks2, const DES_key_schedule *ks3,
                     unsigned char *out, const unsigned char *in, size_t n);

#endif
