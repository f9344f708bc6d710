// Seed pools: the buffer in which entropy and nonce bytes are collected
// before a random generator takes them, with the entropy they are credited
// with; and the platform entropy source that fills them.
#ifndef QUORIX_INTERNAL_RAND_POOL_H
#define QUORIX_INTERNAL_RAND_POOL_H

#include <stddef.h>

#include "include/korvane/types.h"

// No pool ever holds more than this many bytes.
#define KRVN_RAND_POOL_MAX_LENGTH 12288u

extern "C" {

RAND_POOL *krvn_rand_pool_new(int entropy_requested, int secure, size_t min_len, size_t max_len);
// A full pool over the caller's bytes; the pool never grows, wipes or
// frees them.
RAND_POOL *krvn_rand_pool_attach(const unsigned char *buffer, size_t len, size_t entropy);
void krvn_rand_pool_free(RAND_POOL *pool);

const unsigned char *krvn_rand_pool_buffer(RAND_POOL *pool);
size_t krvn_rand_pool_length(RAND_POOL *pool);
size_t krvn_rand_pool_entropy(RAND_POOL *pool);
// Hands the buffer to the caller (who frees it the way the pool was made:
// the secure wiping free for a secure pool, the wiping free otherwise);
// the pool keeps its length but no entropy.
unsigned char *krvn_rand_pool_detach(RAND_POOL *pool);
// Gives a buffer back; the bytes the pool counted are wiped and it is empty.
void krvn_rand_pool_reattach(RAND_POOL *pool, unsigned char *buffer);

// The entropy held once both the goal and the minimum length are reached,
// else 0.
size_t krvn_rand_pool_entropy_available(RAND_POOL *pool);
size_t krvn_rand_pool_entropy_needed(RAND_POOL *pool);
// Bytes still to add when every `entropy_factor` bytes carry 8 bits (at
// least what is missing to the minimum length); the buffer is grown for
// them at once.
size_t krvn_rand_pool_bytes_needed(RAND_POOL *pool, unsigned int entropy_factor);
size_t krvn_rand_pool_bytes_remaining(RAND_POOL *pool);

int krvn_rand_pool_add(RAND_POOL *pool, const unsigned char *buffer, size_t len, size_t entropy);
// An add in two halves: reserve room for up to `len` bytes and write them
// there, then commit what was written with the bits it carries.
unsigned char *krvn_rand_pool_add_begin(RAND_POOL *pool, size_t len);
int krvn_rand_pool_add_end(RAND_POOL *pool, size_t len, size_t entropy);
// Makes room for `len` more bytes (the adds call it).
int rand_pool_grow(RAND_POOL *pool, size_t len);

// The platform entropy source. Fills the pool from the timer device's
// entropy unit (8 bits a byte), then, for what is still missing, from the
// E-clock jitter of short timer waits (2 bits a byte); gives the pool's
// available entropy.
size_t krvn_pool_acquire_entropy(RAND_POOL *pool);
// Adds 16 bytes that tell this task and this moment apart, credited with
// no entropy.
int krvn_pool_add_nonce_data(RAND_POOL *pool);
// 1 when the calling task can time the jitter source.
int krvn_rand_pool_init(void);
void krvn_rand_pool_cleanup(void);
void krvn_rand_pool_keep_random_devices_open(int keep);
}

#endif
