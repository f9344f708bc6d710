// The MAC and KDF key managers' dispatch tables as typed calls, for the
// tests that reach what the envelope does not: exact operation numbers,
// descriptor arrays and the selections the envelope never passes.
#ifndef QUORIX_TESTS_PROVIDERS_KEYMGMT_MAC_MAC_KMGMT_SUPPORT_H
#define QUORIX_TESTS_PROVIDERS_KEYMGMT_MAC_MAC_KMGMT_SUPPORT_H

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

#include "include/korvane/core.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/params.h"
#include "providers/common/provider_ctx.h"
#include "providers/implementations/keymgmt/keymgmts.h"
#include "tests/support/core_table.h"

namespace mactest {

// F is written as a pointer type, such as int (*)(const void *, int), and the pointer is stripped
// because qtest::provider_fn is parameterised on the plain function type. The id carries no type
// of its own, so the caller has to pair it with the signature that the operation really has.
template <class F>
F find(const KRVN_DISPATCH *table, int id) {
  return qtest::provider_fn<std::remove_pointer_t<F>>(table, id);
}

inline std::vector<int> numbers(const KRVN_DISPATCH *table) { return qtest::function_ids(table); }

// A descriptor array as "key:type" texts, or {"null"}.
inline std::vector<std::string> descr(const KRVN_PARAM *p) {
  // A null array and an array holding just its terminator give different results, {"null"} and an
  // empty vector, so a test can tell "no array offered" from "an array of nothing".
  if (p == nullptr) return {"null"};
  std::vector<std::string> out;
  // The walk ends at the entry whose key is null, so an array without that terminator would be
  // read past its end. The type goes in as a decimal number, and expected texts must be built with
  // std::to_string too.
  for (; p->key != nullptr; ++p) out.push_back(std::string(p->key) + ":" + std::to_string(p->data_type));
  return out;
}

// One manager's operations.
struct Km {
  // Resolves the operations once, so later calls are plain calls through the fields. Every
  // signature stands both here and at its field; if the two differ the code does not compile, but
  // the compiler cannot compare either with the function in the table.
  explicit Km(const KRVN_DISPATCH *t)
      : newdata(find<void *(*)(void *)>(t, KRVN_FUNC_KEYMGMT_NEW)),
        free(find<void (*)(void *)>(t, KRVN_FUNC_KEYMGMT_FREE)),
        has(find<int (*)(const void *, int)>(t, KRVN_FUNC_KEYMGMT_HAS)),
        match(find<int (*)(const void *, const void *, int)>(t, KRVN_FUNC_KEYMGMT_MATCH)),
        import(find<int (*)(void *, int, const KRVN_PARAM *)>(t, KRVN_FUNC_KEYMGMT_IMPORT)),
        import_types(find<const KRVN_PARAM *(*)(int)>(t, KRVN_FUNC_KEYMGMT_IMPORT_TYPES)),
        export_(find<int (*)(void *, int, KRVN_CALLBACK *, void *)>(t, KRVN_FUNC_KEYMGMT_EXPORT)),
        export_types(find<const KRVN_PARAM *(*)(int)>(t, KRVN_FUNC_KEYMGMT_EXPORT_TYPES)),
        get_params(find<int (*)(void *, KRVN_PARAM *)>(t, KRVN_FUNC_KEYMGMT_GET_PARAMS)),
        gettable(find<const KRVN_PARAM *(*)(void *)>(t, KRVN_FUNC_KEYMGMT_GETTABLE_PARAMS)),
        set_params(find<int (*)(void *, const KRVN_PARAM *)>(t, KRVN_FUNC_KEYMGMT_SET_PARAMS)),
        settable(find<const KRVN_PARAM *(*)(void *)>(t, KRVN_FUNC_KEYMGMT_SETTABLE_PARAMS)),
        gen_init(find<void *(*)(void *, int, const KRVN_PARAM *)>(t, KRVN_FUNC_KEYMGMT_GEN_INIT)),
        gen_set_params(find<int (*)(void *, const KRVN_PARAM *)>(t, KRVN_FUNC_KEYMGMT_GEN_SET_PARAMS)),
        gen_settable(find<const KRVN_PARAM *(*)(void *, void *)>(t, KRVN_FUNC_KEYMGMT_GEN_SETTABLE_PARAMS)),
        gen(find<void *(*)(void *, KRVN_CALLBACK *, void *)>(t, KRVN_FUNC_KEYMGMT_GEN)),
        gen_cleanup(find<void (*)(void *)>(t, KRVN_FUNC_KEYMGMT_GEN_CLEANUP)) {}

  // Takes the provider context and returns a key that the caller owns and gives back through free
  // of the same manager.
  void *(*newdata)(void *);
  void (*free)(void *);
  int (*has)(const void *, int);
  int (*match)(const void *, const void *, int);
  int (*import)(void *, int, const KRVN_PARAM *);
  const KRVN_PARAM *(*import_types)(int);
  // The trailing underscore is needed because export is a C++ keyword.
  int (*export_)(void *, int, KRVN_CALLBACK *, void *);
  const KRVN_PARAM *(*export_types)(int);
  int (*get_params)(void *, KRVN_PARAM *);
  const KRVN_PARAM *(*gettable)(void *);
  int (*set_params)(void *, const KRVN_PARAM *);
  const KRVN_PARAM *(*settable)(void *);
  // Returns a generation context for gen_set_params and gen. The gen call does not release it, so
  // gen_cleanup must follow even when gen gives no key.
  void *(*gen_init)(void *, int, const KRVN_PARAM *);
  int (*gen_set_params)(void *, const KRVN_PARAM *);
  // The generation context comes first and the provider context second; the tests pass null for
  // the first.
  const KRVN_PARAM *(*gen_settable)(void *, void *);
  void *(*gen)(void *, KRVN_CALLBACK *, void *);
  void (*gen_cleanup)(void *);
};

// A provider context over the default library context.
class ProvCtx {
 public:
  ProvCtx() : ctx_(krvn_prov_ctx_new()) {}
  ~ProvCtx() { krvn_prov_ctx_free(ctx_); }
  // Two holders of the same ctx_ would each free it in their destructors, so copying is ruled out.
  ProvCtx(const ProvCtx &) = delete;
  ProvCtx &operator=(const ProvCtx &) = delete;
  // The pointer is lent and stays valid only as long as this object lives.
  PROV_CTX *get() const { return ctx_; }

 private:
  PROV_CTX *ctx_;
};

}  // namespace mactest

#endif
