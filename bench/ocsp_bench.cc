// Basic responses verified per second, as a client does with every status
// answer: the independent responder's P-256 and RSA-2048 answers from
// delegated responders issued by the CA (a two-certificate chain), against
// a store holding the CA, beside GnuTLS's verification of the same bytes
// against a trust list of the CA. Both sides decode once and verify per
// iteration.
#include <benchmark/benchmark.h>
#include <gnutls/gnutls.h>
#include <gnutls/ocsp.h>
#include <gnutls/x509.h>

#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/gnutls_trust.h"
#include "bench/ocsp_inputs.h"
#include "include/korvane/crypto.h"
#include "include/korvane/ocsp.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509_vfy.h"

namespace {

struct Response {
  const char *name;
  const char *vector;  // its case in verify_responses.txt
};

constexpr Response kResponses[] = {{"p256", "delegated"}, {"rsa2048", "delegated_rsa"}};

// The outer response that carries the basic one, which GnuTLS reads.
std::vector<unsigned char> response_der(OCSP_BASICRESP *bs) {
  OCSP_RESPONSE *rsp = OCSP_response_create(OCSP_RESPONSE_STATUS_SUCCESSFUL, bs);
  unsigned char *out = nullptr;
  const int len = rsp != nullptr ? i2d_OCSP_RESPONSE(rsp, &out) : 0;
  std::vector<unsigned char> der(out, out + (len > 0 ? len : 0));
  CRYPTO_free(out, __FILE__, __LINE__);
  OCSP_RESPONSE_free(rsp);
  return der;
}

template <class F>
void run(benchmark::State &state, bool ready, F verify) {
  qbench::run_while_ok(state, ready, verify, "the response did not verify");
}

void quorix_verify(benchmark::State &state, const std::string &vector) {
  OCSP_BASICRESP *bs = oinputs::decoded_basic(vector);
  X509_STORE *store = oinputs::ca_store();
  run(state, bs != nullptr && store != nullptr, [&] { return OCSP_basic_verify(bs, nullptr, store, 0) == 1; });
  X509_STORE_free(store);
  OCSP_BASICRESP_free(bs);
}

void gnutls_verify(benchmark::State &state, const std::string &vector) {
  OCSP_BASICRESP *bs = oinputs::decoded_basic(vector);
  std::vector<unsigned char> der = bs != nullptr ? response_der(bs) : std::vector<unsigned char>{};
  OCSP_BASICRESP_free(bs);
  gnutls_ocsp_resp_t resp = nullptr;
  gnutls_x509_trust_list_t list = qbench::gnutls_trust_of(oinputs::ca_der());
  const gnutls_datum_t rd = {der.data(), static_cast<unsigned int>(der.size())};
  const bool ready = list != nullptr && !der.empty() && gnutls_ocsp_resp_init(&resp) >= 0 &&
                     gnutls_ocsp_resp_import(resp, &rd) >= 0;
  run(state, ready, [&] {
    unsigned int status = 1;
    return gnutls_ocsp_resp_verify(resp, list, &status, 0) >= 0 && status == 0;
  });
  if (list != nullptr) gnutls_x509_trust_list_deinit(list, 1);
  if (resp != nullptr) gnutls_ocsp_resp_deinit(resp);
}

void register_all() {
  for (const Response &r : kResponses) {
    const std::string vector = r.vector;
    const std::string what = std::string("ocsp_verify/") + r.name;
    benchmark::RegisterBenchmark((what + "/quorix_OCSP_basic_verify").c_str(),
                                 [vector](benchmark::State &s) { quorix_verify(s, vector); })
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark((what + "/gnutls_ocsp_resp_verify").c_str(),
                                 [vector](benchmark::State &s) { gnutls_verify(s, vector); })
        ->Unit(benchmark::kMicrosecond);
  }
}

}  // namespace

int main(int argc, char **argv) { return qbench::run_registered(argc, argv, register_all); }
