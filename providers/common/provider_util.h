// What the built-in providers share beyond their context: the parameters
// every one of them answers, the capabilities the default provider
// reports, and the small helpers of the algorithm tables.
#ifndef QUORIX_PROVIDERS_COMMON_PROVIDER_UTIL_H
#define QUORIX_PROVIDERS_COMMON_PROVIDER_UTIL_H

#include <cstddef>

#include "include/korvane/core.h"
#include "include/korvane/params.h"
#include "providers/common/provider_ctx.h"

extern "C" {

// An algorithm row that is offered only while its capability function
// (none: always) answers non-zero.
typedef struct krvn_algorithm_capable_st {
  KRVN_ALGORITHM alg;
  int (*capable)(void);
} KRVN_ALGORITHM_CAPABLE;

// Copies the offered rows of `in` and its end row into `out`, keeping the
// order; `out` must have room for every row of `in`. A table filled once
// is left as it is. A table that other tasks may read or fill meanwhile is
// filled under a run-once flag: the copy itself is not atomic.
void krvn_prov_cache_exported_algorithms(const KRVN_ALGORITHM_CAPABLE *in, KRVN_ALGORITHM *out);

// A copy of len bytes of src in *dest (a null src gives null and 0, an
// empty one a one-byte block of length 0); 0 when memory runs out.
int krvn_prov_memdup(const void *src, size_t src_len, unsigned char **dest, size_t *dest_len);

// Reports the named capability to cb, one parameter array per entry, until
// cb answers 0 (then 0); 1 after the last. Only "TLS-GROUP" (any case) is
// known; any other name gives 0.
int krvn_prov_get_capabilities(void *provctx, const char *capability, KRVN_CALLBACK *cb, void *arg);

// The parameters every built-in provider answers: "name", "version",
// "buildinfo" and "status" (a provider function of every built-in provider).
const KRVN_PARAM *krvn_prov_gettable_params(void *provctx);
// Sets those of them present in params, "name" to the provider's
// descriptive name; 0 when a setting fails.
int krvn_prov_get_params(KRVN_PARAM params[], const char *name);
}

#endif
