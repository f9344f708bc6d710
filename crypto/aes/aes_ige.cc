// Infinite garble extension and its bi-directional form, AES only. Every
// block goes through local copies, so in-place and unaligned buffers work.
#include <cstring>

#include "include/korvane/aes.h"

namespace {

using BlockFn = void (*)(const unsigned char *, unsigned char *, const AES_KEY *);

bool arguments_ok(const unsigned char *in, const unsigned char *out, const AES_KEY *key, const void *ivec, int enc,
                  size_t length) {
  if (in == nullptr || out == nullptr || key == nullptr || ivec == nullptr) return false;
  if (enc != AES_ENCRYPT && enc != AES_DECRYPT) return false;
  return length % AES_BLOCK_SIZE == 0;
}

// One IGE pass over n blocks, forwards or backwards: y = F(x XOR ychain)
// XOR xchain, then the chains move on to this block's x and y. x is the
// input block and y the output block of the pass.
void ige_pass(const unsigned char *in, unsigned char *out, size_t n, const AES_KEY *key, BlockFn f,
              unsigned char ychain[16], unsigned char xchain[16], bool backwards) {
  unsigned char x[16], t[16];
  for (size_t k = 0; k < n; ++k) {
    const size_t i = backwards ? n - 1 - k : k;
    std::memcpy(x, in + 16 * i, 16);
    for (int j = 0; j < 16; ++j) t[j] = static_cast<unsigned char>(x[j] ^ ychain[j]);
    f(t, t, key);
    for (int j = 0; j < 16; ++j) t[j] = static_cast<unsigned char>(t[j] ^ xchain[j]);
    std::memcpy(out + 16 * i, t, 16);
    std::memcpy(ychain, t, 16);
    std::memcpy(xchain, x, 16);
  }
}

}  // namespace

extern "C" {

void AES_ige_encrypt(const unsigned char *in, unsigned char *out, size_t length, const AES_KEY *key,
                     unsigned char *ivec, const int enc) {
  if (length == 0) return;
  if (!arguments_ok(in, out, key, ivec, enc, length)) return;
  // ivec is c(0) then p(0); encryption chains the ciphertext into the
  // cipher input and the plaintext into its output, decryption the reverse.
  unsigned char c[16], p[16];
  std::memcpy(c, ivec, 16);
  std::memcpy(p, ivec + 16, 16);
  if (enc == AES_ENCRYPT)
    ige_pass(in, out, length / 16, key, AES_encrypt, c, p, false);
  else
    ige_pass(in, out, length / 16, key, AES_decrypt, p, c, false);
  std::memcpy(ivec, c, 16);
  std::memcpy(ivec + 16, p, 16);
}

void AES_bi_ige_encrypt(const unsigned char *in, unsigned char *out, size_t length, const AES_KEY *key,
                        const AES_KEY *key2, const unsigned char *ivec, const int enc) {
  (void)key2;  // both passes use the first schedule
  if (!arguments_ok(in, out, key, ivec, enc, length)) return;
  const size_t n = length / 16;
  unsigned char a[16], b[16];
  if (enc == AES_ENCRYPT) {
    std::memcpy(a, ivec, 16);
    std::memcpy(b, ivec + 16, 16);
    ige_pass(in, out, n, key, AES_encrypt, a, b, false);
    std::memcpy(a, ivec + 32, 16);
    std::memcpy(b, ivec + 48, 16);
    ige_pass(out, out, n, key, AES_encrypt, a, b, true);
  } else {
    std::memcpy(a, ivec + 32, 16);
    std::memcpy(b, ivec + 48, 16);
    ige_pass(in, out, n, key, AES_decrypt, b, a, true);
    std::memcpy(a, ivec, 16);
    std::memcpy(b, ivec + 16, 16);
    ige_pass(out, out, n, key, AES_decrypt, b, a, false);
  }
}

}  // extern "C"
