// Chain verification per second, as every handshake does for its peer: a
// leaf, an intermediate and a root made by certtool (RSA-2048 and P-256),
// without revocation, beside GnuTLS's trust-list verification of the same
// files. Both sides decode the certificates once and verify them per
// iteration, at the same fixed moment.
#include <benchmark/benchmark.h>
#include <gnutls/gnutls.h>
#include <gnutls/x509.h>

#include <ctime>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "include/korvane/bio.h"
#include "include/korvane/pem.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509_vfy.h"

namespace {

// 2030-01-01, inside every validity period of the chains.
constexpr time_t kWhen = 1893456000;

// One row of the benchmark table: name goes into the benchmark's title, prefix selects the files,
// so "ec" leads to ec_root.pem, ec_int.pem and ec_leaf.pem.
struct Chain {
  const char *name;
  const char *prefix;  // the files are <prefix>_root.pem, _int.pem, _leaf.pem
};

constexpr Chain kChains[] = {{"rsa2048", "rsa"}, {"p256", "ec"}};

std::vector<unsigned char> pem_file(const std::string &prefix, const char *which) {
  return qbench::read_file(QUORIX_VECTORS_DIR "/x509_verify/" + prefix + "_" + which + ".pem");
}

// Gives null for an empty buffer or one that does not parse. The memory BIO reads straight from
// pem, which therefore has to live until the parse is done; the certificate returned is the
// caller's to free.
X509 *our_cert(const std::vector<unsigned char> &pem) {
  BIO *in = pem.empty() ? nullptr : BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  X509 *x = in != nullptr ? PEM_read_bio_X509(in, nullptr, nullptr, nullptr) : nullptr;
  BIO_free(in);
  return x;
}

void quorix_verify(benchmark::State &state, const std::string &prefix) {
  X509 *root = our_cert(pem_file(prefix, "root"));
  X509 *inter = our_cert(pem_file(prefix, "int"));
  X509 *leaf = our_cert(pem_file(prefix, "leaf"));
  X509_STORE *store = X509_STORE_new();
  KORVANE_STACK_OF(X509) *untrusted = sk_X509_new_null();
  X509_STORE_CTX *ctx = X509_STORE_CTX_new();
  const bool ready = root != nullptr && leaf != nullptr && store != nullptr && untrusted != nullptr &&
                     ctx != nullptr && X509_STORE_add_cert(store, root) == 1 && sk_X509_push(untrusted, inter) > 0;
  // The push is the last condition tested, so ready means the stack now owns the intermediate;
  // clearing the pointer keeps the X509_free below from freeing it twice. The root is still freed
  // here, because the store holds a reference of its own.
  if (ready) inter = nullptr;
  // Gives 1 only for a verified chain. The time is set after the init, which starts the context's
  // parameters afresh, and the cleanup leaves the context ready for the next init.
  auto verify = [&] {
    if (X509_STORE_CTX_init(ctx, store, leaf, untrusted) != 1) return -1;
    X509_STORE_CTX_set_time(ctx, 0, kWhen);
    const int r = X509_verify_cert(ctx);
    X509_STORE_CTX_cleanup(ctx);
    return r;
  };
  if (!ready || verify() != 1) {
    state.SkipWithError("the chain did not verify");
  } else {
    for (auto _ : state) {
      if (verify() != 1) {
        state.SkipWithError("the chain did not verify");
        // SkipWithError does not end a loop that is already running, so the break has to.
        break;
      }
    }
    state.SetItemsProcessed(state.iterations());
  }
  // The context goes first, as it points at the store, the leaf and the stack freed after it.
  X509_STORE_CTX_free(ctx);
  sk_X509_pop_free(untrusted, X509_free);
  X509_STORE_free(store);
  X509_free(inter);
  X509_free(leaf);
  X509_free(root);
}

// Stands in for time() and keeps its contract: the value is returned and also stored when the
// pointer is not null.
time_t fixed_time(time_t *t) {
  if (t != nullptr) *t = kWhen;
  return kWhen;
}

gnutls_x509_crt_t gnutls_cert(const std::vector<unsigned char> &pem) {
  gnutls_x509_crt_t crt = nullptr;
  if (pem.empty() || gnutls_x509_crt_init(&crt) < 0) return nullptr;
  // The datum's data field is not const, hence the cast; the import only reads the bytes.
  const gnutls_datum_t d = {const_cast<unsigned char *>(pem.data()), static_cast<unsigned int>(pem.size())};
  if (gnutls_x509_crt_import(crt, &d, GNUTLS_X509_FMT_PEM) < 0) {
    gnutls_x509_crt_deinit(crt);
    return nullptr;
  }
  return crt;
}

void gnutls_verify(benchmark::State &state, const std::string &prefix) {
  // This clock is set for the whole process and stays in place after the benchmark returns.
  gnutls_global_set_time_function(fixed_time);
  gnutls_x509_crt_t root = gnutls_cert(pem_file(prefix, "root"));
  // Leaf first, then its issuer: the order in which GnuTLS expects a chain.
  gnutls_x509_crt_t chain[2] = {gnutls_cert(pem_file(prefix, "leaf")), gnutls_cert(pem_file(prefix, "int"))};
  gnutls_x509_trust_list_t list = nullptr;
  bool ready = root != nullptr && chain[0] != nullptr && chain[1] != nullptr &&
               gnutls_x509_trust_list_init(&list, 0) >= 0;
  // The list owns the root once it holds it.
  if (ready && gnutls_x509_trust_list_add_cas(list, &root, 1, 0) == 1) root = nullptr;
  // add_cas returns the number of certificates added, so a root still set here means that the list
  // did not take it and the run is skipped.
  ready = ready && root == nullptr;
  auto verify = [&] {
    // A result of zero or more says only that the check ran; the verdict is in status, where zero
    // means no fault found. It starts at 1 so that a value never written cannot pass for success.
    unsigned int status = 1;
    const int r = gnutls_x509_trust_list_verify_crt2(list, chain, 2, nullptr, 0, 0, &status, nullptr);
    return r >= 0 && status == 0;
  };
  if (!ready || !verify()) {
    state.SkipWithError("the chain did not verify");
  } else {
    for (auto _ : state) {
      if (!verify()) {
        state.SkipWithError("the chain did not verify");
        break;
      }
    }
    state.SetItemsProcessed(state.iterations());
  }
  // The second argument frees the list's CA certificates too, which is why root was cleared once
  // added.
  if (list != nullptr) gnutls_x509_trust_list_deinit(list, 1);
  if (root != nullptr) gnutls_x509_crt_deinit(root);
  for (gnutls_x509_crt_t c : chain)
    if (c != nullptr) gnutls_x509_crt_deinit(c);
}

void register_all() {
  for (const Chain &c : kChains) {
    const std::string prefix = c.prefix;
    const std::string what = std::string("verify_chain3/") + c.name;
    // The lambda keeps its own copy of prefix, since the loop's string is gone when the benchmark
    // runs. The first title is verify_chain3/rsa2048/quorix_X509_verify_cert.
    benchmark::RegisterBenchmark((what + "/quorix_X509_verify_cert").c_str(),
                                 [prefix](benchmark::State &s) { quorix_verify(s, prefix); })
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark((what + "/gnutls_x509_trust_list_verify_crt2").c_str(),
                                 [prefix](benchmark::State &s) { gnutls_verify(s, prefix); })
        ->Unit(benchmark::kMicrosecond);
  }
}

}  // namespace

int main(int argc, char **argv) { return qbench::run_registered(argc, argv, register_all); }
