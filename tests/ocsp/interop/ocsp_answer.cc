// Our responder for one request: reads the request's DER on standard input
// and writes on standard output the response the delegated responder signs
// for it, every entry with the status named by the first argument (good,
// revoked or unknown) and the request's nonce copied; "tampered" as second
// argument changes one bit of the signature.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "include/internal/ocsp.h"
#include "tests/ocsp/ocsp_fixture.h"

namespace {

int status_of(const char *name) {
  if (std::strcmp(name, "revoked") == 0) return V_OCSP_CERTSTATUS_REVOKED;
  if (std::strcmp(name, "unknown") == 0) return V_OCSP_CERTSTATUS_UNKNOWN;
  return V_OCSP_CERTSTATUS_GOOD;
}

qtest::TimePtr from_now(long seconds) { return qtest::TimePtr(X509_time_adj(nullptr, seconds, nullptr)); }

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2) return 2;
  const int status = status_of(argv[1]);
  const bool tampered = argc > 2 && std::strcmp(argv[2], "tampered") == 0;
  std::vector<unsigned char> in;
  for (int ch; (ch = std::getchar()) != EOF;) in.push_back(static_cast<unsigned char>(ch));
  const unsigned char *p = in.data();
  qtest::RequestPtr req(d2i_OCSP_REQUEST(nullptr, &p, static_cast<long>(in.size())));
  if (!req) return 1;

  qtest::CertPtr responder = qtest::load_ocsp_cert("responder");
  qtest::Pkey key = qtest::load_ocsp_key("responder");
  qtest::BasicPtr bs(OCSP_BASICRESP_new());
  qtest::TimePtr revoked = from_now(-3600), thisupd = from_now(-60), nextupd = from_now(3600);
  for (int i = 0; i < OCSP_request_onereq_count(req.get()); i++) {
    OCSP_CERTID *id = OCSP_onereq_get0_id(OCSP_request_onereq_get0(req.get(), i));
    if (OCSP_basic_add1_status(bs.get(), id, status, OCSP_REVOKED_STATUS_KEYCOMPROMISE, revoked.get(),
                               thisupd.get(), nextupd.get()) == nullptr)
      return 1;
  }
  if (OCSP_copy_nonce(bs.get(), req.get()) == 0) return 1;
  if (OCSP_basic_sign(bs.get(), responder.get(), key.get(), EVP_sha256(), nullptr, 0) != 1) return 1;
  if (tampered) bs->signature->data[bs->signature->length - 1] ^= 0x01;
  qtest::ResponsePtr rsp(OCSP_response_create(OCSP_RESPONSE_STATUS_SUCCESSFUL, bs.get()));
  const qtest::Bytes der = qtest::item_der(rsp.get(), OCSP_RESPONSE_it());
  if (der.empty()) return 1;
  std::fwrite(der.data(), 1, der.size(), stdout);
  return 0;
}
