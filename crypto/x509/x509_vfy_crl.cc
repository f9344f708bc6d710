// Revocation checking with CRLs: for each certificate to check, the CRLs
// that answer for it are found, validated (issuer, scope, the CRL
// issuer's own path, times, Suite B, signature) and the certificate is
// looked up in them, round by round until every reason is covered.
#include "crypto/x509/x509_vfy_crl_local.h"
#include "include/internal/x509_cert.h"
#include "include/internal/x509_crl.h"
#include "include/internal/x509_purpose.h"
#include "include/internal/x509_vfy.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509_vfy.h"
#include "include/korvane/x509v3.h"
#include "runtime/runtime.h"

namespace {

constexpr uint32_t kAllReasons = static_cast<uint32_t>(kCrlAllReasons);

// A CRL fault is reported against the certificate being checked, whose
// depth and record the context already holds.
int report_crl(X509_STORE_CTX *ctx, int code) {
  return krvn_x509_report_cert_error(ctx, ctx->current_cert, -1, code);
}

// Whether crls hold a CRL that would answer for x but is flagged
// invalid: of x's issuer, or indirect where extended support admits that.
bool flagged_candidate(const X509_STORE_CTX *ctx, KORVANE_STACK_OF(X509_CRL) *crls, X509 *x) {
  const bool extended = (ctx->param->flags & X509_V_FLAG_EXTENDED_CRL_SUPPORT) != 0;
  for (int i = 0; i < sk_X509_CRL_num(crls); ++i) {
    const X509_CRL *crl = sk_X509_CRL_value(crls, i);
    if ((crl->flags & kCrlInvalid) == 0) continue;
    if (X509_NAME_compare(X509_get0_issuer_name(x), X509_CRL_get_issuer(crl)) == 0 ||
        (extended && (crl->idp_flags & kIdpIndirect) != 0))
      return true;
  }
  return false;
}

// The CRLs for the current certificate: the context's own first, and the
// store's when those give no valid one. 1 with *pcrl (and maybe *pdcrl)
// referenced, 0 when nothing was found; then *flagged says whether a CRL
// flagged invalid was passed over.
int get_crl_delta(X509_STORE_CTX *ctx, X509_CRL **pcrl, X509_CRL **pdcrl, X509 *x, bool *flagged) {
  X509 *issuer = nullptr;
  int32_t score = 0;
  uint32_t reasons = ctx->current_reasons;
  X509_CRL *crl = nullptr;
  X509_CRL *dcrl = nullptr;
  if (krvn_x509_select_best_crl(ctx, &crl, &dcrl, &issuer, &score, &reasons, ctx->crls) == 0) {
    KORVANE_STACK_OF(X509_CRL) *found = nullptr;
    if (ctx->lookup_crls != nullptr) found = krvn_call(ctx->lookup_crls, ctx, X509_get0_issuer_name(x));
    if (found != nullptr || crl == nullptr) {
      // The store's CRLs compete with the first pass's best on score, but
      // are scored against the reasons covered before either pass: the
      // first pass's candidate has covered nothing yet.
      X509_CRL *const first = crl;
      uint32_t store_reasons = ctx->current_reasons;
      (void)krvn_x509_select_best_crl(ctx, &crl, &dcrl, &issuer, &score, &store_reasons, found);
      if (crl != first) reasons = store_reasons;
      *flagged = crl == nullptr && flagged_candidate(ctx, found, x);
      sk_X509_CRL_pop_free(found, X509_CRL_free);
    }
  }
  if (crl == nullptr) {
    *flagged = *flagged || flagged_candidate(ctx, ctx->crls, x);
    return 0;
  }
  ctx->current_issuer = issuer;
  ctx->current_crl_score = score;
  ctx->current_reasons = reasons;
  *pcrl = crl;
  *pdcrl = dcrl;
  return 1;
}

int call_check_crl(X509_STORE_CTX *ctx, X509_CRL *crl) {
  return ctx->check_crl != nullptr ? krvn_call(ctx->check_crl, ctx, crl) : krvn_x509_check_crl_validity(ctx, crl);
}

int call_cert_crl(X509_STORE_CTX *ctx, X509_CRL *crl, X509 *x) {
  return ctx->cert_crl != nullptr ? krvn_call(ctx->cert_crl, ctx, crl, x)
                                  : krvn_x509_check_cert_against_crl(ctx, crl, x);
}

// One round: a CRL (and delta) obtained, validated and searched. 0 stops
// the check; otherwise *ended says whether the certificate's check is
// over (no CRL was found and the callback accepted that).
int check_round(X509_STORE_CTX *ctx, X509 *x, X509_CRL **crl, X509_CRL **dcrl, bool *ended) {
  bool flagged = false;
  const int got =
      ctx->get_crl != nullptr ? krvn_call(ctx->get_crl, ctx, crl, x) : get_crl_delta(ctx, crl, dcrl, x, &flagged);
  if (got == 0) {
    *ended = true;
    // The CRL that would have answered did not decode: that, not a
    // missing CRL, is why the certificate cannot be checked.
    return report_crl(ctx, flagged ? X509_V_ERR_INVALID_EXTENSION : X509_V_ERR_UNABLE_TO_GET_CRL);
  }
  ctx->current_crl = *crl;
  if (call_check_crl(ctx, *crl) == 0) return 0;
  int ok = 1;
  if (*dcrl != nullptr) {
    if (call_check_crl(ctx, *dcrl) == 0) return 0;
    ok = call_cert_crl(ctx, *dcrl, x);
    if (ok == 0) return 0;
  }
  // Removed from the list by the delta: the full CRL's entry is stale.
  if (ok != 2) ok = call_cert_crl(ctx, *crl, x);
  return ok;
}

int check_cert(X509_STORE_CTX *ctx) {
  X509 *x = sk_X509_value(ctx->chain, ctx->error_depth);
  ctx->current_cert = x;
  ctx->current_issuer = nullptr;
  ctx->current_crl_score = 0;
  ctx->current_reasons = 0;
  (void)krvn_x509v3_cache_extensions(x);
  if ((x->ex_flags & EXFLAG_PROXY) != 0) return 1;
  int ok = 1;
  while (ctx->current_reasons != kAllReasons) {
    const uint32_t last_reasons = ctx->current_reasons;
    X509_CRL *crl = nullptr;
    X509_CRL *dcrl = nullptr;
    bool ended = false;
    ok = check_round(ctx, x, &crl, &dcrl, &ended);
    // Released here, so a report below must not see them as current.
    ctx->current_crl = nullptr;
    X509_CRL_free(crl);
    X509_CRL_free(dcrl);
    if (ok == 0 || ended) break;
    // A round that covered no new reason would repeat itself for ever.
    if (last_reasons == ctx->current_reasons) {
      ok = report_crl(ctx, X509_V_ERR_UNABLE_TO_GET_CRL);
      break;
    }
  }
  ctx->current_crl = nullptr;
  return ok;
}

// The parameters a CRL issuer's path is validated under: the chain's
// own, less the peer's expected host, e-mail and IP address. The CRL
// issuer is not the peer, and checking it as one would refuse every
// such CRL and overwrite the peer name the chain's check matched.
X509_VERIFY_PARAM *crl_path_param(const X509_VERIFY_PARAM *param) {
  X509_VERIFY_PARAM *own = X509_VERIFY_PARAM_new();
  if (own != nullptr && X509_VERIFY_PARAM_set1(own, param) != 0 && X509_VERIFY_PARAM_set1_host(own, nullptr, 0) != 0 &&
      X509_VERIFY_PARAM_set1_email(own, nullptr, 0) != 0 && X509_VERIFY_PARAM_set1_ip(own, nullptr, 0) != 0)
    return own;
  X509_VERIFY_PARAM_free(own);
  return nullptr;
}

// Validates the CRL issuer's own path in a child context that shares the
// store, the untrusted certificates, the CRLs and the callback; it must
// end at the same trust anchor as the chain itself.
bool check_crl_path(X509_STORE_CTX *ctx, X509 *issuer) {
  if (ctx->parent != nullptr) return false;
  X509_STORE_CTX *child = X509_STORE_CTX_new_ex(ctx->libctx, ctx->propq);
  if (child == nullptr) return false;
  bool ok = false;
  X509_VERIFY_PARAM *param = nullptr;
  if (X509_STORE_CTX_init(child, ctx->store, issuer, ctx->untrusted) != 0 &&
      (param = crl_path_param(ctx->param)) != nullptr) {
    child->crls = ctx->crls;
    X509_VERIFY_PARAM_free(child->param);
    child->param = param;
    child->parent = ctx;
    child->verify_cb = ctx->verify_cb;
    if (X509_verify_cert(child) > 0) {
      const X509 *top = sk_X509_value(ctx->chain, sk_X509_num(ctx->chain) - 1);
      const X509 *child_top = sk_X509_value(child->chain, sk_X509_num(child->chain) - 1);
      ok = top != nullptr && child_top != nullptr && X509_compare_certs(top, child_top) == 0;
    }
  }
  X509_STORE_CTX_free(child);
  return ok;
}

// The certificate that signed the CRL when selection did not name one:
// the checked certificate's issuer in the chain, or the top itself when
// it is self-issued. Null when none is known.
X509 *fallback_crl_issuer(X509_STORE_CTX *ctx) {
  const int top = sk_X509_num(ctx->chain) - 1;
  if (ctx->error_depth < top) return sk_X509_value(ctx->chain, ctx->error_depth + 1);
  X509 *cand = sk_X509_value(ctx->chain, top);
  if (cand == nullptr) return nullptr;
  return krvn_call(ctx->check_issued, ctx, cand, cand) != 0 ? cand : nullptr;
}

// Checks of a complete CRL that a delta inherits from its base.
int check_full_crl(X509_STORE_CTX *ctx, X509_CRL *crl, X509 *issuer) {
  (void)krvn_x509v3_cache_extensions(issuer);
  if ((issuer->ex_flags & EXFLAG_KUSAGE) != 0 && (issuer->ex_kusage & KU_CRL_SIGN) == 0 &&
      report_crl(ctx, X509_V_ERR_KEYUSAGE_NO_CRL_SIGN) == 0)
    return 0;
  if ((ctx->current_crl_score & kCrlScoreScope) == 0 && report_crl(ctx, X509_V_ERR_DIFFERENT_CRL_SCOPE) == 0)
    return 0;
  if ((ctx->current_crl_score & kCrlScoreSamePath) == 0 && !check_crl_path(ctx, issuer) &&
      report_crl(ctx, X509_V_ERR_CRL_PATH_VALIDATION_ERROR) == 0)
    return 0;
  // Selection never picks a CRL flagged invalid; the caller's own CRL
  // source may hand one over.
  if (((crl->idp_flags & kIdpInvalid) != 0 || (crl->flags & kCrlInvalid) != 0) &&
      report_crl(ctx, X509_V_ERR_INVALID_EXTENSION) == 0)
    return 0;
  return 1;
}

}  // namespace

