// Digest signing and verifying after the init: the data, the finals and
// the one-shots. A provider's signature hashes the data itself; on the
// legacy path the digest context hashes and the legacy method signs or
// checks the digest, unless it keeps a signing context of its own.
//
// Unless the caller sets EVP_MD_CTX_FLAG_FINALISE, a final works on a
// copy, so the context can take more data and be finalised again; a final
// that worked in place marks the context finalised until the next init.
#include <climits>

#include "runtime/runtime.h"
#include "crypto/evp/pkey_op_bind.h"
#include "include/internal/err.h"
#include "include/internal/evp_md.h"
#include "include/internal/evp_pkey_ctx.h"
#include "include/internal/evp_pkey_ops.h"
#include "include/internal/owned.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/evperr.h"

namespace {

using PkeyCtxOwner = krvn::Owned<EVP_PKEY_CTX, EVP_PKEY_CTX_free>;
using MdCtxOwner = krvn::Owned<EVP_MD_CTX, EVP_MD_CTX_free>;

bool finalised(const EVP_MD_CTX *ctx) { return (ctx->flags & EVP_MD_CTX_FLAG_FINALISED) != 0; }
bool in_place(const EVP_MD_CTX *ctx) { return (ctx->flags & EVP_MD_CTX_FLAG_FINALISE) != 0; }
void mark_finalised(EVP_MD_CTX *ctx) { ctx->flags |= EVP_MD_CTX_FLAG_FINALISED; }

// Raises for the public function a step works for; 0 for its caller to
// return.
int raise_for(const char *func, int reason) {
  KRVN_RAISE_FOR(func, ERR_LIB_EVP, reason);
  return 0;
}

// The legacy method's hook on the digest context, once before the first
// data reaches it; false when the hook refuses.
bool run_digest_custom(EVP_MD_CTX *ctx) {
  EVP_PKEY_CTX *pctx = ctx->pctx;
  if (pctx == nullptr || pctx->flag_call_digest_custom == 0) return true;
  if (pctx->pmeth != nullptr && pctx->pmeth->digest_custom != nullptr &&
      krvn_call(pctx->pmeth->digest_custom, pctx, ctx) == 0)
    return false;
  pctx->flag_call_digest_custom = 0;
  return true;
}

int sigver_update(EVP_MD_CTX *ctx, const void *data, size_t dsize, int32_t op,
                  KRVN_FUNC_signature_update_fn *evp_signature_st::*slot, const char *func) {
  if (finalised(ctx)) return raise_for(func, EVP_R_UPDATE_ERROR);
  if (EVP_SIGNATURE *sig = krvn::evp::running_signature(ctx->pctx, op)) {
    if (sig->*slot == nullptr) return raise_for(func, ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED);
    return krvn_call(sig->*slot, ctx->pctx->algctx, static_cast<const unsigned char *>(data), dsize);
  }
  if (!run_digest_custom(ctx)) return 0;
  return EVP_DigestUpdate(ctx, data, dsize);
}

// A provider's final on a duplicate of the key context when the caller
// wants the context kept, else (or when no duplicate can be made) on the
// context itself, which marks it finalised when `marks`.
template <class Final>
int provider_final(EVP_MD_CTX *ctx, bool keep, bool marks, Final run) {
  PkeyCtxOwner copy(keep ? EVP_PKEY_CTX_dup(ctx->pctx) : nullptr);
  const int ret = run(copy ? copy->algctx : ctx->pctx->algctx);
  if (!copy && marks) mark_finalised(ctx);
  return ret;
}

// The digest a legacy method signs or checks. The records' digests fit
// EVP_MAX_MD_SIZE; a provider's may report more, and gets a buffer of its
// own.
class Digest {
 public:
  bool finish(EVP_MD_CTX *from) {
    const int size = EVP_MD_CTX_get_size_ex(from);
    if (size < 0) return false;
    md_ = small_;
    if (size > EVP_MAX_MD_SIZE) {
      big_.reset(static_cast<unsigned char *>(KRVN_malloc(static_cast<size_t>(size))));
      if (!big_) return false;
      md_ = big_.get();
    }
    return EVP_DigestFinal_ex(from, md_, &len_) != 0;
  }
  const unsigned char *data() const { return md_; }
  size_t size() const { return len_; }

