/* MD4 (RFC 1320) over a caller-owned state record. */
#ifndef KORVANE_MD4_H
#define KORVANE_MD4_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define MD4_DIGEST_LENGTH 16
#define MD4_CBLOCK 64

/* The record holds no pointers, so a plain structure copy splits a running digest in two, for
   instance to finish several messages that share one prefix without hashing that prefix again. */
typedef struct MD4state_st {
  uint32_t h[4];
  uint32_t Nl, Nh;
  unsigned char data[MD4_CBLOCK];
  uint32_t num;
} MD4_CTX;

int MD4_Init(MD4_CTX *c);
int MD4_Update(MD4_CTX *c, const void *data, size_t len);
int MD4_Final(unsigned char *md, MD4_CTX *c);
unsigned char *MD4(const unsigned char *d, size_t n, unsigned char *md);
void MD4_Transform(MD4_CTX *c, const unsigned char *b);

#ifdef __cplusplus
}
#endif

#endif
