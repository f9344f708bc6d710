// GF(2^255 - 19) in each field form the build has: decoding of non-canonical
// bytes, canonical encoding of limb arrays at the edges of their bounds,
// inversion and the square-root power, and the tests and moves that must
// depend on the value alone.
#include <gtest/gtest.h>

#include <random>

#include "curve25519_support.h"

namespace {

using c25519::Bytes;
using c25519::fe_bytes;

template <fe25519_form F>
F limbs(std::initializer_list<int64_t> v) {
  // Limbs not listed stay zero, so {1} is the element 1 and {} is 0. The list must not be longer
  // than the form's limb array. The cast fits the values to the form's own limb type.
  F f{};
  int i = 0;
  for (int64_t x : v) f.v[i++] = static_cast<std::remove_cvref_t<decltype(f.v[0])>>(x);
  return f;
}

// The same value as f after a full carry through a product with 1.
template <fe25519_form F>
Bytes via_product(const F &f) {
  // The product leaves reduced limbs, so encoding it does not lean on the headroom that f itself
  // may use up.
  F one, r;
  fe25519_one(&one);
  fe25519_mul(&r, &f, &one);
  return fe_bytes(r);
}

// Limb arrays at the edges each form's contract allows (sums and
// differences of three reduced elements), and the values p, p - 1 and
// p - 2 written with a top limb that carries.
template <fe25519_form F>
struct Edges;

template <>
struct Edges<fe25519_10> {
  // A reduced element has even limbs up to 2^25 and odd ones up to 2^24 in magnitude, so a sum of
  // three reaches three times that. The last limb has weight 2^230, which makes 2^25 there equal
  // to 2^255.
  static constexpr int64_t e = 3 << 25, o = 3 << 24, top = 1 << 25;
  static std::vector<fe25519_10> bounds() {
    return {
        limbs<fe25519_10>({e, o, e, o, e, o, e, o, e, o}),
        limbs<fe25519_10>({-e, -o, -e, -o, -e, -o, -e, -o, -e, -o}),
        limbs<fe25519_10>({e, -o, e, -o, e, -o, e, -o, e, -o}),
        limbs<fe25519_10>({-1, -1, -1, -1, -1, -1, -1, -1, -1, -1}),
        limbs<fe25519_10>({(1 << 26) - 1, (1 << 25) - 1, (1 << 26) - 1, (1 << 25) - 1, (1 << 26) - 1,
                           (1 << 25) - 1, (1 << 26) - 1, (1 << 25) - 1, (1 << 26) - 1, (1 << 25) - 1}),
    };
  }
  // The value is 2^255 - 19 - v, that is p - v: for v = 1 the limbs -20 and 2^25 give p - 1.
  static fe25519_10 p_minus(int64_t v) { return limbs<fe25519_10>({-19 - v, 0, 0, 0, 0, 0, 0, 0, 0, top}); }
  static fe25519_10 two_p() { return limbs<fe25519_10>({-38, 0, 0, 0, 0, 0, 0, 0, 0, 2 * top}); }
  // Limb 1 has weight 2^26, so 2^26 - 1 * 2^26 = 0: a zero whose limbs are not zero.
  static fe25519_10 carried_zero() { return limbs<fe25519_10>({1 << 26, -1}); }
};

#if defined(QUORIX_CURVE25519_RADIX51)
template <>
struct Edges<fe25519_51> {
  // Three times the 2^52 that bounds a reduced limb. The last limb has weight 2^204, so 2^51 there
  // is again 2^255.
  static constexpr int64_t e = int64_t{3} << 52, top = int64_t{1} << 51;
  static std::vector<fe25519_51> bounds() {
    return {
        limbs<fe25519_51>({e, e, e, e, e}),
        limbs<fe25519_51>({-e, -e, -e, -e, -e}),
        limbs<fe25519_51>({e, -e, e, -e, e}),
        limbs<fe25519_51>({-e, e, -e, e, -e}),
        limbs<fe25519_51>({-1, -1, -1, -1, -1}),
        limbs<fe25519_51>({top - 1, top - 1, top - 1, top - 1, top - 1}),
        limbs<fe25519_51>({-18, 0, 0, 0, top}),  // p + 1
        limbs<fe25519_51>({0, 0, 0, 0, top}),    // 2^255 = 19
    };
  }
  static fe25519_51 p_minus(int64_t v) { return limbs<fe25519_51>({-19 - v, 0, 0, 0, top}); }
  static fe25519_51 two_p() { return limbs<fe25519_51>({-38, 0, 0, 0, 2 * top}); }
  static fe25519_51 carried_zero() { return limbs<fe25519_51>({top, -1}); }
};
#endif

template <class F>
class Fe25519 : public ::testing::Test {};

#if defined(QUORIX_CURVE25519_RADIX51)
using Forms = ::testing::Types<fe25519_10, fe25519_51>;
#else
using Forms = ::testing::Types<fe25519_10>;
#endif
// Runs the tests below once for each form in the list; without the five-limb form, the ten-limb
// one alone.
TYPED_TEST_SUITE(Fe25519, Forms);

TYPED_TEST(Fe25519, DecodingIgnoresBit255AndTakesValuesAbovePModuloP) {
  using F = TypeParam;
  std::mt19937 rng(25519);
  for (int i = 0; i < 50; ++i) {
    Bytes s = c25519::random_bytes(rng, 32);
    Bytes top = s, clear = s;
    top[31] |= 0x80;
    clear[31] &= 0x7f;
    EXPECT_EQ(fe_bytes(c25519::fe_of<F>(top)), fe_bytes(c25519::fe_of<F>(clear)));
  }
  // Once bit 255 is dropped, the largest value 32 bytes can hold is 2^255 - 1 = p + 18, so these
  // 19 values are all the non-canonical ones.
  for (unsigned v = 0; v < 19; ++v)
    EXPECT_EQ(fe_bytes(c25519::fe_of<F>(c25519::p_plus(v))), c25519::small(v)) << v;
}

TYPED_TEST(Fe25519, EncodingIsCanonicalAtTheLimbBounds) {
  using F = TypeParam;
  const auto cases = Edges<F>::bounds();
  // Both sides hold the same value, one encoded straight from limbs at their bounds and one after
  // reduction, so a carry lost in the encoder shows as a difference.
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(fe_bytes(cases[i]), via_product(cases[i])) << i;
  // p itself must encode as 0, and p - 1 must stay as it is: the two sides of the final
  // subtraction.
  EXPECT_EQ(fe_bytes(Edges<F>::p_minus(0)), Bytes(32, 0));
  EXPECT_EQ(fe_bytes(Edges<F>::p_minus(1)), c25519::p_minus_one());
  EXPECT_EQ(via_product(Edges<F>::p_minus(1)), c25519::p_minus_one());
}

TYPED_TEST(Fe25519, InversionAndTheSquareRootPower) {
  using F = TypeParam;
  F z, r, prod;
  fe25519_zero(&z);
  // Zero has no inverse, and the result is 0 with no sign of failure, so a caller that cares must
  // test for zero itself.
  fe25519_invert(&r, &z);
  EXPECT_EQ(fe_bytes(r), Bytes(32, 0));
  fe25519_one(&z);
  fe25519_invert(&r, &z);
  EXPECT_EQ(fe_bytes(r), c25519::small(1));
  std::mt19937 rng(7748);
  for (int i = 0; i < 20; ++i) {
    Bytes s = c25519::random_bytes(rng, 32);
    z = c25519::fe_of<F>(s);
    fe25519_invert(&r, &z);
    fe25519_mul(&prod, &z, &r);
    EXPECT_EQ(fe_bytes(prod), c25519::small(1));
    // (z^((p-5)/8))^8 z^4 = z^(p-1) = 1.
    F w, w8, z4;
    fe25519_pow_p58(&w, &z);
    fe25519_sq(&w8, &w);
    // Output and input are the same element, so the squaring has to read its operand before
    // overwriting it.
    fe25519_sq(&w8, &w8);
    fe25519_sq(&w8, &w8);
    fe25519_sq(&z4, &z);
    fe25519_sq(&z4, &z4);
    fe25519_mul(&w8, &w8, &z4);
    EXPECT_EQ(fe_bytes(w8), c25519::small(1));
  }
  // sqrt(-1) squared is -1.
  const F sqrtm1 = c25519::fe_of<F>(fe_bytes(fe25519_sqrtm1));
  fe25519_sq(&r, &sqrtm1);
  EXPECT_EQ(fe_bytes(r), c25519::p_minus_one());
}

TYPED_TEST(Fe25519, SwapAndMoveTouchAllLimbsOnlyWhenAsked) {
  using F = TypeParam;
  F a, b;
  for (size_t i = 0; i < std::size(a.v); ++i) {
    // No limb is zero and no limb of a equals its counterpart in b, so a limb that a swap or move
    // leaves out shows up in the comparison.
    a.v[i] = static_cast<std::remove_cvref_t<decltype(a.v[0])>>(i + 1);
    b.v[i] = -a.v[i];
  }
  for (unsigned bit : {0u, 1u}) {
    F x = a, y = b;
    fe25519_cswap(&x, &y, bit);
    // Compares the raw limbs, because a swap or move must carry them over unchanged and not merely
    // keep the value.
    EXPECT_EQ(0, memcmp(&x, bit != 0 ? &b : &a, sizeof x));
    EXPECT_EQ(0, memcmp(&y, bit != 0 ? &a : &b, sizeof y));
    // The swap may have put b into x, so x is set back before the move is tried.
    x = a;
    fe25519_cmov(&x, &b, bit);
    EXPECT_EQ(0, memcmp(&x, bit != 0 ? &b : &a, sizeof x));
  }
}

TYPED_TEST(Fe25519, SignAndZeroTestsDependOnTheValueOnly) {
  using F = TypeParam;
  // Negative means that the lowest bit of the canonical encoding is set, whatever the signs of the
  // limbs. So 1 and p - 2, both odd, are negative, while -1 is not, because it encodes as the even
  // p - 1. Likewise p, 2p and the carried zero count as zero although their limbs are not.
  struct Case {
    F f;
    int negative, nonzero;
  } cases[] = {
      {limbs<F>({1}), 1, 1},
      {Edges<F>::p_minus(2), 1, 1},
      {limbs<F>({}), 0, 0},
      {Edges<F>::p_minus(1), 0, 1},
      {Edges<F>::p_minus(0), 0, 0},
      {Edges<F>::two_p(), 0, 0},
      {Edges<F>::carried_zero(), 0, 0},
      {limbs<F>({-1}), 0, 1},  // p - 1
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(fe25519_is_negative(&cases[i].f), cases[i].negative) << i;
    EXPECT_EQ(fe25519_is_nonzero(&cases[i].f), cases[i].nonzero) << i;
  }
}

}  // namespace
