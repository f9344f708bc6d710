// Keys and client certificates through an initialised engine's loaders.
#include "crypto/engine/eng_local.h"
#include "include/internal/err.h"
#include "include/korvane/engineerr.h"
#include "include/korvane/err.h"
#include "runtime/runtime.h"

namespace {

// The loader of an initialised engine, or null with the reason recorded.
template <class Loader>
Loader usable_loader(ENGINE *e, Loader ENGINE::*field) {
  // The member pointer selects which loader to fetch, so the key and certificate paths share the
  // same checks.
  KRVN_RAISE_RETURN_IF(e == nullptr, ERR_LIB_ENGINE, ERR_R_PASSED_NULL_PARAMETER, nullptr);
  if (CRYPTO_THREAD_write_lock(engine_lock()) == 0) return nullptr;
  // The functional count changes under the lock, so it is read under it too. A structural
  // reference alone is not enough: the engine must have been initialised and not yet finished.
  const bool initialised = e->funct_ref != 0;
  CRYPTO_THREAD_unlock(engine_lock());
  KRVN_RAISE_RETURN_IF(!initialised, ERR_LIB_ENGINE, ENGINE_R_NOT_INITIALISED, nullptr);
  KRVN_RAISE_RETURN_IF(e->*field == nullptr, ERR_LIB_ENGINE, ENGINE_R_NO_LOAD_FUNCTION, nullptr);
  return e->*field;
}

EVP_PKEY *load_key(ENGINE *e, ENGINE_LOAD_KEY_PTR ENGINE::*field, int reason, const char *key_id,
                   UI_METHOD *ui_method, void *callback_data) {
  ENGINE_LOAD_KEY_PTR loader = usable_loader(e, field);
  if (loader == nullptr) return nullptr;
  // The lock is already released here, so a loader can itself call functions that take it.
  EVP_PKEY *pkey = krvn_call(loader, e, key_id, ui_method, callback_data);
  // The caller's reason tells a private key failure from a public one.
  KRVN_RAISE_RETURN_IF(pkey == nullptr, ERR_LIB_ENGINE, reason, nullptr);
  return pkey;
}

}  // namespace

extern "C" {

EVP_PKEY *ENGINE_load_private_key(ENGINE *e, const char *key_id, UI_METHOD *ui_method, void *callback_data) {
  // Differs from the public key call only in the field read and the reason recorded.
  return load_key(e, &ENGINE::load_privkey, ENGINE_R_FAILED_LOADING_PRIVATE_KEY, key_id, ui_method, callback_data);
}

EVP_PKEY *ENGINE_load_public_key(ENGINE *e, const char *key_id, UI_METHOD *ui_method, void *callback_data) {
  return load_key(e, &ENGINE::load_pubkey, ENGINE_R_FAILED_LOADING_PUBLIC_KEY, key_id, ui_method, callback_data);
}

int ENGINE_load_ssl_client_cert(ENGINE *e, SSL *s, KORVANE_STACK_OF(X509_NAME) *ca_dn, X509 **pcert,
                                EVP_PKEY **ppkey, KORVANE_STACK_OF(X509) **pother, UI_METHOD *ui_method,
                                void *callback_data) {
  ENGINE_SSL_CLIENT_CERT_PTR loader = usable_loader(e, &ENGINE::load_ssl_client_cert);
  if (loader == nullptr) return 0;
  // The loader's result is passed on unchanged and no further reason is recorded, whereas a
  // missing loader gives 0 with one.
  return krvn_call(loader, e, s, ca_dn, pcert, ppkey, pother, ui_method, callback_data);
}

}  // extern "C"
