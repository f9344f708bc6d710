// The verification entries and the fixed order of checks that turn a
// built chain into a verdict. Every check reports through the context's
// callback, which may accept an error and let the verification go on;
// the first refusal ends it with 0.
#include <cstring>

#include "crypto/x509/x509_vfy_local.h"
#include "include/internal/dane.h"
#include "include/internal/err.h"
#include "include/internal/x509_vfy.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509_vfy.h"
#include "include/korvane/x509err.h"
#include "include/korvane/x509v3.h"
#include "runtime/runtime.h"

namespace {

int misuse(X509_STORE_CTX *ctx, int reason) {
  ERR_raise(ERR_LIB_X509, reason);
  ctx->error = X509_V_ERR_INVALID_CALL;
  return -1;
}

// Whether a key is present and at least as strong as the level asks.
bool key_strong_enough(const EVP_PKEY *pkey, int level) {
  return pkey != nullptr && EVP_PKEY_get_security_bits(pkey) >= krvn_x509_level_min_bits(level);
}

// Keys missing their domain parameters take them from the nearest
// certificate above that has them. A key that does not decode, or
// parameters no certificate of the chain carries, is the chain's fault,
// not the verifier's: a refusal as for a key no method reads (reported
// at the first certificate without a key, else the target), which the
// callback may accept, never the -1 of an internal error.
int inherit_key_parameters(X509_STORE_CTX *ctx) {
  if (X509_get_pubkey_parameters(nullptr, ctx->chain) != 0) return 1;
  const int n = sk_X509_num(ctx->chain);
  int depth = 0;
  for (int i = 0; i < n; i++)
    if (X509_get0_public_key(sk_X509_value(ctx->chain, i)) == nullptr) {
      depth = i;
      break;
    }
  return krvn_x509_report_cert_error(ctx, sk_X509_value(ctx->chain, depth), depth, X509_V_ERR_UNSPECIFIED);
}

int verify_chain(X509_STORE_CTX *ctx) {
  int ok = krvn_x509_build_chain(ctx);
  if (ok <= 0) return ok;
  if (krvn_x509_check_chain_extensions(ctx) == 0) return 0;
  if (ctx->param->auth_level > 0 && krvn_x509_check_chain_key_levels(ctx) == 0) return 0;
  if (krvn_x509_check_peer_identity(ctx) == 0) return 0;
  if (inherit_key_parameters(ctx) == 0) return 0;
  ok = ctx->check_revocation != nullptr ? krvn_call(ctx->check_revocation, ctx) : krvn_x509_check_chain_revocation(ctx);
  if (ok <= 0) return ok;
  const int suiteb = X509_chain_check_suiteb(&ctx->error_depth, nullptr, ctx->chain, ctx->param->flags);
  if (suiteb != X509_V_OK && krvn_x509_report_cert_error(ctx, nullptr, ctx->error_depth, suiteb) == 0) return 0;
  ok = ctx->verify != nullptr ? krvn_call(ctx->verify, ctx) : krvn_x509_verify_chain_signatures(ctx);
  if (ok <= 0) return ok;
  ok = krvn_x509_check_name_constraints(ctx);
  if (ok <= 0) return ok;
  ok = X509v3_asid_validate_path(ctx);
  if (ok <= 0) return ok;
  ok = X509v3_addr_validate_path(ctx);
  if (ok <= 0) return ok;
  if ((ctx->param->flags & X509_V_FLAG_POLICY_CHECK) != 0)
    return ctx->check_policy != nullptr ? krvn_call(ctx->check_policy, ctx) : krvn_x509_check_policy(ctx);
  return ok;
}

// The Suite B rules for a target trusted without a chain.
int check_leaf_suiteb(X509_STORE_CTX *ctx) {
  const int code = X509_chain_check_suiteb(nullptr, ctx->cert, nullptr, ctx->param->flags);
  if (code == X509_V_OK) return 1;
  return krvn_x509_report_cert_error(ctx, ctx->cert, 0, code);
}

// The target against the TLSA records first: a DANE-EE match settles it
// without a chain, and with no records that could take part in a chain
// (no trust-anchor usage, no PKIX-EE match) the chain is not built.
int dane_verify(X509_STORE_CTX *ctx) {
  SSL_DANE *dane = ctx->dane;
  krvn_x509_dane_reset(dane);
  const int matched = krvn_x509_dane_match_cert(ctx, ctx->cert, 0);
  if (matched == 0 && ((dane->umask & kDaneMaskTa) != 0 || dane->mdpth >= 0)) return verify_chain(ctx);
  if (inherit_key_parameters(ctx) == 0) return 0;
  if (matched < 0) {
    ctx->error_depth = 0;
    ctx->current_cert = ctx->cert;
    ctx->error = X509_V_ERR_OUT_OF_MEM;
    return -1;
  }
  if (check_leaf_suiteb(ctx) == 0) return 0;
  if (matched == 0) return krvn_x509_report_cert_error(ctx, ctx->cert, 0, X509_V_ERR_DANE_NO_MATCH);
  if ((dane->flags & kDaneFlagNoDaneEeNameChecks) == 0 && krvn_x509_check_peer_identity(ctx) == 0) return 0;
  ctx->error_depth = 0;
  ctx->current_cert = ctx->cert;
  return krvn_call(ctx->verify_cb, 1, ctx);
}

int x509_verify_x509(X509_STORE_CTX *ctx) {
  if (ctx->cert == nullptr) return misuse(ctx, X509_R_NO_CERT_SET_FOR_US_TO_VERIFY);
  if (ctx->chain != nullptr) return misuse(ctx, ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED);
  ctx->chain = sk_X509_new_null();
  if (ctx->chain == nullptr || X509_add_cert(ctx->chain, ctx->cert, X509_ADD_FLAG_UP_REF) == 0) {
    ctx->error = X509_V_ERR_OUT_OF_MEM;
    return -1;
  }
  ctx->num_untrusted = 1;
  const int level = ctx->param->auth_level;
  if (level > 0 && !key_strong_enough(X509_get0_public_key(ctx->cert), level) &&
      krvn_x509_report_cert_error(ctx, ctx->cert, 0, X509_V_ERR_EE_KEY_TOO_SMALL) == 0)
    return 0;
  return krvn_x509_dane_enabled(ctx) ? dane_verify(ctx) : verify_chain(ctx);
}

int verify_raw_public_key(X509_STORE_CTX *ctx) {
  const int level = ctx->param->auth_level;
  if (level > 0 && !key_strong_enough(ctx->rpk, level) &&
      krvn_x509_report_cert_error(ctx, nullptr, 0, X509_V_ERR_EE_KEY_TOO_SMALL) == 0)
    return 0;
  ctx->error = X509_V_ERR_RPK_UNTRUSTED;
  if (krvn_x509_dane_enabled(ctx)) {
    krvn_x509_dane_reset(ctx->dane);
    const int matched = krvn_x509_dane_match_rpk(ctx);
    ctx->error_depth = 0;
    if (matched < 0) {
      ctx->error = X509_V_ERR_UNSPECIFIED;
      return -1;
    }
    ctx->error = matched > 0 ? X509_V_OK : X509_V_ERR_DANE_NO_MATCH;
  }
  if (ctx->verify != nullptr) return krvn_call(ctx->verify, ctx);
  return krvn_call(ctx->verify_cb, ctx->error == X509_V_OK ? 1 : 0, ctx) != 0 ? 1 : 0;
}

int verify_entry(X509_STORE_CTX *ctx) {
  const int ok = ctx->rpk != nullptr ? verify_raw_public_key(ctx) : x509_verify_x509(ctx);
  if (ok <= 0 && ctx->error == X509_V_OK) ctx->error = X509_V_ERR_UNSPECIFIED;
  return ok;
}

}  // namespace

extern "C" {

int krvn_x509_level_min_bits(int level) {
  static constexpr int kMinBits[] = {0, 80, 112, 128, 192, 256};
  if (level <= 0) return 0;
  return kMinBits[level > 5 ? 5 : level];
}

int X509_verify_cert(X509_STORE_CTX *ctx) {
  KRVN_RAISE_RETURN_IF(ctx == nullptr, ERR_LIB_X509, ERR_R_PASSED_NULL_PARAMETER, -1);
  return verify_entry(ctx);
}

int X509_STORE_CTX_verify(X509_STORE_CTX *ctx) {
  KRVN_RAISE_RETURN_IF(ctx == nullptr, ERR_LIB_X509, ERR_R_PASSED_NULL_PARAMETER, -1);
  if (ctx->cert == nullptr && sk_X509_num(ctx->untrusted) >= 1) ctx->cert = sk_X509_value(ctx->untrusted, 0);
  return verify_entry(ctx);
}

}  // extern "C"
