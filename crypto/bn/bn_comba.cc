// Column-wise products of 4- and 8-word numbers: every output word is the
// sum of its column of partial products, gathered in a three-word
// accumulator, so no carry ever has to travel through the result.
#include <cstdint>

#include "crypto/bn/bn_local.h"

namespace {

struct Accumulator {
  BN_ULONG c0 = 0, c1 = 0, c2 = 0;

  void add(uint64_t t) {
    const uint64_t lo = static_cast<uint64_t>(c0) + static_cast<BN_ULONG>(t);
    c0 = static_cast<BN_ULONG>(lo);
    const uint64_t hi = static_cast<uint64_t>(c1) + static_cast<BN_ULONG>(t >> 32) + (lo >> 32);
    c1 = static_cast<BN_ULONG>(hi);
    c2 += static_cast<BN_ULONG>(hi >> 32);
  }
  // The doubled cross product of a square: 2t may need 65 bits.
  void add_twice(uint64_t t) {
    c2 += static_cast<BN_ULONG>(t >> 63);
    add(t << 1);
  }
  BN_ULONG shift_out() {
    const BN_ULONG w = c0;
    c0 = c1;
    c1 = c2;
    c2 = 0;
    return w;
  }
};

template <int N>
void comba_mul(BN_ULONG *r, const BN_ULONG *a, const BN_ULONG *b) {
  Accumulator acc;
  for (int k = 0; k < 2 * N - 1; ++k) {
    const int lo = k < N ? 0 : k - N + 1;
    const int hi = k < N ? k : N - 1;
    for (int i = lo; i <= hi; ++i) acc.add(static_cast<uint64_t>(a[i]) * b[k - i]);
    r[k] = acc.shift_out();
  }
  r[2 * N - 1] = acc.shift_out();
}

template <int N>
void comba_sqr(BN_ULONG *r, const BN_ULONG *a) {
  Accumulator acc;
  for (int k = 0; k < 2 * N - 1; ++k) {
    const int lo = k < N ? 0 : k - N + 1;
    for (int i = lo; i < k - i; ++i) acc.add_twice(static_cast<uint64_t>(a[i]) * a[k - i]);
    if ((k & 1) == 0) acc.add(static_cast<uint64_t>(a[k / 2]) * a[k / 2]);
    r[k] = acc.shift_out();
  }
  r[2 * N - 1] = acc.shift_out();
}

}  // namespace

extern "C" {

void bn_mul_comba4(BN_ULONG *r, const BN_ULONG *a, const BN_ULONG *b) { comba_mul<4>(r, a, b); }
void bn_mul_comba8(BN_ULONG *r, const BN_ULONG *a, const BN_ULONG *b) { comba_mul<8>(r, a, b); }
void bn_sqr_comba4(BN_ULONG *r, const BN_ULONG *a) { comba_sqr<4>(r, a); }
void bn_sqr_comba8(BN_ULONG *r, const BN_ULONG *a) { comba_sqr<8>(r, a); }

}  // extern "C"
