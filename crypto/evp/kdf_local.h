// The key-derivation method object and context, shared by the method and
// context halves of the envelope's KDFs.
#ifndef QUORIX_CRYPTO_EVP_KDF_LOCAL_H
#define QUORIX_CRYPTO_EVP_KDF_LOCAL_H

#include <cstddef>
#include <cstdint>

#include "include/korvane/core.h"
#include "include/korvane/core_dispatch.h"
#include "include/internal/kdf_derive.h"
#include "include/korvane/types.h"

struct evp_kdf_st {
  KRVN_PROVIDER *prov;
  int name_id;
  char *type_name;
  const char *description;
  int32_t refcnt;
  KRVN_FUNC_kdf_newctx_fn *newctx;
  KRVN_FUNC_kdf_dupctx_fn *dupctx;
  KRVN_FUNC_kdf_freectx_fn *freectx;
  KRVN_FUNC_kdf_reset_fn *reset;
  KRVN_FUNC_kdf_derive_fn *derive;
  KRVN_FUNC_kdf_gettable_params_fn *gettable_params;
  KRVN_FUNC_kdf_gettable_ctx_params_fn *gettable_ctx_params;
  KRVN_FUNC_kdf_settable_ctx_params_fn *settable_ctx_params;
  KRVN_FUNC_kdf_get_params_fn *get_params;
  KRVN_FUNC_kdf_get_ctx_params_fn *get_ctx_params;
  KRVN_FUNC_kdf_set_ctx_params_fn *set_ctx_params;
};

struct evp_kdf_ctx_st {
  EVP_KDF *meth;
  void *algctx;
};

// The constructor the generic fetch is given for KDF methods.
extern "C" void *evp_kdf_from_algorithm(int name_id, const KRVN_ALGORITHM *algodef, KRVN_PROVIDER *prov);

#endif
