// Seed pools: a buffer that grows by doubling up to its maximum length,
// the entropy its bytes are credited with, and how many more bytes a source
// must deliver to reach the goal. The pool wipes every buffer it lets go.
#include "include/internal/rand_pool.h"

#include <cstring>

#include "include/internal/err.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/randerr.h"

struct rand_pool_st {
  unsigned char *buffer;
  size_t len;
  int attached;
  int secure;
  size_t min_len;
  size_t max_len;
  size_t alloc_len;
  size_t entropy;
  size_t entropy_requested;
};

namespace {

// The first buffer of an owned pool is at least this long.
constexpr size_t kMinAllocSecure = 16;
constexpr size_t kMinAlloc = 48;

unsigned char *alloc_buffer(const RAND_POOL *pool, size_t len) {
  return static_cast<unsigned char *>(pool->secure ? KRVN_secure_zalloc(len) : KRVN_zalloc(len));
}

void free_buffer(const RAND_POOL *pool, unsigned char *buffer, size_t len) {
  if (pool->secure)
    KRVN_secure_clear_free(buffer, len);
  else
    KRVN_clear_free(buffer, len);
}

size_t room_left(const RAND_POOL *pool) { return pool->max_len - pool->len; }

}  // namespace

extern "C" {

// Makes room for `len` more bytes, doubling the buffer until it is at
// least half the maximum length and then taking the maximum.
int rand_pool_grow(RAND_POOL *pool, size_t len) {
  if (len <= pool->alloc_len - pool->len) return 1;
  if (pool->attached || len > room_left(pool)) KRVN_RAISE_RETURN(ERR_LIB_RAND, ERR_R_INTERNAL_ERROR, 0);
  const size_t limit = pool->max_len;
  size_t newlen = pool->alloc_len;
  do {
    newlen = newlen < limit / 2 ? newlen * 2 : limit;
  } while (len > newlen - pool->len);
  unsigned char *p = alloc_buffer(pool, newlen);
  if (p == nullptr) return 0;
  if (pool->len > 0) std::memcpy(p, pool->buffer, pool->len);
  free_buffer(pool, pool->buffer, pool->alloc_len);
  pool->buffer = p;
  pool->alloc_len = newlen;
  return 1;
}

RAND_POOL *krvn_rand_pool_new(int entropy_requested, int secure, size_t min_len, size_t max_len) {
  auto *pool = static_cast<RAND_POOL *>(KRVN_zalloc(sizeof(RAND_POOL)));
  if (pool == nullptr) return nullptr;
  pool->min_len = min_len;
  pool->max_len = max_len > KRVN_RAND_POOL_MAX_LENGTH ? KRVN_RAND_POOL_MAX_LENGTH : max_len;
  const size_t first = secure ? kMinAllocSecure : kMinAlloc;
  pool->alloc_len = min_len > first ? min_len : first;
  if (pool->alloc_len > pool->max_len) pool->alloc_len = pool->max_len;
  pool->secure = secure != 0;
  pool->buffer = pool->alloc_len > 0 ? alloc_buffer(pool, pool->alloc_len) : nullptr;
  if (pool->buffer == nullptr) {
    KRVN_free(pool);
    return nullptr;
  }
  pool->entropy_requested = static_cast<size_t>(entropy_requested);
  return pool;
}

RAND_POOL *krvn_rand_pool_attach(const unsigned char *buffer, size_t len, size_t entropy) {
  auto *pool = static_cast<RAND_POOL *>(KRVN_zalloc(sizeof(RAND_POOL)));
  if (pool == nullptr) return nullptr;
  // Never written through: an attached pool is full and refuses every add.
  pool->buffer = const_cast<unsigned char *>(buffer);
  pool->len = pool->min_len = pool->max_len = pool->alloc_len = len;
  pool->attached = 1;
  pool->entropy = entropy;
  return pool;
}

void krvn_rand_pool_free(RAND_POOL *pool) {
  if (pool == nullptr) return;
  if (!pool->attached && pool->buffer != nullptr) free_buffer(pool, pool->buffer, pool->alloc_len);
  KRVN_free(pool);
}

const unsigned char *krvn_rand_pool_buffer(RAND_POOL *pool) { return pool->buffer; }
size_t krvn_rand_pool_length(RAND_POOL *pool) { return pool->len; }
size_t krvn_rand_pool_entropy(RAND_POOL *pool) { return pool->entropy; }

unsigned char *krvn_rand_pool_detach(RAND_POOL *pool) {
  unsigned char *p = pool->buffer;
  pool->buffer = nullptr;
  pool->entropy = 0;
  return p;
}

void krvn_rand_pool_reattach(RAND_POOL *pool, unsigned char *buffer) {
  pool->buffer = buffer;
  KORVANE_cleanse(pool->buffer, pool->len);
  pool->len = 0;
}

size_t krvn_rand_pool_entropy_available(RAND_POOL *pool) {
  if (pool->entropy < pool->entropy_requested || pool->len < pool->min_len) return 0;
  return pool->entropy;
}

size_t krvn_rand_pool_entropy_needed(RAND_POOL *pool) {
  return pool->entropy < pool->entropy_requested ? pool->entropy_requested - pool->entropy : 0;
}

size_t krvn_rand_pool_bytes_needed(RAND_POOL *pool, unsigned int entropy_factor) {
  const size_t entropy_needed = krvn_rand_pool_entropy_needed(pool);
  KRVN_RAISE_RETURN_IF(entropy_factor == 0, ERR_LIB_RAND, RAND_R_ARGUMENT_OUT_OF_RANGE, 0);
  // In 32-bit arithmetic on purpose: the goal is bounded by the strengths
  // a generator asks for, far below where the product could wrap.
  size_t bytes_needed = static_cast<size_t>((static_cast<uint32_t>(entropy_needed) * entropy_factor + 7u) >> 3);
  if (bytes_needed > room_left(pool)) {
    ERR_raise_data(ERR_LIB_RAND, RAND_R_RANDOM_POOL_OVERFLOW,
                   "entropy_factor=%u, entropy_needed=%zu, bytes_needed=%zu,"
                   "pool->max_len=%zu, pool->len=%zu",
                   entropy_factor, entropy_needed, bytes_needed, pool->max_len, pool->len);
    return 0;
  }
  if (pool->len < pool->min_len && bytes_needed < pool->min_len - pool->len)
    bytes_needed = pool->min_len - pool->len;
  if (!rand_pool_grow(pool, bytes_needed)) {
    // A pool that cannot hold what it was made for takes nothing more.
    pool->max_len = pool->len = 0;
    return 0;
  }
  return bytes_needed;
}

size_t krvn_rand_pool_bytes_remaining(RAND_POOL *pool) { return room_left(pool); }

int krvn_rand_pool_add(RAND_POOL *pool, const unsigned char *buffer, size_t len, size_t entropy) {
  KRVN_RAISE_RETURN_IF(len > room_left(pool), ERR_LIB_RAND, RAND_R_ENTROPY_INPUT_TOO_LONG, 0);
  KRVN_RAISE_RETURN_IF(pool->buffer == nullptr, ERR_LIB_RAND, ERR_R_INTERNAL_ERROR, 0);
  if (len == 0) return 1;
  // Bytes written into an add_begin reservation are committed with
  // add_end; adding them again would count them twice.
  KRVN_RAISE_RETURN_IF(pool->alloc_len > pool->len && buffer == pool->buffer + pool->len, ERR_LIB_RAND,
                       ERR_R_INTERNAL_ERROR, 0);
  if (!rand_pool_grow(pool, len)) return 0;
  std::memcpy(pool->buffer + pool->len, buffer, len);
  pool->len += len;
  pool->entropy += entropy;
  return 1;
}

unsigned char *krvn_rand_pool_add_begin(RAND_POOL *pool, size_t len) {
  if (len == 0) return nullptr;
  KRVN_RAISE_RETURN_IF(len > room_left(pool), ERR_LIB_RAND, RAND_R_RANDOM_POOL_OVERFLOW, nullptr);
  KRVN_RAISE_RETURN_IF(pool->buffer == nullptr, ERR_LIB_RAND, ERR_R_INTERNAL_ERROR, nullptr);
  if (!rand_pool_grow(pool, len)) return nullptr;
  return pool->buffer + pool->len;
}

int krvn_rand_pool_add_end(RAND_POOL *pool, size_t len, size_t entropy) {
  KRVN_RAISE_RETURN_IF(len > pool->alloc_len - pool->len, ERR_LIB_RAND, RAND_R_RANDOM_POOL_OVERFLOW, 0);
  if (len > 0) {
    pool->len += len;
    pool->entropy += entropy;
  }
  return 1;
}

}  // extern "C"
