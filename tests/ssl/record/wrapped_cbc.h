// AES-CBC as a cipher of the application's own (no provider behind the
// object the layer sees), so the layer pads, unpads and finds the MAC
// itself. A hook sees every decrypted buffer: the taint run marks it
// secret there.
#ifndef QUORIX_TESTS_SSL_RECORD_WRAPPED_CBC_H
#define QUORIX_TESTS_SSL_RECORD_WRAPPED_CBC_H

#include <cstddef>

#include "include/korvane/evp.h"

namespace qtest::rl1 {

class WrappedCbc {
 public:
  static inline void (*on_decrypt)(unsigned char *out, size_t len) = nullptr;

  explicit WrappedCbc(int keylen) : c_(EVP_CIPHER_meth_new(0, kBlock, keylen)) {
    EVP_CIPHER_meth_set_iv_length(c_, kBlock);
    EVP_CIPHER_meth_set_flags(c_, EVP_CIPH_CBC_MODE);
    EVP_CIPHER_meth_set_impl_ctx_size(c_, sizeof(State));
    EVP_CIPHER_meth_set_init(c_, init);
    EVP_CIPHER_meth_set_do_cipher(c_, run);
    EVP_CIPHER_meth_set_cleanup(c_, cleanup);
  }
  ~WrappedCbc() { EVP_CIPHER_meth_free(c_); }
  WrappedCbc(const WrappedCbc &) = delete;
  WrappedCbc &operator=(const WrappedCbc &) = delete;
  const EVP_CIPHER *get() const { return c_; }

 private:
  static constexpr int kBlock = 16;
  struct State {
    EVP_CIPHER_CTX *inner;
    int enc;
  };
  static State *state(EVP_CIPHER_CTX *ctx) { return static_cast<State *>(EVP_CIPHER_CTX_get_cipher_data(ctx)); }
  static int init(EVP_CIPHER_CTX *ctx, const unsigned char *key, const unsigned char *iv, int enc) {
    State *s = state(ctx);
    if (s->inner == nullptr && (s->inner = EVP_CIPHER_CTX_new()) == nullptr) return 0;
    s->enc = enc;
    const EVP_CIPHER *aes = EVP_CIPHER_CTX_get_key_length(ctx) == 32 ? EVP_aes_256_cbc() : EVP_aes_128_cbc();
    return EVP_CipherInit_ex(s->inner, aes, nullptr, key, iv, enc) > 0 && EVP_CIPHER_CTX_set_padding(s->inner, 0) > 0;
  }
  static int run(EVP_CIPHER_CTX *ctx, unsigned char *out, const unsigned char *in, size_t len) {
    State *s = state(ctx);
    int outl = 0;
    if (EVP_CipherUpdate(s->inner, out, &outl, in, static_cast<int>(len)) <= 0) return 0;
    if (!s->enc && on_decrypt != nullptr) on_decrypt(out, len);
    return 1;
  }
  static int cleanup(EVP_CIPHER_CTX *ctx) {
    State *s = state(ctx);
    if (s != nullptr) EVP_CIPHER_CTX_free(s->inner);
    return 1;
  }
  EVP_CIPHER *c_;
};

}  // namespace qtest::rl1

#endif
