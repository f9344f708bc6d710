// A verification failure written out whole: the ready-made callback that
// turns a refused chain into one error record carrying the report, and the
// brief certificate summary it and its lists are made of.
#include "include/internal/x509v3_ipaddr.h"
#include "include/internal/x509_vfy.h"
#include "include/korvane/bio.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509_vfy.h"
#include "include/korvane/x509err.h"
#include "include/korvane/x509v3.h"

namespace {

// RFC 2253 escaping, quote escaping, ", " between the parts.
constexpr unsigned long kBriefNameFlags = 0x2031FUL;
constexpr unsigned long kAllParts = ~0UL;

bool print_only(BIO *bio, X509 *cert, unsigned long shown) {
  return X509_print_ex(bio, cert, kBriefNameFlags, kAllParts & ~shown) != 0;
}

// A list of certificates, each with the key identifiers of its extensions.
bool print_certs(BIO *bio, const KORVANE_STACK_OF(X509) *certs) {
  if (sk_X509_num(certs) <= 0) return BIO_printf(bio, "    (no certificates)\n") >= 0;
  for (int i = 0; i < sk_X509_num(certs); ++i) {
    X509 *x = sk_X509_value(certs, i);
    if (x == nullptr) continue;
    if (krvn_x509_print_ex_brief(bio, x, 0) == 0) return false;
    if (X509V3_print_extension_list(bio, nullptr, X509_get0_extensions(x), X509_FLAG_EXTENSIONS_ONLY_KID, 8) == 0)
      return false;
  }
  return true;
}

// What the parameters expected of the peer, for the three mismatch codes.
bool print_expected(BIO *bio, const X509_VERIFY_PARAM *vpm, int error) {
  if (error == X509_V_ERR_HOSTNAME_MISMATCH) {
    if (BIO_printf(bio, "Expected hostname(s) = ") < 0) return false;
    for (int i = 0; i < sk_KORVANE_STRING_num(vpm->hosts); ++i)
      if (BIO_printf(bio, "%s%s", i > 0 ? ", " : "", sk_KORVANE_STRING_value(vpm->hosts, i)) < 0) return false;
    return BIO_printf(bio, "\n") >= 0;
  }
  if (error == X509_V_ERR_EMAIL_MISMATCH && vpm->email != nullptr)
    return BIO_printf(bio, "Expected email address = %s\n", vpm->email) >= 0;
  if (error == X509_V_ERR_IP_ADDRESS_MISMATCH && vpm->ip != nullptr) {
    char *text = krvn_ipaddr_to_asc(vpm->ip, static_cast<int>(vpm->iplen));
    const bool ok = text != nullptr && BIO_printf(bio, "Expected IP address = %s\n", text) >= 0;
    KRVN_free(text);
    return ok;
  }
  return true;
}

// The codes whose report lists the chain material: a missing issuer or
// anchor, self-signed or untrusted certificates, a missing CRL issuer, a
// failed store look-up.
bool lists_material(int error) {
  switch (error) {
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_CERT_UNTRUSTED:
    case X509_V_ERR_UNABLE_TO_GET_CRL_ISSUER:
    case X509_V_ERR_STORE_LOOKUP:
      return true;
    default:
      return false;
  }
}

bool print_report(BIO *bio, X509_STORE_CTX *ctx) {
  const int error = ctx->error;
  if (BIO_printf(bio, "%s at depth = %d error = %d (%s)\n",
                 ctx->parent != nullptr ? "CRL path validation" : "Certificate verification", ctx->error_depth, error,
                 X509_verify_error_text(error)) < 0)
    return false;
  if (ctx->store != nullptr && ctx->store->param != nullptr && !print_expected(bio, ctx->store->param, error))
    return false;
  if (BIO_printf(bio, "Failure for:\n") < 0 || krvn_x509_print_ex_brief(bio, ctx->current_cert, X509_FLAG_NO_EXTENSIONS) == 0)
    return false;
  if (!lists_material(error)) return true;
  if (BIO_printf(bio, "Non-trusted certs:\n") < 0 || !print_certs(bio, ctx->untrusted)) return false;
  if (BIO_printf(bio, "Certs in trust store:\n") < 0) return false;
  if (ctx->store == nullptr) return BIO_printf(bio, "    (no trusted store)\n") >= 0;
  KORVANE_STACK_OF(X509) *all = X509_STORE_get1_all_certs(ctx->store);
  const bool ok = print_certs(bio, all);
  sk_X509_pop_free(all, X509_free);
  return ok;
}

}  // namespace

extern "C" {

int krvn_x509_print_ex_brief(BIO *bio, X509 *cert, unsigned long neg_cflags) {
  if (cert == nullptr) return BIO_printf(bio, "    (no certificate)\n") >= 0 ? 1 : 0;
  if (BIO_printf(bio, "    certificate\n") < 0 || !print_only(bio, cert, X509_FLAG_NO_SUBJECT)) return 0;
  if (X509_check_issuer_of(cert, cert) == X509_V_OK) {
    if (BIO_printf(bio, "        self-issued\n") < 0) return 0;
  } else if (BIO_printf(bio, " ") < 0 || !print_only(bio, cert, X509_FLAG_NO_ISSUER)) {
    return 0;
  }
  if (!print_only(bio, cert, X509_FLAG_NO_SERIAL | X509_FLAG_NO_VALIDITY)) return 0;
  if (X509_cmp_current_time(X509_get0_notBefore(cert)) > 0 && BIO_printf(bio, "        not yet valid\n") < 0)
    return 0;
  if (X509_cmp_current_time(X509_get0_notAfter(cert)) < 0 && BIO_printf(bio, "        no more valid\n") < 0)
    return 0;
  return X509_print_ex(bio, cert, kBriefNameFlags, ~neg_cflags & ~X509_FLAG_EXTENSIONS_ONLY_KID) != 0 ? 1 : 0;
}

int X509_STORE_CTX_print_verify_cb(int ok, X509_STORE_CTX *ctx) {
  if (ok != 0 || ctx == nullptr) return ok;
  BIO *bio = BIO_new(BIO_s_mem());
  if (bio == nullptr) return 0;
  (void)print_report(bio, ctx);
  ERR_raise(ERR_LIB_X509, X509_R_CERTIFICATE_VERIFICATION_FAILED);
  ERR_add_error_mem_bio("\n", bio);
  BIO_free(bio);
  return 0;
}

}  // extern "C"
