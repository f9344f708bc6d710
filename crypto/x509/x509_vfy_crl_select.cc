// Choosing the CRL that answers for a certificate: each candidate is
// scored on criticality, time, issuer, scope and reasons, the best one is
// taken (later lastUpdate breaking a tie), and a delta CRL that goes with
// it is found when deltas are in use.
#include "crypto/x509/x509_vfy_crl_local.h"
#include "include/internal/x509_cert.h"
#include "include/internal/x509_crl.h"
#include "include/internal/x509_purpose.h"
#include "include/internal/x509_vfy.h"
#include "include/korvane/asn1.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509_vfy.h"
#include "include/korvane/x509v3.h"

namespace {

bool dirname_in(const GENERAL_NAMES *gens, const X509_NAME *nm) {
  for (int i = 0; i < sk_GENERAL_NAME_num(gens); ++i) {
    const GENERAL_NAME *gen = sk_GENERAL_NAME_value(gens, i);
    if (gen->type == GEN_DIRNAME && X509_NAME_compare(gen->d.directoryName, nm) == 0) return true;
  }
  return false;
}

// Whether a certificate's distribution point name and a CRL's issuing
// distribution point name designate the same point. Relative names are
// compared in their completed form; a relative name that could not be
// completed matches nothing.
bool idp_check_dp(DIST_POINT_NAME *a, DIST_POINT_NAME *b) {
  if (a == nullptr || b == nullptr) return true;
  const X509_NAME *nm = nullptr;
  const GENERAL_NAMES *gens = nullptr;
  if (a->type == KRVN_DPN_RELATIVENAME) {
    if (a->dpname == nullptr) return false;
    if (b->type == KRVN_DPN_RELATIVENAME) {
      return b->dpname != nullptr && X509_NAME_compare(a->dpname, b->dpname) == 0;
    }
    nm = a->dpname;
    gens = b->name.fullname;
  } else if (b->type == KRVN_DPN_RELATIVENAME) {
    if (b->dpname == nullptr) return false;
    nm = b->dpname;
    gens = a->name.fullname;
  }
  if (nm != nullptr) return dirname_in(gens, nm);
  for (int i = 0; i < sk_GENERAL_NAME_num(a->name.fullname); ++i) {
    GENERAL_NAME *ga = sk_GENERAL_NAME_value(a->name.fullname, i);
    for (int j = 0; j < sk_GENERAL_NAME_num(b->name.fullname); ++j) {
      if (GENERAL_NAME_cmp(ga, sk_GENERAL_NAME_value(b->name.fullname, j)) == 0) return true;
    }
  }
  return false;
}

// A point without a CRL issuer is served by the certificate's issuer;
// one with a CRL issuer list by a CRL of one of its directory names.
bool dp_issuer_fits(const DIST_POINT *dp, const X509_CRL *crl, int32_t score) {
  if (dp->CRLissuer == nullptr) return (score & kCrlScoreIssuerName) != 0;
  return dirname_in(dp->CRLissuer, X509_CRL_get_issuer(crl));
}

// Whether x lies in the CRL's scope; *preasons becomes the reasons the
// CRL covers for it.
bool in_scope(X509 *x, X509_CRL *crl, int32_t score, uint32_t *preasons) {
  if ((crl->idp_flags & kIdpOnlyAttr) != 0) return false;
  if ((x->ex_flags & EXFLAG_CA) != 0) {
    if ((crl->idp_flags & kIdpOnlyUser) != 0) return false;
  } else if ((crl->idp_flags & kIdpOnlyCa) != 0) {
    return false;
  }
  *preasons = static_cast<uint32_t>(crl->idp_reasons);
  for (int i = 0; i < sk_DIST_POINT_num(x->crldp); ++i) {
    DIST_POINT *dp = sk_DIST_POINT_value(x->crldp, i);
    if (!dp_issuer_fits(dp, crl, score)) continue;
    if (crl->idp == nullptr || idp_check_dp(dp->distpoint, crl->idp->distpoint)) {
      *preasons &= static_cast<uint32_t>(dp->dp_reasons);
      return true;
    }
  }
  return (crl->idp == nullptr || crl->idp->distpoint == nullptr) && (score & kCrlScoreIssuerName) != 0;
}

bool issued_crl(const X509 *cand, const X509_CRL *crl) {
  return X509_NAME_compare(X509_get0_subject_name(cand), X509_CRL_get_issuer(crl)) == 0 &&
         X509_check_akid(cand, crl->akid) == X509_V_OK;
}

// Looks for the certificate that issued the CRL: the checked
// certificate's own issuer first, then the chain above it, then (with
// extended support) the untrusted certificates.
void find_crl_issuer(X509_STORE_CTX *ctx, X509_CRL *crl, X509 **pissuer, int32_t *pscore) {
  const int top = sk_X509_num(ctx->chain) - 1;
  int idx = ctx->error_depth < top ? ctx->error_depth + 1 : top;
  X509 *cand = sk_X509_value(ctx->chain, idx);
  if (cand != nullptr && X509_check_akid(cand, crl->akid) == X509_V_OK && (*pscore & kCrlScoreIssuerName) != 0) {
    *pscore |= kCrlScoreAkid | kCrlScoreIssuerCert;
    *pissuer = cand;
    return;
  }
  for (++idx; idx <= top; ++idx) {
    cand = sk_X509_value(ctx->chain, idx);
    if (issued_crl(cand, crl)) {
      *pscore |= kCrlScoreAkid | kCrlScoreSamePath;
      *pissuer = cand;
      return;
    }
  }
  if ((ctx->param->flags & X509_V_FLAG_EXTENDED_CRL_SUPPORT) == 0) return;
  for (int i = 0; i < sk_X509_num(ctx->untrusted); ++i) {
    cand = sk_X509_value(ctx->untrusted, i);
    if (issued_crl(cand, crl)) {
      *pscore |= kCrlScoreAkid;
      *pissuer = cand;
      return;
    }
  }
}

// The score of crl for x, 0 when it cannot serve; *preasons gains the
// reasons it covers.
int32_t crl_score(X509_STORE_CTX *ctx, X509 **pissuer, uint32_t *preasons, X509_CRL *crl, X509 *x) {
  const unsigned long flags = ctx->param->flags;
  if ((crl->idp_flags & kIdpInvalid) != 0) return 0;
  // An extension that did not decode (a critical distribution point, an
  // entry's certificate issuer) leaves the CRL's scope or entries
  // unknown: it cannot stand as complete. Revocation checking reports it
  // when nothing else answers.
  if ((crl->flags & kCrlInvalid) != 0) return 0;
  if ((flags & X509_V_FLAG_EXTENDED_CRL_SUPPORT) == 0) {
    if ((crl->idp_flags & (kIdpIndirect | kIdpReasons)) != 0) return 0;
  } else if ((crl->idp_flags & kIdpReasons) != 0) {
    if ((static_cast<uint32_t>(crl->idp_reasons) & ~*preasons) == 0) return 0;
  }
  // A delta lists only the changes since its base: on its own it would
  // pass a certificate its base revokes, so it never stands as the
  // complete CRL, whatever the flags.
  if (crl->base_crl_number != nullptr) return 0;

  int32_t score = 0;
  if (X509_NAME_compare(X509_get0_issuer_name(x), X509_CRL_get_issuer(crl)) == 0) {
    score |= kCrlScoreIssuerName;
  } else if ((crl->idp_flags & kIdpIndirect) == 0) {
    return 0;
  }
  if ((crl->flags & kCrlCriticalUnhandled) == 0) score |= kCrlScoreNoCritical;
  if (krvn_x509_check_crl_time(ctx, crl, 0) != 0) score |= kCrlScoreTime;
  find_crl_issuer(ctx, crl, pissuer, &score);
  if ((score & kCrlScoreAkid) == 0) return 0;
  uint32_t covered = 0;
  if (in_scope(x, crl, score, &covered)) {
    if ((covered & ~*preasons) == 0) return 0;
    *preasons |= covered;
    score |= kCrlScoreScope;
  }
  return score;
}

// Whether delta is a delta CRL for base.
bool delta_fits(const X509_CRL *delta, const X509_CRL *base) {
  if (delta->base_crl_number == nullptr || delta->crl_number == nullptr || base->crl_number == nullptr) return false;
  if (X509_NAME_compare(X509_CRL_get_issuer(delta), X509_CRL_get_issuer(base)) != 0) return false;
  if (krvn_x509_crl_extension_match(delta, base, kNidCrlAuthorityKeyId) == 0) return false;
  if (krvn_x509_crl_extension_match(delta, base, kNidCrlIssuingDistPoint) == 0) return false;
  if (ASN1_INTEGER_cmp(delta->base_crl_number, base->crl_number) > 0) return false;
  return ASN1_INTEGER_cmp(delta->crl_number, base->crl_number) > 0;
}

void find_delta(X509_STORE_CTX *ctx, X509_CRL **pdcrl, int32_t *pscore, X509_CRL *base, X509 *x,
                KORVANE_STACK_OF(X509_CRL) *crls) {
  if ((ctx->param->flags & X509_V_FLAG_USE_DELTAS) == 0) return;
  if ((x->ex_flags & EXFLAG_FRESHEST) == 0 && (base->flags & kCrlFreshest) == 0) return;
  for (int i = 0; i < sk_X509_CRL_num(crls); ++i) {
    X509_CRL *delta = sk_X509_CRL_value(crls, i);
    if (!delta_fits(delta, base)) continue;
    if (krvn_x509_check_crl_time(ctx, delta, 0) != 0) *pscore |= kCrlScoreTimeDelta;
    if (X509_CRL_add_ref(delta) == 0) return;
    *pdcrl = delta;
    return;
  }
}

// At an equal score the later list wins; times that cannot be compared
// keep the one already chosen.
bool later_than(const X509_CRL *crl, const X509_CRL *best) {
  int day = 0;
  int sec = 0;
  if (ASN1_TIME_diff(&day, &sec, X509_CRL_get0_lastUpdate(best), X509_CRL_get0_lastUpdate(crl)) == 0) return false;
  return day > 0 || sec > 0;
}

}  // namespace

