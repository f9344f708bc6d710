// The built-in providers' access to the core's stream handles: the core
// functions taken from the core's dispatch table, kept per opener for all
// built-in providers, and the stream method that wraps a handle as an
// ordinary BIO.
#ifndef QUORIX_PROVIDERS_COMMON_BIO_PROV_H
#define QUORIX_PROVIDERS_COMMON_BIO_PROV_H

#include <cstdarg>
#include <cstddef>

#include "include/internal/core_bio.h"
#include "include/korvane/bio.h"
#include "include/korvane/core.h"
#include "providers/common/provider_ctx.h"

extern "C" {

// Keeps each stream function of the table for which none is kept yet; 1.
int krvn_prov_bio_from_dispatch(const KRVN_DISPATCH *fns);

// Each passes its arguments to the kept core function. Without one the
// constructors give null, read, write, take-a-reference and free 0, the
// others -1.
KRVN_CORE_BIO *krvn_prov_bio_new_file(const char *filename, const char *mode);
KRVN_CORE_BIO *krvn_prov_bio_new_membuf(const char *buf, int len);
int krvn_prov_bio_read_ex(KRVN_CORE_BIO *bio, void *data, size_t len, size_t *bytes_read);
int krvn_prov_bio_write_ex(KRVN_CORE_BIO *bio, const void *data, size_t len, size_t *written);
int krvn_prov_bio_gets(KRVN_CORE_BIO *bio, char *buf, int size);
int krvn_prov_bio_puts(KRVN_CORE_BIO *bio, const char *str);
long krvn_prov_bio_ctrl(KRVN_CORE_BIO *bio, int cmd, long num, void *ptr);
int krvn_prov_bio_up_ref(KRVN_CORE_BIO *bio);
int krvn_prov_bio_free(KRVN_CORE_BIO *bio);
int krvn_prov_bio_vprintf(KRVN_CORE_BIO *bio, const char *format, va_list ap);
int krvn_prov_bio_printf(KRVN_CORE_BIO *bio, const char *format, ...) __attribute__((format(printf, 2, 3)));

// "BIO to Core filter" over the kept functions; null on failure.
BIO_METHOD *krvn_bio_prov_init_bio_method(void);
// A BIO of the provider context's method standing for the handle, holding
// one reference on it until it is freed; null on failure.
BIO *krvn_bio_new_from_core_bio(PROV_CTX *provctx, KRVN_CORE_BIO *corebio);
}

#endif
