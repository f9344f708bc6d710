// The provider context of a built-in provider that runs in the core's own
// library context and reads the core's streams: made at init, freed at
// teardown.
#ifndef QUORIX_PROVIDERS_COMMON_CORE_PROV_CTX_H
#define QUORIX_PROVIDERS_COMMON_CORE_PROV_CTX_H

#include "include/korvane/core.h"

extern "C" {

// A provider context with the core's library context (number 4 of the
// core's table), the handle and a "BIO to Core filter" method in
// *provctx; 0, with *provctx null, when the table lacks number 4 or
// memory runs out.
int krvn_prov_ctx_from_core(const KRVN_CORE_HANDLE *handle, const KRVN_DISPATCH *in, void **provctx);
// Frees the stream method and the context.
void krvn_prov_ctx_teardown_core(void *provctx);
}

#endif
