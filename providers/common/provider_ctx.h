// The record every provider-side function of a built-in provider is
// handed: the provider's core handle, the library context its algorithms
// work in and the stream method for the core's handles. And the hooks
// every implementation asks before it works.
#ifndef QUORIX_PROVIDERS_COMMON_PROVIDER_CTX_H
#define QUORIX_PROVIDERS_COMMON_PROVIDER_CTX_H

#include "include/korvane/bio.h"
#include "include/korvane/core.h"
#include "include/korvane/types.h"

extern "C" {

typedef struct prov_ctx_st PROV_CTX;

// All null-safe: the setters give the record back, the getters null for
// a null record.
PROV_CTX *krvn_prov_ctx_new(void);
void krvn_prov_ctx_free(PROV_CTX *ctx);
PROV_CTX *krvn_prov_ctx_set0_libctx(PROV_CTX *ctx, KRVN_LIB_CTX *libctx);
PROV_CTX *krvn_prov_ctx_set0_handle(PROV_CTX *ctx, const KRVN_CORE_HANDLE *handle);
PROV_CTX *krvn_prov_ctx_set0_core_bio_method(PROV_CTX *ctx, BIO_METHOD *corebiometh);
KRVN_LIB_CTX *krvn_prov_ctx_get0_libctx(PROV_CTX *ctx);
const KRVN_CORE_HANDLE *krvn_prov_ctx_get0_handle(PROV_CTX *ctx);
BIO_METHOD *krvn_prov_ctx_get0_core_bio_method(PROV_CTX *ctx);

// The built-in providers are always usable: 1. Written here so that the
// checks of every provider call fold away.
inline int krvn_prov_is_running(void) { return 1; }
// A failed self test of the given kind would put the providers into an
// error state; these have none.
void krvn_set_error_state(const char *type);
}

#endif
