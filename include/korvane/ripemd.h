/* RIPEMD-160 (ISO/IEC 10118-3) over a caller-owned state record. */
#ifndef KORVANE_RIPEMD_H
#define KORVANE_RIPEMD_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Five 32-bit words make the 160-bit digest, 5 * 4 = 20 bytes, so an md buffer needs room for 20. */
#define RIPEMD160_DIGEST_LENGTH 20
/* The compression step takes 64-byte blocks, hence the length of the record's data array. */
#define RIPEMD160_CBLOCK 64

typedef struct RIPEMD160state_st {
  uint32_t h[5];
  uint32_t Nl, Nh;
  unsigned char data[RIPEMD160_CBLOCK];
  uint32_t num;
} RIPEMD160_CTX;

int RIPEMD160_Init(RIPEMD160_CTX *c);
int RIPEMD160_Update(RIPEMD160_CTX *c, const void *data, size_t len);
int RIPEMD160_Final(unsigned char *md, RIPEMD160_CTX *c);
unsigned char *RIPEMD160(const unsigned char *d, size_t n, unsigned char *md);
void RIPEMD160_Transform(RIPEMD160_CTX *c, const unsigned char *b);

#ifdef __cplusplus
}
#endif

#endif
