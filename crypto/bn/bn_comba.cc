// Column-wise products of 4- and 8-word numbers: every output word is the
// sum of its column of partial products, gathered in a three-word
// accumulator, so no carry ever has to travel through the result.
#include <cstdint>

#include "include/internal/bn_limbs.h"
#include "crypto/bn/bn_local.h"

namespace {

#if defined(KRVN_BN_LIMBS)
// The same columns on limbs (word pairs): a quarter of the products. The
// columns are written out, so the accumulator stays in registers.
namespace l = krvn::bn::limbs;

// Multiplies and squares fixed-size numbers by one of two portable routes chosen at build time:
// 64-bit limbs, or single 32-bit words through templates. In both, a column's products are all
// added before shift_out yields its finished word and moves the rest down as the start of the next
// column. Columns must therefore run from least significant up, and the last word is simply what
// remains. Where the build allows it, the 8-word forms can go to an assembly routine instead,
// picked at run time.
struct LimbAccumulator {
  uint64_t c0 = 0, c1 = 0, c2 = 0;

  // The high half of a limb product is at most 2^64 - 2, so it takes the
  // carry out of the low half without overflowing.
  void add(uint64_t x, uint64_t y) {
    const l::u128 t = static_cast<l::u128>(x) * y;
    add3(l::lo(t), l::hi(t), 0);
  }
  void add_twice(uint64_t x, uint64_t y) {
    const l::u128 t = static_cast<l::u128>(x) * y;
    // Doubling a 128-bit product needs 129 bits: the low half's top bit moves into the high half,
    // and the high half's top bit becomes the third word.
    add3(l::lo(t) << 1, (l::hi(t) << 1) | (l::lo(t) >> 63), l::hi(t) >> 63);
  }
  // (c2 c1 c0) += (z2 z1 z0) in one carry chain.
  void add3(uint64_t z0, uint64_t z1, uint64_t z2) {
    unsigned char c = l::add_carry(0, c0, z0, &c0);
    c = l::add_carry(c, c1, z1, &c1);
    // The last carry can be dropped: a column here sums at most four products plus what was
    // carried in, far below 2^192.
    l::add_carry(c, c2, z2, &c2);
  }
  uint64_t shift_out() {
    const uint64_t w = c0;
    c0 = c1;
    c1 = c2;
    c2 = 0;
    return w;
  }
};

// Four words are two limbs. All limbs are read before the first store, so r may overlap a or b.
void limb_comba_mul2(BN_ULONG *r, const BN_ULONG *a, const BN_ULONG *b) {
  const uint64_t a0 = l::load(a, 0), a1 = l::load(a, 1);
  const uint64_t b0 = l::load(b, 0), b1 = l::load(b, 1);
  LimbAccumulator acc;
  acc.add(a0, b0);
  l::store(r, 0, acc.shift_out());
  acc.add(a0, b1);
  acc.add(a1, b0);
  l::store(r, 1, acc.shift_out());
  acc.add(a1, b1);
  l::store(r, 2, acc.shift_out());
  // No product starts in the top column; the remaining carry is its value.
  l::store(r, 3, acc.shift_out());
}

// Column k gathers the products whose indices add up to k, sixteen in all over columns 0 to 6. As
// in the two-limb form, the inputs are loaded before anything is stored.
void limb_comba_mul4(BN_ULONG *r, const BN_ULONG *a, const BN_ULONG *b) {
  const uint64_t a0 = l::load(a, 0), a1 = l::load(a, 1), a2 = l::load(a, 2), a3 = l::load(a, 3);
  const uint64_t b0 = l::load(b, 0), b1 = l::load(b, 1), b2 = l::load(b, 2), b3 = l::load(b, 3);
  LimbAccumulator acc;
  acc.add(a0, b0);
  l::store(r, 0, acc.shift_out());
  acc.add(a0, b1);
  acc.add(a1, b0);
  l::store(r, 1, acc.shift_out());
  acc.add(a0, b2);
  acc.add(a1, b1);
  acc.add(a2, b0);
  l::store(r, 2, acc.shift_out());
  acc.add(a0, b3);
  acc.add(a1, b2);
  acc.add(a2, b1);
  acc.add(a3, b0);
  l::store(r, 3, acc.shift_out());
  acc.add(a1, b3);
  acc.add(a2, b2);
  acc.add(a3, b1);
  l::store(r, 4, acc.shift_out());
  acc.add(a2, b3);
  acc.add(a3, b2);
  l::store(r, 5, acc.shift_out());
  acc.add(a3, b3);
  l::store(r, 6, acc.shift_out());
  l::store(r, 7, acc.shift_out());
}

// The cross product a0 * a1 occurs twice in a square, so it is computed once and doubled: three
// multiplications instead of four.
void limb_comba_sqr2(BN_ULONG *r, const BN_ULONG *a) {
  const uint64_t a0 = l::load(a, 0), a1 = l::load(a, 1);
  LimbAccumulator acc;
  acc.add(a0, a0);
  l::store(r, 0, acc.shift_out());
  acc.add_twice(a0, a1);
  l::store(r, 1, acc.shift_out());
  acc.add(a1, a1);
  l::store(r, 2, acc.shift_out());
  l::store(r, 3, acc.shift_out());
}

// Ten multiplications replace sixteen, as each pair of unequal indices is multiplied once and
// added twice.
void limb_comba_sqr4(BN_ULONG *r, const BN_ULONG *a) {
  const uint64_t a0 = l::load(a, 0), a1 = l::load(a, 1), a2 = l::load(a, 2), a3 = l::load(a, 3);
  LimbAccumulator acc;
  acc.add(a0, a0);
  l::store(r, 0, acc.shift_out());
  acc.add_twice(a0, a1);
  l::store(r, 1, acc.shift_out());
  acc.add_twice(a0, a2);
  acc.add(a1, a1);
  l::store(r, 2, acc.shift_out());
  acc.add_twice(a0, a3);
  acc.add_twice(a1, a2);
  l::store(r, 3, acc.shift_out());
  acc.add_twice(a1, a3);
  acc.add(a2, a2);
  l::store(r, 4, acc.shift_out());
  acc.add_twice(a2, a3);
  l::store(r, 5, acc.shift_out());
  acc.add(a3, a3);
  l::store(r, 6, acc.shift_out());
  l::store(r, 7, acc.shift_out());
}
#else

struct Accumulator {
  BN_ULONG c0 = 0, c1 = 0, c2 = 0;

