// GF(2^255 - 19): decoding of non-canonical bytes, canonical encoding of
// limb arrays at the edges of their bounds, inversion, and the tests and
// moves that must depend on the value alone.
#include <gtest/gtest.h>

#include <random>

#include "curve25519/curve25519_support.h"

namespace {

using c25519::Bytes;
using c25519::fe_bytes;
using c25519::fe_of;

// Fills from the lowest limb up and leaves the rest zero, so limbs({1}) is the number 1 and
// limbs({}) is 0. No carry is done: the functions under test get the limbs exactly as written,
// including negative and oversized ones. A list must not be longer than the limb array.
fe25519 limbs(std::initializer_list<int32_t> v) {
  fe25519 f{};
  int i = 0;
  for (int32_t x : v) f.v[i++] = x;
  return f;
}

// The same value as f after a full carry through a product with 1.
Bytes via_product(const fe25519 &f) {
  fe25519 one, r;
  fe25519_one(&one);
  fe25519_mul(&r, &f, &one);
  return fe_bytes(r);
}

TEST(Fe25519, DecodingIgnoresBit255AndTakesValuesAbovePModuloP) {
  std::mt19937 rng(25519);
  for (int i = 0; i < 50; ++i) {
    Bytes s = c25519::random_bytes(rng, 32);
    Bytes top = s, clear = s;
    top[31] |= 0x80;
    clear[31] &= 0x7f;
    EXPECT_EQ(fe_bytes(fe_of(top)), fe_bytes(fe_of(clear)));
  }
  // The 19 values p to p + 18 = 2^255 - 1 are all the 255-bit strings that are not canonical, so
  // this loop covers them completely; p + v must come back as v.
  for (unsigned v = 0; v < 19; ++v) EXPECT_EQ(fe_bytes(fe_of(c25519::p_plus(v))), c25519::small(v)) << v;
}

TEST(Fe25519, EncodingIsCanonicalAtTheLimbBounds) {
  // Even limbs hold 26 bits and odd ones 25, so limb 9 has weight 2^230. The value o = 2^25 in
  // that place therefore stands for 2^255, and -19 in limb 0 makes the sum exactly p.
  const int32_t e = 1 << 26, o = 1 << 25;  // twice the reduced bounds
  const fe25519 cases[] = {
      limbs({e, o, e, o, e, o, e, o, e, o}),
      limbs({-e, -o, -e, -o, -e, -o, -e, -o, -e, -o}),
      limbs({e, -o, e, -o, e, -o, e, -o, e, -o}),
      limbs({-1, -1, -1, -1, -1, -1, -1, -1, -1, -1}),
      limbs({-19, 0, 0, 0, 0, 0, 0, 0, 0, o}),  // p
      limbs({-20, 0, 0, 0, 0, 0, 0, 0, 0, o}),  // p - 1
      limbs({e - 1, o - 1, e - 1, o - 1, e - 1, o - 1, e - 1, o - 1, e - 1, o - 1}),
  };
  // Encoding the raw limbs must agree with encoding them after a multiplication has carried them.
  for (const auto &f : cases) EXPECT_EQ(fe_bytes(f), via_product(f));
  EXPECT_EQ(fe_bytes(cases[4]), Bytes(32, 0));
  EXPECT_EQ(fe_bytes(cases[5]), c25519::p_minus_one());
}

TEST(Fe25519, InversionAndTheSquareRootPower) {
  fe25519 z, r, prod;
  fe25519_zero(&z);
  fe25519_invert(&r, &z);
  // Zero has no inverse; the function is expected to answer 0 for it.
  EXPECT_EQ(fe_bytes(r), Bytes(32, 0));
  fe25519_one(&z);
  fe25519_invert(&r, &z);
  EXPECT_EQ(fe_bytes(r), c25519::small(1));
  std::mt19937 rng(7748);
  for (int i = 0; i < 20; ++i) {
    Bytes s = c25519::random_bytes(rng, 32);
    z = fe_of(s);
    fe25519_invert(&r, &z);
    fe25519_mul(&prod, &z, &r);
    // This holds only for z != 0 mod p, since the inverse of zero is given as 0. The fixed seed
    // makes each run use the same inputs.
    EXPECT_EQ(fe_bytes(prod), c25519::small(1));
    // (z^((p-5)/8))^8 z^4 = z^(p-1) = 1.
    fe25519 w, w8;
    fe25519_pow_p58(&w, &z);
    fe25519_sq(&w8, &w);
    // Squaring in place and the product below also check that output and input may be the same
    // object.
    fe25519_sq(&w8, &w8);
    fe25519_sq(&w8, &w8);
    fe25519 z4;
    fe25519_sq(&z4, &z);
    fe25519_sq(&z4, &z4);
    fe25519_mul(&w8, &w8, &z4);
    EXPECT_EQ(fe_bytes(w8), c25519::small(1));
  }
  // sqrt(-1) squared is -1.
  fe25519_sq(&r, &fe25519_sqrtm1);
  EXPECT_EQ(fe_bytes(r), c25519::p_minus_one());
}

TEST(Fe25519, SwapAndMoveTouchAllLimbsOnlyWhenAsked) {
  const fe25519 a = limbs({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  const fe25519 b = limbs({-1, -2, -3, -4, -5, -6, -7, -8, -9, -10});
  for (unsigned bit : {0u, 1u}) {
    fe25519 x = a, y = b;
    fe25519_cswap(&x, &y, bit);
    // The limbs themselves are compared, not the encodings, so a changed representation of the
    // same value would also fail. The two operands differ in each limb, which makes a skipped limb
    // visible.
    EXPECT_EQ(0, memcmp(&x, bit != 0 ? &b : &a, sizeof x));
    EXPECT_EQ(0, memcmp(&y, bit != 0 ? &a : &b, sizeof y));
    x = a;
    fe25519_cmov(&x, &b, bit);
    EXPECT_EQ(0, memcmp(&x, bit != 0 ? &b : &a, sizeof x));
  }
}

// The sign is the low bit of the canonical encoding, not of limb 0. The last case shows the
// difference: limb 0 is -1, which is odd, but the value is p - 1, which is even, so it counts as
// not negative. In the same way p and 2p must test as zero although their limbs are not.
TEST(Fe25519, SignAndZeroTestsDependOnTheValueOnly) {
  const int32_t o = 1 << 25;
  struct Case {
    fe25519 f;
    int negative, nonzero;
  } cases[] = {
      {limbs({1}), 1, 1},
      {limbs({-21, 0, 0, 0, 0, 0, 0, 0, 0, o}), 1, 1},          // p - 2
      {limbs({}), 0, 0},
      {limbs({-20, 0, 0, 0, 0, 0, 0, 0, 0, o}), 0, 1},          // p - 1
      {limbs({-19, 0, 0, 0, 0, 0, 0, 0, 0, o}), 0, 0},          // p
      {limbs({-38, 0, 0, 0, 0, 0, 0, 0, 0, 2 * o}), 0, 0},      // 2p
      {limbs({1 << 26, -1, 0, 0, 0, 0, 0, 0, 0, 0}), 0, 0},     // 2^26 - 2^26
      {limbs({-1, 0, 0, 0, 0, 0, 0, 0, 0, 0}), 0, 1},           // p - 1 as -1
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(fe25519_is_negative(&cases[i].f), cases[i].negative) << i;
    EXPECT_EQ(fe25519_is_nonzero(&cases[i].f), cases[i].nonzero) << i;
  }
}

}  // namespace
