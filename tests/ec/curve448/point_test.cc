// Points on the internal curve: the base tables recomputed with the
// toolkit's own point arithmetic, the crossings to and from Ed448, the comb
// and the double-scalar product against each other.
#include <gtest/gtest.h>

#include <cstring>

#include "curve448_support.h"
#include "include/internal/curve448.h"
#include "tests/support/digest_feed.h"

namespace {

using namespace c448test;

curve448_point base_prime() {
  curve448_point b;
  Bytes enc = ed448_base();
  EXPECT_EQ(curve448_point_decode_eddsa(b, enc.data()), kTrue);
  return b;
}

curve448_point add_points(const curve448_point &a, const curve448_point &b) {
  precomp_point_z pz;
  pt_to_precomp_z(pz, b);
  curve448_point out = a;
  add_precomp_z_to_pt(out, pz, false);
  return out;
}

curve448_point neg_point(const curve448_point &a) {
  curve448_point n = a;
  gf_sub(n.x, ZERO, a.x);
  gf_sub(n.t, ZERO, a.t);
  return n;
}

// An affine entry ((y - x)/2, (y + x)/2, d'xy) is the point when
// 2a = y - x, 2b = y + x and c = -39082 xy, with x, y affine.
bool entry_is(const precomp_point &e, const curve448_point &p) {
  gf zi, x, y, t1, t2;
  gf_invert(zi, p.z);
  gf_mul(x, p.x, zi);
  gf_mul(y, p.y, zi);
  mask_t ok = kTrue;
  gf_add(t1, e.a, e.a);
  gf_sub(t2, y, x);
  ok &= gf_eq(t1, t2);
  gf_add(t1, e.b, e.b);
  gf_add(t2, y, x);
  ok &= gf_eq(t1, t2);
  gf_mul(t1, x, y);
  gf_mulw_unsigned(t2, t1, TWISTED_D_NEG);
  gf_sub(t2, ZERO, t2);
  ok &= gf_eq(e.c, t2);
  return ok == kTrue;
}

TEST(Curve448Point, TablesRecomputeFromTheBasePoint) {
  const curve448_point b = base_prime();
  ASSERT_EQ(curve448_point_valid(b), kTrue);

  // (2i + 1) B' for the window table.
  curve448_point twice;
  point_double_internal(twice, b, false);
  curve448_point odd = b;
  for (int i = 0; i < 32; i++) {
    EXPECT_TRUE(entry_is(curve448_wnaf_base[i], odd)) << "window " << i;
    odd = add_points(odd, twice);
  }

  // Teeth 2^(18(5j + t)) B' by doubling, then every signed sum.
  curve448_point tooth[COMB_COUNT * COMB_TEETH];
  tooth[0] = b;
  for (int n = 1; n < COMB_COUNT * COMB_TEETH; n++) {
    tooth[n] = tooth[n - 1];
    for (int k = 0; k < COMB_SPACING; k++) point_double_internal(tooth[n], tooth[n], false);
  }
  for (int j = 0; j < COMB_COUNT; j++) {
    for (int k = 0; k < COMB_ENTRIES; k++) {
      curve448_point acc = tooth[COMB_TEETH * j + COMB_TEETH - 1];
      for (int t = 0; t < COMB_TEETH - 1; t++) {
        const curve448_point &th = tooth[COMB_TEETH * j + t];
        acc = add_points(acc, (k >> t) & 1 ? th : neg_point(th));
      }
      EXPECT_TRUE(entry_is(curve448_precomputed_base[j * COMB_ENTRIES + k], acc)) << "comb " << j << " entry " << k;
    }
  }
}

TEST(Curve448Point, DecodingRefusesNonPointsAndTheIdentity) {
  Bytes identity(57, 0);
  identity[0] = 1;
  Bytes y_is_p = p_plus(0);
  y_is_p.push_back(0);
  Bytes y_above_p = p_plus(3);
  y_above_p.push_back(0);
  Bytes base = ed448_base();
  Bytes low_bits = base;
  low_bits[56] |= 0x01;
  Bytes minus_one = p_plus(0);
  minus_one[0] = 0xfe;
  minus_one.push_back(0);
  const Bytes refused[] = {identity, y_is_p, y_above_p, low_bits, minus_one};
  curve448_point p;
  for (auto &enc : refused) EXPECT_EQ(curve448_point_decode_eddsa(p, enc.data()), 0u) << qtest::hex(enc.data(), 57);
  // y = 2 gives no square: not on Ed448.
  Bytes y2(57, 0);
  y2[0] = 2;
  EXPECT_EQ(curve448_point_decode_eddsa(p, y2.data()), 0u);
  EXPECT_EQ(krvn_ed448_pubkey_verify(base.data(), 57), 1);
  EXPECT_EQ(krvn_ed448_pubkey_verify(base.data(), 56), 0);
  EXPECT_EQ(krvn_ed448_pubkey_verify(identity.data(), 57), 0);
}

TEST(Curve448Point, DecodeThenEncodeMultipliesByFour) {
  // The decoded base point is the comb's base; its encoding is 4B.
  const curve448_point b = base_prime();
  curve448_point c;
  curve448_precomputed_scalarmul(c, curve448_precomputed_base, sc_from({1}));
  EXPECT_EQ(curve448_point_eq(c, b), kTrue);
  uint8_t from_decoded[57], from_comb[57];
  curve448_point_encode_eddsa(from_decoded, b);
  curve448_point_encode_eddsa(from_comb, c);
  EXPECT_EQ(qtest::hex(from_decoded, 57), qtest::hex(from_comb, 57));

  // P = 12B (the comb's 3, encoded): decoding and encoding again gives
  // 48B, the encoding of the comb's 12.
  uint8_t twelve_b[57], round_trip[57], forty_eight_b[57];
  curve448_point m, d;
  curve448_precomputed_scalarmul(m, curve448_precomputed_base, sc_from({3}));
  curve448_point_encode_eddsa(twelve_b, m);
  ASSERT_EQ(curve448_point_decode_eddsa(d, twelve_b), kTrue);
  curve448_point_encode_eddsa(round_trip, d);
  curve448_precomputed_scalarmul(m, curve448_precomputed_base, sc_from({12}));
  curve448_point_encode_eddsa(forty_eight_b, m);
  EXPECT_EQ(qtest::hex(round_trip, 57), qtest::hex(forty_eight_b, 57));
}

TEST(Curve448Point, CombAgreesWithDoubleScalarAndEdgeScalars) {
  curve448_point identity = curve448_point_identity, p;
  Bytes q = le_bytes(kOrderHex);
  Bytes q_plus_1 = q;
  q_plus_1[0] += 1;
  // 0 and q give the identity (up to the 2-torsion); 1 and q + 1 give B'.
  const struct {
    Bytes s;
    bool is_identity;
  } edges[] = {{{}, true}, {q, true}, {{1}, false}, {q_plus_1, false}};
  const curve448_point b = base_prime();
  for (auto &e : edges) {
    curve448_precomputed_scalarmul(p, curve448_precomputed_base, sc_from(e.s));
    EXPECT_EQ(curve448_point_eq(p, e.is_identity ? identity : b), kTrue);
    EXPECT_EQ(curve448_point_valid(p), kTrue);
  }

  wnaf_step steps[wnaf_room(WNAF_VAR_BITS)];
  EXPECT_EQ(recode_wnaf(steps, curve448_scalar_zero, WNAF_VAR_BITS), 0);
  EXPECT_EQ(steps[0].power, -1);
  curve448_base_double_scalarmul(p, curve448_scalar_zero, b, curve448_scalar_zero);
  EXPECT_EQ(curve448_point_eq(p, identity), kTrue);

  for (uint32_t seed = 1; seed <= 8; seed++) {
    curve448_scalar s1 = sc_from(qtest::pseudo_random(64, seed));
    curve448_scalar s2 = sc_from(qtest::pseudo_random(64, seed + 100));
    curve448_point c1;
    curve448_precomputed_scalarmul(c1, curve448_precomputed_base, s1);
    // s2 = 0: s1 B'.
    curve448_base_double_scalarmul(p, s1, b, curve448_scalar_zero);
    EXPECT_EQ(curve448_point_eq(p, c1), kTrue) << seed;
    // s1 B' + s2 P with P = B' is (s1 + s2) B'; with s1 = 0 and P = s1 B',
    // (s1 s2) B'.
    curve448_scalar sum;
    curve448_scalar_add(sum, s1, s2);
    curve448_point want;
    curve448_precomputed_scalarmul(want, curve448_precomputed_base, sum);
    curve448_base_double_scalarmul(p, s1, b, s2);
    EXPECT_EQ(curve448_point_eq(p, want), kTrue) << seed;
    curve448_base_double_scalarmul(p, curve448_scalar_zero, c1, s2);
    curve448_scalar prod;
    curve448_scalar_mul(prod, s1, s2);
    curve448_precomputed_scalarmul(want, curve448_precomputed_base, prod);
    EXPECT_EQ(curve448_point_eq(p, want), kTrue) << seed;
  }
}

TEST(Curve448Point, EqualityIgnoresTheTwoTorsionPoint) {
  curve448_point b = base_prime(), other = b;
  gf_sub(other.x, ZERO, b.x);
  gf_sub(other.y, ZERO, b.y);
  EXPECT_EQ(curve448_point_eq(b, other), kTrue);
  point_double_internal(other, b, false);
  EXPECT_EQ(curve448_point_eq(b, other), 0u);
}

}  // namespace
