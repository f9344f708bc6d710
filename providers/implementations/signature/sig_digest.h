// What the digest-based signature contexts share about the message digest
// they hold: setting up its context, the signature stored for
// verify-message-final, and the digest-context parameters passed through.
// Each family's context has the members mdctx, md, sig and siglen.
#ifndef QUORIX_PROVIDERS_SIGNATURE_SIG_DIGEST_H
#define QUORIX_PROVIDERS_SIGNATURE_SIG_DIGEST_H

#include <cstddef>

#include "include/korvane/crypto.h"
#include "include/korvane/evp.h"
#include "include/korvane/params.h"

namespace krvn::prov::sig {

// A failed initialisation leaves no digest context, so nothing hashes into
// a half-set one.
inline int init_mdctx(EVP_MD_CTX *&mdctx, const EVP_MD *md, const KRVN_PARAM params[]) {
  if (mdctx == nullptr && (mdctx = EVP_MD_CTX_new()) == nullptr) return 0;
  if (!EVP_DigestInit_ex2(mdctx, md, params)) {
    EVP_MD_CTX_free(mdctx);
    mdctx = nullptr;
    return 0;
  }
  return 1;
}

// The previous signature goes first, so a failed copy leaves none.
inline int store_signature(unsigned char *&sig, size_t &siglen, const KRVN_PARAM *p) {
  KRVN_free(sig);
  sig = nullptr;
  siglen = 0;
  void *copy = nullptr;
  size_t len = 0;
  if (!KRVN_PARAM_get_octet_string(p, &copy, 0, &len)) return 0;
  sig = static_cast<unsigned char *>(copy);
  siglen = len;
  return 1;
}

// The parameter a one-shot or final verify hands its signature over in.
inline KRVN_PARAM signature_param(const unsigned char *sig, size_t siglen) {
  return KRVN_PARAM_construct_octet_string("signature", const_cast<unsigned char *>(sig), siglen);
}

// The four digest-context parameter operations, for a context type Ctx.
template <class Ctx>
struct MdParams {
  static int get(void *vctx, KRVN_PARAM *params) {
    auto *ctx = static_cast<Ctx *>(vctx);
    return ctx == nullptr || ctx->mdctx == nullptr ? 0 : EVP_MD_CTX_get_params(ctx->mdctx, params);
  }
  static const KRVN_PARAM *gettable(void *vctx) {
    auto *ctx = static_cast<Ctx *>(vctx);
    return ctx == nullptr || ctx->md == nullptr ? nullptr : EVP_MD_gettable_ctx_params(ctx->md);
  }
  static int set(void *vctx, const KRVN_PARAM params[]) {
    auto *ctx = static_cast<Ctx *>(vctx);
    return ctx == nullptr || ctx->mdctx == nullptr ? 0 : EVP_MD_CTX_set_params(ctx->mdctx, params);
  }
  static const KRVN_PARAM *settable(void *vctx) {
    auto *ctx = static_cast<Ctx *>(vctx);
    return ctx == nullptr || ctx->md == nullptr ? nullptr : EVP_MD_settable_ctx_params(ctx->md);
  }
};

}  // namespace krvn::prov::sig

#endif
