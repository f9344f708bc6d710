// What the rest of the toolkit uses of the random front end: the random
// data of a library context, the seeding callbacks behind the core's
// entropy and nonce upcalls, the configuration module, the clean-up, and
// uniform small numbers.
#ifndef QUORIX_INTERNAL_RAND_H
#define QUORIX_INTERNAL_RAND_H

#include <stddef.h>
#include <stdint.h>

#include "include/korvane/types.h"

extern "C" {

typedef struct rand_global_st RAND_GLOBAL;

void *krvn_rand_ctx_new(KRVN_LIB_CTX *libctx);
void krvn_rand_ctx_free(void *rand_global);
// Never makes anything.
EVP_RAND_CTX *krvn_rand_get0_seed_noncreating(KRVN_LIB_CTX *libctx);

// Seeds for providers. A buffer handed out is given back with the
// clean-up call of the same pair.
size_t krvn_rand_get_entropy(KRVN_LIB_CTX *libctx, unsigned char **pout, int entropy, size_t min_len,
                             size_t max_len);
size_t krvn_rand_get_user_entropy(KRVN_LIB_CTX *libctx, unsigned char **pout, int entropy, size_t min_len,
                                  size_t max_len);
void krvn_rand_cleanup_entropy(KRVN_LIB_CTX *libctx, unsigned char *buf, size_t len);
void krvn_rand_cleanup_user_entropy(KRVN_LIB_CTX *libctx, unsigned char *buf, size_t len);
size_t krvn_rand_get_nonce(KRVN_LIB_CTX *libctx, unsigned char **pout, size_t min_len, size_t max_len,
                           const void *salt, size_t salt_len);
size_t krvn_rand_get_user_nonce(KRVN_LIB_CTX *libctx, unsigned char **pout, size_t min_len, size_t max_len,
                                const void *salt, size_t salt_len);
void krvn_rand_cleanup_nonce(KRVN_LIB_CTX *libctx, unsigned char *buf, size_t len);
void krvn_rand_cleanup_user_nonce(KRVN_LIB_CTX *libctx, unsigned char *buf, size_t len);

void krvn_random_add_conf_module(void);
// Once, when the opener closes the library.
void krvn_rand_cleanup_int(void);

// A value below `upper` (0 for a bound of 0 or 1); a failed draw sets
// *err to 1 and gives 0.
uint32_t krvn_rand_uniform_uint32(KRVN_LIB_CTX *libctx, uint32_t upper, int *err);
// A value in [lower, upper); an empty range or a failed draw sets *err.
uint32_t krvn_rand_range_uint32(KRVN_LIB_CTX *libctx, uint32_t lower, uint32_t upper, int *err);
}

#endif
