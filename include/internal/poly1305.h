// Poly1305 (RFC 8439 section 2.5) over a record the caller embeds or
// allocates with krvn_poly1305_ctx_size bytes. The arithmetic runs in one of
// two routine sets, chosen at key set-up from the capability word.
#ifndef QUORIX_INTERNAL_POLY1305_H
#define QUORIX_INTERNAL_POLY1305_H

#include <cstddef>
#include <cstdint>

#define POLY1305_BLOCK_SIZE 16
#define POLY1305_DIGEST_SIZE 16
#define POLY1305_KEY_SIZE 32

// A routine set works on the 192-byte area in a representation of its own.
typedef int (*poly1305_init_f)(void *area, const unsigned char key[16]);
typedef void (*poly1305_blocks_f)(void *area, const unsigned char *inp, size_t len, unsigned int padbit);
typedef void (*poly1305_emit_f)(void *area, unsigned char mac[16], const uint32_t nonce[4]);

struct poly1305_context {
  double opaque[24];  // routine area: accumulator and r, 8-byte aligned
  uint32_t nonce[4];  // s, key bytes 16 to 31 as little-endian words
  unsigned char data[POLY1305_BLOCK_SIZE];
  size_t num;
  struct {
    poly1305_blocks_f blocks;
    poly1305_emit_f emit;
  } func;
};
typedef struct poly1305_context POLY1305;

extern "C" {
size_t krvn_poly1305_ctx_size(void);
void Poly1305_Init(POLY1305 *ctx, const unsigned char key[32]);
void Poly1305_Update(POLY1305 *ctx, const unsigned char *inp, size_t len);
void Poly1305_Final(POLY1305 *ctx, unsigned char mac[16]);

// The two routine sets; each gives exactly the same tags.
int poly1305_init_int(void *area, const unsigned char key[16]);
void poly1305_blocks_int(void *area, const unsigned char *inp, size_t len, unsigned int padbit);
void poly1305_emit_int(void *area, unsigned char mac[16], const uint32_t nonce[4]);
int poly1305_init_fpu(void *area, const unsigned char key[16]);
void poly1305_blocks_fpu(void *area, const unsigned char *inp, size_t len, unsigned int padbit);
void poly1305_emit_fpu(void *area, unsigned char mac[16], const uint32_t nonce[4]);
}

#endif
