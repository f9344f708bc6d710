// A small CA behind the CMP server, for the server and HTTP tests: it
// issues from the test CA's key (tests/vectors/cmp/pki/), answers
// revocations, echoes general messages, and can make a request wait for
// polling. The server signs with the RA's key and shares the MAC secret
// "insta" with the clients.
#ifndef QUORIX_TESTS_CMP_SRV_FIXTURE_H
#define QUORIX_TESTS_CMP_SRV_FIXTURE_H

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "include/internal/cmp.h"
#include "include/korvane/cmp.h"
#include "include/korvane/crmf.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509_vfy.h"
#include "tests/cmp/msg_fixture.h"

namespace qtest::cmp {

using Srv = Own<KRVN_CMP_SRV_CTX, KRVN_CMP_SRV_CTX_free>;
inline const unsigned char kSrvSecret[] = "insta";

// What the application callbacks do and saw.
struct Ca {
  int wait = 0;          // certificate requests answered "waiting" before one is issued
  int delay = 0;         // the delayed-delivery callback's answer
  int polls = 0;         // pollReqs answered with a pollRep before the request comes back
  int cert_calls = 0;
  int certconf_calls = 0;
  int error_calls = 0;
  int rr_calls = 0;
  int clean_new = 0;     // clean-transaction calls for a new transaction
  int clean_end = 0;     // ... and at a transaction's end
  int64_t serial = 100;
  KRVN_CMP_MSG *deferred = nullptr;  // the request waiting for a pollReq
  ~Ca() { KRVN_CMP_MSG_free(deferred); }
};

inline Ca *ca_of(KRVN_CMP_SRV_CTX *srv) { return static_cast<Ca *>(KRVN_CMP_SRV_CTX_get0_custom_ctx(srv)); }

// A certificate for the request's key and subject, signed by the test CA
// (or another issuer of the test PKI).
inline X509 *issue(Ca *ca, const EVP_PKEY *key, const X509_NAME *subject, const char *by = "ca") {
  Cert issuer = pki_cert(by);
  Key ca_key = pki_key(by);
  X509 *x = X509_new();
  ASN1_INTEGER *sn = ASN1_INTEGER_new();
  ASN1_INTEGER_set(sn, static_cast<long>(ca->serial++));
  const time_t now = std::time(nullptr);
  ASN1_TIME *from = ASN1_TIME_adj(nullptr, now, 0, 0);
  ASN1_TIME *until = ASN1_TIME_adj(nullptr, now, 30, 0);
  const bool ok = X509_set_version(x, 2) == 1 && X509_set_serial_number(x, sn) == 1 &&
                  X509_set_issuer_name(x, X509_get0_subject_name(issuer.get())) == 1 &&
                  X509_set_subject_name(x, subject) == 1 && X509_set1_notBefore(x, from) == 1 &&
                  X509_set1_notAfter(x, until) == 1 && X509_set_public_key(x, const_cast<EVP_PKEY *>(key)) == 1 &&
                  X509_sign(x, ca_key.get(), EVP_sha256()) > 0;
  ASN1_INTEGER_free(sn);
  ASN1_TIME_free(from);
  ASN1_TIME_free(until);
  if (!ok) {
    X509_free(x);
    return nullptr;
  }
  return x;
}

inline KRVN_CMP_PKISI *ca_cert_request(KRVN_CMP_SRV_CTX *srv, const KRVN_CMP_MSG *req, int, const KRVN_CRMF_MSG *crm,
                                       const X509_REQ *p10cr, X509 **cert, KORVANE_STACK_OF(X509) **chain,
                                       KORVANE_STACK_OF(X509) **caPubs) {
  Ca *ca = ca_of(srv);
  ca->cert_calls++;
  if (ca->wait > 0) {
    ca->wait--;
    KRVN_CMP_MSG_free(ca->deferred);
    ca->deferred = KRVN_CMP_MSG_dup(req);
    return KRVN_CMP_STATUSINFO_new(KRVN_CMP_PKISTATUS_waiting, 0, nullptr);
  }
  const KRVN_CRMF_CERTTEMPLATE *tmpl = crm != nullptr ? KRVN_CRMF_MSG_get0_tmpl(crm) : nullptr;
  const EVP_PKEY *key = p10cr != nullptr ? X509_REQ_get0_pubkey(p10cr)
                                         : X509_PUBKEY_get0(KRVN_CRMF_CERTTEMPLATE_get0_publicKey(tmpl));
  const X509_NAME *subject =
      p10cr != nullptr ? X509_REQ_get0_subject_name(p10cr) : KRVN_CRMF_CERTTEMPLATE_get0_subject(tmpl);
  Name empty(X509_NAME_new());
  if ((*cert = issue(ca, key, subject != nullptr ? subject : empty.get())) == nullptr) return nullptr;
  *chain = sk_X509_new_null();
  *caPubs = sk_X509_new_null();
  sk_X509_push(*caPubs, pki_cert("ca").release());
  return KRVN_CMP_STATUSINFO_new(KRVN_CMP_PKISTATUS_accepted, 0, nullptr);
}

inline KRVN_CMP_PKISI *ca_rr(KRVN_CMP_SRV_CTX *srv, const KRVN_CMP_MSG *, const X509_NAME *, const ASN1_INTEGER *) {
  ca_of(srv)->rr_calls++;
  return KRVN_CMP_STATUSINFO_new(KRVN_CMP_PKISTATUS_accepted, 0, nullptr);
}

inline int ca_genm(KRVN_CMP_SRV_CTX *, const KRVN_CMP_MSG *, const KORVANE_STACK_OF(KRVN_CMP_ITAV) *in,
                   KORVANE_STACK_OF(KRVN_CMP_ITAV) **out) {
  *out = sk_KRVN_CMP_ITAV_new_null();
  for (int i = 0; i < sk_KRVN_CMP_ITAV_num(in); i++)
    sk_KRVN_CMP_ITAV_push(*out, KRVN_CMP_ITAV_dup(sk_KRVN_CMP_ITAV_value(in, i)));
  return 1;
}

inline void ca_error(KRVN_CMP_SRV_CTX *srv, const KRVN_CMP_MSG *, const KRVN_CMP_PKISI *, const ASN1_INTEGER *,
                     const KRVN_CMP_PKIFREETEXT *) {
  ca_of(srv)->error_calls++;
}

inline int ca_certConf(KRVN_CMP_SRV_CTX *srv, const KRVN_CMP_MSG *, int, const ASN1_OCTET_STRING *,
                       const KRVN_CMP_PKISI *) {
  ca_of(srv)->certconf_calls++;
  return 1;
}

// Hands back the waiting request after `polls` pollReps.
inline int ca_pollReq(KRVN_CMP_SRV_CTX *srv, const KRVN_CMP_MSG *, int, KRVN_CMP_MSG **req_out,
                      int64_t *check_after) {
  Ca *ca = ca_of(srv);
  *check_after = 2;
  if (ca->polls > 0) {
    ca->polls--;
    return 1;
  }
  *req_out = ca->deferred;
  ca->deferred = nullptr;
  return 1;
}

inline int ca_delay(KRVN_CMP_SRV_CTX *srv, const KRVN_CMP_MSG *req) {
  Ca *ca = ca_of(srv);
  const int answer = ca->delay;
  if (answer == 1) {
    KRVN_CMP_MSG_free(ca->deferred);
    ca->deferred = KRVN_CMP_MSG_dup(req);
    ca->delay = 0;
  }
  return answer;
}

inline int ca_clean(KRVN_CMP_SRV_CTX *srv, const ASN1_OCTET_STRING *id) {
  (id == nullptr ? ca_of(srv)->clean_new : ca_of(srv)->clean_end)++;
  return 1;
}

inline X509_STORE *store_of(const char *name) {
  X509_STORE *store = X509_STORE_new();
  X509_STORE_add_cert(store, pki_cert(name).get());
  return store;
}

// A server signing as the RA, trusting the CA for signed requests and
// sharing the MAC secret.
inline Srv new_server(Ca *ca) {
  Srv srv(KRVN_CMP_SRV_CTX_new(nullptr, nullptr));
  KRVN_CMP_CTX *ctx = KRVN_CMP_SRV_CTX_get0_cmp_ctx(srv.get());
  KRVN_CMP_CTX_set1_cert(ctx, pki_cert("ra").get());
  KRVN_CMP_CTX_set1_pkey(ctx, pki_key("ra").get());
  KRVN_CMP_CTX_set1_secretValue(ctx, kSrvSecret, sizeof kSrvSecret - 1);
  KRVN_CMP_CTX_set0_trustedStore(ctx, store_of("ca"));
  KRVN_CMP_SRV_CTX_init(srv.get(), ca, ca_cert_request, ca_rr, ca_genm, ca_error, ca_certConf, ca_pollReq);
  KRVN_CMP_SRV_CTX_init_trans(srv.get(), ca_delay, ca_clean);
  return srv;
}

// A client protecting with the shared secret (mac) or signing with a
// certificate of the CA's; either way it asks for the end entity's key.
inline Ctx new_client(bool mac) {
  Ctx ctx = new_ctx();
  KRVN_CMP_CTX_set1_subjectName(ctx.get(), name_of("Quorix Client").get());
  KRVN_CMP_CTX_set0_newPkey(ctx.get(), 1, pki_key("ee").release());
  if (mac) {
    KRVN_CMP_CTX_set1_secretValue(ctx.get(), kSrvSecret, sizeof kSrvSecret - 1);
  } else {
    KRVN_CMP_CTX_set1_cert(ctx.get(), pki_cert("san").get());
    KRVN_CMP_CTX_set1_pkey(ctx.get(), pki_key("san").get());
    KRVN_CMP_CTX_set0_trustedStore(ctx.get(), store_of("ca"));
  }
  return ctx;
}

}  // namespace qtest::cmp

#endif
