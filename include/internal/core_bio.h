// Streams across the provider boundary. The core hands a provider an
// opaque counted handle on a BIO and offers upcalls that work on the BIO
// behind it; a context made from a dispatch table rebuilds a BIO around
// such a handle with the "BIO to Core filter" method.
#ifndef QUORIX_INTERNAL_CORE_BIO_H
#define QUORIX_INTERNAL_CORE_BIO_H

#include <cstdarg>
#include <cstddef>

#include "include/korvane/core.h"
#include "include/korvane/types.h"

extern "C" {

typedef struct krvn_core_bio_st KRVN_CORE_BIO;

// Core side: the functions the core's dispatch table offers.
KRVN_CORE_BIO *krvn_core_bio_new_from_bio(BIO *bio);
KRVN_CORE_BIO *krvn_core_bio_new_file(const char *filename, const char *mode);
KRVN_CORE_BIO *krvn_core_bio_new_mem_buf(const void *buf, int len);
int krvn_core_bio_read_ex(KRVN_CORE_BIO *cb, void *data, size_t dlen, size_t *readbytes);
int krvn_core_bio_write_ex(KRVN_CORE_BIO *cb, const void *data, size_t dlen, size_t *written);
int krvn_core_bio_gets(KRVN_CORE_BIO *cb, char *buf, int size);
int krvn_core_bio_puts(KRVN_CORE_BIO *cb, const char *dat);
long krvn_core_bio_ctrl(KRVN_CORE_BIO *cb, int cmd, long larg, void *parg);
int krvn_core_bio_up_ref(KRVN_CORE_BIO *cb);
int krvn_core_bio_free(KRVN_CORE_BIO *cb);
int krvn_core_bio_vprintf(KRVN_CORE_BIO *cb, const char *format, va_list args);

// Provider side: a context's upcall table (made and freed through the
// context's object table), filled once from the dispatch table the
// context was made from.
void *krvn_bio_core_globals_new(KRVN_LIB_CTX *libctx);
void krvn_bio_core_globals_free(void *table);
int krvn_core_bio_init_from_dispatch(KRVN_LIB_CTX *libctx, const KRVN_DISPATCH *fns);
BIO *BIO_new_from_core_bio(KRVN_LIB_CTX *libctx, KRVN_CORE_BIO *corebio);
}

#endif
