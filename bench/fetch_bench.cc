// The two look-ups a repeated fetch costs: the algorithm's name to its
// number in a filled name map, and the cached answer to a query.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "include/internal/method_store.h"
#include "include/internal/namemap.h"
#include "include/korvane/lib_ctx.h"

namespace {

// A map about as full as a context's with every provider loaded.
struct FilledMap {
  KRVN_NAMEMAP *map = krvn_namemap_new(nullptr);
  std::vector<std::string> names;
  FilledMap() {
    for (int i = 0; i < 1000; ++i) {
      const std::string base = "ALG-" + std::to_string(i);
      names.push_back(base);
      krvn_namemap_add_names(map, 0, (base + ":" + base + "-ALIAS:1.2.3." + std::to_string(i)).c_str(), ':');
    }
  }
  ~FilledMap() { krvn_namemap_free(map); }
};

void krvn_namemap_name2num(benchmark::State &state) {
  FilledMap m;
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(::krvn_namemap_name2num(m.map, m.names[i].c_str()));
    i = (i + 1) % m.names.size();
  }
}
BENCHMARK(krvn_namemap_name2num);

int up_ref(void *m) {
  ++*static_cast<int *>(m);
  return 1;
}
void drop(void *m) { --*static_cast<int *>(m); }

void krvn_method_store_cache_get(benchmark::State &state) {
  KRVN_LIB_CTX *ctx = KRVN_LIB_CTX_new();
  KRVN_METHOD_STORE *store = krvn_method_store_new(ctx);
  static char provider_object;
  auto *prov = reinterpret_cast<KRVN_PROVIDER *>(&provider_object);
  int refs = 0;
  for (int nid = 1; nid <= 50; ++nid) {
    krvn_method_store_add(store, prov, nid, "provider=default", &refs, up_ref, drop);
    for (const char *q : {"", "provider=default", "fips=yes", "?provider=legacy"})
      krvn_method_store_cache_set(store, prov, nid, q, &refs, up_ref, drop);
  }
  for (auto _ : state) {
    void *m = nullptr;
    benchmark::DoNotOptimize(::krvn_method_store_cache_get(store, nullptr, 17, "provider=default", &m));
    drop(m);
  }
  krvn_method_store_free(store);
  KRVN_LIB_CTX_free(ctx);
}
BENCHMARK(krvn_method_store_cache_get);

}  // namespace
