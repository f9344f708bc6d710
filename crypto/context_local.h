// The library context record. Its per-context objects are opaque here:
// each belongs to its module, which makes and frees it through the table
// in context.cc.
#ifndef QUORIX_CRYPTO_CONTEXT_LOCAL_H
#define QUORIX_CRYPTO_CONTEXT_LOCAL_H

#include "include/internal/ex_data.h"
#include "include/korvane/crypto.h"

struct krvn_lib_ctx_st {
  CRYPTO_RWLOCK *lock;
  KRVN_EX_DATA_GLOBAL global;
  void *property_string_data;
  void *evp_method_store;
  void *provider_store;
  void *namemap;
  void *property_defns;
  void *global_properties;
  void *drbg;
  void *drbg_nonce;
  CRYPTO_THREAD_LOCAL rcu_local_key;
  void *provider_conf;
  void *bio_core;
  void *child_provider;
  void *decoder_store;
  void *decoder_cache;
  void *encoder_store;
  void *store_loader_store;
  void *self_test_cb;
  void *indicator_cb;
  void *comp_methods;
  int ischild;
  int conf_diagnostics;
};

#endif
