// The per-certificate checks of a built chain: critical extensions, CA
// status along the path, the profile rules strict mode adds, purposes,
// path lengths and proxies; and the key and signature strengths a
// security level asks for.
#include "crypto/x509/x509_vfy_local.h"
#include "include/internal/x509_cert.h"
#include "include/internal/x509_purpose.h"
#include "include/internal/x509_vfy.h"
#include "include/korvane/evp.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509_vfy.h"
#include "include/korvane/x509v3.h"

namespace {

// Two passes walk a built chain from the target at index 0 upwards, one over extensions and one
// over key and signature strength. Each certificate gets its own reporter, which the helpers
// share; it remembers a refusal, so they can report in sequence without testing results, and the
// pass returns 0 after that certificate. The extension pass fills the certificate's cached fields
// before any helper reads them. It also carries the CA expectation and the path counters from one
// certificate to the next, so the order of the walk matters.
constexpr int kEcKeyType = 408;

bool name_empty(const X509_NAME *name) { return X509_NAME_count_entries(name) == 0; }

// The reports of one certificate; false once the callback has refused.
struct cert_reporter {
  X509_STORE_CTX *ctx;
  X509 *cert;
  int depth;
  // Once false it stays false, and later reports on this certificate no longer reach the callback.
  bool ok = true;

