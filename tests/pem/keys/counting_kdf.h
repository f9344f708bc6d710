// A provider of the test's own whose PBKDF2 counts its derivations and
// hands each to the default provider's, so a test sees how often reading
// a key derived a key from its passphrase: a second decryption that
// queues no error still shows.
#ifndef QUORIX_TESTS_PEM_KEYS_COUNTING_KDF_H
#define QUORIX_TESTS_PEM_KEYS_COUNTING_KDF_H

#include "include/korvane/core.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/evp.h"
#include "include/korvane/params.h"
#include "include/korvane/provider.h"

namespace kdfcount {

inline int derivations = 0;

inline EVP_KDF *inner_kdf() {
  static EVP_KDF *const kdf = EVP_KDF_fetch(nullptr, "PBKDF2", "provider=default");
  return kdf;
}

inline void *t_newctx(void *) { return inner_kdf() != nullptr ? EVP_KDF_CTX_new(inner_kdf()) : nullptr; }
inline void t_freectx(void *c) { EVP_KDF_CTX_free(static_cast<EVP_KDF_CTX *>(c)); }
inline void *t_dupctx(void *c) { return EVP_KDF_CTX_dup(static_cast<EVP_KDF_CTX *>(c)); }
inline void t_reset(void *c) { EVP_KDF_CTX_reset(static_cast<EVP_KDF_CTX *>(c)); }
inline int t_derive(void *c, unsigned char *key, size_t keylen, const KRVN_PARAM params[]) {
  ++derivations;
  return EVP_KDF_derive(static_cast<EVP_KDF_CTX *>(c), key, keylen, params);
}
inline int t_set_ctx_params(void *c, const KRVN_PARAM params[]) {
  return EVP_KDF_CTX_set_params(static_cast<EVP_KDF_CTX *>(c), params);
}
inline int t_get_ctx_params(void *c, KRVN_PARAM params[]) {
  return EVP_KDF_CTX_get_params(static_cast<EVP_KDF_CTX *>(c), params);
}
inline const KRVN_PARAM *t_settable(void *, void *) { return EVP_KDF_settable_ctx_params(inner_kdf()); }
inline const KRVN_PARAM *t_gettable(void *, void *) { return EVP_KDF_gettable_ctx_params(inner_kdf()); }

template <class F>
void (*fn(F *f))(void) {
  return reinterpret_cast<void (*)(void)>(f);
}

inline const KRVN_DISPATCH kKdf[] = {{KRVN_FUNC_KDF_NEWCTX, fn(t_newctx)},
                                     {KRVN_FUNC_KDF_FREECTX, fn(t_freectx)},
                                     {KRVN_FUNC_KDF_DUPCTX, fn(t_dupctx)},
                                     {KRVN_FUNC_KDF_RESET, fn(t_reset)},
                                     {KRVN_FUNC_KDF_DERIVE, fn(t_derive)},
                                     {KRVN_FUNC_KDF_SET_CTX_PARAMS, fn(t_set_ctx_params)},
                                     {KRVN_FUNC_KDF_GET_CTX_PARAMS, fn(t_get_ctx_params)},
                                     {KRVN_FUNC_KDF_SETTABLE_CTX_PARAMS, fn(t_settable)},
                                     {KRVN_FUNC_KDF_GETTABLE_CTX_PARAMS, fn(t_gettable)},
                                     {0, nullptr}};
inline const KRVN_ALGORITHM kKdfs[] = {{"PBKDF2", "provider=kdfcount", kKdf, nullptr},
                                       {nullptr, nullptr, nullptr, nullptr}};

inline const KRVN_ALGORITHM *t_query(void *, int operation_id, int *no_cache) {
  *no_cache = 0;
  return operation_id == KRVN_OP_KDF ? kKdfs : nullptr;
}
inline const KRVN_DISPATCH kProvider[] = {{KRVN_FUNC_PROVIDER_QUERY_OPERATION, fn(t_query)}, {0, nullptr}};
inline int t_provider_init(const KRVN_CORE_HANDLE *, const KRVN_DISPATCH *, const KRVN_DISPATCH **out,
                           void **provctx) {
  *out = kProvider;
  *provctx = const_cast<KRVN_DISPATCH *>(kProvider);
  return 1;
}

// While one lives, PBKDF2 in the default context is the counting one. The
// providers stay loaded for the rest of the program (loading one ends the
// default context's fallback, so the default provider is loaded too).
class Counting {
 public:
  Counting() {
    static const bool loaded = KRVN_PROVIDER_load(nullptr, "default") != nullptr &&
                               KRVN_PROVIDER_add_builtin(nullptr, "kdfcount", t_provider_init) == 1 &&
                               KRVN_PROVIDER_load(nullptr, "kdfcount") != nullptr;
    ok_ = loaded && EVP_set_default_properties(nullptr, "?provider=kdfcount") == 1;
    derivations = 0;
  }
  ~Counting() { EVP_set_default_properties(nullptr, ""); }
  Counting(const Counting &) = delete;
  Counting &operator=(const Counting &) = delete;
  bool ok() const { return ok_; }

 private:
  bool ok_ = false;
};

}  // namespace kdfcount

#endif
