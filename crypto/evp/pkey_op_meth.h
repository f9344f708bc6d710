// What the four operation method objects share: construction from an
// algorithm row with the functions counted by group, fetch, the counted
// life of the shared head, the names and the parameter lists. A kind
// brings its dispatch reader (which keeps the first entry of each number
// and says whether the counts obey the kind's rules) and its operation
// number; KRVN_PKEY_OP_METHOD_FAMILY makes its public functions.
#ifndef QUORIX_CRYPTO_EVP_PKEY_OP_METH_H
#define QUORIX_CRYPTO_EVP_PKEY_OP_METH_H

#include <cstddef>

#include "crypto/evp/evp_method.h"
#include "include/internal/evp_fetch.h"
#include "include/internal/evp_pkey_ctx.h"
#include "include/internal/evp_pkey_ops.h"
#include "include/internal/provider.h"
#include "include/korvane/core.h"

namespace krvn::evp {

// A kind's group counters, indexed by its own group numbers.
template <size_t N>
struct op_counts {
  int n[N] = {};
  int operator[](size_t group) const { return n[group]; }
};

// Keeps the first function of a number and counts it once in its group.
template <class F, size_t N>
void take_counted(F *&field, void (*fn)(void), op_counts<N> &counts, size_t group) {
  if (take_first(field, fn)) ++counts.n[group];
}

// A pair of functions that come together or not at all.
constexpr bool none_or_pair(int count) { return count == 0 || count == 2; }

// Reads a whole table entry by entry into a record and its counters, then
// asks the kind's rules; Take ignores numbers outside the kind's range.
template <class M, size_t N, void (*Take)(M *, const KRVN_DISPATCH *, op_counts<N> &),
          bool (*Rules)(const M *, const op_counts<N> &)>
bool take_counted_table(M *m, const KRVN_DISPATCH *fns) {
  op_counts<N> counts;
  for (; fns != nullptr && fns->function_id != 0; ++fns) Take(m, fns, counts);
  return Rules(m, counts);
}

template <class M, int OperationId, bool (*TakeFunctions)(M *, const KRVN_DISPATCH *)>
struct op_method_family {
  static void *from_algorithm(int name_id, const KRVN_ALGORITHM *algodef, KRVN_PROVIDER *prov) {
    return provider_record_from_algorithm<M, TakeFunctions>(name_id, algodef, prov);
  }
  static int up_ref(void *m) { return krvn_pkey_op_method_up_ref(static_cast<M *>(m)); }
  static void free(void *m) { krvn_pkey_op_method_free(static_cast<M *>(m)); }

  static M *fetch(KRVN_LIB_CTX *libctx, const char *algorithm, const char *properties) {
    return static_cast<M *>(
        evp_generic_fetch(libctx, OperationId, algorithm, properties, from_algorithm, up_ref, free));
  }
  static M *fetch_from_prov(KRVN_PROVIDER *prov, const char *name, const char *properties) {
    return static_cast<M *>(
        evp_generic_fetch_from_prov(prov, OperationId, name, properties, from_algorithm, up_ref, free));
  }
  static void do_all_provided(KRVN_LIB_CTX *libctx, void (*fn)(M *m, void *arg), void *arg) {
    do_all_args<M> args = {fn, arg};
    evp_generic_do_all(libctx, OperationId, do_all_adapter<M>, &args, from_algorithm, up_ref, free);
  }

  static int is_a(const M *m, const char *name) {
    if (m == nullptr) return 0;
    return evp_is_a(m->prov, m->name_id, nullptr, name);
  }
  static const KRVN_PARAM *gettable_ctx_params(const M *m) {
    return ctx_param_list<KRVN_PKEY_OP_METHOD>(m, &KRVN_PKEY_OP_METHOD::gettable_ctx_params);
  }
  static const KRVN_PARAM *settable_ctx_params(const M *m) {
    return ctx_param_list<KRVN_PKEY_OP_METHOD>(m, &KRVN_PKEY_OP_METHOD::settable_ctx_params);
  }
};

}  // namespace krvn::evp

// The public and internal functions of one kind: T its record type, lower
// the lower-case name of its internal functions, Family its
// op_method_family.
#define KRVN_PKEY_OP_METHOD_FAMILY(T, lower, Family)                                                              \
  extern "C" {                                                                                                    \
  void *evp_##lower##_from_algorithm(int name_id, const KRVN_ALGORITHM *algodef, KRVN_PROVIDER *prov) {          \
    return Family::from_algorithm(name_id, algodef, prov);                                                       \
  }                                                                                                               \
  T *T##_fetch(KRVN_LIB_CTX *libctx, const char *algorithm, const char *properties) {                            \
    return Family::fetch(libctx, algorithm, properties);                                                         \
  }                                                                                                               \
  T *evp_##lower##_fetch_from_prov(KRVN_PROVIDER *prov, const char *name, const char *properties) {              \
    return Family::fetch_from_prov(prov, name, properties);                                                      \
  }                                                                                                               \
  int T##_up_ref(T *m) { return krvn_pkey_op_method_up_ref(m); }                                                  \
  void T##_free(T *m) { krvn_pkey_op_method_free(m); }                                                            \
  const KRVN_PROVIDER *T##_get0_provider(const T *m) { return m->prov; }                                          \
  const char *T##_get0_name(const T *m) { return m->type_name; }                                                  \
  const char *T##_get0_description(const T *m) { return m->description; }                                        \
  int evp_##lower##_get_number(const T *m) { return m->name_id; }                                                 \
  int T##_is_a(const T *m, const char *name) { return Family::is_a(m, name); }                                    \
  void T##_do_all_provided(KRVN_LIB_CTX *libctx, void (*fn)(T * m, void *arg), void *arg) {                       \
    Family::do_all_provided(libctx, fn, arg);                                                                    \
  }                                                                                                               \
  int T##_names_do_all(const T *m, void (*fn)(const char *name, void *data), void *data) {                       \
    return krvn::evp::names_do_all(m, fn, data);                                                                 \
  }                                                                                                               \
  const KRVN_PARAM *T##_gettable_ctx_params(const T *m) { return Family::gettable_ctx_params(m); }                \
  const KRVN_PARAM *T##_settable_ctx_params(const T *m) { return Family::settable_ctx_params(m); }                \
  }

#endif
