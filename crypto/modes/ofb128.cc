// OFB: the chaining value is the last keystream block; encryption and
// decryption are the same call.
#include "crypto/modes/modes_local.h"

extern "C" {

void CRYPTO_ofb128_encrypt(const unsigned char *in, unsigned char *out, size_t len, const void *key,
                           unsigned char ivec[16], int *num, block128_f block) {
  if (*num < 0) {
    *num = -1;
    return;
  }
  unsigned int n = static_cast<unsigned int>(*num) & 15;
  for (; n != 0 && len != 0; --len, n = (n + 1) & 15) *out++ = static_cast<unsigned char>(*in++ ^ ivec[n]);
  if (len != 0) {
    const krvn::modes::BlockFn run(block);
    for (; len >= 16; len -= 16, in += 16, out += 16) {
      run(ivec, ivec, key);
      krvn::modes::xor16(out, in, ivec);
    }
    if (len != 0) {
      run(ivec, ivec, key);
      for (; n < len; ++n) out[n] = static_cast<unsigned char>(in[n] ^ ivec[n]);
    }
  }
  *num = static_cast<int>(n);
}

}  // extern "C"
