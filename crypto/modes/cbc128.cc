// CBC over any 16-byte block function. A final partial block is padded with
// zero bytes on encryption and read whole on decryption.
#include "crypto/modes/modes_local.h"

using krvn::modes::BlockFn;
using krvn::modes::copy16;
using krvn::modes::xor16;

extern "C" {

void CRYPTO_cbc128_encrypt(const unsigned char *in, unsigned char *out, size_t len, const void *key,
                           unsigned char ivec[16], block128_f block) {
  if (len == 0) return;
  const BlockFn run(block);
  const unsigned char *chain = ivec;
  while (len >= 16) {
    xor16(out, in, chain);
    run(out, out, key);
    chain = out;
    in += 16;
    out += 16;
    len -= 16;
  }
  if (len != 0) {
    for (size_t i = 0; i < len; ++i) out[i] = static_cast<unsigned char>(in[i] ^ chain[i]);
    for (size_t i = len; i < 16; ++i) out[i] = chain[i];
    run(out, out, key);
    chain = out;
  }
  if (chain != ivec) copy16(ivec, chain);
}

void CRYPTO_cbc128_decrypt(const unsigned char *in, unsigned char *out, size_t len, const void *key,
                           unsigned char ivec[16], block128_f block) {
  if (len == 0) return;
  const BlockFn run(block);
  unsigned char tmp[16];
  if (in != out) {
    const unsigned char *chain = ivec;
    while (len >= 16) {
      run(in, out, key);
      xor16(out, out, chain);
      chain = in;
      in += 16;
      out += 16;
      len -= 16;
    }
    if (chain != ivec) copy16(ivec, chain);
  } else {
    while (len >= 16) {
      run(in, tmp, key);
      unsigned char c[16];
      copy16(c, in);
      xor16(out, tmp, ivec);
      copy16(ivec, c);
      in += 16;
      out += 16;
      len -= 16;
    }
  }
  if (len != 0) {
    // The whole last input block is read; ivec ends as that block.
    run(in, tmp, key);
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
