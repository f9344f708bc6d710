// Opening a key file as a client or server does at start-up: a PFX of two
// safes (the certificates encrypted, the shrouded P-256 key in a data safe),
// AES-256-CBC under PBES2 and a SHA-256 MAC, 2048 iterations each, decoded
// and parsed into its key, certificate and chain.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "include/korvane/bio.h"
#include "include/korvane/crypto.h"
#include "include/korvane/evp.h"
#include "include/korvane/pem.h"
#include "include/korvane/pkcs12.h"
#include "include/korvane/x509.h"

namespace {

constexpr const char *kPass = "quorix-pass";

BIO *vector_bio(const char *name, std::vector<unsigned char> &keep) {
  keep = qbench::read_file(std::string(QUORIX_VECTORS_DIR "/pkcs12/") + name);
  return BIO_new_mem_buf(keep.data(), static_cast<int>(keep.size()));
}

X509 *pem_cert(const char *name) {
  std::vector<unsigned char> pem;
  BIO *bio = vector_bio(name, pem);
  X509 *x = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
  BIO_free(bio);
  return x;
}

// The file is made once, here, so that its iteration counts are the ones
// named above whatever tool made the stored vectors.
const std::vector<unsigned char> &pfx_der() {
  static const std::vector<unsigned char> der = [] {
    std::vector<unsigned char> out, pem;
    BIO *bio = vector_bio("key.pem", pem);
    EVP_PKEY *key = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    X509 *cert = pem_cert("cert.pem");
    X509 *ca = pem_cert("ca.pem");
    KORVANE_STACK_OF(X509) *chain = sk_X509_new_null();
    if (key != nullptr && cert != nullptr && ca != nullptr && chain != nullptr && sk_X509_push(chain, ca) > 0) {
      PKCS12 *p12 = PKCS12_create_ex2(kPass, "quorix", key, cert, chain, 0, 0, 2048, 2048, 0, nullptr, nullptr,
                                      nullptr, nullptr);
      unsigned char *buf = nullptr;
      const int len = p12 != nullptr ? i2d_PKCS12(p12, &buf) : 0;
      if (len > 0) out.assign(buf, buf + len);
      KRVN_free(buf);
      PKCS12_free(p12);
    }
    sk_X509_free(chain);
    X509_free(ca);
    X509_free(cert);
    EVP_PKEY_free(key);
    return out;
  }();
  return der;
}

void pkcs12_parse(benchmark::State &state) {
  const std::vector<unsigned char> &der = pfx_der();
  if (der.empty()) {
    state.SkipWithError("the file did not build");
    return;
  }
  for (auto _ : state) {
    const unsigned char *p = der.data();
    PKCS12 *p12 = d2i_PKCS12(nullptr, &p, static_cast<long>(der.size()));
    EVP_PKEY *key = nullptr;
    X509 *cert = nullptr;
    KORVANE_STACK_OF(X509) *chain = nullptr;
    const bool ok = p12 != nullptr && PKCS12_parse(p12, kPass, &key, &cert, &chain) == 1 && key != nullptr &&
                    cert != nullptr && sk_X509_num(chain) == 1;
    sk_X509_pop_free(chain, X509_free);
    X509_free(cert);
    EVP_PKEY_free(key);
    PKCS12_free(p12);
    if (!ok) {
      state.SkipWithError("the file did not parse");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(pkcs12_parse)->Unit(benchmark::kMillisecond);

}  // namespace