extern "C" {

int krvn_x509_crl_extension_match(const X509_CRL *a, const X509_CRL *b, int nid) {
  const ASN1_OCTET_STRING *va = nullptr;
  const ASN1_OCTET_STRING *vb = nullptr;
  const int ia = X509_CRL_find_ext_by_nid(a, nid, -1);
  if (ia >= 0) {
    if (X509_CRL_find_ext_by_nid(a, nid, ia) >= 0) return 0;
    va = X509_EXTENSION_get0_value(X509_CRL_ext_at(a, ia));
  }
  const int ib = X509_CRL_find_ext_by_nid(b, nid, -1);
  if (ib >= 0) {
    if (X509_CRL_find_ext_by_nid(b, nid, ib) >= 0) return 0;
    vb = X509_EXTENSION_get0_value(X509_CRL_ext_at(b, ib));
  }
  if (va == nullptr && vb == nullptr) return 1;
  if (va == nullptr || vb == nullptr) return 0;
  return ASN1_OCTET_STRING_cmp(va, vb) == 0 ? 1 : 0;
}

int krvn_x509_select_best_crl(X509_STORE_CTX *ctx, X509_CRL **pcrl, X509_CRL **pdcrl, X509 **pissuer,
                              int32_t *pscore, uint32_t *preasons, KORVANE_STACK_OF(X509_CRL) *crls) {
  X509 *x = ctx->current_cert;
  X509_CRL *best = nullptr;
  X509 *best_issuer = nullptr;
  int32_t best_score = *pscore;
  uint32_t best_reasons = 0;
  // The scope test reads the certificate's distribution points.
  (void)krvn_x509v3_cache_extensions(x);
  for (int i = 0; i < sk_X509_CRL_num(crls); ++i) {
    X509_CRL *crl = sk_X509_CRL_value(crls, i);
    X509 *issuer = nullptr;
    uint32_t reasons = *preasons;
    const int32_t score = crl_score(ctx, &issuer, &reasons, crl, x);
    if (score == 0 || score < best_score) continue;
    // The CRL passed in (the first pass's best, in the store pass) is the
    // one to beat, with the same tie rule as any other.
    const X509_CRL *incumbent = best != nullptr ? best : *pcrl;
    if (score == best_score && incumbent != nullptr && !later_than(crl, incumbent)) continue;
    best = crl;
    best_issuer = issuer;
    best_score = score;
    best_reasons = reasons;
  }
  if (best != nullptr && X509_CRL_add_ref(best) != 0) {
    X509_CRL_free(*pcrl);
    *pcrl = best;
    *pissuer = best_issuer;
    *pscore = best_score;
    *preasons = best_reasons;
    X509_CRL_free(*pdcrl);
    *pdcrl = nullptr;
    find_delta(ctx, pdcrl, pscore, best, x, crls);
  }
  return *pscore >= kCrlScoreValid ? 1 : 0;
}

}  // extern "C"
