/* Whirlpool (ISO/IEC 10118-3, 2004 S-box) over a caller-owned record that
 * absorbs bit strings of any length, not only whole bytes. */
#ifndef KORVANE_WHRLPOOL_H
#define KORVANE_WHRLPOOL_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define WHIRLPOOL_DIGEST_LENGTH (512 / 8)
#define WHIRLPOOL_BBLOCK 512
#define WHIRLPOOL_COUNTER (256 / 8)

typedef struct {
  union {
    unsigned char c[WHIRLPOOL_DIGEST_LENGTH];
    uint64_t q[WHIRLPOOL_DIGEST_LENGTH / 8];
  } H;
  union {
    unsigned char c[WHIRLPOOL_BBLOCK / 8];
    uint64_t q[WHIRLPOOL_BBLOCK / 64];
  } data;
  /* Message bits in data, filled from the most significant bit of byte 0. */
  uint32_t bitoff;
  /* Bits absorbed so far, least significant word first. */
  uint32_t bitlen[WHIRLPOOL_COUNTER / 4];
} WHIRLPOOL_CTX;

int WHIRLPOOL_Init(WHIRLPOOL_CTX *c);
int WHIRLPOOL_Update(WHIRLPOOL_CTX *c, const void *inp, size_t bytes);
/* Absorbs the last `bits` bits of the first ceil(bits / 8) bytes of inp:
 * with a bit count that is not a multiple of 8 the first byte gives only
 * its low bits. */
void WHIRLPOOL_BitUpdate(WHIRLPOOL_CTX *c, const void *inp, size_t bits);
int WHIRLPOOL_Final(unsigned char *md, WHIRLPOOL_CTX *c);
unsigned char *WHIRLPOOL(const void *inp, size_t bytes, unsigned char *md);

#ifdef __cplusplus
}
#endif

#endif
