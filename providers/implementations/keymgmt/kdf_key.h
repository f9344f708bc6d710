// The key record of the KDFs that the envelope's key API offers as key
// types. It carries nothing of the derivation, whose settings live in the
// exchange context; it only gives such a key something to count and to
// hand to the exchange.
#ifndef QUORIX_PROVIDERS_KEYMGMT_KDF_KEY_H
#define QUORIX_PROVIDERS_KEYMGMT_KDF_KEY_H

#include <cstdint>

#include "include/korvane/types.h"

extern "C" {

typedef struct kdf_data_st {
  KRVN_LIB_CTX *libctx;  // borrowed
  int32_t refcnt;
} KDF_DATA;

// A fresh record in the provider context's library context, or null.
KDF_DATA *krvn_kdf_data_new(void *provctx);
// Null-safe; the last reference frees the record.
void krvn_kdf_data_free(KDF_DATA *kdfdata);
int krvn_kdf_data_up_ref(KDF_DATA *kdfdata);
}

#endif
