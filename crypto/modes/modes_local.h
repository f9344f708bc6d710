// Small helpers the mode sources share: block calls through the bridge and
// XORs and copies of 16-byte blocks at any alignment.
#ifndef QUORIX_CRYPTO_MODES_MODES_LOCAL_H
#define QUORIX_CRYPTO_MODES_MODES_LOCAL_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "runtime/runtime.h"
#include "include/internal/byte_order.h"
#include "include/korvane/modes.h"

namespace krvn::modes {

// The block function may be a 68k caller's, so every call goes through the
// bridge.
inline void run_block(block128_f block, const unsigned char *in, unsigned char *out, const void *key) {
  krvn_call(block, in, out, key);
}

// A block function whose kind is asked once, for a whole mode call,
// instead of once per block. Native functions are then called straight;
// 68k ones still go through the emulation on every block.
using BlockFn = runtime::NativeFn<block128_f>;

// Whole machine words at any address: memcpy is the alignment-safe load and
// store, which compilers turn into one word access where the processor
// allows it.
using Word = uintptr_t;
constexpr size_t kWords = 16 / sizeof(Word);
static_assert(kWords * sizeof(Word) == 16);

inline Word load_word(const unsigned char *p) {
  Word w;
  std::memcpy(&w, p, sizeof w);
  return w;
}
inline void store_word(unsigned char *p, Word w) { std::memcpy(p, &w, sizeof w); }

inline void xor_bytes(unsigned char *out, const unsigned char *a, const unsigned char *b, size_t n) {
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<unsigned char>(a[i] ^ b[i]);
}

// out = a XOR b for one block. Both inputs are read before out is written,
// so out may be either of them.
inline void xor16(unsigned char *out, const unsigned char *a, const unsigned char *b) {
  Word x[kWords];
  for (size_t i = 0; i < kWords; ++i) x[i] = load_word(a + i * sizeof(Word)) ^ load_word(b + i * sizeof(Word));
  for (size_t i = 0; i < kWords; ++i) store_word(out + i * sizeof(Word), x[i]);
}

inline void copy16(unsigned char *out, const unsigned char *in) {
  Word x[kWords];
  for (size_t i = 0; i < kWords; ++i) x[i] = load_word(in + i * sizeof(Word));
  for (size_t i = 0; i < kWords; ++i) store_word(out + i * sizeof(Word), x[i]);
}

// Adds one to the block as a 128-bit big-endian number, wrapping.
inline void increment_be128(unsigned char c[16]) {
  const uint64_t lo = krvn::load_be64(c + 8) + 1;
  krvn::store_be64(c + 8, lo);
  if (lo == 0) krvn::store_be64(c, krvn::load_be64(c) + 1);
}

}  // namespace krvn::modes

#endif
