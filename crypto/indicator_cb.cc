// The indicator callback a library context keeps for the application.
#include "include/internal/init.h"
#include "include/internal/lib_ctx.h"
#include "include/korvane/crypto.h"
#include "include/korvane/init.h"

namespace {

// Keeps one callback pointer per library context in a zeroed store, so that a new context starts
// with none. Setter and getter both reach the store through the context's data slot, and without a
// store setting does nothing.
struct indicator_cb_store {
  KRVN_INDICATOR_CALLBACK *cb;
};

indicator_cb_store *store_of(KRVN_LIB_CTX *libctx) {
  return static_cast<indicator_cb_store *>(krvn_lib_ctx_get_data(libctx, KRVN_LIB_CTX_INDICATOR_CB_INDEX));
}

}  // namespace

extern "C" {

void *krvn_indicator_cb_new(KRVN_LIB_CTX *) { return KRVN_zalloc(sizeof(indicator_cb_store)); }

void krvn_indicator_cb_free(void *store) { KRVN_free(store); }

void KRVN_INDICATOR_set_callback(KRVN_LIB_CTX *libctx, KRVN_INDICATOR_CALLBACK *cb) {
  if (indicator_cb_store *store = store_of(libctx)) store->cb = cb;
}

// A null answer means either no callback or no store.
void KRVN_INDICATOR_get_callback(KRVN_LIB_CTX *libctx, KRVN_INDICATOR_CALLBACK **cb) {
  if (cb == nullptr) return;
  indicator_cb_store *store = store_of(libctx);
  *cb = store != nullptr ? store->cb : nullptr;
}

}  // extern "C"