  void add(uint64_t t) {
    const uint64_t lo = static_cast<uint64_t>(c0) + static_cast<BN_ULONG>(t);
    c0 = static_cast<BN_ULONG>(lo);
    // Two 32-bit words plus a carry of at most 1 fit easily in 64 bits, so the part above bit 31
    // is the exact carry into c2.
    const uint64_t hi = static_cast<uint64_t>(c1) + static_cast<BN_ULONG>(t >> 32) + (lo >> 32);
    c1 = static_cast<BN_ULONG>(hi);
    c2 += static_cast<BN_ULONG>(hi >> 32);
  }
  // The doubled cross product of a square: 2t may need 65 bits.
  void add_twice(uint64_t t) {
    // Bit 63 of t is worth 2^64 once doubled, which is one unit of c2. For t = 2^63 the shift
    // below leaves 0 and c2 alone records the value.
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

// Reads a and b while writing r, so r must not overlap either: r[0] is stored before column 1
// needs a[0] and b[0].
template <int N>
void comba_mul(BN_ULONG *r, const BN_ULONG *a, const BN_ULONG *b) {
  Accumulator acc;
  for (int k = 0; k < 2 * N - 1; ++k) {
    // The bounds keep both indices inside N words. For N = 4 and k = 5, i runs from 2 to 3, giving
    // a[2] * b[3] and a[3] * b[2].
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
    // Stops before the middle so each pair is met once; even columns then add their square. For N
    // = 4 and k = 4 that is twice a[1] * a[3], then a[2] squared.
    for (int i = lo; i < k - i; ++i) acc.add_twice(static_cast<uint64_t>(a[i]) * a[k - i]);
    if ((k & 1) == 0) acc.add(static_cast<uint64_t>(a[k / 2]) * a[k / 2]);
    r[k] = acc.shift_out();
  }
  r[2 * N - 1] = acc.shift_out();
}
#endif

}  // namespace

// The result can be kept across many products to avoid repeating the choice.
BnComba8Forms bn_comba8_forms() {
#if defined(KRVN_BN_LIMBS_ADX)
  return {l::x86_path() != nullptr};
#else
  return {false};
#endif
}

void BnComba8Forms::mul(BN_ULONG *r, const BN_ULONG *a, const BN_ULONG *b) const {
#if defined(KRVN_BN_LIMBS_ADX)
  if (assembly) {
    // Eight 32-bit words are passed as four 64-bit limbs, which fits x86 byte order because the
    // low word of each pair comes first.
    l::x86_path()->mul4(reinterpret_cast<uint64_t *>(r), reinterpret_cast<const uint64_t *>(a),
                        reinterpret_cast<const uint64_t *>(b));
    return;
  }
#endif
#if defined(KRVN_BN_LIMBS)
  limb_comba_mul4(r, a, b);
#else
  comba_mul<8>(r, a, b);
#endif
}

void BnComba8Forms::sqr(BN_ULONG *r, const BN_ULONG *a) const {
#if defined(KRVN_BN_LIMBS_ADX)
  if (assembly) {
    l::x86_path()->sqr4(reinterpret_cast<uint64_t *>(r), reinterpret_cast<const uint64_t *>(a));
    return;
  }
#endif
#if defined(KRVN_BN_LIMBS)
  limb_comba_sqr4(r, a);
#else
  comba_sqr<8>(r, a);
#endif
}

extern "C" {

#if defined(KRVN_BN_LIMBS)
// The public name counts 32-bit words and the helper counts limbs, hence 4 here and 2 there.
void bn_mul_comba4(BN_ULONG *r, const BN_ULONG *a, const BN_ULONG *b) { limb_comba_mul2(r, a, b); }
void bn_sqr_comba4(BN_ULONG *r, const BN_ULONG *a) { limb_comba_sqr2(r, a); }
void bn_mul_comba8(BN_ULONG *r, const BN_ULONG *a, const BN_ULONG *b) { bn_comba8_forms().mul(r, a, b); }
void bn_sqr_comba8(BN_ULONG *r, const BN_ULONG *a) { bn_comba8_forms().sqr(r, a); }
#else
void bn_mul_comba4(BN_ULONG *r, const BN_ULONG *a, const BN_ULONG *b) { comba_mul<4>(r, a, b); }
void bn_mul_comba8(BN_ULONG *r, const BN_ULONG *a, const BN_ULONG *b) { comba_mul<8>(r, a, b); }
void bn_sqr_comba4(BN_ULONG *r, const BN_ULONG *a) { comba_sqr<4>(r, a); }
void bn_sqr_comba8(BN_ULONG *r, const BN_ULONG *a) { comba_sqr<8>(r, a); }
#endif

}  // extern "C"
