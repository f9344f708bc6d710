// The MAC method object and context, shared by the method and context
// halves of the envelope's MACs.
#ifndef QUORIX_CRYPTO_EVP_MAC_LOCAL_H
#define QUORIX_CRYPTO_EVP_MAC_LOCAL_H

#include <cstdint>

#include "include/korvane/core.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/types.h"

struct evp_mac_st {
  KRVN_PROVIDER *prov;
  int name_id;
  char *type_name;
  const char *description;
  int32_t refcnt;
  KRVN_FUNC_mac_newctx_fn *newctx;
  KRVN_FUNC_mac_dupctx_fn *dupctx;
  KRVN_FUNC_mac_freectx_fn *freectx;
  KRVN_FUNC_mac_init_fn *init;
  KRVN_FUNC_mac_update_fn *update;
  KRVN_FUNC_mac_final_fn *final;
  KRVN_FUNC_mac_gettable_params_fn *gettable_params;
  KRVN_FUNC_mac_gettable_ctx_params_fn *gettable_ctx_params;
  KRVN_FUNC_mac_settable_ctx_params_fn *settable_ctx_params;
  KRVN_FUNC_mac_get_params_fn *get_params;
  KRVN_FUNC_mac_get_ctx_params_fn *get_ctx_params;
  KRVN_FUNC_mac_set_ctx_params_fn *set_ctx_params;
};

struct evp_mac_ctx_st {
  EVP_MAC *meth;
  void *algctx;
};

// The constructor the generic fetch is given for MAC methods.
extern "C" void *evp_mac_from_algorithm(int name_id, const KRVN_ALGORITHM *algodef, KRVN_PROVIDER *prov);

#endif
