// What a client does with the certificate a server sends: matches the host
// it asked for against a certificate with 100 DNS names, and fills the
// extension cache (purposes, key usages, constraints, identifiers) of a
// freshly decoded server certificate.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/x509_inputs.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509v3.h"

namespace {

using xinputs::dns_name;
using xinputs::kDnsNames;

// range(0): 1 asks for the last name (every name is tried), 0 for a host
// the certificate does not name.
void check_host(benchmark::State &state) {
  X509 *x = xinputs::cert_with_names(kDnsNames);
  const bool listed = state.range(0) == 1;
  const std::string host = listed ? dns_name(kDnsNames - 1) : "other.bench.example";
  if (x == nullptr || X509_check_host(x, host.c_str(), 0, 0, nullptr) != (listed ? 1 : 0))
    state.SkipWithError("the certificate did not build");
  for (auto _ : state) {
    const int r = X509_check_host(x, host.c_str(), 0, 0, nullptr);
    benchmark::DoNotOptimize(r);
  }
  state.SetItemsProcessed(state.iterations());
  X509_free(x);
}
BENCHMARK(check_host)->ArgName("listed")->Arg(1)->Arg(0);

const std::vector<unsigned char> &server_cert() {
  static const std::vector<unsigned char> der = qbench::read_file(QUORIX_VECTORS_DIR "/x509v3_purp/server.der");
  return der;
}

// range(0): 1 decodes and fills the cache, 0 only decodes; the difference
// is the first fill.
void cache_fill(benchmark::State &state) {
  const std::vector<unsigned char> &der = server_cert();
  const bool fill = state.range(0) == 1;
  if (der.empty()) {
    state.SkipWithError("no certificate");
    return;
  }
  for (auto _ : state) {
    const unsigned char *p = der.data();
    X509 *x = d2i_X509(nullptr, &p, static_cast<long>(der.size()));
    if (x == nullptr || (fill && X509_check_purpose_by_id(x, -1, 0) != 1)) {
      state.SkipWithError("the certificate did not decode");
      X509_free(x);
      return;
    }
    benchmark::DoNotOptimize(x);
    X509_free(x);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(cache_fill)->ArgName("fill")->Arg(1)->Arg(0);

}  // namespace
