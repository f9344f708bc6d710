// edwards25519 points: decoding at its edges, the group law through every
// addition form, the fixed-base and double products, the table selection
// and the sliding-window digits.
#include <gtest/gtest.h>

#include <random>

#include "curve25519_support.h"

namespace {

using c25519::Bytes;
using qtest::unhex;

// Tests the point layer by reaching the same point along two routes. Group-law results are
// compared as 32-byte encodings, which makes points with different Z comparable. Inputs come from
// decode; the addition and doubling calls write a completed point, which to_ext makes fit for
// encoding or for a further addition, while to_precomp builds an operand shaped like a table
// entry. The expected value comes from another formula, from base_times or from digits summed
// here. Random inputs use fixed seeds, so a failure repeats.
const Bytes kBase = unhex("5866666666666666666666666666666666666666666666666666666666666666");
const Bytes kNeutral = c25519::small(1);

// A failed decode is recorded but does not end the test, and the caller gets whatever p then
// holds. Use this for encodings that must decode.
ed25519_point_ext decode(const Bytes &s) {
  ed25519_point_ext p;
  EXPECT_EQ(ed25519_point_decode_vartime(&p, s.data()), 0) << qtest::hex(s.data(), 32);
  return p;
}

ed25519_point_ext to_ext(const ed25519_point_completed &r) {
  ed25519_point_ext e;
  ed25519_completed_to_ext(&e, &r);
  return e;
}

ed25519_point_precomp to_precomp(const ed25519_point_ext &p) {
  // Affine (Z = 1) first, then y + x, y - x and 2dxy.
  fe25519 zi, x, y;
  fe25519_invert(&zi, &p.Z);
  fe25519_mul(&x, &p.X, &zi);
  fe25519_mul(&y, &p.Y, &zi);
  ed25519_point_precomp q;
  fe25519_add(&q.yplusx, &y, &x);
  fe25519_sub(&q.yminusx, &y, &x);
  fe25519_mul(&q.xy2d, &x, &y);
  fe25519_mul(&q.xy2d, &q.xy2d, &ed25519_2d);
  return q;
}

Bytes random_scalar(std::mt19937 &rng) {
  // Reducing 64 random bytes modulo L, rather than 32, keeps the scalar close to uniform. The
  // reduction works in place and leaves its result in the first 32 bytes.
  Bytes s = c25519::random_bytes(rng, 64);
  sc25519_reduce(s.data());
  s.resize(32);
  return s;
}

TEST(Ed25519Point, DecodingAcceptsWhatHasARootAndNothingElse) {
  EXPECT_EQ(c25519::encode(decode(kBase)), kBase);
  Bytes neutral_signed = kNeutral;
  // Bit 255 carries the sign of x. At y = 1 x is zero and has no negative, so this decoder takes
  // the bit and the encoder drops it. p_plus(1) is the same y written unreduced.
  neutral_signed[31] |= 0x80;
  for (const Bytes &s : {kNeutral, neutral_signed, c25519::p_plus(1)}) {
    const auto p = decode(s);
    EXPECT_EQ(fe25519_is_nonzero(&p.X), 0);
    EXPECT_EQ(c25519::encode(p), kNeutral);
  }
  // y = 0 (a point of order 4) and its non-canonical twin y = p.
  EXPECT_EQ(c25519::encode(decode(c25519::small(0))), c25519::encode(decode(c25519::p_plus(0))));
  ed25519_point_ext p;
  // No x satisfies the curve equation for y = 2, so there is no root to take.
  EXPECT_EQ(ed25519_point_decode_vartime(&p, c25519::small(2).data()), -1);
  Bytes long_key = kBase;
  long_key.push_back(0);
  EXPECT_EQ(krvn_ed25519_public_key_check(kBase.data(), 32), 1);
  // The length alone decides here: the first 32 bytes are still those of a good key.
  EXPECT_EQ(krvn_ed25519_public_key_check(long_key.data(), 33), 0);
  EXPECT_EQ(krvn_ed25519_public_key_check(kBase.data(), 31), 0);
  EXPECT_EQ(krvn_ed25519_public_key_check(c25519::small(2).data(), 32), 0);
}

TEST(Ed25519Point, AdditionFormsAgreeWithDoublingAndTheNeutralElement) {
  std::mt19937 rng(8032);
  const auto B = decode(kBase);
  const auto P = decode(c25519::base_times(random_scalar(rng)));
  const auto O = decode(kNeutral);
  ed25519_point_cached Pc, Oc;
  ed25519_ext_to_cached(&Pc, &P);
  ed25519_ext_to_cached(&Oc, &O);
  const auto Pp = to_precomp(P);
  ed25519_point_completed r;

  // The sums with the neutral element or with an opposite point are where an incomplete addition
  // formula would break down. The Edwards law has no such exceptions, so the ordinary calls must
  // cope.
  ed25519_point_sub_cached(&r, &P, &Pc);
  EXPECT_EQ(c25519::encode(to_ext(r)), kNeutral);
  ed25519_point_sub_precomp(&r, &P, &Pp);
  EXPECT_EQ(c25519::encode(to_ext(r)), kNeutral);
  ed25519_point_add_cached(&r, &P, &Oc);
  EXPECT_EQ(c25519::encode(to_ext(r)), c25519::encode(P));
  ed25519_point_add_precomp(&r, &O, &Pp);
  EXPECT_EQ(c25519::encode(to_ext(r)), c25519::encode(P));

  // Adding P to itself through both addition forms has to match the dedicated doubling.
  ed25519_point_add_cached(&r, &P, &Pc);
  const Bytes twice = c25519::encode(to_ext(r));
  ed25519_point_add_precomp(&r, &P, &Pp);
  EXPECT_EQ(c25519::encode(to_ext(r)), twice);
  ed25519_point_ext_double(&r, &P);
  EXPECT_EQ(c25519::encode(to_ext(r)), twice);
  // 4P by the projective doubling and by adding 2P to itself.
  const auto P2 = to_ext(r);
  // r still holds 2P. It is converted here because the next doubling overwrites r; P2 keeps the
  // extended copy for the addition.
  ed25519_point_proj pp;
  ed25519_completed_to_proj(&pp, &r);
  ed25519_point_double(&r, &pp);
  const Bytes four = c25519::encode(to_ext(r));
  ed25519_point_cached P2c;
  ed25519_ext_to_cached(&P2c, &P2);
  ed25519_point_add_cached(&r, &P2, &P2c);
  EXPECT_EQ(c25519::encode(to_ext(r)), four);
  // B + P - P = B through both forms.
  ed25519_point_add_cached(&r, &B, &Pc);
  const auto BP = to_ext(r);
  ed25519_point_sub_precomp(&r, &BP, &Pp);
  EXPECT_EQ(c25519::encode(to_ext(r)), kBase);
}

TEST(Ed25519Point, FixedBaseProductOfEdgeScalars) {
  // L times B is the neutral element, so L and L + 1 must act like 0 and 1. They are passed
  // unreduced.
  const Bytes L = c25519::order();
  struct {
    Bytes scalar, expect;
  } cases[] = {
      {c25519::small(0), kNeutral},
      {c25519::small(1), kBase},
      {L, kNeutral},
      {c25519::add256(L, c25519::small(1)), kBase},
  };
  for (const auto &c : cases) EXPECT_EQ(c25519::base_times(c.scalar), c.expect);
}

// The paired product and encoding give each point exactly what the single
// ones give, whichever of the two holds the edge scalar.
TEST(Ed25519Point, PairedFixedBaseProductsAndEncodingsMatchSingleOnes) {
  std::mt19937 rng(8032);
  std::vector<Bytes> scalars = {c25519::small(0), c25519::small(1), c25519::order(),
                                c25519::add256(c25519::order(), c25519::small(1))};
  for (int i = 0; i < 6; ++i) scalars.push_back(random_scalar(rng));
  // i takes all ten scalars and j takes indices 0, 3, 6 and 9, that is 0, L + 1 and two random
  // ones: 40 pairs.
  for (size_t i = 0; i < scalars.size(); ++i)
    for (size_t j = 0; j < scalars.size(); j += 3) {
      ed25519_point_ext h1, h2;
      ed25519_scalarmult_base2(&h1, scalars[i].data(), &h2, scalars[j].data());
      Bytes s1(32), s2(32);
      ed25519_point_encode2(s1.data(), &h1, s2.data(), &h2);
      EXPECT_EQ(s1, c25519::base_times(scalars[i])) << i << " " << j;
      EXPECT_EQ(s2, c25519::base_times(scalars[j])) << i << " " << j;
      // Encoding h1 and h2 singly as well tells a wrong paired encoding from a wrong paired
      // product.
      EXPECT_EQ(s1, c25519::encode(h1));
      EXPECT_EQ(s2, c25519::encode(h2));
    }
}

TEST(Ed25519Point, TableSelectionByDigit) {
  // The first row, one from the middle and the last of the 32.
  for (int pos : {0, 17, 31}) {
    for (int b = -8; b <= 8; ++b) {
      ed25519_point_precomp t;
      ed25519_base_table_select(&t, pos, static_cast<signed char>(b));
      ed25519_point_precomp want;
      if (b == 0) {
        // The neutral element is x = 0, y = 1, so y + x and y - x are both 1 and 2dxy is 0.
        fe25519_one(&want.yplusx);
        fe25519_one(&want.yminusx);
        fe25519_zero(&want.xy2d);
      } else {
        // Entry n - 1 holds n times the row's point, so b = -3 reads index 2 and negates it.
        const auto &e = ed25519_base_table[pos][(b < 0 ? -b : b) - 1];
        want = e;
        if (b < 0) {
          // Negation turns (x, y) into (-x, y), which swaps y + x with y - x and changes the sign
          // of 2dxy.
          want.yplusx = e.yminusx;
          want.yminusx = e.yplusx;
          fe25519_neg(&want.xy2d, &e.xy2d);
        }
      }
      // This compares limbs as stored, not field values, so the selection must yield the very
      // limbs that fe25519_neg does.
      EXPECT_EQ(0, memcmp(&t, &want, sizeof t)) << pos << " " << b;
    }
  }
}

// sum r_i 2^i as 32 bytes, with every digit checked on the way.
Bytes digit_sum(const signed char r[256]) {
  std::vector<long> acc(33, 0);
  for (int i = 0; i < 256; ++i) {
    // The digits must be zero or odd and within 15 of zero, since the table of odd multiples holds
    // just B, 3B and so on up to 15B.
    EXPECT_TRUE(r[i] == 0 || ((r[i] & 1) != 0 && r[i] >= -15 && r[i] <= 15)) << i << " " << int{r[i]};
    // Eight digits share a byte position, so an entry stays within 15 * 255 = 3825 either way.
    acc[i / 8] += static_cast<long>(r[i]) * (1L << (i % 8));
  }
  Bytes out(32);
  long carry = 0;
  for (int i = 0; i < 32; ++i) {
    carry += acc[i];
    // A negative sum borrows from the next byte: -1 writes 0xff and leaves a carry of -1.
    out[i] = static_cast<unsigned char>(carry & 0xff);
    carry >>= 8;  // floor, also for negative sums
  }
  // A carry left over would mean a total below zero or of 2^256 and more.
  EXPECT_EQ(carry, 0);
  return out;
}

TEST(Ed25519Point, SlidingDigitsSumToTheScalar) {
  std::mt19937 rng(255);
  // With bits 0 to 254 all set, a carry out of the low digits can run up to digit 255.
  std::vector<Bytes> scalars = {Bytes(32, 0xff), c25519::order(), c25519::small(0)};
  scalars[0][31] = 0x7f;  // 2^255 - 1
  for (int i = 0; i < 30; ++i) scalars.push_back(random_scalar(rng));
  for (const auto &a : scalars) {
    signed char r[256];
    ed25519_slide(r, a.data());
    EXPECT_EQ(digit_sum(r), a) << qtest::hex(a.data(), 32);
  }
}

TEST(Ed25519Point, DoubleProductAgreesWithTheFixedBaseOne) {
  std::mt19937 rng(19);
  const Bytes zero = c25519::small(0);
  const Bytes k = random_scalar(rng);
  // A is k B with k known, so a A + b B can be checked as (a k + b mod L) B through the fixed-base
  // product.
  const auto A = decode(c25519::base_times(k));
  ed25519_point_proj r;
  ed25519_double_scalarmult_vartime(&r, zero.data(), &A, zero.data());
  EXPECT_EQ(fe25519_is_nonzero(&r.X), 0);
  // With both scalars zero the result must be exactly X = 0, Y = Z = 1, which asks more than an
  // equal encoding would.
  EXPECT_EQ(c25519::fe_bytes(r.Y), c25519::small(1));
  EXPECT_EQ(c25519::fe_bytes(r.Z), c25519::small(1));
  for (int i = 0; i < 10; ++i) {
    const Bytes a = random_scalar(rng), b = random_scalar(rng);
    ed25519_double_scalarmult_vartime(&r, zero.data(), &A, b.data());
    EXPECT_EQ(c25519::encode(r), c25519::base_times(b));
    ed25519_double_scalarmult_vartime(&r, a.data(), &A, zero.data());
    Bytes ak(32);
    // muladd takes its factors first and the addend last: a k + 0 here, a k + b below.
    sc25519_muladd(ak.data(), a.data(), k.data(), zero.data());
    EXPECT_EQ(c25519::encode(r), c25519::base_times(ak));
    ed25519_double_scalarmult_vartime(&r, a.data(), &A, b.data());
    Bytes akb(32);
    sc25519_muladd(akb.data(), a.data(), k.data(), b.data());
    EXPECT_EQ(c25519::encode(r), c25519::base_times(akb));
  }
}

}  // namespace
