// Uniform small numbers from public random bytes: r / 2^32 read as a
// fixed-point fraction and multiplied by the bound, with further words
// drawn only while the discarded fraction could still carry into the
// integer part.
#include <cstring>

#include "include/internal/rand.h"
#include "include/korvane/rand.h"

namespace {

bool draw_word(KRVN_LIB_CTX *ctx, uint32_t *r) {
  unsigned char b[4];
  if (RAND_bytes_ex(ctx, b, sizeof b, 0) <= 0) return false;
  std::memcpy(r, b, sizeof *r);
  return true;
}

// After this many further words the result stands as it is.
constexpr int kMaxExtraWords = 10;

}  // namespace

extern "C" {

uint32_t krvn_rand_uniform_uint32(KRVN_LIB_CTX *ctx, uint32_t upper, int *err) {
  // An empty range is an error, as it is for the range form.
  if (upper == 0) {
    *err = 1;
    return 0;
  }
  if (upper == 1) return 0;
  uint32_t r;
  if (!draw_word(ctx, &r)) {
    *err = 1;
    return 0;
  }
  uint64_t prod = static_cast<uint64_t>(upper) * r;
  const uint32_t i = static_cast<uint32_t>(prod >> 32);
  uint32_t f = static_cast<uint32_t>(prod);
  if (f <= 0u - upper) return i;
  for (int j = 0; j < kMaxExtraWords; j++) {
    if (!draw_word(ctx, &r)) {
      *err = 1;
      return 0;
    }
    prod = static_cast<uint64_t>(upper) * r;
    const uint32_t f2 = static_cast<uint32_t>(prod >> 32);
    f += f2;
    if (f < f2) return i + 1;
    if (f != 0xFFFFFFFFu) return i;
    f = static_cast<uint32_t>(prod);
  }
  return i;
}

uint32_t krvn_rand_range_uint32(KRVN_LIB_CTX *ctx, uint32_t lower, uint32_t upper, int *err) {
  if (lower >= upper) {
    *err = 1;
    return 0;
  }
  return lower + krvn_rand_uniform_uint32(ctx, upper - lower, err);
}

}  // extern "C"
