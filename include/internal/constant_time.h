// Masks and selections for code that handles secrets: every choice that
// depends on a secret is made with these, never with a branch or an index.
// A mask is all ones for "true" and 0 for "false".
#ifndef QUORIX_INTERNAL_CONSTANT_TIME_H
#define QUORIX_INTERNAL_CONSTANT_TIME_H

#include <cstddef>
#include <cstdint>
#include <type_traits>

// The secret-taint runs execute the host build under Valgrind's memcheck;
// a taint program defines these hooks to tell memcheck which values are
// public by design, and which are secret without the program having marked
// them. Everywhere else they stay undefined.
#if defined(__x86_64__)
extern "C" void krvn_ct_taint_declassify(const void *p, size_t n) __attribute__((weak));
extern "C" void krvn_ct_taint_classify(const void *p, size_t n) __attribute__((weak));
#define KRVN_CT_TAINT_HINTS 1
#endif

namespace krvn::ct {

// Hides a value from the optimiser so that mask arithmetic is not turned
// back into a conditional branch.
template <class T>
inline T barrier(T v) {
  static_assert(std::is_unsigned_v<T>);
  __asm__ volatile("" : "+r"(v));
  return v;
}

// All ones when the top bit of x is set.
template <class T>
inline T msb(T x) {
  static_assert(std::is_unsigned_v<T>);
  return static_cast<T>(T{0} - (x >> (sizeof(T) * 8 - 1)));
}

template <class T>
inline T is_zero(T x) {
  return msb<T>(static_cast<T>(~x & (x - 1)));
}

template <class T>
inline T eq(T a, T b) {
  return is_zero<T>(static_cast<T>(a ^ b));
}

// All ones when a < b, unsigned.
template <class T>
inline T lt(T a, T b) {
  return msb<T>(static_cast<T>(a ^ ((a ^ b) | ((a - b) ^ b))));
}

template <class T>
inline T ge(T a, T b) {
  return static_cast<T>(~lt<T>(a, b));
}

// a where mask is set, else b.
template <class T>
inline T select(T mask, T a, T b) {
  mask = barrier(mask);
  return static_cast<T>((mask & a) | (~mask & b));
}

// For signed results: a where mask is set, else b.
inline int32_t select_int(uint32_t mask, int32_t a, int32_t b) {
  return static_cast<int32_t>(select<uint32_t>(mask, static_cast<uint32_t>(a), static_cast<uint32_t>(b)));
}

// Mask from a flag that is 0 or non-zero.
inline uint32_t from_flag(uint32_t flag) { return static_cast<uint32_t>(~is_zero<uint32_t>(flag)); }

// Whether n bytes at a and b are the same. Every byte is looked at and the
// differences are only gathered, so the time depends on n and on where the
// bytes lie, never on their values; unlike CRYPTO_memcmp's, the loads are
// plain, so the compiler may widen them (word or vector loads where the
// addresses allow).
inline bool equal_bytes(const unsigned char *a, const unsigned char *b, size_t n) {
  unsigned char acc = 0;
  for (size_t i = 0; i < n; ++i) acc = static_cast<unsigned char>(acc | (a[i] ^ b[i]));
  return barrier<unsigned>(acc) == 0;
}

// A value computed from secrets that is public by design (a verdict that
// becomes an error, the length of a prime) and may be branched on. Under
// memcheck it is marked defined so that the taint runs report only real
// leaks; everywhere else this is the identity.
template <class T>
inline T declassify(T v) {
#if defined(KRVN_CT_TAINT_HINTS)
  if (krvn_ct_taint_declassify != nullptr) krvn_ct_taint_declassify(&v, sizeof v);
#endif
  return v;
}

// Bytes secret by design that arise inside the toolkit, out of reach of a
// taint program's own marks (the fresh random bytes of a nonce). Under
// memcheck they are marked undefined, so that whatever follows them is
// checked; everywhere else this is nothing.
inline void classify(const void *p, size_t n) {
#if defined(KRVN_CT_TAINT_HINTS)
  if (krvn_ct_taint_classify != nullptr) krvn_ct_taint_classify(p, n);
#else
  (void)p;
  (void)n;
#endif
}

}  // namespace krvn::ct

#endif
