// What modules use of a library context: its per-context objects by index,
// its lock, its key for read-copy-update and the defaults.
#ifndef QUORIX_INTERNAL_LIB_CTX_H
#define QUORIX_INTERNAL_LIB_CTX_H

#include "include/internal/ex_data.h"
#include "include/korvane/crypto.h"
#include "include/korvane/lib_ctx.h"

// Each number selects one per-context object when passed as the index of krvn_lib_ctx_get_data.
// The numbers have gaps (7 to 9, 13 and 19 are not defined here), so the highest, 22, is not a
// count of the slots.
#define KRVN_LIB_CTX_EVP_METHOD_STORE_INDEX 0
#define KRVN_LIB_CTX_PROVIDER_STORE_INDEX 1
#define KRVN_LIB_CTX_PROPERTY_DEFN_INDEX 2
#define KRVN_LIB_CTX_PROPERTY_STRING_INDEX 3
#define KRVN_LIB_CTX_NAMEMAP_INDEX 4
#define KRVN_LIB_CTX_DRBG_INDEX 5
#define KRVN_LIB_CTX_DRBG_NONCE_INDEX 6
#define KRVN_LIB_CTX_ENCODER_STORE_INDEX 10
#define KRVN_LIB_CTX_DECODER_STORE_INDEX 11
#define KRVN_LIB_CTX_SELF_TEST_CB_INDEX 12
#define KRVN_LIB_CTX_GLOBAL_PROPERTIES 14
#define KRVN_LIB_CTX_STORE_LOADER_STORE_INDEX 15
#define KRVN_LIB_CTX_PROVIDER_CONF_INDEX 16
#define KRVN_LIB_CTX_BIO_CORE_INDEX 17
#define KRVN_LIB_CTX_CHILD_PROVIDER_INDEX 18
#define KRVN_LIB_CTX_DECODER_CACHE_INDEX 20
#define KRVN_LIB_CTX_COMP_METHODS 21
#define KRVN_LIB_CTX_INDICATOR_CB_INDEX 22

extern "C" {
// The result is untyped: the caller casts it to the type that belongs to the index, and the
// compiler cannot catch a mismatched pair.
void *krvn_lib_ctx_get_data(KRVN_LIB_CTX *ctx, int index);
KRVN_LIB_CTX *krvn_lib_ctx_get_concrete(KRVN_LIB_CTX *ctx);
int krvn_lib_ctx_is_default(KRVN_LIB_CTX *ctx);
int krvn_lib_ctx_is_global_default(KRVN_LIB_CTX *ctx);
int krvn_lib_ctx_is_child(KRVN_LIB_CTX *ctx);
int krvn_lib_ctx_write_lock(KRVN_LIB_CTX *ctx);
int krvn_lib_ctx_read_lock(KRVN_LIB_CTX *ctx);
// Takes no mode, so the one call pairs with both the write lock and the read lock above.
int krvn_lib_ctx_unlock(KRVN_LIB_CTX *ctx);
KRVN_EX_DATA_GLOBAL *krvn_lib_ctx_get_ex_data_global(KRVN_LIB_CTX *ctx);
CRYPTO_THREAD_LOCAL *krvn_lib_ctx_get_rcukey(KRVN_LIB_CTX *ctx);
const char *krvn_lib_ctx_get_descriptor(KRVN_LIB_CTX *ctx);
// This and the next function take no context and return nothing, so a caller can neither choose a
// context nor learn of a failure.
void krvn_release_default_drbg_ctx(void);
void krvn_lib_ctx_default_deinit(void);
}

#endif
