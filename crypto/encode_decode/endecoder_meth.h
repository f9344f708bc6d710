// Encoder and decoder method objects: one design made concrete twice. Both
// records begin with the same head (provider, names, row, properties,
// count and the seven functions both tables share); a kind adds its own
// functions and the rule of which tables it can drive, and the shared
// code below does building, counting, fetching and every question.
#ifndef QUORIX_CRYPTO_ENCODE_DECODE_ENDECODER_METH_H
#define QUORIX_CRYPTO_ENCODE_DECODE_ENDECODER_METH_H

#include <cstdint>

#include "runtime/runtime.h"
#include "include/internal/evp_fetch.h"
#include "include/internal/property.h"
#include "include/korvane/core.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/types.h"

namespace krvn::endecoder {

struct Head {
  KRVN_PROVIDER *prov;  // one reference; null outside any provider
  int32_t name_id;
  char *name;                     // the row's first name, owned
  const KRVN_ALGORITHM *algodef;  // borrowed from the provider
  KRVN_PROPERTY_LIST *parsed_props;
  int32_t refcnt;
  KRVN_FUNC_decoder_newctx_fn *newctx;
  KRVN_FUNC_decoder_freectx_fn *freectx;
  KRVN_FUNC_decoder_get_params_fn *get_params;
  KRVN_FUNC_decoder_gettable_params_fn *gettable_params;
  KRVN_FUNC_decoder_set_ctx_params_fn *set_ctx_params;
  KRVN_FUNC_decoder_settable_ctx_params_fn *settable_ctx_params;
  KRVN_FUNC_decoder_does_selection_fn *does_selection;
};

// What a kind tells the shared code: the fetch kind (library, store and
// failure text), the providers' operation, the size of its record, its own
// functions, whether a table it was given can be driven, and its builder
// as the fetch calls it.
struct Kind {
  krvn_fetch_kind fetch;
  int operation_id;
  size_t size;
  void (*take_own)(Head *head, const KRVN_DISPATCH *entry);
  bool (*usable)(const Head *head);
  krvn_evp_new_method_fn new_method;
};

template <class A, class B>
bool paired(A *a, B *b) {
  return (a == nullptr) == (b == nullptr);
}

// A record of size bytes with the head first, built from the row; null on
// any failure, with "invalid provider functions" for an unusable table.
Head *from_algorithm(const Kind &kind, int name_id, const KRVN_ALGORITHM *algodef,
                     KRVN_PROVIDER *prov);
int up_ref(Head *head);
void free(Head *head);

void *fetch(const Kind &kind, KRVN_LIB_CTX *libctx, const char *name, const char *properties);
void do_all_provided(const Kind &kind, KRVN_LIB_CTX *libctx, void (*fn)(void *method, void *arg), void *arg);
int store_cache_flush(const Kind &kind, KRVN_LIB_CTX *libctx);
int store_remove_all_provided(const Kind &kind, const KRVN_PROVIDER *prov);

// The getters that check record "passed a null parameter" under the
// kind's library and answer null or 0.
const KRVN_PROVIDER *get0_provider(const Kind &kind, const Head *head);
const char *get0_properties(const Kind &kind, const Head *head);
const char *get0_name(const Kind &kind, const Head *head);
const char *get0_description(const Kind &kind, const Head *head);
const KRVN_PROPERTY_LIST *parsed_properties(const Kind &kind, const Head *head);
int get_number(const Kind &kind, const Head *head);
int is_a(const Kind &kind, const Head *head, const char *name);
int names_do_all(const Head *head, void (*fn)(const char *name, void *data), void *data);
int get_params(const Head *head, KRVN_PARAM params[]);
const KRVN_PARAM *gettable_params(const Head *head);
const KRVN_PARAM *settable_ctx_params(const Head *head);

// The head of a record, or null for none.
template <class R>
Head *head_of(R *r) {
  return r != nullptr ? &r->head : nullptr;
}
template <class R>
const Head *head_of(const R *r) {
  return r != nullptr ? &r->head : nullptr;
}

// The user's function of a do-all over one kind's records.
template <class R>
struct DoAll {
  void (*fn)(R *r, void *arg);
  void *arg;
};
template <class R>
void do_all_adapter(void *method, void *varg) {
  auto *a = static_cast<DoAll<R> *>(varg);
  krvn_call(a->fn, static_cast<R *>(method), a->arg);
}

}  // namespace krvn::endecoder

