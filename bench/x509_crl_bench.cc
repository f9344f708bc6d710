// Revocation checks against a large list and the name comparison under
// every issuer search: a decoded list of 100 000 entries (its first look-up
// sorts it, later ones bisect), and two decoded distinguished names.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/x509_inputs.h"
#include "include/korvane/asn1.h"
#include "include/korvane/crypto.h"
#include "include/korvane/evp.h"
#include "include/korvane/x509.h"

namespace {

using xinputs::kCrlEntries;
using xinputs::new_serial;
using xinputs::serial_at;

// The DER of the list signed with Ed25519, made once: the benchmarks time
// what a relying party does with a list it has read.
const std::vector<unsigned char> &crl_der() {
  static const std::vector<unsigned char> der = [] {
    std::vector<unsigned char> out;
    X509_CRL *crl = xinputs::new_crl(kCrlEntries);
    static constexpr unsigned char kSeed[32] = {0x51, 0x75, 0x6f, 0x72, 0x69, 0x78};
    EVP_PKEY *key = EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, kSeed, sizeof kSeed);
    unsigned char *buf = nullptr;
    const bool signed_ok = crl != nullptr && key != nullptr && X509_CRL_sign(crl, key, nullptr) > 0;
    const int len = signed_ok ? i2d_X509_CRL(crl, &buf) : 0;
    if (len > 0) out.assign(buf, buf + len);
    KRVN_free(buf);
    EVP_PKEY_free(key);
    X509_CRL_free(crl);
    return out;
  }();
  return der;
}

X509_CRL *decode_crl() {
  const std::vector<unsigned char> &der = crl_der();
  const unsigned char *p = der.data();
  return der.empty() ? nullptr : d2i_X509_CRL(nullptr, &p, static_cast<long>(der.size()));
}

// The decode and the free are not timed: only the look-up that sorts.
void crl_first_lookup(benchmark::State &state) {
  ASN1_INTEGER *serial = new_serial(serial_at(kCrlEntries / 2));
  for (auto _ : state) {
    state.PauseTiming();
    X509_CRL *crl = decode_crl();
    if (crl == nullptr || serial == nullptr) {
      state.SkipWithError("the list did not build");
      ASN1_INTEGER_free(serial);
      return;
    }
    state.ResumeTiming();
    X509_REVOKED *rev = nullptr;
    const int r = X509_CRL_get0_by_serial(crl, &rev, serial);
    state.PauseTiming();
    if (r != 1) state.SkipWithError("the serial was not found");
    X509_CRL_free(crl);
    state.ResumeTiming();
  }
  ASN1_INTEGER_free(serial);
}
BENCHMARK(crl_first_lookup)->Unit(benchmark::kMillisecond);

// range(0): 1 looks up listed serials in turn, 0 serials not on the list.
void crl_lookup(benchmark::State &state) {
  const bool listed = state.range(0) == 1;
  X509_CRL *crl = decode_crl();
  std::vector<ASN1_INTEGER *> serials;
  for (int i = 0; i < 1024; ++i) serials.push_back(new_serial(serial_at(listed ? i * 97 : kCrlEntries + i)));
  X509_REVOKED *rev = nullptr;
  if (crl == nullptr || X509_CRL_get0_by_serial(crl, &rev, serials[0]) != (listed ? 1 : 0))
    state.SkipWithError("the list did not build");
  size_t i = 0;
  for (auto _ : state) {
    const int r = X509_CRL_get0_by_serial(crl, &rev, serials[i]);
    benchmark::DoNotOptimize(r);
    i = (i + 1) % serials.size();
  }
  state.SetItemsProcessed(state.iterations());
  for (ASN1_INTEGER *s : serials) ASN1_INTEGER_free(s);
  X509_CRL_free(crl);
}
BENCHMARK(crl_lookup)->ArgName("listed")->Arg(1)->Arg(0);

// range(0): 1 compares equal names (every byte is read), 0 names that
// differ in their last attribute.
void name_compare(benchmark::State &state) {
  X509_NAME *a = xinputs::decoded_name("Bench CA");
  X509_NAME *b = xinputs::decoded_name(state.range(0) == 1 ? "Bench CA" : "Bench CB");
  if (a == nullptr || b == nullptr || (X509_NAME_compare(a, b) == 0) != (state.range(0) == 1))
    state.SkipWithError("the names did not decode");
  for (auto _ : state) {
    const int r = X509_NAME_compare(a, b);
    benchmark::DoNotOptimize(r);
  }
  state.SetItemsProcessed(state.iterations());
  X509_NAME_free(a);
  X509_NAME_free(b);
}
BENCHMARK(name_compare)->ArgName("equal")->Arg(1)->Arg(0);

}  // namespace
