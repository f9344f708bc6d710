// The self-test callback a library context keeps for the application.
#include "crypto/self_test_local.h"
#include "include/internal/lib_ctx.h"
#include "include/korvane/crypto.h"
#include "include/korvane/self_test.h"

namespace {

struct self_test_cb_store {
  KRVN_CALLBACK *cb;
  void *cbarg;
};

// May return null, so both functions below test the result.
self_test_cb_store *store_of(KRVN_LIB_CTX *libctx) {
  return static_cast<self_test_cb_store *>(krvn_lib_ctx_get_data(libctx, KRVN_LIB_CTX_SELF_TEST_CB_INDEX));
}

}  // namespace

extern "C" {

// Zeroed memory means that no callback is set until the application sets one.
void *krvn_self_test_cb_new(KRVN_LIB_CTX *) { return KRVN_zalloc(sizeof(self_test_cb_store)); }

void krvn_self_test_cb_free(void *store) { KRVN_free(store); }

void KRVN_SELF_TEST_set_callback(KRVN_LIB_CTX *libctx, KRVN_CALLBACK *cb, void *cbarg) {
  // Without a store the setting is silently dropped.
  if (self_test_cb_store *store = store_of(libctx)) {
    store->cb = cb;
    store->cbarg = cbarg;
  }
}

// Either output pointer may be null and is then skipped; without a store the requested values come
// back as null.
void KRVN_SELF_TEST_get_callback(KRVN_LIB_CTX *libctx, KRVN_CALLBACK **cb, void **cbarg) {
  self_test_cb_store *store = store_of(libctx);
  if (cb != nullptr) *cb = store != nullptr ? store->cb : nullptr;
  if (cbarg != nullptr) *cbarg = store != nullptr ? store->cbarg : nullptr;
}

}  // extern "C"
