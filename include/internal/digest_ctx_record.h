// The digest context's record, apart from the envelope's other digest
// declarations so that a module below the envelope may hold contexts in a
// record of its own (an HMAC context keeps its three in one block). Only
// the envelope's digest code reads or writes the fields; a holder starts
// one zeroed and hands it to the EVP_MD_CTX calls, and resets it before it
// frees the block (EVP_MD_CTX_reset leaves it zeroed again).
#ifndef QUORIX_INTERNAL_DIGEST_CTX_RECORD_H
#define QUORIX_INTERNAL_DIGEST_CTX_RECORD_H

#include <cstddef>
#include <cstdint>

#include "include/korvane/evp.h"
#include "include/korvane/types.h"

extern "C" {

// A legacy digest's update, which a key context may hook.
typedef int (*krvn_md_legacy_update_fn)(EVP_MD_CTX *ctx, const void *data, size_t count);

struct evp_md_ctx_st {
  const EVP_MD *reqdigest;
  const EVP_MD *digest;
  ENGINE *engine;
  uint32_t flags;
  void *md_data;
  EVP_PKEY_CTX *pctx;
  krvn_md_legacy_update_fn update;
  void *algctx;
  EVP_MD *fetched_digest;
};

// For a holder of contexts it made from one another (an HMAC's three):
// whether out and in run on the same provider method, each with a state
// of its own, and differ in nothing but their states and flags; then, as
// long as neither is given another method, evp_md_ctx_copy_state copies
// in's state and flags over out's, which is what EVP_MD_CTX_copy_ex would
// leave, without its checks.
int evp_md_ctx_same_method_states(const EVP_MD_CTX *out, const EVP_MD_CTX *in);
int evp_md_ctx_copy_state(EVP_MD_CTX *out, const EVP_MD_CTX *in);
}

namespace krvn {

// A digest context on the stack for a short computation, reset (its state
// freed, the record wiped) when the scope ends.
class ScopedMdCtx {
 public:
  ScopedMdCtx() = default;
  ScopedMdCtx(const ScopedMdCtx &) = delete;
  ScopedMdCtx &operator=(const ScopedMdCtx &) = delete;
  ~ScopedMdCtx() { EVP_MD_CTX_reset(&ctx_); }
  EVP_MD_CTX *get() { return &ctx_; }

 private:
  EVP_MD_CTX ctx_{};
};

}  // namespace krvn

#endif
