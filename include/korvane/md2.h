/* MD2 (RFC 1319) over a caller-owned state record. */
#ifndef KORVANE_MD2_H
#define KORVANE_MD2_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define MD2_DIGEST_LENGTH 16
#define MD2_BLOCK 16

typedef unsigned char MD2_INT;

typedef struct MD2state_st {
  uint32_t num;
  unsigned char data[MD2_BLOCK];
  /* MD2 digests this checksum as one extra block after the padded message, so it has to be carried
     from block to block beside the state and cannot be rebuilt from the state alone. */
  MD2_INT cksm[MD2_BLOCK];
  MD2_INT state[MD2_BLOCK];
} MD2_CTX;

const char *MD2_options(void);
int MD2_Init(MD2_CTX *c);
int MD2_Update(MD2_CTX *c, const unsigned char *data, size_t len);
int MD2_Final(unsigned char *md, MD2_CTX *c);
unsigned char *MD2(const unsigned char *d, size_t n, unsigned char *md);

#ifdef __cplusplus
}
#endif

#endif
