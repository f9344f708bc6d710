/* Compression methods and contexts. No compression library is available
 * in this system: every built-in method getter answers null and the list
 * offered to TLS is empty; the context machinery works for a method record
 * supplied by the caller. */
#ifndef KORVANE_COMP_H
#define KORVANE_COMP_H

#include <stdint.h>

#include "korvane/bio.h"
#include "korvane/stack.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct comp_ctx_st COMP_CTX;
typedef struct comp_method_st COMP_METHOD;

struct comp_method_st {
  int32_t type; /* object-identifier number; 0 is undefined */
  const char *name;
  int (*init)(COMP_CTX *ctx);
  void (*finish)(COMP_CTX *ctx);
  int (*compress)(COMP_CTX *ctx, unsigned char *out, unsigned int olen, unsigned char *in,
                  unsigned int ilen);
  int (*expand)(COMP_CTX *ctx, unsigned char *out, unsigned int olen, unsigned char *in,
                unsigned int ilen);
};

struct comp_ctx_st {
  const COMP_METHOD *meth;
  uint32_t compress_in;
  uint32_t compress_out;
  uint32_t expand_in;
  uint32_t expand_out;
  void *data;
};

/* One entry of the list of compression methods offered to TLS. */
typedef struct ssl_comp_st {
  int32_t id;
  const char *name;
  COMP_METHOD *method;
} SSL_COMP;

COMP_CTX *COMP_CTX_new(COMP_METHOD *meth);
const COMP_METHOD *COMP_CTX_get_method(const COMP_CTX *ctx);
int COMP_CTX_get_type(const COMP_CTX *comp);
int COMP_get_type(const COMP_METHOD *meth);
const char *COMP_get_name(const COMP_METHOD *meth);
void COMP_CTX_free(COMP_CTX *ctx);
int COMP_compress_block(COMP_CTX *ctx, unsigned char *out, int olen, unsigned char *in, int ilen);
int COMP_expand_block(COMP_CTX *ctx, unsigned char *out, int olen, unsigned char *in, int ilen);

COMP_METHOD *COMP_brotli(void);
COMP_METHOD *COMP_brotli_oneshot(void);
COMP_METHOD *COMP_zlib(void);
COMP_METHOD *COMP_zlib_oneshot(void);
COMP_METHOD *COMP_zstd(void);
COMP_METHOD *COMP_zstd_oneshot(void);
const BIO_METHOD *BIO_f_brotli(void);
const BIO_METHOD *BIO_f_zlib(void);
const BIO_METHOD *BIO_f_zstd(void);

#ifdef __cplusplus
}
#endif

#endif
