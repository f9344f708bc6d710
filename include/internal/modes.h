// Entry points of the modes that only the toolkit's own ciphers use.
#ifndef QUORIX_INTERNAL_MODES_H
#define QUORIX_INTERNAL_MODES_H

#include <cstddef>
#include <cstdint>

#include "include/korvane/modes.h"

extern "C" {
// CFB over a register shifted by width bits (1..128); other widths do nothing.
void cfbr_encrypt_block(const unsigned char *in, unsigned char *out, int nbits, const void *key,
                        unsigned char ivec[16], int enc, block128_f block);
// The RFC 3394 unwrap without the integrity check: the recovered A goes to iv.
size_t crypto_128_unwrap_raw(void *key, unsigned char iv[8], unsigned char *out, const unsigned char *in,
                             size_t inlen, block128_f block);
// Tag of the current OCB message: write set copies it, clear compares it.
int ocb_finish(OCB128_CONTEXT *ctx, unsigned char *tag, size_t len, int write);
// XTS with the tweak multiplication of GB/T 17964 (the GCM bit order).
int krvn_xts128gb_encrypt(const XTS128_CONTEXT *ctx, const unsigned char iv[16], const unsigned char *inp,
                          unsigned char *out, size_t len, int enc);
// The 4-bit GHASH table routines, for callers with their own field layout.
void krvn_gcm_init_4bit(KRVN_GCM_U128 Htable[16], const uint64_t H[2]);
void krvn_gcm_gmult_4bit(unsigned char Xi[16], const KRVN_GCM_U128 Htable[16]);
void krvn_gcm_ghash_4bit(unsigned char Xi[16], const KRVN_GCM_U128 Htable[16], const unsigned char *inp,
                         size_t len);
}

#endif