  void operator()(int code) {
    if (ok && krvn_x509_report_cert_error(ctx, cert, depth, code) == 0) ok = false;
  }
};

void check_explicit_ec(cert_reporter &report) {
  const EVP_PKEY *pkey = X509_get0_public_key(report.cert);
  if (pkey == nullptr) return report(X509_V_ERR_UNSPECIFIED);
  // Only EC keys can carry explicit curve parameters, so other key types pass.
  if (EVP_PKEY_get_base_id(pkey) != kEcKeyType) return;
  int explicit_params = 0;
  // A key that cannot answer the question is reported rather than assumed to use a named curve.
  if (EVP_PKEY_get_int_param(pkey, "decoded-from-explicit", &explicit_params) == 0)
    return report(X509_V_ERR_UNSPECIFIED);
  if (explicit_params != 0) report(X509_V_ERR_EC_KEY_EXPLICIT_PARAMS);
}

void check_strict_profile(cert_reporter &report, bool has_issuer_above) {
  X509 *x = report.cert;
  const uint32_t flags = x->ex_flags;
  const bool is_ca = (flags & EXFLAG_CA) != 0;
  const bool has_ku = (flags & EXFLAG_KUSAGE) != 0;
  // Without a key usage extension both usage bits count as absent here, so a path length on such a
  // certificate is reported on that ground as well.
  const bool cert_sign = has_ku && (x->ex_kusage & KU_KEY_CERT_SIGN) != 0;
  const bool crl_sign = has_ku && (x->ex_kusage & KU_CRL_SIGN) != 0;

  // -1 means that no path length is set; 0 is a real limit.
  if (x->ex_pathlen != -1) {
    if (!is_ca) report(X509_V_ERR_PATHLEN_INVALID_FOR_NON_CA);
    if (!cert_sign) report(X509_V_ERR_PATHLEN_WITHOUT_KU_KEY_CERT_SIGN);
  }
  if (is_ca) {
    if ((flags & EXFLAG_BCONS) != 0 && (flags & EXFLAG_BCONS_CRITICAL) == 0) report(X509_V_ERR_CA_BCONS_NOT_CRITICAL);
    if (!has_ku) report(X509_V_ERR_CA_CERT_MISSING_KEY_USAGE);
  } else if (cert_sign) {
    report(X509_V_ERR_KU_KEY_CERT_SIGN_INVALID_FOR_NON_CA);
  }
  if (name_empty(X509_get0_issuer_name(x))) report(X509_V_ERR_ISSUER_NAME_EMPTY);
  const bool subject_empty = name_empty(X509_get0_subject_name(x));
  // An empty subject is acceptable only for a certificate that is neither a CA nor a CRL signer
  // and has an alternative name to identify it.
  if ((is_ca || crl_sign || x->altname == nullptr) && subject_empty) report(X509_V_ERR_SUBJECT_NAME_EMPTY);
  const bool san_empty = x->altname != nullptr && sk_GENERAL_NAME_num(x->altname) == 0;
  if (!subject_empty) {
    if (san_empty) report(X509_V_ERR_EMPTY_SUBJECT_ALT_NAME);
  } else if (x->altname != nullptr) {
    // When the alternative name is the only identity, it must be marked critical.
    if ((flags & EXFLAG_SAN_CRITICAL) == 0) report(X509_V_ERR_EMPTY_SUBJECT_SAN_NOT_CRITICAL);
    if (san_empty) report(X509_V_ERR_EMPTY_SUBJECT_ALT_NAME);
  }
  // The algorithm is stated twice, inside the signed part and beside the signature, and the two
  // must agree.
  if (X509_ALGOR_cmp(&x->sig_alg, &x->cert_info.signature) != 0) report(X509_V_ERR_SIGNATURE_ALGORITHM_INCONSISTENCY);
  if (x->akid != nullptr && (flags & EXFLAG_AKID_CRITICAL) != 0) report(X509_V_ERR_AUTHORITY_KEY_IDENTIFIER_CRITICAL);
  if (x->skid != nullptr && (flags & EXFLAG_SKID_CRITICAL) != 0) report(X509_V_ERR_SUBJECT_KEY_IDENTIFIER_CRITICAL);
  // The encoded version counts from zero, so a value above 1 means version 3 or later.
  if (X509_get_version(x) > 1) {
    // The top certificate of the chain is exempt, as it has no issuer above it to identify.
    if (has_issuer_above && (x->akid == nullptr || x->akid->keyid == nullptr))
      report(X509_V_ERR_MISSING_AUTHORITY_KEY_IDENTIFIER);
    if (is_ca && x->skid == nullptr) report(X509_V_ERR_MISSING_SUBJECT_KEY_IDENTIFIER);
  } else if (X509v3_count_exts(x->cert_info.extensions) > 0) {
    report(X509_V_ERR_EXTENSIONS_REQUIRE_VERSION_3);
  }
}

void check_ca_status(cert_reporter &report, int must_be_ca, bool last, bool strict) {
  const int r = X509_check_ca(report.cert);
  // must_be_ca is -1 for the target, which may be either kind, 1 where a CA is required, and 0
  // above a proxy, where a CA is not allowed.
  if (must_be_ca == -1) {
    if (strict && r != 0 && r != 1) report(X509_V_ERR_INVALID_CA);
  } else if (must_be_ca == 1) {
    // A nonzero result other than 1 is a weaker sign of CA status, tolerated only for the last
    // certificate and only outside strict mode. A result of 3 passes there but is reported lower
    // in the chain.
    if (r == 0 || (r != 1 && (!last || strict))) report(X509_V_ERR_INVALID_CA);
  } else if (r != 0) {
    report(X509_V_ERR_INVALID_NON_CA);
  }
}

void check_purpose(cert_reporter &report, int purpose, int must_be_ca, bool strict) {
  X509_STORE_CTX *ctx = report.ctx;
  // Trust settings are consulted only for certificates from the trust side: with three
  // certificates and num_untrusted 2, only depth 2 qualifies. An explicit trust or rejection
  // settles the purpose, and anything else falls through to the certificate's own extensions.
  if (report.depth >= ctx->num_untrusted && purpose == ctx->param->purpose) {
    const int trust = X509_check_trust(report.cert, ctx->param->trust, X509_TRUST_NO_SS_COMPAT);
    if (trust == X509_TRUST_TRUSTED) return;
    if (trust == X509_TRUST_REJECTED) return report(X509_V_ERR_INVALID_PURPOSE);
  }
  const int r = X509_check_purpose_by_id(report.cert, purpose, must_be_ca > 0 ? 1 : 0);
  if (r == 1) return;
  // Results other than 0 and 1 are tolerated unless strict mode is on.
  if (r == 0 || strict) report(X509_V_ERR_INVALID_PURPOSE);
}

}  // namespace

