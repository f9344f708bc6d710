// Decoding and freeing a certificate per second, as every handshake does
// for each certificate its peer sends: a 2048-bit RSA certificate with five
// extensions, beside GnuTLS's import of the same DER into its own record.
#include <benchmark/benchmark.h>
#include <gnutls/gnutls.h>
#include <gnutls/x509.h>

#include <vector>

#include "bench/bench_support.h"
#include "include/korvane/x509.h"

namespace {

const std::vector<unsigned char> &certificate() {
  static const std::vector<unsigned char> der = qbench::read_file(QUORIX_VECTORS_DIR "/x509_cert/rsa_v3.der");
  return der;
}

void quorix_d2i_x509(benchmark::State &state) {
  const std::vector<unsigned char> &der = certificate();
  if (der.empty()) {
    state.SkipWithError("no certificate");
    return;
  }
  for (auto _ : state) {
    const unsigned char *p = der.data();
    X509 *x = d2i_X509(nullptr, &p, static_cast<long>(der.size()));
    if (x == nullptr) {
      state.SkipWithError("decode failed");
      return;
    }
    benchmark::DoNotOptimize(x);
    X509_free(x);
  }
  state.SetItemsProcessed(state.iterations());
}

void gnutls_crt_import(benchmark::State &state) {
  const std::vector<unsigned char> &der = certificate();
  const gnutls_datum_t datum{const_cast<unsigned char *>(der.data()), static_cast<unsigned int>(der.size())};
  for (auto _ : state) {
    gnutls_x509_crt_t crt;
    if (gnutls_x509_crt_init(&crt) < 0 || gnutls_x509_crt_import(crt, &datum, GNUTLS_X509_FMT_DER) < 0) {
      state.SkipWithError("import failed");
      return;
    }
    benchmark::DoNotOptimize(crt);
    gnutls_x509_crt_deinit(crt);
  }
  state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(quorix_d2i_x509);
BENCHMARK(gnutls_crt_import);
