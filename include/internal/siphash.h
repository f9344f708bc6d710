// SipHash with a selectable number of rounds and an output of 8 or 16
// bytes, over a record the caller embeds and zero-fills.
#ifndef QUORIX_INTERNAL_SIPHASH_H
#define QUORIX_INTERNAL_SIPHASH_H

#include <cstddef>
#include <cstdint>

#define SIPHASH_KEY_SIZE 16
#define SIPHASH_MIN_DIGEST_SIZE 8
#define SIPHASH_MAX_DIGEST_SIZE 16
#define SIPHASH_C_ROUNDS 2
#define SIPHASH_D_ROUNDS 4

struct SIPHASH {
  uint64_t total_inlen;
  uint64_t v0, v1, v2, v3;
  int len;        // bytes waiting in leavings, 0 to 7
  int hash_size;  // 0 (not chosen yet: 16), 8 or 16
  int crounds;    // 0 until a key is set
  int drounds;
  unsigned char leavings[8];
};

extern "C" {
size_t krvn_siphash_ctx_size(void);
size_t krvn_siphash_hash_size(SIPHASH *ctx);
int krvn_siphash_set_hash_size(SIPHASH *ctx, size_t hash_size);
int krvn_siphash_init(SIPHASH *ctx, const unsigned char *k, int crounds, int drounds);
void krvn_siphash_update(SIPHASH *ctx, const unsigned char *in, size_t inlen);
int krvn_siphash_final(SIPHASH *ctx, unsigned char *out, size_t outlen);
}

#endif
