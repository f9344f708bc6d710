// Providers of the tests' own, registered with KRVN_PROVIDER_add_builtin in
// a context of their own, and a method type whose objects count their
// references, for tests of the walk, the construction and the fetch.
#ifndef QUORIX_TESTS_CORE_FETCH_TEST_PROVIDER_H
#define QUORIX_TESTS_CORE_FETCH_TEST_PROVIDER_H

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "include/korvane/core.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/lib_ctx.h"
#include "include/korvane/provider.h"

namespace qtest {

// What one test provider offers, and what it was asked.
struct ProviderSpec {
  std::map<int, std::vector<KRVN_ALGORITHM>> tables;  // each ends with a null row
  bool no_store = false;
  std::vector<int> queried;
  std::mutex lock;  // tasks may walk at once

  void offer(int op, const char *names, const char *propdef, const char *description = nullptr,
             const KRVN_DISPATCH *functions = kNoFunctions) {
    auto &t = tables[op];
    if (!t.empty()) t.pop_back();
    t.push_back({names, propdef, functions, description});
    t.push_back({nullptr, nullptr, nullptr, nullptr});
  }
  static constexpr KRVN_DISPATCH kNoFunctions[] = {{0, nullptr}};
};

constexpr int kMaxTestProviders = 4;
inline ProviderSpec *g_specs[kMaxTestProviders];

inline const KRVN_ALGORITHM *query(void *provctx, int op, int *no_cache) {
  auto *spec = static_cast<ProviderSpec *>(provctx);
  std::lock_guard<std::mutex> hold(spec->lock);
  spec->queried.push_back(op);
  if (spec->no_store) *no_cache = 1;
  auto it = spec->tables.find(op);
  return it != spec->tables.end() ? it->second.data() : nullptr;
}

template <int N>
int init(const KRVN_CORE_HANDLE *, const KRVN_DISPATCH *, const KRVN_DISPATCH **out, void **provctx) {
  static const KRVN_DISPATCH table[] = {
      {KRVN_FUNC_PROVIDER_QUERY_OPERATION, reinterpret_cast<void (*)(void)>(&query)}, {0, nullptr}};
  *out = table;
  *provctx = g_specs[N];
  return 1;
}

inline KRVN_provider_init_fn *const kInits[kMaxTestProviders] = {init<0>, init<1>, init<2>, init<3>};

// A context of its own with its test providers added and loaded.
class ProviderContext {
 public:
  KRVN_LIB_CTX *ctx = KRVN_LIB_CTX_new();
  ProviderSpec specs[kMaxTestProviders];
  KRVN_PROVIDER *prov[kMaxTestProviders] = {};

  ProviderContext() {
    EXPECT_NE(ctx, nullptr);
    for (int i = 0; i < kMaxTestProviders; ++i) g_specs[i] = &specs[i];
  }
  ~ProviderContext() {
    for (KRVN_PROVIDER *p : prov)
      if (p != nullptr) KRVN_PROVIDER_unload(p);
    KRVN_LIB_CTX_free(ctx);
  }
  KRVN_PROVIDER *load(int i, const char *name) {
    EXPECT_EQ(KRVN_PROVIDER_add_builtin(ctx, name, kInits[i]), 1);
    prov[i] = KRVN_PROVIDER_load(ctx, name);
    EXPECT_NE(prov[i], nullptr) << name;
    return prov[i];
  }
};

// A method type: each object counts its references; constructions are
// counted, and a row described as "fail" cannot be built.
struct TestMethod {
  std::atomic<int> refs = 1;  // taken and dropped by several tasks at once
  int name_id;
  std::string names;
  const char *propdef;
  KRVN_PROVIDER *prov;
};

inline int g_constructed;

inline void *new_method(int name_id, const KRVN_ALGORITHM *algo, KRVN_PROVIDER *prov) {
  ++g_constructed;
  if (algo->algorithm_description != nullptr && std::string(algo->algorithm_description) == "fail") return nullptr;
  return new TestMethod{1, name_id, algo->algorithm_names, algo->property_definition, prov};
}
inline int up_ref(void *m) { return ++static_cast<TestMethod *>(m)->refs; }
inline void free_method(void *m) {
  if (m != nullptr && --static_cast<TestMethod *>(m)->refs == 0) delete static_cast<TestMethod *>(m);
}

}  // namespace qtest

#endif
