// What every key-derivation context does with its byte-string inputs: each
// is an owned block and its length, and one that may carry a secret is
// wiped before it is freed or replaced.
#ifndef QUORIX_PROVIDERS_KDFS_KDFCOMMON_H
#define QUORIX_PROVIDERS_KDFS_KDFCOMMON_H

#include <cstddef>

#include "include/internal/dispatch_fn.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/params.h"
#include "include/korvane/proverr.h"
#include "providers/common/prov_digest.h"
#include "providers/common/provider_ctx.h"
#include "providers/common/provider_util.h"

// The nine functions of every derivation's table, in number order.
#define KRVN_KDF_FUNCTIONS(newctx, dupctx, freectx, reset, derive, gettable, settable, get, set)                      \
  KRVN_DISPATCH_ENTRY(KRVN_FUNC_KDF_NEWCTX, newctx), KRVN_DISPATCH_ENTRY(KRVN_FUNC_KDF_DUPCTX, dupctx),               \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_KDF_FREECTX, freectx), KRVN_DISPATCH_ENTRY(KRVN_FUNC_KDF_RESET, reset),           \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_KDF_DERIVE, derive),                                                              \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_KDF_GETTABLE_CTX_PARAMS, gettable),                                               \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_KDF_SETTABLE_CTX_PARAMS, settable),                                               \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_KDF_GET_CTX_PARAMS, get), KRVN_DISPATCH_ENTRY(KRVN_FUNC_KDF_SET_CTX_PARAMS, set), \
  {                                                                                                                   \
    0, nullptr                                                                                                        \
  }

namespace krvn::prov {

// Wipes and frees the block, leaving it null and empty.
inline void drop_bytes(unsigned char *&p, size_t &len) {
  if (p != nullptr) KRVN_clear_free(p, len);
  p = nullptr;
  len = 0;
}

// Replaces the block with a copy of the parameter's bytes; the old one is
// wiped first. 0 when the copy cannot be made (the block is then empty).
inline int take_bytes(const KRVN_PARAM *p, unsigned char *&dst, size_t &len) {
  drop_bytes(dst, len);
  void *v = nullptr;
  size_t n = 0;
  if (KRVN_PARAM_get_octet_string(p, &v, 0, &n) == 0) return 0;
  dst = static_cast<unsigned char *>(v);
  len = n;
  return 1;
}

// A password or salt: an empty one is still present, kept as a one-byte
// block of length 0; a value without data leaves none.
inline int store_present_bytes(const KRVN_PARAM *p, unsigned char *&dst, size_t &len) {
  drop_bytes(dst, len);
  if (p->data_size == 0) {
    dst = static_cast<unsigned char *>(KRVN_zalloc(1));
    return dst != nullptr ? 1 : 0;
  }
  if (p->data == nullptr) return 1;
  return take_bytes(p, dst, len);
}

// Answers "size" with no limit of the derivation's own; `absent` is the
// answer to an array without it.
inline int answer_unlimited_size(KRVN_PARAM params[], int absent) {
  KRVN_PARAM *p = KRVN_PARAM_locate(params, "size");
  return p == nullptr ? absent : KRVN_PARAM_set_size_t(p, 0xFFFFFFFFu);
}

// A zero-filled context holding the provider context it was made from;
// null when the provider no longer runs or memory runs out.
template <class Ctx>
Ctx *new_context(void *provctx) {
  if (!krvn_prov_is_running()) return nullptr;
  auto *ctx = static_cast<Ctx *>(KRVN_zalloc(sizeof(Ctx)));
  if (ctx != nullptr) ctx->provctx = provctx;
  return ctx;
}

// Back to the new state once the context's own objects are released: every
// byte wiped, the provider context kept.
template <class Ctx>
void clear_context(Ctx *ctx) {
  void *provctx = ctx->provctx;
  KORVANE_cleanse(ctx, sizeof *ctx);
  ctx->provctx = provctx;
}

// Free of a context whose reset releases everything it holds.
template <void (*Reset)(void *)>
void free_after_reset(void *vctx) {
  if (vctx == nullptr) return;
  Reset(vctx);
  KRVN_free(vctx);
}

// A copy of a MAC context that may be absent; false when one was there and
// could not be copied.
inline bool dup_mac_ctx(EVP_MAC_CTX *src, EVP_MAC_CTX **dst) {
  return src == nullptr || (*dst = EVP_MAC_CTX_dup(src)) != nullptr;
}

// The library context of the provider a context was made from.
template <class Ctx>
KRVN_LIB_CTX *libctx_of(const Ctx *ctx) {
  return krvn_prov_ctx_get0_libctx(static_cast<PROV_CTX *>(ctx->provctx));
}

// Loads the digest the array names into the holder; an extendable-output
// digest is refused (it has no fixed size to chain blocks of) and not kept,
// so a later derivation cannot run on it.
inline int load_fixed_digest(PROV_DIGEST *pd, const KRVN_PARAM params[], KRVN_LIB_CTX *libctx) {
  if (krvn_prov_digest_load_from_params(pd, params, libctx) == 0) return 0;
  const EVP_MD *md = krvn_prov_digest_md(pd);
  if (md != nullptr && (EVP_MD_get_flags(md) & EVP_MD_FLAG_XOF) != 0) {
    krvn_prov_digest_reset(pd);
    ERR_raise(ERR_LIB_PROV, PROV_R_XOF_DIGESTS_NOT_ALLOWED);
    return 0;
  }
  return 1;
}

}  // namespace krvn::prov

#endif
