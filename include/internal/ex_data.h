// The index tables of application data as a library context holds them,
// and the context-explicit forms of the index operations.
#ifndef QUORIX_INTERNAL_EX_DATA_H
#define QUORIX_INTERNAL_EX_DATA_H

#include <cstdint>

#include "include/korvane/crypto.h"
#include "include/korvane/ex_data.h"
#include "include/korvane/stack.h"

// One lock guards every class; each class's stack holds its callback
// records, entry 0 reserved (null), made with the class's first index.
struct krvn_ex_data_global_st {
  CRYPTO_RWLOCK *ex_data_lock;
  KORVANE_STACK *ex_data[CRYPTO_EX_INDEX__COUNT];
};
typedef struct krvn_ex_data_global_st KRVN_EX_DATA_GLOBAL;

extern "C" {
int krvn_do_ex_data_init(KRVN_LIB_CTX *ctx);
void krvn_crypto_cleanup_all_ex_data_int(KRVN_LIB_CTX *ctx);
int krvn_crypto_get_ex_new_index_ex(KRVN_LIB_CTX *ctx, int class_index, int32_t argl, void *argp,
                                    CRYPTO_EX_new *new_func, CRYPTO_EX_dup *dup_func,
                                    CRYPTO_EX_free *free_func, int priority);
int krvn_crypto_free_ex_index_ex(KRVN_LIB_CTX *ctx, int class_index, int idx);
int krvn_crypto_new_ex_data_ex(KRVN_LIB_CTX *ctx, int class_index, void *obj, CRYPTO_EX_DATA *ad);
KRVN_LIB_CTX *krvn_crypto_ex_data_get_lib_ctx(const CRYPTO_EX_DATA *ad);
}

#endif