 private:
  unsigned char small_[EVP_MAX_MD_SIZE];
  krvn::OwnedBytes<> big_;
  unsigned char *md_ = small_;
  unsigned int len_ = 0;
};

// A copy of the digest context for a final that must leave it usable.
MdCtxOwner copy_of(const EVP_MD_CTX *ctx) {
  MdCtxOwner copy(EVP_MD_CTX_new());
  if (copy && EVP_MD_CTX_copy_ex(copy.get(), ctx) == 0) copy.reset();
  return copy;
}

// The legacy method's own signing context finishes; with it the method
// took the data itself, so a size query and a copy both go to it.
int custom_sign_final(EVP_MD_CTX *ctx, unsigned char *sigret, size_t *siglen) {
  EVP_PKEY_CTX *pctx = ctx->pctx;
  const auto signctx = pctx->pmeth->signctx;
  // A method that signs only in one shot has nothing to finish.
  if (signctx == nullptr) return raise_for("EVP_DigestSignFinal", ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED);
  if (sigret == nullptr) return krvn_call(signctx, pctx, sigret, siglen, ctx);
  if (!in_place(ctx)) {
    PkeyCtxOwner copy(EVP_PKEY_CTX_dup(pctx));
    return copy ? krvn_call(signctx, copy.get(), sigret, siglen, ctx) : 0;
  }
  const int ret = krvn_call(signctx, pctx, sigret, siglen, ctx);
  mark_finalised(ctx);
  return ret;
}

int legacy_sign_final(EVP_MD_CTX *ctx, unsigned char *sigret, size_t *siglen) {
  EVP_PKEY_CTX *pctx = ctx->pctx;
  const auto signctx = pctx->pmeth->signctx;
  if (sigret == nullptr) {
    if (signctx != nullptr) return krvn_call(signctx, pctx, sigret, siglen, ctx) > 0 ? 1 : 0;
    const int size = EVP_MD_get_size(ctx->digest);
    if (size <= 0) return 0;
    return EVP_PKEY_sign(pctx, sigret, siglen, nullptr, static_cast<size_t>(size)) > 0 ? 1 : 0;
  }
  Digest md;
  if (in_place(ctx)) {
    if (signctx != nullptr) return krvn_call(signctx, pctx, sigret, siglen, ctx);
    if (!md.finish(ctx)) return 0;
  } else {
    MdCtxOwner copy = copy_of(ctx);
    if (!copy) return 0;
    if (signctx != nullptr) return krvn_call(signctx, copy->pctx, sigret, siglen, copy.get());
    if (!md.finish(copy.get())) return 0;
  }
  return EVP_PKEY_sign(pctx, sigret, siglen, md.data(), md.size()) > 0 ? 1 : 0;
}

int legacy_verify_final(EVP_MD_CTX *ctx, const unsigned char *sig, size_t siglen) {
  EVP_PKEY_CTX *pctx = ctx->pctx;
  const auto verifyctx = pctx->pmeth->verifyctx;
  // The method's length is an int; no signature is that long.
  if (verifyctx != nullptr && siglen > static_cast<size_t>(INT_MAX)) return 0;
  const int len = static_cast<int>(siglen);
  Digest md;
  if (in_place(ctx)) {
    if (verifyctx != nullptr) {
      const int ret = krvn_call(verifyctx, pctx, sig, len, ctx);
      mark_finalised(ctx);
      return ret;
    }
    if (!md.finish(ctx)) return 0;
  } else {
    MdCtxOwner copy = copy_of(ctx);
    if (!copy) return -1;
    if (verifyctx != nullptr) return krvn_call(verifyctx, copy->pctx, sig, len, copy.get());
    if (!md.finish(copy.get())) return 0;
  }
  return EVP_PKEY_verify(pctx, sig, siglen, md.data(), md.size());
}

}  // namespace

