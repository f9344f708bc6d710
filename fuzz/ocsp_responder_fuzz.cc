// Fuzz target of the status responder's side. The first byte picks the
// signing flags (bit 0 no certificates in the answer, bit 1 the responder
// named by its key hash); the rest is a request, which is printed and,
// when signed, verified under the fixture CA. Then it is answered as a
// responder of that CA would: each identifier (up to 16) gets good for
// the leaf, revoked for the other leaf and unknown otherwise, the nonce is
// copied, and the answer is signed by the delegated responder of
// tests/vectors/ocsp, written, read back and verified. The answer must
// carry the request's nonce, and, when every identifier names the CA as
// issuer, it must verify.
#include <cstdint>
#include <cstdlib>

#include "fuzz/fuzz_support.h"
#include "include/korvane/crypto.h"
#include "include/korvane/ocsp.h"
#include "include/korvane/x509_vfy.h"

namespace {

// 2027-06-01, inside the fixtures' validity.
constexpr time_t kNow = 1811808000;
constexpr int kMaxSingles = 16;

struct Fixed {
  X509 *ca, *responder;
  EVP_PKEY *responder_key;
  OCSP_CERTID *leaf, *other;
};

const Fixed &fixed() {
  static const Fixed f = [] {
    X509 *ca = qfuzz::vector_cert("ocsp/ca_cert.pem");
    X509 *leaf = qfuzz::vector_cert("ocsp/leaf_cert.pem");
    X509 *other = qfuzz::vector_cert("ocsp/other_cert.pem");
    Fixed made{ca, qfuzz::vector_cert("ocsp/responder_cert.pem"), qfuzz::vector_key("ocsp/responder_key.pem"),
               OCSP_cert_to_id(nullptr, leaf, ca), OCSP_cert_to_id(nullptr, other, ca)};
    X509_free(leaf);
    X509_free(other);
    if (made.leaf == nullptr || made.other == nullptr) std::abort();
    return made;
  }();
  return f;
}

X509_STORE *new_store() {
  X509_STORE *store = X509_STORE_new();
  if (store != nullptr) X509_STORE_add_cert(store, fixed().ca);
  return store;
}

// Adds one answer per identifier; whether each names the CA as issuer.
bool answer_each(OCSP_REQUEST *req, OCSP_BASICRESP *bs) {
  ASN1_GENERALIZEDTIME *revoked = ASN1_GENERALIZEDTIME_set(nullptr, kNow - 86400);
  ASN1_GENERALIZEDTIME *this_update = ASN1_GENERALIZEDTIME_set(nullptr, kNow);
  ASN1_GENERALIZEDTIME *next_update = ASN1_GENERALIZEDTIME_set(nullptr, kNow + 7 * 86400);
  bool all_ours = true;
  const int n = OCSP_request_onereq_count(req);
  for (int i = 0; i < n && i < kMaxSingles; i++) {
    OCSP_CERTID *id = OCSP_onereq_get0_id(OCSP_request_onereq_get0(req, i));
    const bool ours = OCSP_id_issuer_cmp(id, fixed().leaf) == 0;
    all_ours = all_ours && ours;
    int status = V_OCSP_CERTSTATUS_UNKNOWN;
    if (ours && OCSP_id_cmp(id, fixed().leaf) == 0) status = V_OCSP_CERTSTATUS_GOOD;
    if (ours && OCSP_id_cmp(id, fixed().other) == 0) status = V_OCSP_CERTSTATUS_REVOKED;
    OCSP_basic_add1_status(bs, id, status, 1, revoked, this_update, next_update);
  }
  ASN1_GENERALIZEDTIME_free(revoked);
  ASN1_GENERALIZEDTIME_free(this_update);
  ASN1_GENERALIZEDTIME_free(next_update);
  return all_ours && n > 0;
}

// The answer as the client gets it: written and read back.
OCSP_BASICRESP *sent_and_read(OCSP_BASICRESP *bs) {
  OCSP_RESPONSE *resp = OCSP_response_create(OCSP_RESPONSE_STATUS_SUCCESSFUL, bs);
  unsigned char *der = nullptr;
  const int len = resp != nullptr ? i2d_OCSP_RESPONSE(resp, &der) : -1;
  OCSP_RESPONSE_free(resp);
  if (len <= 0) return nullptr;
  const unsigned char *p = der;
  OCSP_RESPONSE *back = d2i_OCSP_RESPONSE(nullptr, &p, len);
  KRVN_free(der);
  if (back == nullptr) std::abort();
  BIO *out = qfuzz::sink();
  OCSP_RESPONSE_print(out, back, 0);
  BIO_free(out);
  OCSP_BASICRESP *read = OCSP_response_get1_basic(back);
  OCSP_RESPONSE_free(back);
  return read;
}

void respond(OCSP_REQUEST *req, unsigned long flags) {
  OCSP_BASICRESP *bs = OCSP_BASICRESP_new();
  if (bs == nullptr) return;
  const bool all_ours = answer_each(req, bs);
  KORVANE_STACK_OF(X509) *untrusted = sk_X509_new_null();
  if (OCSP_copy_nonce(bs, req) > 0 &&
      OCSP_basic_sign(bs, fixed().responder, fixed().responder_key, EVP_sha256(), nullptr, flags) == 1 &&
      untrusted != nullptr && sk_X509_push(untrusted, fixed().responder) > 0) {
    OCSP_BASICRESP *read = sent_and_read(bs);
    if (read != nullptr) {
      const int nonce = OCSP_check_nonce(req, read);
      if (nonce != 1 && nonce != 2) std::abort();
      X509_STORE *store = new_store();
      const int verified = store != nullptr ? OCSP_basic_verify(read, untrusted, store, 0) : -1;
      if (store != nullptr && all_ours && verified != 1) std::abort();
      X509_STORE_free(store);
      OCSP_BASICRESP_free(read);
    }
  }
  sk_X509_free(untrusted);
  OCSP_BASICRESP_free(bs);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  fixed();
  const unsigned char *p = data + 1;
  OCSP_REQUEST *req = d2i_OCSP_REQUEST(nullptr, &p, static_cast<long>(size - 1));
  if (req != nullptr) {
    BIO *out = qfuzz::sink();
    OCSP_REQUEST_print(out, req, 0);
    BIO_free(out);
    if (OCSP_request_is_signed(req) == 1) {
      X509_STORE *store = new_store();
      if (store != nullptr) OCSP_request_verify(req, nullptr, store, 0);
      X509_STORE_free(store);
    }
    unsigned long flags = 0;
    if ((data[0] & 1) != 0) flags |= OCSP_NOCERTS;
    if ((data[0] & 2) != 0) flags |= OCSP_RESPID_KEY;
    respond(req, flags);
    OCSP_REQUEST_free(req);
  }
  qfuzz::settle();
  return 0;
}
