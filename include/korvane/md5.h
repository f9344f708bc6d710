/* MD5 (RFC 1321) over a caller-owned state record. */
#ifndef KORVANE_MD5_H
#define KORVANE_MD5_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define MD5_DIGEST_LENGTH 16
#define MD5_CBLOCK 64

typedef struct MD5state_st {
  uint32_t h[4];
  uint32_t Nl, Nh;
  /* MD5 compresses whole 64-byte blocks only, so input short of a block waits here for the next
     update or the final padding: 100 bytes fill one block and leave 36 waiting. */
  unsigned char data[MD5_CBLOCK];
  uint32_t num;
} MD5_CTX;

int MD5_Init(MD5_CTX *c);
int MD5_Update(MD5_CTX *c, const void *data, size_t len);
int MD5_Final(unsigned char *md, MD5_CTX *c);
unsigned char *MD5(const unsigned char *d, size_t n, unsigned char *md);
void MD5_Transform(MD5_CTX *c, const unsigned char *b);

#ifdef __cplusplus
}
#endif

#endif