extern "C" {

int EVP_DigestSignUpdate(EVP_MD_CTX *ctx, const void *data, size_t dsize) {
  return sigver_update(ctx, data, dsize, EVP_PKEY_OP_SIGNCTX, &evp_signature_st::digest_sign_update, __func__);
}

int EVP_DigestVerifyUpdate(EVP_MD_CTX *ctx, const void *data, size_t dsize) {
  return sigver_update(ctx, data, dsize, EVP_PKEY_OP_VERIFYCTX, &evp_signature_st::digest_verify_update, __func__);
}

int EVP_DigestSignFinal(EVP_MD_CTX *ctx, unsigned char *sigret, size_t *siglen) {
  KRVN_RAISE_RETURN_IF(finalised(ctx), ERR_LIB_EVP, EVP_R_FINAL_ERROR, 0);
  EVP_PKEY_CTX *pctx = ctx->pctx;
  KRVN_RAISE_RETURN_IF(pctx == nullptr, ERR_LIB_EVP, EVP_R_INITIALIZATION_ERROR, 0);
  if (EVP_SIGNATURE *sig = krvn::evp::running_signature(pctx, EVP_PKEY_OP_SIGNCTX)) {
    KRVN_RAISE_RETURN_IF(sig->digest_sign_final == nullptr, ERR_LIB_EVP, ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED, 0);
    const size_t capacity = krvn::evp::out_capacity(sigret, siglen);
    return provider_final(ctx, sigret != nullptr && !in_place(ctx), sigret != nullptr, [&](void *state) {
      return krvn_call(sig->digest_sign_final, state, sigret, siglen, capacity);
    });
  }
  KRVN_RAISE_RETURN_IF(pctx->pmeth == nullptr, ERR_LIB_EVP, EVP_R_INITIALIZATION_ERROR, 0);
  if (!run_digest_custom(ctx)) return 0;
  if ((pctx->pmeth->flags & EVP_PKEY_FLAG_SIGCTX_CUSTOM) != 0) return custom_sign_final(ctx, sigret, siglen);
  return legacy_sign_final(ctx, sigret, siglen);
}

int EVP_DigestVerifyFinal(EVP_MD_CTX *ctx, const unsigned char *sig, size_t siglen) {
  KRVN_RAISE_RETURN_IF(finalised(ctx), ERR_LIB_EVP, EVP_R_FINAL_ERROR, 0);
  EVP_PKEY_CTX *pctx = ctx->pctx;
  KRVN_RAISE_RETURN_IF(pctx == nullptr, ERR_LIB_EVP, EVP_R_INITIALIZATION_ERROR, 0);
  if (EVP_SIGNATURE *s = krvn::evp::running_signature(pctx, EVP_PKEY_OP_VERIFYCTX)) {
    KRVN_RAISE_RETURN_IF(s->digest_verify_final == nullptr, ERR_LIB_EVP, ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED, 0);
    return provider_final(ctx, !in_place(ctx), true,
                          [&](void *state) { return krvn_call(s->digest_verify_final, state, sig, siglen); });
  }
  KRVN_RAISE_RETURN_IF(pctx->pmeth == nullptr, ERR_LIB_EVP, EVP_R_INITIALIZATION_ERROR, 0);
  if (!run_digest_custom(ctx)) return 0;
  return legacy_verify_final(ctx, sig, siglen);
}

int EVP_DigestSign(EVP_MD_CTX *ctx, unsigned char *sigret, size_t *siglen, const unsigned char *tbs, size_t tbslen) {
  KRVN_RAISE_RETURN_IF(finalised(ctx), ERR_LIB_EVP, EVP_R_FINAL_ERROR, 0);
  EVP_PKEY_CTX *pctx = ctx->pctx;
  if (EVP_SIGNATURE *sig = krvn::evp::running_signature(pctx, EVP_PKEY_OP_SIGNCTX)) {
    if (sig->digest_sign != nullptr) {
      if (sigret != nullptr) mark_finalised(ctx);
      return krvn_call(sig->digest_sign, pctx->algctx, sigret, siglen, krvn::evp::out_capacity(sigret, siglen), tbs,
                       tbslen);
    }
  } else if (pctx != nullptr && pctx->pmeth != nullptr && pctx->pmeth->digestsign != nullptr) {
    return krvn_call(pctx->pmeth->digestsign, ctx, sigret, siglen, tbs, tbslen);
  }
  // A size query leaves the data for the real call.
  if (sigret != nullptr && EVP_DigestSignUpdate(ctx, tbs, tbslen) <= 0) return 0;
  return EVP_DigestSignFinal(ctx, sigret, siglen);
}

int EVP_DigestVerify(EVP_MD_CTX *ctx, const unsigned char *sigret, size_t siglen, const unsigned char *tbs,
                     size_t tbslen) {
  EVP_PKEY_CTX *pctx = ctx->pctx;
  KRVN_RAISE_RETURN_IF(pctx == nullptr, ERR_LIB_EVP, EVP_R_INITIALIZATION_ERROR, -1);
  KRVN_RAISE_RETURN_IF(finalised(ctx), ERR_LIB_EVP, EVP_R_FINAL_ERROR, 0);
  if (EVP_SIGNATURE *sig = krvn::evp::running_signature(pctx, EVP_PKEY_OP_VERIFYCTX)) {
    if (sig->digest_verify != nullptr) {
      mark_finalised(ctx);
      return krvn_call(sig->digest_verify, pctx->algctx, sigret, siglen, tbs, tbslen);
    }
  } else if (pctx->pmeth != nullptr && pctx->pmeth->digestverify != nullptr) {
    return krvn_call(pctx->pmeth->digestverify, ctx, sigret, siglen, tbs, tbslen);
  }
  if (EVP_DigestVerifyUpdate(ctx, tbs, tbslen) <= 0) return -1;
  return EVP_DigestVerifyFinal(ctx, sigret, siglen);
}

}  // extern "C"
