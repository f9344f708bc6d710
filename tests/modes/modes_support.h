// AES block functions in the form the modes take, and byte helpers.
#ifndef QUORIX_TESTS_MODES_MODES_SUPPORT_H
#define QUORIX_TESTS_MODES_MODES_SUPPORT_H

#include <string>
#include <vector>

#include "tests/aes/aes_support.h"
#include "include/korvane/aes.h"
#include "include/korvane/modes.h"

namespace modestest {

using aestest::Bytes;
using aestest::hex;
using aestest::pattern;
using aestest::unhex;
using aestest::vectors;

// Adapts AES to the block-function signature with an untyped key pointer, keeps both key schedules
// together in Key, and builds a counter stream function on top. Callers pass the address of Key's
// enc or dec member, which the wrappers cast back to AES_KEY.
inline void aes_enc(const unsigned char in[16], unsigned char out[16], const void *key) {
  AES_encrypt(in, out, static_cast<const AES_KEY *>(key));
}
inline void aes_dec(const unsigned char in[16], unsigned char out[16], const void *key) {
  AES_decrypt(in, out, static_cast<const AES_KEY *>(key));
}

struct Key {
  AES_KEY enc, dec;
  explicit Key(const Bytes &k) {
    // The AES key setup takes its size in bits, so 16 bytes become 128.
    AES_set_encrypt_key(k.data(), static_cast<int>(k.size() * 8), &enc);
    AES_set_decrypt_key(k.data(), static_cast<int>(k.size() * 8), &dec);
  }
};

// A 32-bit-counter stream function over AES_encrypt, as the ciphers hand
// GCM and CTR.
inline void aes_ctr32(const unsigned char *in, unsigned char *out, uint32_t blocks, const void *key,
                      const unsigned char ivec[16]) {
  unsigned char ctr[16], ks[16];
  for (int i = 0; i < 16; ++i) ctr[i] = ivec[i];
  uint32_t c = (uint32_t{ctr[12]} << 24) | (uint32_t{ctr[13]} << 16) | (uint32_t{ctr[14]} << 8) | ctr[15];
  // The counter is the last four bytes, big-endian. It wraps from 0xFFFFFFFF to 0 without carrying
  // into bytes 0..11.
  for (uint32_t b = 0; b < blocks; ++b, ++c) {
    ctr[12] = static_cast<unsigned char>(c >> 24);
    ctr[13] = static_cast<unsigned char>(c >> 16);
    ctr[14] = static_cast<unsigned char>(c >> 8);
    ctr[15] = static_cast<unsigned char>(c);
    aes_enc(ctr, ks, key);
    for (int i = 0; i < 16; ++i) out[16 * b + i] = static_cast<unsigned char>(in[16 * b + i] ^ ks[i]);
  }
}

}  // namespace modestest

#endif
