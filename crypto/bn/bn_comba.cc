// Column-wise products of 4- and 8-word numbers: every output word is the
// sum of its column of partial products, gathered in a three-word
// accumulator, so no carry ever has to travel through the result.
#include <cstdint>

#include "crypto/bn/bn_limbs.h"
#include "crypto/bn/bn_local.h"

namespace {

#if defined(KRVN_BN_LIMBS)
// The same columns on limbs (word pairs): a quarter of the products.
namespace l = krvn::bn::limbs;

struct LimbAccumulator {
  uint64_t c0 = 0, c1 = 0, c2 = 0;

  void add(l::u128 t) {
    const l::u128 s = static_cast<l::u128>(c0) + l::lo(t);
    c0 = l::lo(s);
    const l::u128 h = static_cast<l::u128>(c1) + l::hi(t) + l::hi(s);
    c1 = l::lo(h);
    c2 += l::hi(h);
  }
  void add_twice(l::u128 t) {
    c2 += l::hi(t) >> 63;
    add(t << 1);
  }
  uint64_t shift_out() {
    const uint64_t w = c0;
    c0 = c1;
    c1 = c2;
    c2 = 0;
    return w;
  }
};

template <int K>
void limb_comba_mul(BN_ULONG *r, const BN_ULONG *a, const BN_ULONG *b) {
  uint64_t x[K], y[K];
  for (int i = 0; i < K; ++i) {
    x[i] = l::load(a, i);
    y[i] = l::load(b, i);
  }
  LimbAccumulator acc;
  for (int k = 0; k < 2 * K - 1; ++k) {
    const int lo = k < K ? 0 : k - K + 1;
    const int hi = k < K ? k : K - 1;
    for (int i = lo; i <= hi; ++i) acc.add(static_cast<l::u128>(x[i]) * y[k - i]);
    l::store(r, k, acc.shift_out());
  }
  l::store(r, 2 * K - 1, acc.shift_out());
}

template <int K>
void limb_comba_sqr(BN_ULONG *r, const BN_ULONG *a) {
  uint64_t x[K];
  for (int i = 0; i < K; ++i) x[i] = l::load(a, i);
  LimbAccumulator acc;
  for (int k = 0; k < 2 * K - 1; ++k) {
    const int lo = k < K ? 0 : k - K + 1;
    for (int i = lo; i < k - i; ++i) acc.add_twice(static_cast<l::u128>(x[i]) * x[k - i]);
    if ((k & 1) == 0) acc.add(static_cast<l::u128>(x[k / 2]) * x[k / 2]);
    l::store(r, k, acc.shift_out());
  }
  l::store(r, 2 * K - 1, acc.shift_out());
}
#else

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
#endif

}  // namespace

extern "C" {

#if defined(KRVN_BN_LIMBS)
void bn_mul_comba4(BN_ULONG *r, const BN_ULONG *a, const BN_ULONG *b) { limb_comba_mul<2>(r, a, b); }
void bn_mul_comba8(BN_ULONG *r, const BN_ULONG *a, const BN_ULONG *b) { limb_comba_mul<4>(r, a, b); }
void bn_sqr_comba4(BN_ULONG *r, const BN_ULONG *a) { limb_comba_sqr<2>(r, a); }
void bn_sqr_comba8(BN_ULONG *r, const BN_ULONG *a) { limb_comba_sqr<4>(r, a); }
#else
void bn_mul_comba4(BN_ULONG *r, const BN_ULONG *a, const BN_ULONG *b) { comba_mul<4>(r, a, b); }
void bn_mul_comba8(BN_ULONG *r, const BN_ULONG *a, const BN_ULONG *b) { comba_mul<8>(r, a, b); }
void bn_sqr_comba4(BN_ULONG *r, const BN_ULONG *a) { comba_sqr<4>(r, a); }
void bn_sqr_comba8(BN_ULONG *r, const BN_ULONG *a) { comba_sqr<8>(r, a); }
#endif

}  // extern "C"
