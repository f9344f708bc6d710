// The two look-ups a repeated fetch costs: the algorithm's name to its
// number in a filled name map, and the cached answer to a query; then the
// whole fetch from a provider of the benchmark's own, answered from the
// cache, after the cache was emptied, and rebuilt every time from a table
// the provider marks as not to be kept.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "include/internal/evp_fetch.h"
#include "include/internal/method_store.h"
#include "include/internal/namemap.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/lib_ctx.h"
#include "include/korvane/provider.h"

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

// A provider with a digest table of 50 rows, kept or not.
constexpr KRVN_DISPATCH kNoFunctions[] = {{0, nullptr}};
struct Table {
  std::vector<std::string> names;
  std::vector<KRVN_ALGORITHM> rows;
  Table() {
    for (int i = 0; i < 50; ++i) names.push_back("DIGEST-" + std::to_string(i) + ":D" + std::to_string(i));
    for (const auto &n : names) rows.push_back({n.c_str(), "provider=bench", kNoFunctions, nullptr});
    rows.push_back({nullptr, nullptr, nullptr, nullptr});
  }
};
const Table &table() {
  static const Table t;
  return t;
}

template <bool kKept>
const KRVN_ALGORITHM *query(void *, int op, int *no_cache) {
  if (!kKept) *no_cache = 1;
  return op == KRVN_OP_DIGEST ? table().rows.data() : nullptr;
}

template <bool kKept>
int bench_init(const KRVN_CORE_HANDLE *, const KRVN_DISPATCH *, const KRVN_DISPATCH **out, void **provctx) {
  static const KRVN_DISPATCH functions[] = {
      {KRVN_FUNC_PROVIDER_QUERY_OPERATION, reinterpret_cast<void (*)(void)>(&query<kKept>)}, {0, nullptr}};
  *out = functions;
  *provctx = nullptr;
  return 1;
}

struct Method {
  int refs = 1;
};
void *new_method(int, const KRVN_ALGORITHM *, KRVN_PROVIDER *) { return new Method; }
int method_up_ref(void *m) { return ++static_cast<Method *>(m)->refs; }
void method_free(void *m) {
  if (m != nullptr && --static_cast<Method *>(m)->refs == 0) delete static_cast<Method *>(m);
}

// A context with the provider loaded and every row built once.
struct Fetching {
  KRVN_LIB_CTX *ctx = KRVN_LIB_CTX_new();
  KRVN_PROVIDER *prov = nullptr;
  explicit Fetching(KRVN_provider_init_fn *init) {
    KRVN_PROVIDER_add_builtin(ctx, "bench", init);
    prov = KRVN_PROVIDER_load(ctx, "bench");
    method_free(fetch());
  }
  ~Fetching() {
    KRVN_PROVIDER_unload(prov);
    KRVN_LIB_CTX_free(ctx);
  }
  void *fetch() {
    return evp_generic_fetch(ctx, KRVN_OP_DIGEST, "D17", "provider=bench", new_method, method_up_ref, method_free);
  }
};

// flush: empty the cache before every fetch.
void fetch_loop(benchmark::State &state, KRVN_provider_init_fn *init, bool flush) {
  Fetching f(init);
  for (auto _ : state) {
    if (flush) evp_method_store_cache_flush(f.ctx);
    void *m = f.fetch();
    benchmark::DoNotOptimize(m);
    method_free(m);
  }
}

void evp_generic_fetch_cached(benchmark::State &state) { fetch_loop(state, bench_init<true>, false); }
BENCHMARK(evp_generic_fetch_cached);

// Past the cache: the walk finds every provider's rows built already, the
// store picks the implementation and the answer is cached again.
void evp_generic_fetch_uncached(benchmark::State &state) { fetch_loop(state, bench_init<true>, true); }
BENCHMARK(evp_generic_fetch_uncached);

// Cold every time: all 50 rows are built into a temporary store.
void evp_generic_fetch_rebuilt(benchmark::State &state) { fetch_loop(state, bench_init<false>, false); }
BENCHMARK(evp_generic_fetch_rebuilt);

}  // namespace
