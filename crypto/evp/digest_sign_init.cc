// The start of digest signing and verifying: the digest context gets a key
// context (a new one for the key, or the one it carries), which is bound
// to a provider's signature method that hashes as it signs, or, when no
// provider can hold the key, to the key's legacy method, for which the
// digest context hashes. A digest context already running the same
// operation on a provider and given no key keeps the provider's state and
// only initialises it again.
#include <cstring>

#include "runtime/runtime.h"
#include "crypto/evp/pkey_op_bind.h"
#include "include/internal/err.h"
#include "include/internal/evp_md.h"
#include "include/internal/evp_pkey.h"
#include "include/internal/evp_pkey_ctx.h"
#include "include/internal/evp_pkey_ops.h"
#include "include/internal/owned.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/evperr.h"
#include "include/korvane/objects.h"

namespace {

using krvn::evp::BindEnd;
using krvn::evp::TempKeymgmt;

// The helpers below raise in the name of the init they work for.
constexpr char kInit[] = "do_sigver_init";

// A key manager or digest says "UNDEF" for having no digest.
const char *canon_mdname(const char *name) {
  return name != nullptr && std::strcmp(name, "UNDEF") == 0 ? nullptr : name;
}

// The digest context's update while a legacy method that signs or
// verifies only in one shot runs: data in pieces has nowhere to go.
int update(EVP_MD_CTX *, const void *, size_t) {
  KRVN_RAISE_RETURN(ERR_LIB_EVP, EVP_R_ONLY_ONESHOT_SUPPORTED, 0);
}

// A failed init leaves no operation behind: no state a later update,
// final or re-initialisation could take for a working one, and no
// operation code claiming one runs.
int fail(EVP_PKEY_CTX *pctx) {
  krvn::evp::abandon_operation(pctx);
  return 0;
}

int finish(EVP_PKEY_CTX *pctx) { return evp_pkey_ctx_use_cached_data(pctx) > 0 ? 1 : fail(pctx); }

// Makes the digest of that name the context's, fetched in the key
// context's library context or else found among the built-in names.
bool take_named_digest(EVP_MD_CTX *ctx, const EVP_PKEY_CTX *pctx, const char *mdname, const char *props) {
  evp_md_ctx_clear_digest(ctx, 1, 0);
  ERR_set_mark();
  ctx->fetched_digest = EVP_MD_fetch(pctx->libctx, mdname, props);
  if (ctx->fetched_digest != nullptr) {
    ctx->digest = ctx->reqdigest = ctx->fetched_digest;
  } else {
    ctx->reqdigest = ctx->digest = EVP_get_digestbyname(mdname);
    if (ctx->digest == nullptr) {
      ERR_clear_last_mark();
      KRVN_RAISE_FOR(kInit, ERR_LIB_EVP, EVP_R_INITIALIZATION_ERROR);
      return false;
    }
  }
  ERR_pop_to_mark();
  return true;
}

// The digest a legacy method without its own signing context hashes with
// when the caller names none: the key's default.
const EVP_MD *default_digest(EVP_PKEY_CTX *pctx) {
  int nid = NID_undef;
  const char *sn = EVP_PKEY_get_default_digest_nid(pctx->pkey, &nid) > 0 ? OBJ_nid2sn(nid) : nullptr;
  const EVP_MD *md = sn != nullptr ? EVP_get_digestbyname(sn) : nullptr;
  if (md == nullptr) KRVN_RAISE_FOR(kInit, ERR_LIB_EVP, EVP_R_NO_DEFAULT_DIGEST);
  return md;
}

// The legacy method signs or verifies: with a signing (verifying) context
// of its own, in one shot only, or over a digest the digest context makes.
int legacy_init(EVP_MD_CTX *ctx, EVP_PKEY_CTX **out, const EVP_MD *type, const char *mdname, ENGINE *e, int ver,
                TempKeymgmt &tmp) {
  EVP_PKEY_CTX *pctx = ctx->pctx;
  ERR_pop_to_mark();
  tmp.reset();
  if (type == nullptr && mdname != nullptr) type = evp_get_digestbyname_ex(pctx->libctx, mdname);
  const EVP_PKEY_METHOD *pm = pctx->pmeth;
  if (pm == nullptr) {
    KRVN_RAISE_FOR(kInit, ERR_LIB_EVP, EVP_R_OPERATION_NOT_SUPPORTED_FOR_THIS_KEYTYPE);
    return fail(pctx);
  }
  const bool custom = (pm->flags & EVP_PKEY_FLAG_SIGCTX_CUSTOM) != 0;
  if (!custom && type == nullptr && (type = default_digest(pctx)) == nullptr) return fail(pctx);

  const auto ctx_init = ver != 0 ? pm->verifyctx_init : pm->signctx_init;
  const bool oneshot = ver != 0 ? pm->digestverify != nullptr : pm->digestsign != nullptr;
  if (ctx_init != nullptr) {
    if (krvn_call(ctx_init, pctx, ctx) <= 0) return fail(pctx);
    pctx->operation = ver != 0 ? EVP_PKEY_OP_VERIFYCTX : EVP_PKEY_OP_SIGNCTX;
  } else if (oneshot) {
    pctx->operation = ver != 0 ? EVP_PKEY_OP_VERIFY : EVP_PKEY_OP_SIGN;
    ctx->update = update;
  } else if ((ver != 0 ? EVP_PKEY_verify_init(pctx) : EVP_PKEY_sign_init(pctx)) <= 0) {
    return fail(pctx);
  }
  if (EVP_PKEY_CTX_set_signature_md(pctx, type) <= 0) return fail(pctx);
  if (out != nullptr) *out = pctx;
  // Such a method hashes for itself; the digest context stays as it is.
  if (custom) return 1;
  if (EVP_DigestInit_ex(ctx, type, e) == 0) return fail(pctx);
  pctx->flag_call_digest_custom = pm->digest_custom != nullptr ? 1 : 0;
  return finish(pctx);
}

int do_sigver_init(EVP_MD_CTX *ctx, EVP_PKEY_CTX **out, const EVP_MD *type, const char *mdname, KRVN_LIB_CTX *libctx,
                   const char *props, ENGINE *e, EVP_PKEY *pkey, int ver, const KRVN_PARAM params[]) {
  if (evp_md_ctx_free_algctx(ctx) == 0) return ctx->pctx != nullptr ? fail(ctx->pctx) : 0;
  const bool had_pctx = ctx->pctx != nullptr;
  if (!had_pctx) {
    ctx->pctx = e != nullptr ? EVP_PKEY_CTX_new(pkey, e) : EVP_PKEY_CTX_new_from_pkey(libctx, pkey, props);
    if (ctx->pctx == nullptr) return 0;
  }
  EVP_PKEY_CTX *pctx = ctx->pctx;
  ctx->flags &= ~static_cast<uint32_t>(EVP_MD_CTX_FLAG_FINALISED);
  ERR_set_mark();
  TempKeymgmt tmp;
  if (pctx->keymgmt == nullptr) return legacy_init(ctx, out, type, mdname, e, ver, tmp);

  const int32_t op = ver != 0 ? EVP_PKEY_OP_VERIFYCTX : EVP_PKEY_OP_SIGNCTX;
  const bool reinit = had_pctx && pkey == nullptr && krvn::evp::running_signature(pctx, op) != nullptr;
  if (props == nullptr) props = pctx->propquery;
  if (pctx->pkey == nullptr) {
    ERR_clear_last_mark();
    KRVN_RAISE_FOR(kInit, ERR_LIB_EVP, EVP_R_NO_KEY_SET);
    return fail(pctx);
  }

  EVP_SIGNATURE *signature = nullptr;
  void *provkey = nullptr;
  // The name of a digest the context drops before fetching it again.
  krvn::OwnedBytes<char> reqname;
  if (reinit) {
    // The provider keeps the key it has; the digest, unless one is given,
    // is the one the context was asked for before.
    ERR_pop_to_mark();
    signature = krvn::evp::running_signature(pctx, op);
    const char *before = canon_mdname(EVP_MD_get0_name(ctx->reqdigest));
    if (type == nullptr && mdname == nullptr && before != nullptr) {
      reqname.reset(KRVN_strdup(before));
      if (!reqname) return fail(pctx);
      mdname = reqname.get();
    }
  } else {
    evp_pkey_ctx_free_old_ops(pctx);
    const char *name = krvn::evp::usable_operation_name(pctx, KRVN_OP_SIGNATURE, kInit);
    if (name == nullptr) {
      ERR_clear_last_mark();
      return fail(pctx);
    }
    switch (krvn::evp::bind_method<EVP_SIGNATURE>(pctx, name, EVP_SIGNATURE_fetch, evp_signature_fetch_from_prov,
                                                  &signature, &provkey, tmp)) {
      case BindEnd::fetch_failed:
        return legacy_init(ctx, out, type, mdname, e, ver, tmp);
      case BindEnd::no_key:
        ERR_clear_last_mark();
        KRVN_RAISE_FOR(kInit, ERR_LIB_EVP, EVP_R_INITIALIZATION_ERROR);
        return fail(pctx);
      case BindEnd::bound:
        break;
    }
    ERR_pop_to_mark();
    // The code first: the release on failure goes by it.
    pctx->operation = op;
    if (!krvn::evp::start_op_state(pctx, signature, kInit)) return fail(pctx);
  }
  if (out != nullptr) *out = pctx;

  char deflt[80] = "";
  if (type != nullptr) {
    ctx->reqdigest = type;
    if (mdname == nullptr) mdname = canon_mdname(EVP_MD_get0_name(type));
  } else {
    if (mdname == nullptr && !reinit &&
        evp_keymgmt_util_get_deflt_digest_name(tmp.get(), provkey, deflt, sizeof deflt) > 0)
      mdname = canon_mdname(deflt);
    if (mdname != nullptr && !take_named_digest(ctx, pctx, mdname, props)) return fail(pctx);
  }

  KRVN_FUNC_signature_digest_init_fn *init = ver != 0 ? signature->digest_verify_init : signature->digest_sign_init;
  if (init == nullptr) {
    KRVN_RAISE_FOR(kInit, ERR_LIB_EVP, EVP_R_INITIALIZATION_ERROR);
    return fail(pctx);
  }
  if (krvn_call(init, pctx->algctx, mdname, provkey, params) > 0) return finish(pctx);
  if (mdname == nullptr && type == nullptr) KRVN_RAISE_FOR(kInit, ERR_LIB_EVP, EVP_R_NO_DEFAULT_DIGEST);
  return fail(pctx);
}

}  // namespace

