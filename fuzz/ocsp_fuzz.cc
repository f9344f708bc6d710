// Fuzz target of status responses: the basic response unwrapped, the
// printer, the leaf's status found and its times checked, the nonce
// compared with a fixed request, and verification against an empty store,
// once plainly and once trusting the response's own certificates so that
// its signature is checked.
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "include/korvane/ocsp.h"
#include "include/korvane/x509_vfy.h"

namespace {

struct Fixed {
  OCSP_CERTID *leaf;
  OCSP_REQUEST *req;
  X509_STORE *empty;
};

const Fixed &fixed() {
  static const Fixed f = [] {
    X509 *ca = qfuzz::vector_cert("ocsp/ca_cert.pem");
    X509 *leaf = qfuzz::vector_cert("ocsp/leaf_cert.pem");
    Fixed r{OCSP_cert_to_id(nullptr, leaf, ca), OCSP_REQUEST_new(), X509_STORE_new()};
    X509_free(ca);
    X509_free(leaf);
    unsigned char nonce[16] = {};
    OCSP_request_add1_nonce(r.req, nonce, sizeof(nonce));
    return r;
  }();
  return f;
}

void check_basic(OCSP_BASICRESP *bs) {
  const Fixed &f = fixed();
  int status = 0, reason = 0;
  ASN1_GENERALIZEDTIME *rev = nullptr, *thisupd = nullptr, *nextupd = nullptr;
  if (OCSP_resp_find_status(bs, f.leaf, &status, &reason, &rev, &thisupd, &nextupd) == 1)
    OCSP_check_validity(thisupd, nextupd, 300, 3600);
  for (int i = 0; i < OCSP_resp_count(bs); i++)
    OCSP_single_get0_status(OCSP_resp_get0(bs, i), nullptr, nullptr, nullptr, nullptr);
  OCSP_check_nonce(f.req, bs);
  OCSP_basic_verify(bs, nullptr, f.empty, 0);
  KORVANE_STACK_OF(X509) *own = const_cast<KORVANE_STACK_OF(X509) *>(OCSP_resp_get0_certs(bs));
  OCSP_basic_verify(bs, own, f.empty, OCSP_TRUSTOTHER);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const unsigned char *p = data;
  OCSP_RESPONSE *rsp = d2i_OCSP_RESPONSE(nullptr, &p, static_cast<long>(size));
  if (rsp != nullptr) {
    OCSP_response_status(rsp);
    BIO *out = qfuzz::sink();
    OCSP_RESPONSE_print(out, rsp, 0);
    BIO_free(out);
    OCSP_BASICRESP *bs = OCSP_response_get1_basic(rsp);
    if (bs != nullptr) check_basic(bs);
    OCSP_BASICRESP_free(bs);
    OCSP_RESPONSE_free(rsp);
  }
  qfuzz::settle();
  return 0;
}
