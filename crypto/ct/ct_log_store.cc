// The store of known certificate-transparency logs. Loading logs and
// checking timestamps build on it; a new store is empty.
#include "include/internal/err.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/ct.h"

struct ctlog_store_st {
  KRVN_LIB_CTX *libctx;
  char *propq;
};

extern "C" {

CTLOG_STORE *CTLOG_STORE_new_ex(KRVN_LIB_CTX *libctx, const char *propq) {
  auto *store = static_cast<CTLOG_STORE *>(KRVN_zalloc(sizeof(CTLOG_STORE)));
  KRVN_RAISE_RETURN_IF(store == nullptr, ERR_LIB_CT, ERR_R_CRYPTO_LIB, nullptr);
  store->libctx = libctx;
  if (propq != nullptr) {
    store->propq = KRVN_strdup(propq);
    if (store->propq == nullptr) {
      KRVN_free(store);
      KRVN_RAISE_RETURN(ERR_LIB_CT, ERR_R_CRYPTO_LIB, nullptr);
    }
  }
  return store;
}

void CTLOG_STORE_free(CTLOG_STORE *store) {
  if (store == nullptr) return;
  KRVN_free(store->propq);
  KRVN_free(store);
}

}  // extern "C"