extern "C" {

int EVP_DigestSignInit(EVP_MD_CTX *ctx, EVP_PKEY_CTX **pctx, const EVP_MD *type, ENGINE *e, EVP_PKEY *pkey) {
  return do_sigver_init(ctx, pctx, type, nullptr, nullptr, nullptr, e, pkey, 0, nullptr);
}

int EVP_DigestSignInit_ex(EVP_MD_CTX *ctx, EVP_PKEY_CTX **pctx, const char *mdname, KRVN_LIB_CTX *libctx,
                          const char *props, EVP_PKEY *pkey, const KRVN_PARAM params[]) {
  return do_sigver_init(ctx, pctx, nullptr, mdname, libctx, props, nullptr, pkey, 0, params);
}

int EVP_DigestVerifyInit(EVP_MD_CTX *ctx, EVP_PKEY_CTX **pctx, const EVP_MD *type, ENGINE *e, EVP_PKEY *pkey) {
  return do_sigver_init(ctx, pctx, type, nullptr, nullptr, nullptr, e, pkey, 1, nullptr);
}

int EVP_DigestVerifyInit_ex(EVP_MD_CTX *ctx, EVP_PKEY_CTX **pctx, const char *mdname, KRVN_LIB_CTX *libctx,
                            const char *props, EVP_PKEY *pkey, const KRVN_PARAM params[]) {
  return do_sigver_init(ctx, pctx, nullptr, mdname, libctx, props, nullptr, pkey, 1, params);
}

}  // extern "C"
