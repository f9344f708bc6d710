// Fuzz target of path validation: a small fixed trust store (roots of
// each key type, the revocation root with its CRL, the name-constraint
// root) and, from the input, the target certificate, the untrusted
// certificates and CRLs, through X509_verify_cert at a fixed time with
// policy and CRL checks on. The name-constraint root's CAs, each
// constraining one kind of name, are always offered as untrusted
// certificates, so a leaf issued by one meets its constraints. The input's
// first byte picks further flags, its top bit a callback that lets every
// fault pass, so a changed leaf whose signature no longer holds still
// reaches the checks after the signatures (name constraints, resources,
// policy). Then come its parts (see qfuzz::Reader): the target, then
// certificates and CRLs in any order. No input may make the verification
// fail with -1, out of memory aside: -1 says the verifier itself broke.
#include <cstdint>
#include <cstdlib>
#include <ctime>

#include "fuzz/fuzz_support.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509_vfy.h"
#include "include/korvane/x509v3.h"

namespace {

// 2027-06-01, inside the fixtures' validity and their CRLs' periods.
constexpr time_t kVerifyTime = 1811808000;

struct Fixed {
  X509 *roots[6];
  X509_CRL *root_crl;
  X509 *constrained[6];
};

const Fixed &fixed() {
  static const Fixed f = {{qfuzz::vector_cert("x509_vfy_crl/root.pem"), qfuzz::vector_cert("x509_vfy_policy/root.pem"),
                           qfuzz::vector_cert("x509_verify/rsa_root.pem"), qfuzz::vector_cert("x509_verify/ec_root.pem"),
                           qfuzz::vector_cert("x509_verify/ed_root.pem"), qfuzz::vector_cert("x509_vfy_names/nc_root.pem")},
                          qfuzz::vector_crl("x509_vfy_crl/root_full.pem"),
                          {qfuzz::vector_cert("x509_vfy_names/permit_dns_ca.pem"),
                           qfuzz::vector_cert("x509_vfy_names/exclude_dns_ca.pem"),
                           qfuzz::vector_cert("x509_vfy_names/permit_email_ca.pem"),
                           qfuzz::vector_cert("x509_vfy_names/exclude_email_ca.pem"),
                           qfuzz::vector_cert("x509_vfy_names/ip_ca.pem"), qfuzz::vector_cert("x509_vfy_names/dn_ca.pem")}};
  return f;
}

int accept_every_fault(int, X509_STORE_CTX *) { return 1; }

X509_STORE *new_store() {
  X509_STORE *store = X509_STORE_new();
  if (store == nullptr) return nullptr;
  for (X509 *root : fixed().roots) X509_STORE_add_cert(store, root);
  X509_STORE_add_crl(store, fixed().root_crl);
  return store;
}

unsigned long chosen_flags(uint8_t b) {
  static const unsigned long kChoices[] = {X509_V_FLAG_CRL_CHECK_ALL, X509_V_FLAG_EXTENDED_CRL_SUPPORT,
                                           X509_V_FLAG_USE_DELTAS,    X509_V_FLAG_EXPLICIT_POLICY,
                                           X509_V_FLAG_INHIBIT_ANY,   X509_V_FLAG_INHIBIT_MAP,
                                           X509_V_FLAG_X509_STRICT};
  unsigned long flags = X509_V_FLAG_POLICY_CHECK | X509_V_FLAG_CRL_CHECK;
  for (size_t i = 0; i < sizeof kChoices / sizeof kChoices[0]; i++)
    if ((b >> i & 1) != 0) flags |= kChoices[i];
  return flags;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  qfuzz::Reader in{data + 1, size - 1};
  const uint8_t *part = nullptr;
  size_t len = 0;
  X509 *target = nullptr;
  if (in.next(&part, &len)) {
    const unsigned char *p = part;
    target = d2i_X509(nullptr, &p, static_cast<long>(len));
  }
  if (target == nullptr) return 0;
  KORVANE_STACK_OF(X509) *untrusted = sk_X509_new_null();
  KORVANE_STACK_OF(X509_CRL) *crls = sk_X509_CRL_new_null();
  for (int n = 0; n < 16 && in.next(&part, &len); n++) {
    const unsigned char *p = part;
    X509 *cert = d2i_X509(nullptr, &p, static_cast<long>(len));
    if (cert != nullptr) {
      if (sk_X509_push(untrusted, cert) <= 0) X509_free(cert);
      continue;
    }
    p = part;
    X509_CRL *crl = d2i_X509_CRL(nullptr, &p, static_cast<long>(len));
    if (crl != nullptr && sk_X509_CRL_push(crls, crl) <= 0) X509_CRL_free(crl);
  }
  for (X509 *ca : fixed().constrained)
    if (X509_add_ref(ca) == 1 && sk_X509_push(untrusted, ca) <= 0) X509_free(ca);
  X509_STORE *store = new_store();
  X509_STORE_CTX *ctx = X509_STORE_CTX_new();
  if (store != nullptr && ctx != nullptr && untrusted != nullptr && crls != nullptr &&
      X509_STORE_CTX_init(ctx, store, target, untrusted) == 1) {
    X509_STORE_CTX_set_flags(ctx, chosen_flags(data[0]));
    X509_STORE_CTX_set_time(ctx, 0, kVerifyTime);
    X509_STORE_CTX_set0_crl_list(ctx, crls);
    if ((data[0] & 0x80) != 0) X509_STORE_CTX_set_verify_callback(ctx, accept_every_fault);
    if (X509_verify_cert(ctx) < 0 && X509_STORE_CTX_error_code(ctx) != X509_V_ERR_OUT_OF_MEM) std::abort();
    X509_STORE_CTX_get0_policy_tree(ctx);
  }
  X509_STORE_CTX_free(ctx);
  X509_STORE_free(store);
  sk_X509_CRL_pop_free(crls, X509_CRL_free);
  sk_X509_pop_free(untrusted, X509_free);
  X509_free(target);
  qfuzz::settle();
  return 0;
}
