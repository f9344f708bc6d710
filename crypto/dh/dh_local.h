// The DH key record, which only the module's own files read; others
// use the accessors of include/internal/dh.h and the public ones.
#ifndef QUORIX_CRYPTO_DH_DH_LOCAL_H
#define QUORIX_CRYPTO_DH_DH_LOCAL_H

#include <cstdint>

#include "include/internal/dh.h"

extern "C" {

struct dh_st {
  int32_t pad;
  int32_t version;
  FFC_PARAMS params;
  int32_t length;
  BIGNUM *pub_key;
  BIGNUM *priv_key;
  int32_t flags;
  BN_MONT_CTX *method_mont_p;
  int32_t references;
  CRYPTO_EX_DATA ex_data;
  ENGINE *engine;
  KRVN_LIB_CTX *libctx;
  const DH_METHOD *meth;
  CRYPTO_RWLOCK *lock;
  uint32_t dirty_cnt;
};

}  // extern "C"

#endif
