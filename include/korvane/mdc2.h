/* MDC-2 (ISO/IEC 10118-2) over DES: a 16-byte digest of 8-byte blocks. */
#ifndef KORVANE_MDC2_H
#define KORVANE_MDC2_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define MDC2_BLOCK 8
#define MDC2_DIGEST_LENGTH 16

/* pad_type 1 (set by MDC2_Init) pads with zero bytes and only a partial
 * block; 2 always adds a block that starts with 0x80. */
typedef struct mdc2_ctx_st {
  uint32_t num;
  unsigned char data[MDC2_BLOCK];
  unsigned char h[MDC2_BLOCK];
  unsigned char hh[MDC2_BLOCK];
  uint32_t pad_type;
} MDC2_CTX;

int MDC2_Init(MDC2_CTX *c);
int MDC2_Update(MDC2_CTX *c, const unsigned char *data, size_t len);
int MDC2_Final(unsigned char *md, MDC2_CTX *c);
unsigned char *MDC2(const unsigned char *d, size_t n, unsigned char *md);

#ifdef __cplusplus
}
#endif

#endif