// Every public call of a kind and its internal questions, each one line
// onto the shared code: KRVN_<K>_fetch and the rest for record type
// KRVN_<K>, krvn_<k>_parsed_properties and the rest beside them.
#define KRVN_ENDECODER_CALLS(K, k, kind)                                                                     \
  KRVN_##K *KRVN_##K##_fetch(KRVN_LIB_CTX *libctx, const char *name, const char *properties) {              \
    return static_cast<KRVN_##K *>(krvn::endecoder::fetch(kind, libctx, name, properties));                 \
  }                                                                                                          \
  int KRVN_##K##_up_ref(KRVN_##K *k) { return krvn::endecoder::up_ref(&k->head); }                           \
  void KRVN_##K##_free(KRVN_##K *k) { krvn::endecoder::free(krvn::endecoder::head_of(k)); }                  \
  const KRVN_PROVIDER *KRVN_##K##_get0_provider(const KRVN_##K *k) {                                         \
    return krvn::endecoder::get0_provider(kind, krvn::endecoder::head_of(k));                                \
  }                                                                                                          \
  const char *KRVN_##K##_get0_properties(const KRVN_##K *k) {                                                \
    return krvn::endecoder::get0_properties(kind, krvn::endecoder::head_of(k));                              \
  }                                                                                                          \
  const char *KRVN_##K##_get0_name(const KRVN_##K *k) {                                                      \
    return krvn::endecoder::get0_name(kind, krvn::endecoder::head_of(k));                                    \
  }                                                                                                          \
  const char *KRVN_##K##_get0_description(const KRVN_##K *k) {                                               \
    return krvn::endecoder::get0_description(kind, krvn::endecoder::head_of(k));                             \
  }                                                                                                          \
  int KRVN_##K##_is_a(const KRVN_##K *k, const char *name) {                                                 \
    return krvn::endecoder::is_a(kind, krvn::endecoder::head_of(k), name);                                   \
  }                                                                                                          \
  void KRVN_##K##_do_all_provided(KRVN_LIB_CTX *libctx, void (*fn)(KRVN_##K * k, void *arg), void *arg) {    \
    krvn::endecoder::DoAll<KRVN_##K> all = {fn, arg};                                                        \
    krvn::endecoder::do_all_provided(kind, libctx, krvn::endecoder::do_all_adapter<KRVN_##K>, &all);         \
  }                                                                                                          \
  int KRVN_##K##_names_do_all(const KRVN_##K *k, void (*fn)(const char *name, void *data), void *data) {     \
    return krvn::endecoder::names_do_all(krvn::endecoder::head_of(k), fn, data);                             \
  }                                                                                                          \
  const KRVN_PARAM *KRVN_##K##_gettable_params(KRVN_##K *k) {                                                \
    return krvn::endecoder::gettable_params(krvn::endecoder::head_of(k));                                    \
  }                                                                                                          \
  int KRVN_##K##_get_params(KRVN_##K *k, KRVN_PARAM params[]) {                                              \
    return krvn::endecoder::get_params(krvn::endecoder::head_of(k), params);                                 \
  }                                                                                                          \
  const KRVN_PARAM *KRVN_##K##_settable_ctx_params(KRVN_##K *k) {                                            \
    return krvn::endecoder::settable_ctx_params(krvn::endecoder::head_of(k));                                \
  }                                                                                                          \
  const KRVN_PROPERTY_LIST *krvn_##k##_parsed_properties(const KRVN_##K *k) {                                \
    return krvn::endecoder::parsed_properties(kind, krvn::endecoder::head_of(k));                            \
  }                                                                                                          \
  int krvn_##k##_get_number(const KRVN_##K *k) {                                                             \
    return krvn::endecoder::get_number(kind, krvn::endecoder::head_of(k));                                   \
  }                                                                                                          \
  int krvn_##k##_store_cache_flush(KRVN_LIB_CTX *libctx) {                                                   \
    return krvn::endecoder::store_cache_flush(kind, libctx);                                                 \
  }                                                                                                          \
  int krvn_##k##_store_remove_all_provided(const KRVN_PROVIDER *prov) {                                      \
    return krvn::endecoder::store_remove_all_provided(kind, prov);                                           \
  }

struct krvn_decoder_st {
  krvn::endecoder::Head head;
  KRVN_FUNC_decoder_decode_fn *decode;
  KRVN_FUNC_decoder_export_object_fn *export_object;
};

struct krvn_encoder_st {
  krvn::endecoder::Head head;
  KRVN_FUNC_encoder_encode_fn *encode;
  KRVN_FUNC_encoder_import_object_fn *import_object;
  KRVN_FUNC_encoder_free_object_fn *free_object;
};

#endif
