// What the random front end and the generators need of the envelope's
// random-generator methods beyond the public calls: the method store's
// constructor and reference pair, the name number, and the seed calls a
// child generator makes on its parent.
#ifndef QUORIX_INTERNAL_EVP_RAND_H
#define QUORIX_INTERNAL_EVP_RAND_H

#include <stddef.h>

#include "include/korvane/core.h"
#include "include/korvane/types.h"

extern "C" {

void *evp_rand_from_algorithm(int name_id, const KRVN_ALGORITHM *algodef, KRVN_PROVIDER *prov);
int evp_rand_up_ref(void *rand);
void evp_rand_free(void *rand);
int evp_rand_get_number(const EVP_RAND *rand);

// 1 when the instance's method hands out seeds.
int evp_rand_can_seed(EVP_RAND_CTX *ctx);
// The seed's length (0 on failure, or when the method has no seeds); the
// seed is released with evp_rand_clear_seed.
size_t evp_rand_get_seed(EVP_RAND_CTX *ctx, unsigned char **buffer, int entropy, size_t min_len, size_t max_len,
                         int prediction_resistance, const unsigned char *adin, size_t adin_len);
void evp_rand_clear_seed(EVP_RAND_CTX *ctx, unsigned char *buffer, size_t b_len);
}

#endif