extern "C" {

int krvn_x509_check_chain_extensions(X509_STORE_CTX *ctx) {
  const unsigned long flags = ctx->param->flags;
  const bool strict = (flags & X509_V_FLAG_X509_STRICT) != 0;
  // A context with a parent is checking the path of a CRL signer, so proxies are refused and the
  // purpose is fixed to CRL signing.
  const bool for_crl = ctx->parent != nullptr;
  const bool allow_proxy = !for_crl && (flags & X509_V_FLAG_ALLOW_PROXY_CERTS) != 0;
  const int purpose = for_crl ? X509_PURPOSE_CRL_SIGN : ctx->param->purpose;
  const int n = sk_X509_num(ctx->chain);
  int must_be_ca = -1;
  int plen = 0;
  int proxy_path_length = 0;

  for (int i = 0; i < n; i++) {
    cert_reporter report{ctx, sk_X509_value(ctx->chain, i), i};
    X509 *x = report.cert;
    (void)krvn_x509v3_cache_extensions(x);
    if ((x->ex_flags & EXFLAG_CRITICAL) != 0 && (flags & X509_V_FLAG_IGNORE_CRITICAL) == 0)
      report(X509_V_ERR_UNHANDLED_CRITICAL_EXTENSION);
    const bool proxy = (x->ex_flags & EXFLAG_PROXY) != 0;
    if (proxy && !allow_proxy) report(X509_V_ERR_PROXY_CERTIFICATES_NOT_ALLOWED);
    check_ca_status(report, must_be_ca, i + 1 >= n, strict);
    // A chain of one certificate skips this check and the strict profile.
    if (n > 1) check_explicit_ec(report);
    if (strict && n > 1) check_strict_profile(report, i + 1 < n);
    if (purpose > 0) check_purpose(report, purpose, must_be_ca, strict);
    // plen is compared before this certificate is counted, so it holds the non-self-issued
    // certificates below, leaving out the target. For target, A, B, root, plen is 1 at B, so a
    // path length of 0 on B is exceeded. Proxies raise plen too, and proxy_path_length is added to
    // make up for them: proxy, end entity, CA with limit 0 gives 1 > 0 + 1, which is false.
    if (i > 1 && x->ex_pathlen != -1 && plen > x->ex_pathlen + proxy_path_length)
      report(X509_V_ERR_PATH_LENGTH_EXCEEDED);
    if (i > 0 && (x->ex_flags & EXFLAG_SI) == 0) plen++;
    if (proxy) {
      if (x->ex_pcpathlen != -1) {
        // The count covers proxies below this one. A proxy at depth 0 with limit 0 passes and
        // leaves the count at 1, so a proxy above it with limit 0 is reported.
        if (proxy_path_length > x->ex_pcpathlen) report(X509_V_ERR_PROXY_PATH_LENGTH_EXCEEDED);
        proxy_path_length = x->ex_pcpathlen;
      }
      proxy_path_length++;
      // A proxy is issued by an end entity or by another proxy, so the next certificate up must
      // not be a CA.
      must_be_ca = 0;
    } else {
      must_be_ca = 1;
    }
    if (!report.ok) return 0;
  }
  return 1;
}

int krvn_x509_check_chain_key_levels(X509_STORE_CTX *ctx) {
  const int min_bits = krvn_x509_level_min_bits(ctx->param->auth_level);
  const int n = sk_X509_num(ctx->chain);
  for (int i = 0; i < n; i++) {
    cert_reporter report{ctx, sk_X509_value(ctx->chain, i), i};
    // The target's key is left out because x509_verify_x509 tests it before the chain is built.
    if (i > 0) {
      const EVP_PKEY *pkey = X509_get0_public_key(report.cert);
      if (pkey == nullptr || EVP_PKEY_get_security_bits(pkey) < min_bits) report(X509_V_ERR_CA_KEY_TOO_SMALL);
    }
    // The last certificate's signature is not rated, since no certificate above it in the chain
    // vouches for it.
    if (i < n - 1) {
      int secbits = -1;
      // At level 2 the minimum is 112 bits, so a signature rated at 80 is reported, as is one
      // whose strength cannot be determined.
      if (X509_get_signature_info(report.cert, nullptr, nullptr, &secbits, nullptr) == 0 || secbits < min_bits)
        report(X509_V_ERR_CA_MD_TOO_WEAK);
    }
    if (!report.ok) return 0;
  }
  return 1;
}

}  // extern "C"
