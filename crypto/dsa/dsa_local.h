// The DSA key record, which only the module's own files read; others
// use the accessors of include/internal/dsa.h and the public ones.
#ifndef QUORIX_CRYPTO_DSA_DSA_LOCAL_H
#define QUORIX_CRYPTO_DSA_DSA_LOCAL_H

#include <cstdint>

#include "include/internal/dsa.h"

extern "C" {

struct dsa_st {
  int32_t pad;
  int32_t version;
  FFC_PARAMS params;
  BIGNUM *pub_key;
  BIGNUM *priv_key;
  int32_t flags;
  BN_MONT_CTX *method_mont_p;
  int32_t references;
  CRYPTO_EX_DATA ex_data;
  const DSA_METHOD *meth;
  ENGINE *engine;
  CRYPTO_RWLOCK *lock;
  KRVN_LIB_CTX *libctx;
  uint32_t dirty_cnt;
};

}  // extern "C"

#endif
