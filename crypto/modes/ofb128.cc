// OFB: the chaining value is the last keystream block; encryption and
// decryption are the same call.
#include "crypto/modes/modes_local.h"

using krvn::modes::run_block;

extern "C" {

void CRYPTO_ofb128_encrypt(const unsigned char *in, unsigned char *out, size_t len, const void *key,
                           unsigned char ivec[16], int *num, block128_f block) {
  if (*num < 0) {
    *num = -1;
    return;
  }
  unsigned int n = static_cast<unsigned int>(*num) & 15;
  for (size_t i = 0; i < len; ++i) {
    if (n == 0) run_block(block, ivec, ivec, key);
    out[i] = static_cast<unsigned char>(in[i] ^ ivec[n]);
    n = (n + 1) & 15;
  }
  *num = static_cast<int>(n);
}

}  // extern "C"
