// The checks that bind a built chain to names: the name constraints of
// each CA over the certificates below it (with the proxy subject rule
// and the common-name fallback for host names), and the target against
// the host names, e-mail address and IP address the caller expects.
#include "crypto/x509/x509_vfy_local.h"
#include "include/internal/err.h"
#include "include/internal/owned.h"
#include "include/internal/x509_cert.h"
#include "include/internal/x509_vfy.h"
#include "include/korvane/err.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509_vfy.h"
#include "include/korvane/x509v3.h"
#include "runtime/runtime.h"

namespace {

constexpr int kNidCommonName = 13;

using OwnedName = krvn::Owned<X509_NAME, X509_NAME_free>;

// A proxy's subject is its issuer's name with one commonName entry of
// its own added: 1 it is, 0 it is not, -1 the name could not be copied.
int proxy_subject_ok(X509 *x) {
  const X509_NAME *subject = X509_get0_subject_name(x);
  const X509_NAME *issuer = X509_get0_issuer_name(x);
  const int last = X509_NAME_count_entries(subject) - 1;
  if (last < 1 || last != X509_NAME_count_entries(issuer)) return 0;
  const X509_NAME_ENTRY *tail = X509_NAME_entry_at(subject, last);
  // The added entry may not share a multi-valued RDN with the one before.
  if (X509_NAME_ENTRY_set_number(tail) == X509_NAME_ENTRY_set_number(X509_NAME_entry_at(subject, last - 1)))
    return 0;
  if (OBJ_obj2nid(X509_NAME_ENTRY_get0_object(tail)) != kNidCommonName) return 0;
  OwnedName copy(X509_NAME_dup(subject));
  if (!copy) return -1;
  X509_NAME_ENTRY_free(X509_NAME_delete_entry(copy.get(), last));
  return X509_NAME_compare(copy.get(), issuer) == 0 ? 1 : 0;
}

bool has_dns_altname(const X509 *x) {
  const int n = sk_GENERAL_NAME_num(x->altname);
  for (int i = 0; i < n; i++)
    if (sk_GENERAL_NAME_value(x->altname, i)->type == GEN_DNS) return true;
  return false;
}

// cert i against the constraints of every CA above it: 1 passed or the
// faults accepted, 0 refused, -1 error.
int check_against_issuers(X509_STORE_CTX *ctx, X509 *x, int i) {
  const uint32_t hostflags = ctx->param->hostflags;
  for (int j = sk_X509_num(ctx->chain) - 1; j > i; j--) {
    NAME_CONSTRAINTS *nc = sk_X509_value(ctx->chain, j)->nc;
    if (nc == nullptr) continue;
    int rv = NAME_CONSTRAINTS_check(x, nc);
    // A host name in the common name of a target without DNS names still
    // names a host: it has to meet the DNS constraints too.
    if (rv == X509_V_OK && i == 0 && (hostflags & X509_CHECK_FLAG_NEVER_CHECK_SUBJECT) == 0 &&
        ((hostflags & X509_CHECK_FLAG_ALWAYS_CHECK_SUBJECT) != 0 || !has_dns_altname(x)))
      rv = NAME_CONSTRAINTS_check_CN(x, nc);
    if (rv == X509_V_OK) continue;
    if (rv == X509_V_ERR_OUT_OF_MEM) {
      ctx->error = X509_V_ERR_OUT_OF_MEM;
      return -1;
    }
    if (krvn_x509_report_cert_error(ctx, x, i, rv) == 0) return 0;
  }
  return 1;
}

}  // namespace

extern "C" {

int krvn_x509_check_name_constraints(X509_STORE_CTX *ctx) {
  for (int i = sk_X509_num(ctx->chain) - 1; i >= 0; i--) {
    X509 *x = sk_X509_value(ctx->chain, i);
    // A self-issued certificate is the CA itself under a new key: the
    // constraints bind what it issues, not its own names.
    if (i > 0 && (X509_cached_extension_flags(x) & EXFLAG_SI) != 0) continue;
    if ((X509_cached_extension_flags(x) & EXFLAG_PROXY) != 0) {
      const int ok = proxy_subject_ok(x);
      if (ok < 0) {
        KRVN_RAISE_FOR("check_name_constraints", ERR_LIB_X509, ERR_R_ASN1_LIB);
        ctx->error = X509_V_ERR_OUT_OF_MEM;
        return -1;
      }
      if (ok == 0 && krvn_x509_report_cert_error(ctx, x, i, X509_V_ERR_PROXY_SUBJECT_NAME_VIOLATION) == 0) return 0;
    }
    const int r = check_against_issuers(ctx, x, i);
    if (r <= 0) return r;
  }
  return 1;
}

int krvn_x509_check_peer_identity(X509_STORE_CTX *ctx) {
  X509_VERIFY_PARAM *vpm = ctx->param;
  X509 *cert = sk_X509_value(ctx->chain, 0);
  const int nhosts = sk_KORVANE_STRING_num(vpm->hosts);
  if (nhosts > 0) {
    // The peer name is the configured name that matched, or none.
    KRVN_free(vpm->peername);
    vpm->peername = nullptr;
    bool matched = false;
    for (int i = 0; i < nhosts && !matched; i++)
      matched = X509_check_host(cert, sk_KORVANE_STRING_value(vpm->hosts, i), 0, vpm->hostflags, &vpm->peername) > 0;
    if (!matched && krvn_x509_report_cert_error(ctx, cert, 0, X509_V_ERR_HOSTNAME_MISMATCH) == 0) return 0;
  }
  if (vpm->email != nullptr && X509_check_email(cert, vpm->email, vpm->emaillen, 0) <= 0 &&
      krvn_x509_report_cert_error(ctx, cert, 0, X509_V_ERR_EMAIL_MISMATCH) == 0)
    return 0;
  if (vpm->ip != nullptr && X509_check_ip(cert, vpm->ip, vpm->iplen, 0) <= 0 &&
      krvn_x509_report_cert_error(ctx, cert, 0, X509_V_ERR_IP_ADDRESS_MISMATCH) == 0)
    return 0;
  return 1;
}

}  // extern "C"
