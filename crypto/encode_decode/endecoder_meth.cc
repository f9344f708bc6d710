// The shared half of the encoder and decoder method objects: building a
// record from its row, its count, the fetch through the kind's own store,
// and the questions both kinds answer alike.
#include "crypto/encode_decode/endecoder_meth.h"

#include "runtime/runtime.h"
#include "include/internal/dispatch_fn.h"
#include "include/internal/err.h"
#include "include/internal/namemap.h"
#include "include/internal/provider.h"
#include "include/internal/provider_walk.h"
#include "include/internal/refcount.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"

namespace krvn::endecoder {

namespace {

// Turns a provider's algorithm row into a reference-counted method record and answers queries from
// it. The fetch and the walk pass kind.new_method to the generic store code, and the encoder's
// version of it leads back to from_algorithm. There each dispatch entry is sorted into the shared
// head or handed to the kind's take_own, and kind.usable then accepts or refuses the result. A
// finished record holds a reference on its provider, if it has one, until the last free.
void take_common(Head *h, const KRVN_DISPATCH *f, const Kind &kind) {
  switch (f->function_id) {
    // These cases use the decoder's ids for encoder tables too, so both kinds must number these
    // seven functions alike.
    case KRVN_FUNC_DECODER_NEWCTX: take_first(h->newctx, f->function); break;
    case KRVN_FUNC_DECODER_FREECTX: take_first(h->freectx, f->function); break;
    case KRVN_FUNC_DECODER_GET_PARAMS: take_first(h->get_params, f->function); break;
    case KRVN_FUNC_DECODER_GETTABLE_PARAMS: take_first(h->gettable_params, f->function); break;
    case KRVN_FUNC_DECODER_SET_CTX_PARAMS: take_first(h->set_ctx_params, f->function); break;
    case KRVN_FUNC_DECODER_SETTABLE_CTX_PARAMS: take_first(h->settable_ctx_params, f->function); break;
    case KRVN_FUNC_DECODER_DOES_SELECTION: take_first(h->does_selection, f->function); break;
    default: kind.take_own(h, f); break;
  }
}

// What a record owns, whatever part of it was built.
void destroy(Head *h) {
  KRVN_free(h->name);
  krvn_property_free(h->parsed_props);
  // prov is set only after its reference is taken, so a record that failed earlier has none to
  // drop.
  if (h->prov != nullptr) krvn_provider_free(h->prov);
  KRVN_free(h);
}

int method_up_ref(void *m) { return up_ref(static_cast<Head *>(m)); }
// The free called here is this namespace's own, which drops one reference, not the C library's.
void method_free(void *m) { free(static_cast<Head *>(m)); }

}  // namespace

Head *from_algorithm(const Kind &kind, int name_id, const KRVN_ALGORITHM *algodef, KRVN_PROVIDER *prov) {
  // kind.size covers the kind's whole record, with Head at its start. Zeroing matters because a
  // null function pointer or provider is later read as absent.
  auto *h = static_cast<Head *>(KRVN_zalloc(kind.size));
  if (h == nullptr) return nullptr;
  h->refcnt = 1;
  h->name_id = name_id;
  // The row is borrowed, not copied, and later queries read its texts, so it must outlive the
  // record.
  h->algodef = algodef;
  h->name = krvn_algorithm_get1_first_name(algodef);
  if (h->name != nullptr)
    h->parsed_props = krvn_parse_property(krvn_provider_libctx(prov), algodef->property_definition);
  // This catches a failed name as well as a failed parse, because parsing is skipped without a
  // name and the field stays null.
  if (h->parsed_props == nullptr) {
    destroy(h);
    return nullptr;
  }
  // Id 0 ends the table, and a null table counts as empty.
  for (const KRVN_DISPATCH *f = algodef->implementation; f != nullptr && f->function_id != 0; ++f)
    take_common(h, f, kind);
  // Checked only after the whole table is read, since the two halves of a pair may come in any
  // order.
  if (!kind.usable(h)) {
    destroy(h);
    KRVN_RAISE_RETURN(kind.fetch.err_lib, ERR_R_INVALID_PROVIDER_FUNCTIONS, nullptr);
  }
  if (prov != nullptr) {
    if (krvn_provider_up_ref(prov) == 0) {
      destroy(h);
      return nullptr;
    }
    h->prov = prov;
  }
  return h;
}

int up_ref(Head *head) {
  krvn::refcount::add(head->refcnt);
  return 1;
}

// A new record has count 1; after one up_ref it is 2, so the first free just lowers it to 1 and
// the second destroys the record.
void free(Head *head) {
  if (head == nullptr || !krvn::refcount::down_is_last(head->refcnt)) return;
  destroy(head);
}

void *fetch(const Kind &kind, KRVN_LIB_CTX *libctx, const char *name, const char *properties) {
  return krvn_generic_fetch(&kind.fetch, libctx, kind.operation_id, name, properties, kind.new_method,
                            method_up_ref, method_free);
}

void do_all_provided(const Kind &kind, KRVN_LIB_CTX *libctx, void (*fn)(void *method, void *arg), void *arg) {
  krvn_generic_do_all(&kind.fetch, libctx, kind.operation_id, fn, arg, kind.new_method, method_up_ref,
                      method_free);
}

int store_cache_flush(const Kind &kind, KRVN_LIB_CTX *libctx) {
  return krvn_kind_store_cache_flush(&kind.fetch, libctx);
}

int store_remove_all_provided(const Kind &kind, const KRVN_PROVIDER *prov) {
  return krvn_kind_store_remove_all_provided(&kind.fetch, prov);
}

// The provider is returned without a new reference, so it is borrowed from the record.
const KRVN_PROVIDER *get0_provider(const Kind &kind, const Head *head) {
  KRVN_RAISE_RETURN_IF(head == nullptr, kind.fetch.err_lib, ERR_R_PASSED_NULL_PARAMETER, nullptr);
  return head->prov;
}

const char *get0_properties(const Kind &kind, const Head *head) {
  KRVN_RAISE_RETURN_IF(head == nullptr, kind.fetch.err_lib, ERR_R_PASSED_NULL_PARAMETER, nullptr);
  return head->algodef->property_definition;
}

const char *get0_name(const Kind &kind, const Head *head) {
  KRVN_RAISE_RETURN_IF(head == nullptr, kind.fetch.err_lib, ERR_R_PASSED_NULL_PARAMETER, nullptr);
  return head->name;
}

const char *get0_description(const Kind &kind, const Head *head) {
  KRVN_RAISE_RETURN_IF(head == nullptr, kind.fetch.err_lib, ERR_R_PASSED_NULL_PARAMETER, nullptr);
  return head->algodef->algorithm_description;
}

const KRVN_PROPERTY_LIST *parsed_properties(const Kind &kind, const Head *head) {
  KRVN_RAISE_RETURN_IF(head == nullptr, kind.fetch.err_lib, ERR_R_PASSED_NULL_PARAMETER, nullptr);
  return head->parsed_props;
}

int get_number(const Kind &kind, const Head *head) {
  KRVN_RAISE_RETURN_IF(head == nullptr, kind.fetch.err_lib, ERR_R_PASSED_NULL_PARAMETER, 0);
  return head->name_id;
}

int is_a(const Kind &kind, const Head *head, const char *name) {
  KRVN_RAISE_RETURN_IF(head == nullptr, kind.fetch.err_lib, ERR_R_PASSED_NULL_PARAMETER, 0);
  // A record outside any provider has no name map to be known in.
  if (head->prov == nullptr || name == nullptr) return 0;
  // The number is passed rather than head->name, which holds just the first of the row's names.
  return evp_is_a(head->prov, head->name_id, nullptr, name);
}

int names_do_all(const Head *head, void (*fn)(const char *name, void *data), void *data) {
  if (head == nullptr) return 0;
  // Without a provider there are no names to visit, which counts as success though fn is never
  // called.
  if (head->prov == nullptr) return 1;
  return evp_names_do_all(head->prov, head->name_id, fn, data);
}

int get_params(const Head *head, KRVN_PARAM params[]) {
  // Unlike the getters above, a null record raises no error here, and 0 also stands for a method
  // without this function.
  if (head == nullptr || head->get_params == nullptr) return 0;
  return krvn_call(head->get_params, params);
}

const KRVN_PARAM *gettable_params(const Head *head) {
  if (head == nullptr || head->gettable_params == nullptr) return nullptr;
  // The question is put to the method before any instance exists, so it gets the provider's
  // context.
  return krvn_call(head->gettable_params, krvn_provider_ctx(head->prov));
}

const KRVN_PARAM *settable_ctx_params(const Head *head) {
  if (head == nullptr || head->settable_ctx_params == nullptr) return nullptr;
  return krvn_call(head->settable_ctx_params, krvn_provider_ctx(head->prov));
}

}  // namespace krvn::endecoder
