// The Keccak sponge (FIPS 202) behind SHA-3, SHAKE, the Keccak digests and
// KMAC. Which of them a record computes follows only from the padding byte
// and the sizes given at set-up.
#ifndef QUORIX_INTERNAL_SHA3_H
#define QUORIX_INTERNAL_SHA3_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define KECCAK1600_WIDTH 1600
#define KECCAK1600_MAX_BLOCK ((KECCAK1600_WIDTH - 2 * 128) / 8)

/* Values of xof_state. */
#define KECCAK1600_XOF_INIT 0
#define KECCAK1600_XOF_ABSORB 1
#define KECCAK1600_XOF_FINAL 2
#define KECCAK1600_XOF_SQUEEZE 3

/* Lane (x, y) is lanes[5 * y + x]: word 0 holds its odd-numbered bits,
 * word 1 its even-numbered bits, so that a 64-bit rotation is two 32-bit
 * rotations. */
typedef uint32_t KECCAK1600_LANES[25][2];

/* Filled and called by the provider's digests only; the sponge neither sets
 * nor calls them. */
typedef struct keccak1600_methods_st {
  size_t (*absorb)(void *ctx, const void *in, size_t len);
  int (*final)(void *ctx, unsigned char *out, size_t outlen);
  int (*squeeze)(void *ctx, unsigned char *out, size_t outlen);
} KECCAK1600_METHODS;

typedef struct keccak1600_st {
  KECCAK1600_LANES A;
  unsigned char buf[KECCAK1600_MAX_BLOCK];
  uint32_t block_size;
  uint32_t md_size;
  uint32_t bufsz;
  unsigned char pad;
  KECCAK1600_METHODS meth;
  uint32_t xof_state;
} KECCAK1600_CTX;

void krvn_sha3_reset(KECCAK1600_CTX *ctx);
int krvn_sha3_init(KECCAK1600_CTX *ctx, unsigned char pad, size_t bitlen);
int krvn_keccak_kmac_init(KECCAK1600_CTX *ctx, unsigned char pad, size_t bitlen, size_t outbitlen);
int krvn_sha3_update(KECCAK1600_CTX *ctx, const void *data, size_t len);
int krvn_sha3_final(KECCAK1600_CTX *ctx, unsigned char *out, size_t outlen);
int krvn_shake_squeeze(KECCAK1600_CTX *ctx, unsigned char *out, size_t outlen);

/* Absorbs the whole blocks of data and returns len mod block size. */
size_t keccak1600_absorb(KECCAK1600_LANES A, const unsigned char *data, size_t len, size_t r);
/* Writes len bytes from the lanes; next runs the permutation first. */
void keccak1600_squeeze(KECCAK1600_LANES A, unsigned char *out, size_t len, size_t r, int next);
/* Round i of Keccak-f[1600] from A into R. */
void keccak1600_round(KECCAK1600_LANES R, const KECCAK1600_LANES A, size_t i);

#ifdef __cplusplus
}
#endif

#endif
