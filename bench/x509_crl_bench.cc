// Revocation checks against a large list and the name comparison under
// every issuer search: a decoded list of 100 000 entries (its first look-up
// sorts it, later ones bisect), and two decoded distinguished names.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "include/korvane/asn1.h"
#include "include/korvane/crypto.h"
#include "include/korvane/evp.h"
#include "include/korvane/x509.h"

namespace {

constexpr int kEntries = 100000;

// Serials as a CA draws them: 64 random bits, in no order.
uint64_t serial_at(int i) {
  uint64_t x = 0x9E3779B97F4A7C15ULL * static_cast<uint64_t>(i + 1);
  x ^= x >> 31;
  x *= 0xBF58476D1CE4E5B9ULL;
  return x ^ (x >> 29);
}

ASN1_INTEGER *new_serial(uint64_t v) {
  ASN1_INTEGER *s = ASN1_INTEGER_new();
  if (s != nullptr && ASN1_INTEGER_set_uint64(s, v) != 1) {
    ASN1_INTEGER_free(s);
    return nullptr;
  }
  return s;
}

std::vector<unsigned char> name_der(const X509_NAME *name) {
  unsigned char *out = nullptr;
  const int len = i2d_X509_NAME(name, &out);
  std::vector<unsigned char> der;
  if (len > 0) der.assign(out, out + len);
  KRVN_free(out);
  return der;
}

X509_NAME *new_name(const char *cn) {
  X509_NAME *name = X509_NAME_new();
  const char *const fields[][2] = {{"C", "GB"}, {"O", "Quorix Tests"}, {"OU", "Revocation Bench"}, {"CN", cn}};
  for (const auto &f : fields)
    X509_NAME_add_entry_by_txt(name, f[0], MBSTRING_ASC, reinterpret_cast<const unsigned char *>(f[1]), -1, -1, 0);
  return name;
}

// The DER of a list of kEntries entries signed with Ed25519, made once:
// the benchmarks time what a relying party does with a list it has read.
const std::vector<unsigned char> &crl_der() {
  static const std::vector<unsigned char> der = [] {
    std::vector<unsigned char> out;
    X509_CRL *crl = X509_CRL_new();
    X509_NAME *issuer = new_name("Bench CA");
    ASN1_TIME *when = ASN1_TIME_set(nullptr, 1767052800);
    bool ok = crl != nullptr && issuer != nullptr && when != nullptr && X509_CRL_set_version(crl, 1) == 1 &&
              X509_CRL_set_issuer_name(crl, issuer) == 1 && X509_CRL_set1_lastUpdate(crl, when) == 1;
    for (int i = 0; ok && i < kEntries; ++i) {
      X509_REVOKED *rev = X509_REVOKED_new();
      ASN1_INTEGER *serial = new_serial(serial_at(i));
      ok = rev != nullptr && serial != nullptr && X509_REVOKED_set_serialNumber(rev, serial) == 1 &&
           X509_REVOKED_set_revocationDate(rev, when) == 1 && X509_CRL_add0_revoked(crl, rev) == 1;
      ASN1_INTEGER_free(serial);
      if (!ok) X509_REVOKED_free(rev);
    }
    static constexpr unsigned char kSeed[32] = {0x51, 0x75, 0x6f, 0x72, 0x69, 0x78};
    EVP_PKEY *key = EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, kSeed, sizeof kSeed);
    ok = ok && key != nullptr && X509_CRL_sign(crl, key, nullptr) > 0;
    EVP_PKEY_free(key);
    unsigned char *buf = nullptr;
    const int len = ok ? i2d_X509_CRL(crl, &buf) : 0;
    if (len > 0) out.assign(buf, buf + len);
    KRVN_free(buf);
    ASN1_TIME_free(when);
    X509_NAME_free(issuer);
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
  ASN1_INTEGER *serial = new_serial(serial_at(kEntries / 2));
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
  for (int i = 0; i < 1024; ++i) serials.push_back(new_serial(serial_at(listed ? i * 97 : kEntries + i)));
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

X509_NAME *decoded_name(const char *cn) {
  X509_NAME *built = new_name(cn);
  const std::vector<unsigned char> der = name_der(built);
  X509_NAME_free(built);
  const unsigned char *p = der.data();
  return der.empty() ? nullptr : d2i_X509_NAME(nullptr, &p, static_cast<long>(der.size()));
}

// range(0): 1 compares equal names (every byte is read), 0 names that
// differ in their last attribute.
void name_compare(benchmark::State &state) {
  X509_NAME *a = decoded_name("Bench CA");
  X509_NAME *b = decoded_name(state.range(0) == 1 ? "Bench CA" : "Bench CB");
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
