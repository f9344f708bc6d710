// Fuzz target of the CMP server: KRVN_CMP_SRV_process_request on a
// message from the input, in a fresh server for each input that signs as
// the test PKI's RA, trusts its CA and shares the MAC secret "insta", in
// front of a mock back end. The first byte picks the server's options
// (bit 0 unprotected requests accepted, 1 implicit confirmation granted,
// 2 errors sent unprotected, 3 RA-verified proof accepted) and the back
// end's answer to a certificate request (bits 4 and 5: the end entity's
// certificate issued, waiting, rejected, or no status at all); it issues
// the fixed certificate, accepts revocations and confirmations, echoes
// general messages and hands a waiting request back at the first poll.
// Every answer the server makes must write.
#include <cstdint>
#include <cstdlib>

#include "fuzz/cmp_support.h"
#include "fuzz/fuzz_support.h"
#include "include/korvane/cmp.h"
#include "include/korvane/crmf.h"
#include "include/korvane/crypto.h"
#include "include/korvane/x509_vfy.h"

namespace {

const unsigned char kSecret[] = "insta";

struct Backend {
  int answer;
  KRVN_CMP_MSG *waiting;
};

Backend *backend_of(KRVN_CMP_SRV_CTX *srv) { return static_cast<Backend *>(KRVN_CMP_SRV_CTX_get0_custom_ctx(srv)); }

KRVN_CMP_PKISI *cert_request(KRVN_CMP_SRV_CTX *srv, const KRVN_CMP_MSG *req, int, const KRVN_CRMF_MSG *,
                             const X509_REQ *, X509 **cert, KORVANE_STACK_OF(X509) **chain,
                             KORVANE_STACK_OF(X509) **ca_pubs) {
  Backend *b = backend_of(srv);
  switch (b->answer) {
    case 0:
      if (X509_add_ref(qfuzz::cmp::pki_cert("ee")) != 1) return nullptr;
      *cert = qfuzz::cmp::pki_cert("ee");
      *chain = sk_X509_new_null();
      *ca_pubs = sk_X509_new_null();
      if (*ca_pubs != nullptr && X509_add_ref(qfuzz::cmp::pki_cert("ca")) == 1 &&
          sk_X509_push(*ca_pubs, qfuzz::cmp::pki_cert("ca")) <= 0)
        X509_free(qfuzz::cmp::pki_cert("ca"));
      return KRVN_CMP_STATUSINFO_new(KRVN_CMP_PKISTATUS_accepted, 0, nullptr);
    case 1:
      KRVN_CMP_MSG_free(b->waiting);
      b->waiting = KRVN_CMP_MSG_dup(req);
      return KRVN_CMP_STATUSINFO_new(KRVN_CMP_PKISTATUS_waiting, 0, nullptr);
    case 2:
      return KRVN_CMP_STATUSINFO_new(KRVN_CMP_PKISTATUS_rejection, 1 << KRVN_CMP_PKIFAILUREINFO_badRequest,
                                     "refused by the mock");
    default:
      return nullptr;
  }
}

KRVN_CMP_PKISI *revocation(KRVN_CMP_SRV_CTX *, const KRVN_CMP_MSG *, const X509_NAME *, const ASN1_INTEGER *) {
  return KRVN_CMP_STATUSINFO_new(KRVN_CMP_PKISTATUS_accepted, 0, nullptr);
}

int general(KRVN_CMP_SRV_CTX *, const KRVN_CMP_MSG *, const KORVANE_STACK_OF(KRVN_CMP_ITAV) *in,
            KORVANE_STACK_OF(KRVN_CMP_ITAV) **out) {
  *out = sk_KRVN_CMP_ITAV_new_null();
  for (int i = 0; *out != nullptr && i < sk_KRVN_CMP_ITAV_num(in); i++) {
    KRVN_CMP_ITAV *copy = KRVN_CMP_ITAV_dup(sk_KRVN_CMP_ITAV_value(in, i));
    if (copy != nullptr && sk_KRVN_CMP_ITAV_push(*out, copy) <= 0) KRVN_CMP_ITAV_free(copy);
  }
  return *out != nullptr ? 1 : 0;
}

void error(KRVN_CMP_SRV_CTX *, const KRVN_CMP_MSG *, const KRVN_CMP_PKISI *, const ASN1_INTEGER *,
           const KRVN_CMP_PKIFREETEXT *) {}

int confirmation(KRVN_CMP_SRV_CTX *, const KRVN_CMP_MSG *, int, const ASN1_OCTET_STRING *, const KRVN_CMP_PKISI *) {
  return 1;
}

int poll(KRVN_CMP_SRV_CTX *srv, const KRVN_CMP_MSG *, int, KRVN_CMP_MSG **req_out, int64_t *check_after) {
  Backend *b = backend_of(srv);
  *check_after = 1;
  *req_out = b->waiting;
  b->waiting = nullptr;
  return 1;
}

KRVN_CMP_SRV_CTX *server(Backend *b, uint8_t options) {
  KRVN_CMP_SRV_CTX *srv = KRVN_CMP_SRV_CTX_new(nullptr, nullptr);
  if (srv == nullptr) return nullptr;
  KRVN_CMP_CTX *ctx = KRVN_CMP_SRV_CTX_get0_cmp_ctx(srv);
  X509_STORE *store = X509_STORE_new();
  if (store == nullptr || X509_STORE_add_cert(store, qfuzz::cmp::pki_cert("ca")) != 1 ||
      KRVN_CMP_CTX_set0_trustedStore(ctx, store) != 1)
    X509_STORE_free(store);
  const bool ok = KRVN_CMP_CTX_set1_cert(ctx, qfuzz::cmp::pki_cert("ra")) == 1 &&
                  KRVN_CMP_CTX_set1_pkey(ctx, qfuzz::cmp::pki_key("ra")) == 1 &&
                  KRVN_CMP_CTX_set1_secretValue(ctx, kSecret, sizeof kSecret - 1) == 1 &&
                  KRVN_CMP_CTX_set_log_cb(ctx, qfuzz::cmp::swallow) == 1 &&
                  KRVN_CMP_SRV_CTX_init(srv, b, cert_request, revocation, general, error, confirmation, poll) == 1 &&
                  KRVN_CMP_SRV_CTX_set_accept_unprotected(srv, options & 1) == 1 &&
                  KRVN_CMP_SRV_CTX_set_grant_implicit_confirm(srv, options >> 1 & 1) == 1 &&
                  KRVN_CMP_SRV_CTX_set_send_unprotected_errors(srv, options >> 2 & 1) == 1 &&
                  KRVN_CMP_SRV_CTX_set_accept_raverified(srv, options >> 3 & 1) == 1;
  if (!ok) {
    KRVN_CMP_SRV_CTX_free(srv);
    return nullptr;
  }
  return srv;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  const unsigned char *p = data + 1;
  KRVN_CMP_MSG *req = d2i_KRVN_CMP_MSG(nullptr, &p, static_cast<long>(size - 1));
  if (req != nullptr && qfuzz::cmp::mac_affordable(req)) {
    Backend b{data[0] >> 4 & 3, nullptr};
    if (KRVN_CMP_SRV_CTX *srv = server(&b, data[0]); srv != nullptr) {
      KRVN_CMP_MSG *resp = KRVN_CMP_SRV_process_request(srv, req);
      if (resp != nullptr) {
        unsigned char *der = nullptr;
        if (i2d_KRVN_CMP_MSG(resp, &der) <= 0) std::abort();
        KRVN_free(der);
        KRVN_CMP_MSG_free(resp);
      }
      KRVN_CMP_SRV_CTX_free(srv);
    }
    KRVN_CMP_MSG_free(b.waiting);
  }
  KRVN_CMP_MSG_free(req);
  qfuzz::settle();
  return 0;
}
