// The core's seeding functions as the built-in providers' random
// generators reach them: taken once from the core's dispatch table and
// kept per opener for all built-in providers.
#ifndef QUORIX_PROVIDERS_COMMON_SEEDING_H
#define QUORIX_PROVIDERS_COMMON_SEEDING_H

#include <cstddef>

#include "include/korvane/core.h"
#include "providers/common/provider_ctx.h"

extern "C" {

// Keeps each seeding function of the table for which none is kept yet. 0
// when the table names a different function for a number already kept.
int krvn_prov_seeding_from_dispatch(const KRVN_DISPATCH *fns);

// The core's user-selected source when it offered one, else its own, with
// the context's core handle. The getters give the length handed out in
// *pout, 0 when the core offered neither.
size_t krvn_prov_get_entropy(PROV_CTX *prov_ctx, unsigned char **pout, int entropy, size_t min_len,
                             size_t max_len);
void krvn_prov_cleanup_entropy(PROV_CTX *prov_ctx, unsigned char *buf, size_t len);
size_t krvn_prov_get_nonce(PROV_CTX *prov_ctx, unsigned char **pout, size_t min_len, size_t max_len,
                           const void *salt, size_t salt_len);
void krvn_prov_cleanup_nonce(PROV_CTX *prov_ctx, unsigned char *buf, size_t len);
}

#endif
