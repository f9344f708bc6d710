// SM3 (GB/T 32905) over a caller-owned state record, for the digest
// records and providers.
#ifndef QUORIX_INTERNAL_SM3_H
#define QUORIX_INTERNAL_SM3_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define SM3_DIGEST_LENGTH 32
#define SM3_CBLOCK 64

typedef struct SM3state_st {
  uint32_t h[8];
  uint32_t Nl, Nh;
  unsigned char data[SM3_CBLOCK];
  uint32_t num;
} SM3_CTX;

int krvn_sm3_init(SM3_CTX *c);
int krvn_sm3_update(SM3_CTX *c, const void *data, size_t len);
int krvn_sm3_final(unsigned char *md, SM3_CTX *c);
void krvn_sm3_transform(SM3_CTX *c, const unsigned char *block);
void krvn_sm3_blocks(SM3_CTX *c, const void *in, size_t blocks);

#ifdef __cplusplus
}
#endif

#endif
