// CBC over any 16-byte block function. A final partial block is padded with
// zero bytes on encryption and read whole on decryption.
#include "crypto/modes/modes_local.h"

using krvn::modes::copy16;
using krvn::modes::run_block;

extern "C" {

void CRYPTO_cbc128_encrypt(const unsigned char *in, unsigned char *out, size_t len, const void *key,
                           unsigned char ivec[16], block128_f block) {
  if (len == 0) return;
  const unsigned char *chain = ivec;
  while (len >= 16) {
    for (int i = 0; i < 16; ++i) out[i] = static_cast<unsigned char>(in[i] ^ chain[i]);
    run_block(block, out, out, key);
    chain = out;
    in += 16;
    out += 16;
    len -= 16;
  }
  if (len != 0) {
    for (size_t i = 0; i < len; ++i) out[i] = static_cast<unsigned char>(in[i] ^ chain[i]);
    for (size_t i = len; i < 16; ++i) out[i] = chain[i];
    run_block(block, out, out, key);
    chain = out;
  }
  if (chain != ivec) copy16(ivec, chain);
}

void CRYPTO_cbc128_decrypt(const unsigned char *in, unsigned char *out, size_t len, const void *key,
                           unsigned char ivec[16], block128_f block) {
  if (len == 0) return;
  unsigned char tmp[16];
  if (in != out) {
    const unsigned char *chain = ivec;
    while (len >= 16) {
      run_block(block, in, out, key);
      for (int i = 0; i < 16; ++i) out[i] = static_cast<unsigned char>(out[i] ^ chain[i]);
      chain = in;
      in += 16;
      out += 16;
      len -= 16;
    }
    if (chain != ivec) copy16(ivec, chain);
  } else {
    while (len >= 16) {
      run_block(block, in, tmp, key);
      for (int i = 0; i < 16; ++i) {
        unsigned char c = in[i];
        out[i] = static_cast<unsigned char>(tmp[i] ^ ivec[i]);
        ivec[i] = c;
      }
      in += 16;
      out += 16;
      len -= 16;
    }
  }
  if (len != 0) {
    // The whole last input block is read; ivec ends as that block.
    run_block(block, in, tmp, key);
    size_t i = 0;
    for (; i < len; ++i) {
      unsigned char c = in[i];
      out[i] = static_cast<unsigned char>(tmp[i] ^ ivec[i]);
      ivec[i] = c;
    }
    for (; i < 16; ++i) ivec[i] = in[i];
  }
}

}  // extern "C"
