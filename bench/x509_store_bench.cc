// The certificate store: loading a bundle of 150 CA certificates (one sort
// at the first search), and issuer searches over the loaded store.
#include <benchmark/benchmark.h>

#include <string>

#include "include/internal/x509_vfy.h"
#include "include/korvane/err.h"
#include "include/korvane/x509_vfy.h"

namespace {

// Times two uses of a certificate store filled from one PEM file: building it from nothing, and
// asking it for the issuer of each certificate in turn. Both go through the same loader, whose one
// subject search puts the sort inside the load timing and ahead of the issuer timing. The figure
// 150 stands in the item counts, the size check and the index wrap, so a bundle of another size
// means changing them together.
const std::string kBundle = QUORIX_VECTORS_DIR "/x509_store/bundle150.pem";

// The first search sorts what the load appended.
X509_STORE *loaded_store() {
  X509_STORE *xs = X509_STORE_new();
  if (xs == nullptr || X509_STORE_load_file(xs, kBundle.c_str()) != 1) return xs;
  X509_STORE_CTX ctx{};
  ctx.store = xs;
  X509_OBJECT *obj = X509_OBJECT_new();
  X509_STORE_CTX_get_by_subject(&ctx, X509_LU_X509, X509_get0_subject_name(
                                                        X509_OBJECT_get0_X509(sk_X509_OBJECT_value(X509_STORE_get0_objects(xs), 0))),
                                obj);
  X509_OBJECT_free(obj);
  return xs;
}

void BM_LoadBundle150(benchmark::State &state) {
  for (auto _ : state) {
    X509_STORE *xs = loaded_store();
    benchmark::DoNotOptimize(xs);
    X509_STORE_free(xs);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 150);
}
BENCHMARK(BM_LoadBundle150);

void BM_IssuerSearch(benchmark::State &state) {
  X509_STORE *xs = loaded_store();
  KORVANE_STACK_OF(X509) *certs = X509_STORE_get1_all_certs(xs);
  if (sk_X509_num(certs) != 150) state.SkipWithError("the bundle did not load");
  X509_STORE_CTX ctx{};
  ctx.store = xs;
  int i = 0;
  for (auto _ : state) {
    X509 *issuer = nullptr;
    const int r = X509_STORE_CTX_get1_issuer(&issuer, &ctx, sk_X509_value(certs, i));
    benchmark::DoNotOptimize(r);
    // The get1 call hands back a counted reference, dropped in each pass so that the count does
    // not climb.
    X509_free(issuer);
    i = (i + 1) % 150;
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
  sk_X509_pop_free(certs, X509_free);
  X509_STORE_free(xs);
}
BENCHMARK(BM_IssuerSearch);

}  // namespace
