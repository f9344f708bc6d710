// The records of the store: a loader (registered or a provider's), an open
// store context, a result and a search criterion.
#ifndef QUORIX_CRYPTO_STORE_STORE_LOCAL_H
#define QUORIX_CRYPTO_STORE_STORE_LOCAL_H

#include <cstddef>
#include <cstdint>

#include "include/internal/passphrase.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/stack.h"
#include "include/korvane/store.h"

struct krvn_store_loader_st {
  // A registered loader's.
  const char *scheme;
  ENGINE *engine;
  KRVN_STORE_open_fn open;
  KRVN_STORE_attach_fn attach;
  KRVN_STORE_ctrl_fn ctrl;
  KRVN_STORE_expect_fn expect;
  KRVN_STORE_find_fn find;
  KRVN_STORE_load_fn load;
  KRVN_STORE_eof_fn eof;
  KRVN_STORE_error_fn error;
  KRVN_STORE_close_fn close;
  KRVN_STORE_open_ex_fn open_ex;
  // A provider's.
  KRVN_PROVIDER *prov;  // one reference
  int32_t scheme_id;
  const char *propdef;
  const char *description;
  int32_t refcnt;
  KRVN_FUNC_store_open_fn *p_open;
  KRVN_FUNC_store_attach_fn *p_attach;
  KRVN_FUNC_store_settable_ctx_params_fn *p_settable_ctx_params;
  KRVN_FUNC_store_set_ctx_params_fn *p_set_ctx_params;
  KRVN_FUNC_store_load_fn *p_load;
  KRVN_FUNC_store_eof_fn *p_eof;
  KRVN_FUNC_store_close_fn *p_close;
  KRVN_FUNC_store_export_object_fn *p_export_object;
  KRVN_FUNC_store_delete_fn *p_delete;
  KRVN_FUNC_store_open_ex_fn *p_open_ex;
};

struct krvn_store_ctx_st {
  const KRVN_STORE_LOADER *loader;   // borrowed: the registered or the fetched one
  KRVN_STORE_LOADER *fetched_loader;  // one reference; null for a registered loader
  void *loader_ctx;                   // a provider's, or a KRVN_STORE_LOADER_CTX
  KRVN_STORE_post_process_info_fn post_process;
  void *post_process_data;
  int32_t expected_type;
  char *properties;
  uint32_t loading;
  uint32_t error_flag;
  KORVANE_STACK *cached_info;  // of KRVN_STORE_INFO, handed out first
  struct krvn_passphrase_data_st pwdata;
};

struct krvn_store_info_st {
  int32_t type;
  union {
    void *data;
    struct {
      char *name;
      char *desc;
    } name;
    EVP_PKEY *pkey;
    X509 *x509;
    X509_CRL *crl;
  } _;
};

struct krvn_store_search_st {
  int32_t search_type;
  X509_NAME *name;
  const ASN1_INTEGER *serial;
  const EVP_MD *digest;
  const unsigned char *string;
  size_t stringlength;
};

extern "C" {
// Passes the parameters, and the query as "properties" unless they name
// one, to a provider loader's set_ctx_params; a loader without it takes
// neither.
int krvn_store_set_loader_ctx_params(const KRVN_STORE_LOADER *loader, void *loader_ctx, const KRVN_PARAM params[],
                                     const char *propq);
}

#endif
