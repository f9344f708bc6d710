// Chain verification with revocation checked at every depth: a leaf, an
// intermediate and a root (RSA-2048, from the test vectors), the
// intermediate's CRL of 10 000 entries and the root's own CRL, per
// verification.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/x509_inputs.h"
#include "include/korvane/bio.h"
#include "include/korvane/evp.h"
#include "include/korvane/pem.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509_vfy.h"

namespace {

// Times the verification of a three-certificate chain against two revocation lists, one generated
// here with 10 000 serials and one read from a file. The generated list is signed with the
// intermediate's key, encoded and decoded again before the timing starts. One context, store and
// pair of stacks then serve every iteration, and an untimed verification comes first, so work done
// once on first use stays out of the figures.
constexpr int kEntries = 10000;
constexpr time_t kWhen = 1811808000;  // 2027-06-01, inside every validity period

// T appears only in the return type, so callers name it, while Read is deduced from the PEM reader
// passed in. Null means an empty file, no BIO or a failed parse; otherwise the caller owns the
// result.
template <typename T, typename Read>
T *read_pem(const std::string &name, Read read) {
  const std::vector<unsigned char> pem = qbench::read_file(QUORIX_VECTORS_DIR "/x509_vfy_crl/" + name);
  BIO *in = pem.empty() ? nullptr : BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  if (in == nullptr) return nullptr;
  T *out = read(in, nullptr, nullptr, nullptr);
  BIO_free(in);
  return out;
}

// The intermediate's list, signed and read back as a relying party has it.
X509_CRL *big_crl(X509 *issuer, EVP_PKEY *key) {
  X509_CRL *crl = xinputs::new_crl(kEntries);
  unsigned char *der = nullptr;
  int len = 0;
  // The builder put its own issuer name in the list. It is replaced by the intermediate's subject,
  // by which the verifier matches a list to its issuer, and this must come before signing because
  // the signature covers the name.
  if (crl != nullptr && X509_CRL_set_issuer_name(crl, X509_get0_subject_name(issuer)) == 1 &&
      X509_CRL_sign(crl, key, EVP_sha256()) > 0)
    len = i2d_X509_CRL(crl, &der);
  X509_CRL_free(crl);
  // Decoding advances the pointer it is given, so a copy is passed and der still holds the start
  // of the buffer for the free.
  const unsigned char *p = der;
  X509_CRL *out = len > 0 ? d2i_X509_CRL(nullptr, &p, len) : nullptr;
  KRVN_free(der);
  return out;
}

void verify_crl_check_all(benchmark::State &state) {
  X509 *root = read_pem<X509>("root.pem", PEM_read_bio_X509);
  X509 *inter = read_pem<X509>("int.pem", PEM_read_bio_X509);
  X509 *leaf = read_pem<X509>("leaf.pem", PEM_read_bio_X509);
  EVP_PKEY *key = read_pem<EVP_PKEY>("int.key", PEM_read_bio_PrivateKey);
  X509_CRL *root_crl = read_pem<X509_CRL>("root_full.pem", PEM_read_bio_X509_CRL);
  X509_CRL *crl = inter != nullptr && key != nullptr ? big_crl(inter, key) : nullptr;
  X509_STORE *store = X509_STORE_new();
  KORVANE_STACK_OF(X509) *untrusted = sk_X509_new_null();
  KORVANE_STACK_OF(X509_CRL) *crls = sk_X509_CRL_new_null();
  X509_STORE_CTX *ctx = X509_STORE_CTX_new();
  bool ready = root != nullptr && leaf != nullptr && crl != nullptr && root_crl != nullptr && store != nullptr &&
               ctx != nullptr && X509_STORE_add_cert(store, root) == 1 && sk_X509_push(untrusted, inter) > 0 &&
               sk_X509_CRL_push(crls, crl) > 0 && sk_X509_CRL_push(crls, root_crl) > 0;
  // The two stacks now own these three objects; without the clearing, the frees at the end would
  // release them a second time.
  if (ready) {
    inter = nullptr;
    crl = root_crl = nullptr;
  }
  auto verify = [&] {
    if (X509_STORE_CTX_init(ctx, store, leaf, untrusted) != 1) return -1;
    // A set0 call lends the stack without giving it away, so the same lists serve each init and
    // are freed once, after the loop.
    X509_STORE_CTX_set0_crl_list(ctx, crls);
    X509_STORE_CTX_set_time(ctx, 0, kWhen);
    // CRL_CHECK alone looks up only the leaf; CRL_CHECK_ALL extends the check to the rest of the
    // chain, which is what brings in the root's list.
    X509_VERIFY_PARAM_set_flags(X509_STORE_CTX_get0_verify_param(ctx), X509_V_FLAG_CRL_CHECK | X509_V_FLAG_CRL_CHECK_ALL);
    return X509_verify_cert(ctx);
  };
  // An error raised before the loop makes it run zero times, so a failed setup never reaches the
  // timed calls.
  if (!ready || verify() != 1) state.SkipWithError("the chain did not verify");
  for (auto _ : state) {
    const int r = verify();
    benchmark::DoNotOptimize(r);
  }
  state.SetItemsProcessed(state.iterations());
  X509_STORE_CTX_free(ctx);
  sk_X509_CRL_pop_free(crls, X509_CRL_free);
  sk_X509_pop_free(untrusted, X509_free);
  X509_STORE_free(store);
  X509_CRL_free(crl);
  X509_CRL_free(root_crl);
  EVP_PKEY_free(key);
  X509_free(inter);
  X509_free(leaf);
  X509_free(root);
}
BENCHMARK(verify_crl_check_all)->Unit(benchmark::kMicrosecond);

}  // namespace
