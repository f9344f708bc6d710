// A legacy cipher record of the tests' own: AES through the AES core, laid
// out as an application builds one, with counters on every function so the
// tests see what the envelope called. Variants differ in the flag word and
// a few fields.
#ifndef QUORIX_TESTS_EVP_CIPHER_LEGACY_RECORD_H
#define QUORIX_TESTS_EVP_CIPHER_LEGACY_RECORD_H

#include <cstring>
#include <vector>

#include "include/internal/evp_cipher.h"
#include "include/korvane/aes.h"
#include "include/korvane/evp.h"

namespace legacy {

struct Calls {
  int init = 0, do_cipher = 0, cleanup = 0, ctrl = 0;
  int cleanup_result = 1;
  int ctrl_result = 1;
  int last_ctrl = -1, last_ctrl_arg = 0;
  void *last_ctrl_ptr = nullptr;
  std::vector<size_t> lengths;  // of every do-cipher call
};
inline Calls calls;

struct State {
  AES_KEY key;
};

inline State *state(EVP_CIPHER_CTX *ctx) { return static_cast<State *>(ctx->cipher_data); }

inline int aes_init(EVP_CIPHER_CTX *ctx, const unsigned char *key, const unsigned char *, int enc) {
  ++calls.init;
  if (key == nullptr) return 1;  // asked for every initialisation: nothing to set up
  const int bits = EVP_CIPHER_CTX_get_key_length(ctx) * 8;
  const bool decrypt_key = enc == 0 && (ctx->cipher->flags & EVP_CIPH_MODE) <= EVP_CIPH_CBC_MODE;
  return (decrypt_key ? AES_set_decrypt_key(key, bits, &state(ctx)->key)
                      : AES_set_encrypt_key(key, bits, &state(ctx)->key)) == 0;
}

inline int aes_cbc(EVP_CIPHER_CTX *ctx, unsigned char *out, const unsigned char *in, size_t len) {
  ++calls.do_cipher;
  calls.lengths.push_back(len);
  AES_cbc_encrypt(in, out, len, &state(ctx)->key, ctx->iv, ctx->encrypt);
  return 1;
}

inline int aes_ecb(EVP_CIPHER_CTX *ctx, unsigned char *out, const unsigned char *in, size_t len) {
  ++calls.do_cipher;
  calls.lengths.push_back(len);
  for (size_t i = 0; i < len; i += 16) AES_ecb_encrypt(in + i, out + i, &state(ctx)->key, ctx->encrypt);
  return 1;
}

// A record that buffers nothing itself: it answers with the bytes it was
// given, and final (no input) with 0.
inline int custom_copy_through(EVP_CIPHER_CTX *, unsigned char *out, const unsigned char *in, size_t len) {
  ++calls.do_cipher;
  calls.lengths.push_back(len);
  if (in == nullptr) return 0;
  std::memmove(out, in, len);
  return static_cast<int>(len);
}

inline int cleanup(EVP_CIPHER_CTX *) {
  ++calls.cleanup;
  return calls.cleanup_result;
}

inline int ctrl(EVP_CIPHER_CTX *, int type, int arg, void *ptr) {
  ++calls.ctrl;
  calls.last_ctrl = type;
  calls.last_ctrl_arg = arg;
  calls.last_ctrl_ptr = ptr;
  if (type == EVP_CTRL_GET_IVLEN && calls.ctrl_result > 0) *static_cast<int *>(ptr) = 16;
  return calls.ctrl_result;
}

// AES-128-CBC with padding handled by the envelope.
inline EVP_CIPHER cbc128() {
  EVP_CIPHER c{};
  c.nid = 0;
  c.block_size = 16;
  c.key_len = 16;
  c.iv_len = 16;
  c.flags = EVP_CIPH_CBC_MODE;
  c.origin = EVP_ORIG_METH;
  c.init = aes_init;
  c.do_cipher = aes_cbc;
  c.cleanup = cleanup;
  c.ctx_size = sizeof(State);
  c.ctrl = ctrl;
  return c;
}

inline EVP_CIPHER with(EVP_CIPHER c, uint32_t flags, int key_len = 0, int iv_len = -1) {
  c.flags |= flags;
  if (key_len != 0) c.key_len = key_len;
  if (iv_len >= 0) c.iv_len = iv_len;
  return c;
}

}  // namespace legacy

#endif
