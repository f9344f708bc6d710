/* The classic HMAC interface: a context of three digest contexts keyed
 * with the inner and outer pads, and the one-shot. */
#ifndef KORVANE_HMAC_H
#define KORVANE_HMAC_H

#include <stddef.h>

#include "korvane/types.h"

/* The largest digest block size a key set-up accepts. */
#define HMAC_MAX_MD_CBLOCK 144

#ifdef __cplusplus
extern "C" {
#endif

HMAC_CTX *HMAC_CTX_new(void);
void HMAC_CTX_free(HMAC_CTX *ctx);
int HMAC_CTX_reset(HMAC_CTX *ctx);
int HMAC_Init_ex(HMAC_CTX *ctx, const void *key, int len, const EVP_MD *md, ENGINE *impl);
int HMAC_Init(HMAC_CTX *ctx, const void *key, int len, const EVP_MD *md);
int HMAC_Update(HMAC_CTX *ctx, const unsigned char *data, size_t len);
int HMAC_Final(HMAC_CTX *ctx, unsigned char *md, unsigned int *len);
int HMAC_CTX_copy(HMAC_CTX *dctx, HMAC_CTX *sctx);
size_t HMAC_size(const HMAC_CTX *ctx);
void HMAC_CTX_set_flags(HMAC_CTX *ctx, unsigned long flags);
const EVP_MD *HMAC_CTX_get_md(const HMAC_CTX *ctx);
unsigned char *HMAC(const EVP_MD *evp_md, const void *key, int key_len, const unsigned char *data, size_t data_len,
                    unsigned char *md, unsigned int *md_len);

#ifdef __cplusplus
}
#endif

#endif
