// How a built-in cipher record is written down: a constant method object
// with its numbers and legacy functions, never counted or freed.
#ifndef QUORIX_CRYPTO_EVP_LEGACY_CIPHER_RECORD_H
#define QUORIX_CRYPTO_EVP_LEGACY_CIPHER_RECORD_H

#include "include/internal/evp_cipher.h"

namespace krvn::evp {

struct legacy_cipher_fns {
  krvn_cipher_legacy_init_fn init;
  krvn_cipher_legacy_do_cipher_fn do_cipher;
  krvn_cipher_legacy_ctrl_fn ctrl;
  krvn_cipher_legacy_cleanup_fn cleanup;
};

constexpr EVP_CIPHER legacy_cipher_record(int nid, int block_size, int key_len, int iv_len, uint32_t flags,
                                          legacy_cipher_fns fns, int ctx_size) {
  EVP_CIPHER c{};
  c.nid = nid;
  c.block_size = block_size;
  c.key_len = key_len;
  c.iv_len = iv_len;
  c.flags = flags;
  c.origin = EVP_ORIG_GLOBAL;
  c.init = fns.init;
  c.do_cipher = fns.do_cipher;
  c.cleanup = fns.cleanup;
  c.ctx_size = ctx_size;
  c.ctrl = fns.ctrl;
  return c;
}

// A legacy context's state as the record's functions see it.
template <class State>
State *legacy_state(const EVP_CIPHER_CTX *ctx) {
  return static_cast<State *>(ctx->cipher_data);
}

// The context's IV length as a legacy record without a length control
// knows it: the cached value once set, else the record's own.
inline int legacy_iv_length(const EVP_CIPHER_CTX *ctx) {
  return ctx->iv_len >= 0 ? ctx->iv_len : ctx->cipher->iv_len;
}

}  // namespace krvn::evp

#endif
