// The platform entropy source: fills seed pools from the timer device's
// entropy unit and, for whatever that leaves missing, from the E-clock
// jitter of one-microsecond waits; and the platform part of every nonce.
#include "runtime/runtime.h"
#include "include/internal/rand_pool.h"
#include "include/korvane/crypto.h"

namespace {

// An entropy unit that keeps answering without error but with no bytes
// would be asked for ever; after this many empty answers in a row the
// jitter source takes over.
constexpr int kMaxEmptyReads = 4;

// The entropy unit's bytes carry 8 bits each, the jitter's 2.
constexpr unsigned kUnitFactor = 1;
constexpr unsigned kJitterFactor = 4;

void from_entropy_unit(RAND_POOL *pool) {
  size_t n = krvn_rand_pool_bytes_needed(pool, kUnitFactor);
  int empty = 0;
  while (n > 0) {
    unsigned char *p = krvn_rand_pool_add_begin(pool, n);
    if (p == nullptr) return;
    const long got = rt_entropy_read(p, n);
    if (got < 0) return;
    const auto delivered = static_cast<size_t>(got);
    krvn_rand_pool_add_end(pool, delivered, delivered * 8);
    if (delivered == n) return;
    empty = delivered == 0 ? empty + 1 : 0;
    if (empty == kMaxEmptyReads) return;
    n -= delivered;
  }
}

void from_jitter(RAND_POOL *pool) {
  const size_t m = krvn_rand_pool_bytes_needed(pool, kJitterFactor);
  if (m == 0) return;
  unsigned char *p = krvn_rand_pool_add_begin(pool, m);
  if (p == nullptr) return;
  const size_t filled = rt_jitter_fill(p, m);
  krvn_rand_pool_add_end(pool, filled, filled * 2);
}

void put_be32(unsigned char *p, uint32_t v) {
  p[0] = static_cast<unsigned char>(v >> 24);
  p[1] = static_cast<unsigned char>(v >> 16);
  p[2] = static_cast<unsigned char>(v >> 8);
  p[3] = static_cast<unsigned char>(v);
}

}  // namespace

extern "C" {

size_t krvn_pool_acquire_entropy(RAND_POOL *pool) {
  from_entropy_unit(pool);
  from_jitter(pool);
  return krvn_rand_pool_entropy_available(pool);
}

int krvn_pool_add_nonce_data(RAND_POOL *pool) {
  uint32_t identity = 0, seconds = 0, microseconds = 0;
  if (!rt_task_moment(&identity, &seconds, &microseconds)) return 0;
  unsigned char data[16];
  put_be32(data, identity);
  put_be32(data + 4, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(CRYPTO_THREAD_get_current_id())));
  put_be32(data + 8, seconds);
  put_be32(data + 12, microseconds);
  return krvn_rand_pool_add(pool, data, sizeof(data), 0);
}

int krvn_rand_pool_init(void) { return rt_jitter_available(); }

void krvn_rand_pool_cleanup(void) {}

void krvn_rand_pool_keep_random_devices_open(int) {}

}  // extern "C"