extern "C" {

int krvn_x509_check_crl_time(X509_STORE_CTX *ctx, X509_CRL *crl, int notify) {
  time_t buf;
  bool unchecked;
  const time_t *ref = krvn_x509_reference_time(ctx->param, &buf, &unchecked);
  if (unchecked) return 1;
  if (notify != 0) ctx->current_crl = crl;
  auto fault = [ctx, notify](int code) { return notify != 0 && report_crl(ctx, code) != 0; };

  const int from = krvn_x509_cmp_time_exact(X509_CRL_get0_lastUpdate(crl), ref);
  if (from == -2 && !fault(X509_V_ERR_ERROR_IN_CRL_LAST_UPDATE_FIELD)) return 0;
  if (from > 0 && !fault(X509_V_ERR_CRL_NOT_YET_VALID)) return 0;
  if (const ASN1_TIME *next = X509_CRL_get0_nextUpdate(crl); next != nullptr) {
    const int until = krvn_x509_cmp_time_exact(next, ref);
    if (until == -2 && !fault(X509_V_ERR_ERROR_IN_CRL_NEXT_UPDATE_FIELD)) return 0;
    // An expired CRL is still current when a valid delta goes with it.
    if (until == -1 && (ctx->current_crl_score & kCrlScoreTimeDelta) == 0 && !fault(X509_V_ERR_CRL_HAS_EXPIRED))
      return 0;
  }
  if (notify != 0) ctx->current_crl = nullptr;
  return 1;
}

int krvn_x509_check_chain_revocation(X509_STORE_CTX *ctx) {
  const unsigned long flags = ctx->param->flags;
  if ((flags & X509_V_FLAG_CRL_CHECK) == 0) return 1;
  int last = 0;
  if ((flags & X509_V_FLAG_CRL_CHECK_ALL) != 0) {
    last = sk_X509_num(ctx->chain) - 1;
  } else if (ctx->parent != nullptr) {
    // A CRL issuer's own path is checked for revocation only on request.
    return 1;
  }
  for (int i = 0; i <= last; ++i) {
    ctx->error_depth = i;
    const int ok = check_cert(ctx);
    if (ok == 0) return 0;
  }
  return 1;
}

int krvn_x509_check_crl_validity(X509_STORE_CTX *ctx, X509_CRL *crl) {
  X509 *issuer = ctx->current_issuer != nullptr ? ctx->current_issuer : fallback_crl_issuer(ctx);
  // With no issuer certificate nothing below can be checked: the CRL is
  // refused unless the callback accepts that.
  if (issuer == nullptr) return report_crl(ctx, X509_V_ERR_UNABLE_TO_GET_CRL_ISSUER);
  if (crl->base_crl_number == nullptr) {
    if (check_full_crl(ctx, crl, issuer) == 0) return 0;
  } else if ((crl->flags & kCrlInvalid) != 0 && report_crl(ctx, X509_V_ERR_INVALID_EXTENSION) == 0) {
    // A delta whose extensions did not decode whole cannot answer either.
    return 0;
  }
  if ((ctx->current_crl_score & kCrlScoreTime) == 0 && krvn_x509_check_crl_time(ctx, crl, 1) == 0) return 0;
  EVP_PKEY *pkey = X509_get0_public_key(issuer);
  if (pkey == nullptr) return report_crl(ctx, X509_V_ERR_UNABLE_TO_DECODE_ISSUER_PUBLIC_KEY) == 0 ? 0 : 1;
  const int suiteb = X509_CRL_check_suiteb(crl, pkey, ctx->param->flags);
  if (suiteb != X509_V_OK && report_crl(ctx, suiteb) == 0) return 0;
  if (X509_CRL_verify(crl, pkey) <= 0 && report_crl(ctx, X509_V_ERR_CRL_SIGNATURE_FAILURE) == 0) return 0;
  return 1;
}

int krvn_x509_check_cert_against_crl(X509_STORE_CTX *ctx, X509_CRL *crl, X509 *x) {
  if ((ctx->param->flags & X509_V_FLAG_IGNORE_CRITICAL) == 0 && (crl->flags & kCrlCriticalUnhandled) != 0 &&
      report_crl(ctx, X509_V_ERR_UNHANDLED_CRITICAL_CRL_EXTENSION) == 0)
    return 0;
  const int found = X509_CRL_get0_by_cert(crl, nullptr, x);
  if (found == 2) return 2;
  if (found == 1 && report_crl(ctx, X509_V_ERR_CERT_REVOKED) == 0) return 0;
  return 1;
}

}  // extern "C"
