// The Curve448 field and scalars at their boundaries, where a carry or a
// borrow chain that is one limb short shows.
#include <gtest/gtest.h>

#include "curve448_support.h"
#include "tests/support/digest_feed.h"

namespace {

using namespace c448test;

// Drives the field and scalar routines with values next to 0, p and q, where the right answer is
// known in advance or follows from an identity. Results are compared as canonical hex or through
// the masks that the routines return, where kTrue is all ones and 0 means no. Several inputs are
// deliberately unreduced, since gf_from ignores a refusal and keeps the limbs. Each test builds
// its own values, so their order does not matter.
TEST(Curve448Field, DeserializeAcceptsExactlyTheValuesBelowP) {
  const struct {
    Bytes in;
    mask_t ok;
  } cases[] = {
      {p_plus(0), 0}, {p_plus(1), 0}, {Bytes(56, 0xff), 0}, {le_small(0), kTrue}, {le_small(1), kTrue},
  };
  Bytes p_minus_1 = p_plus(0);
  // The low byte of p is ff, so fe gives p - 1, the largest value accepted.
  p_minus_1[0] = 0xfe;
  gf x;
  EXPECT_EQ(gf_deserialize(x, p_minus_1.data(), 1, 0), kTrue);
  for (auto &c : cases) {
    EXPECT_EQ(gf_deserialize(x, c.in.data(), 1, 0), c.ok) << qtest::hex(c.in.data(), c.in.size());
  }
  // A refused value still fills the limbs: 2^448 - 1 = p + 2^224.
  Bytes all(56, 0xff);
  (void)gf_deserialize(x, all.data(), 1, 0);
  for (uint32_t limb : x.limb) EXPECT_EQ(limb, GF_LIMB_MASK);
  Bytes want = le_small(0);
  // Byte 28 starts at bit 224, so this is 2^224, the residue of 2^448 - 1.
  want[28] = 1;
  EXPECT_EQ(gf_hex(x), qtest::hex(want.data(), want.size()));
  // The high mask clears bits of the top byte before the comparison.
  EXPECT_EQ(gf_deserialize(x, all.data(), 1, 0x80), kTrue);
}

TEST(Curve448Field, SerializeReducesWeakValues) {
  gf x = MODULUS;
  // The low limb of p is already full, so adding 5 goes past GF_LIMB_MASK and leaves a carry for
  // gf_serialize to resolve.
  x.limb[0] += 5;  // p + 5, weakly reduced
  EXPECT_EQ(gf_hex(x), qtest::hex(le_small(5).data(), 56));
  EXPECT_EQ(gf_hex(MODULUS), qtest::hex(le_small(0).data(), 56));
  gf y = gf_from(p_plus(0));
  EXPECT_EQ(gf_eq(y, ZERO), kTrue);
}

TEST(Curve448Field, SignsAndEquality) {
  gf two, half, pm1, lo_half, hi_half;
  gf_add(two, ONE, ONE);
  gf_invert(half, two);
  gf_sub(pm1, ZERO, ONE);
  gf_sub(lo_half, half, ONE);  // 1/2 - 1 = (p - 1)/2
  gf_add(hi_half, lo_half, ONE);
  // The high bit separates the two halves of the field. With 7 in place of p, 1/2 is 4, so 3 is
  // the last low value and 4 the first high one.
  EXPECT_EQ(gf_hibit(lo_half), 0u);
  EXPECT_EQ(gf_hibit(hi_half), kTrue);
  EXPECT_EQ(gf_eq(hi_half, half), kTrue);  // (p + 1)/2
  gf twice;
  gf_add(twice, lo_half, lo_half);
  EXPECT_EQ(gf_eq(twice, pm1), kTrue);
  EXPECT_EQ(gf_lobit(ONE), kTrue);
  EXPECT_EQ(gf_lobit(two), 0u);
  EXPECT_EQ(gf_lobit(pm1), 0u);  // p - 1 is even
  EXPECT_EQ(gf_eq(MODULUS, ZERO), kTrue);
  EXPECT_EQ(gf_eq(ONE, two), 0u);
}

TEST(Curve448Field, InverseSquareRootAndInverse) {
  gf a;
  // Zero yields 0 with a false verdict, so callers cannot take the mask alone to mean that the
  // root is unusable.
  EXPECT_EQ(gf_isr(a, ZERO), 0u);
  EXPECT_EQ(gf_eq(a, ZERO), kTrue);
  EXPECT_EQ(gf_isr(a, ONE), kTrue);
  EXPECT_EQ(gf_eq(a, ONE), kTrue);
  gf_invert(a, ZERO);
  EXPECT_EQ(gf_eq(a, ZERO), kTrue);

  // -1 is no square (p = 3 mod 4); 4 is, with 1/sqrt = +-1/2.
  gf minus_one;
  gf_sub(minus_one, ZERO, ONE);
  EXPECT_EQ(gf_isr(a, minus_one), 0u);
  gf four;
  gf_mulw_unsigned(four, ONE, 4);
  ASSERT_EQ(gf_isr(a, four), kTrue);
  gf t;
  // a is 1/2 or -1/2, so 2a is 1 or -1, and squaring removes the choice of sign.
  gf_mulw_unsigned(t, a, 2);
  gf tt;
  gf_sqr(tt, t);
  EXPECT_EQ(gf_eq(tt, ONE), kTrue);

  for (uint32_t seed = 1; seed < 20; seed++) {
    Bytes r = qtest::pseudo_random(56, seed);
    // Clearing the top bit keeps r below 2^447 and therefore below p.
    r[55] &= 0x7f;
    gf x = gf_from(r), y, z;
    gf_invert(y, x);
    gf_mul(z, x, y);
    EXPECT_EQ(gf_eq(z, ONE), kTrue) << seed;
    // Output and input are the same object, so the inversion must not overwrite limbs it still has
    // to read.
    gf_invert(x, x);  // in place
    EXPECT_EQ(gf_eq(x, y), kTrue) << seed;
  }
}

TEST(Curve448Field, ConditionalSwapAndNegation) {
  gf a = gf_from(le_small(7)), b = gf_from(le_small(9));
  gf_cond_swap(a, b, 0);
  EXPECT_EQ(gf_eq(a, gf_from(le_small(7))), kTrue);
  // The condition is a full mask, all ones or zero, and not a 0 or 1 flag.
  gf_cond_swap(a, b, kTrue);
  EXPECT_EQ(gf_eq(a, gf_from(le_small(9))), kTrue);
  EXPECT_EQ(gf_eq(b, gf_from(le_small(7))), kTrue);
  gf_cond_neg(a, 0);
  EXPECT_EQ(gf_eq(a, gf_from(le_small(9))), kTrue);
  gf_cond_neg(a, kTrue);
  gf s;
  gf_add(s, a, gf_from(le_small(9)));
  EXPECT_EQ(gf_eq(s, ZERO), kTrue);
}

TEST(Curve448Scalar, HalvingSubtractionAndDecoding) {
  curve448_scalar h;
  // 1 is odd, so halving has to add q first, giving (q + 1)/2. In the lowest bytes f3 44 becomes
  // f4 44, and half of that is 7a 22, as in the constant below.
  curve448_scalar_halve(h, curve448_scalar_one);
  curve448_scalar two = sc_from({2});
  curve448_scalar back;
  curve448_scalar_add(back, h, h);
  EXPECT_EQ(sc_hex(back), sc_hex(curve448_scalar_one));
  curve448_scalar_mul(back, h, two);
  EXPECT_EQ(sc_hex(back), sc_hex(curve448_scalar_one));
  const char half_q_plus_1[] =
      "7a22ac554961bc91aac7e2463961b610481b6bd7a46d27e2f41165beffffffffffffffffffffffffffffffffffffffffffffffffffffff1f";
  EXPECT_EQ(sc_hex(h), half_q_plus_1);

  curve448_scalar c = sc_from({5}), d;
  curve448_scalar_sub(d, curve448_scalar_zero, c);
  Bytes q_minus_5 = le_bytes(kOrderHex);
  // The low byte f3 becomes ee without a borrow, so changing one byte is enough.
  q_minus_5[0] -= 5;
  EXPECT_EQ(sc_hex(d), qtest::hex(q_minus_5.data(), 56));
  // With no borrow q must not be added back: the result is 0 and not q.
  curve448_scalar_sub(d, curve448_scalar_zero, curve448_scalar_zero);
  EXPECT_EQ(sc_hex(d), sc_hex(curve448_scalar_zero));

  Bytes q = le_bytes(kOrderHex);
  curve448_scalar s;
  EXPECT_EQ(curve448_scalar_decode(s, q.data()), 0u);
  // A refused decode leaves s at zero.
  EXPECT_EQ(sc_hex(s), sc_hex(curve448_scalar_zero));
  q[0] -= 1;
  EXPECT_EQ(curve448_scalar_decode(s, q.data()), kTrue);
  EXPECT_EQ(sc_hex(s), qtest::hex(q.data(), 56));

  // A 57-byte string with a zero top byte is its first 56 bytes mod q;
  // q + 1 in 57 bytes reduces to 1.
  Bytes q1 = le_bytes(kOrderHex);
  q1[0] += 1;
  q1.push_back(0);
  EXPECT_EQ(sc_hex(sc_from(q1)), sc_hex(curve448_scalar_one));
  EXPECT_EQ(sc_hex(sc_from({})), sc_hex(curve448_scalar_zero));
  // q * 2^448 + 3 in 112 bytes, and with two more zero bytes, is 3.
  Bytes big = le_small(3);
  Bytes qb = le_bytes(kOrderHex);
  // The low 56 bytes hold 3 and the high 56 hold q, so the upper half must vanish mod q.
  big.insert(big.end(), qb.begin(), qb.end());
  EXPECT_EQ(sc_hex(sc_from(big)), sc_hex(sc_from({3})));
  big.push_back(0);
  big.push_back(0);
  EXPECT_EQ(sc_hex(sc_from(big)), sc_hex(sc_from({3})));
}

}  // namespace
