// Every entry of the base point's constant tables, recomputed with this
// code's own point arithmetic from the encoding of B, and every stored limb
// within the bounds a product accepts.
#include <gtest/gtest.h>

#include "curve25519_support.h"

namespace {

using c25519::Bytes;

// Rebuilds both constant tables from B and compares them entry by entry. The test walks the
// multiples with add, affine brings each one to Z = 1 and to the three values an entry stores, and
// expect_entry compares these as canonical bytes before it checks the limbs. Since the arithmetic
// is the code's own, a fault shared by it and the tables is not ruled out here; CurveConstants
// ties d and 2d to their definition separately.
struct Affine {
  Bytes yplusx, yminusx, xy2d;
};

Affine affine(const ed25519_point_ext &p) {
  fe25519 zi, x, y, t;
  fe25519_invert(&zi, &p.Z);
  fe25519_mul(&x, &p.X, &zi);
  fe25519_mul(&y, &p.Y, &zi);
  Affine a;
  fe25519_add(&t, &y, &x);
  a.yplusx = c25519::fe_bytes(t);
  fe25519_sub(&t, &y, &x);
  a.yminusx = c25519::fe_bytes(t);
  fe25519_mul(&t, &x, &y);
  fe25519_mul(&t, &t, &ed25519_2d);
  a.xy2d = c25519::fe_bytes(t);
  return a;
}

void expect_entry(const ed25519_point_precomp &stored, const ed25519_point_ext &want, const std::string &where) {
  const Affine a = affine(want);
  EXPECT_EQ(c25519::fe_bytes(stored.yplusx), a.yplusx) << where;
  EXPECT_EQ(c25519::fe_bytes(stored.yminusx), a.yminusx) << where;
  EXPECT_EQ(c25519::fe_bytes(stored.xy2d), a.xy2d) << where;
  // Equal bytes say nothing about limb size, because one field value has many limb forms, so the
  // bounds are checked on their own.
  for (const fe25519 *f : {&stored.yplusx, &stored.yminusx, &stored.xy2d})
    for (size_t i = 0; i < std::size(f->v); ++i) {
#if defined(QUORIX_CURVE25519_RADIX51)
      EXPECT_GE(f->v[i], 0) << where << " limb " << i;
      EXPECT_LT(f->v[i], int64_t{1} << 51) << where << " limb " << i;
#else
      // Limbs here are signed and alternate between 26 and 25 bits, so their magnitude is about
      // 2^25 at even and 2^24 at odd indices, with 32 of slack.
      const int32_t bound = (i % 2 == 0 ? 1 << 25 : 1 << 24) + 32;
      EXPECT_LE(f->v[i] < 0 ? -f->v[i] : f->v[i], bound) << where << " limb " << i;
#endif
    }
}

ed25519_point_ext add(const ed25519_point_ext &p, const ed25519_point_ext &q) {
  ed25519_point_cached qc;
  ed25519_ext_to_cached(&qc, &q);
  ed25519_point_completed r;
  ed25519_point_add_cached(&r, &p, &qc);
  ed25519_point_ext e;
  ed25519_completed_to_ext(&e, &r);
  return e;
}

TEST(Ed25519Tables, EveryEntryIsItsMultipleOfB) {
  ed25519_point_ext B;
  const Bytes enc = qtest::unhex("5866666666666666666666666666666666666666666666666666666666666666");
  ASSERT_EQ(ed25519_point_decode_vartime(&B, enc.data()), 0);

  ed25519_point_ext row = B;  // 256^i B
  for (int i = 0; i < 32; ++i) {
    // At step j, m is (j + 1) times the row's point: entry 0 is the point itself and entry 7 is
    // eight times it.
    ed25519_point_ext m = row;
    for (int j = 0; j < 8; ++j) {
      expect_entry(ed25519_base_table[i][j], m, "row " + std::to_string(i) + " entry " + std::to_string(j));
      m = add(m, row);
    }
    // Eight doublings multiply by 2^8 = 256 and lead to the next row. add serves as doubling
    // because the addition law also holds for equal points.
    for (int k = 0; k < 8; ++k) row = add(row, row);
  }
  const ed25519_point_ext B2 = add(B, B);
  ed25519_point_ext odd = B;
  for (int j = 0; j < 8; ++j) {
    expect_entry(ed25519_base_odd_multiples[j], odd, "odd multiple " + std::to_string(2 * j + 1));
    // Steps of 2B from B give the odd multiples: j = 3 holds B + 3 * 2B = 7B.
    odd = add(odd, B2);
  }
}

TEST(Ed25519Tables, CurveConstants) {
  // d = -121665 / 121666.
  fe25519 d121666, k;
  fe25519_zero(&k);
  k.v[0] = 121666;
  // Multiplying out, d * 121666 = -121665, avoids an inversion. Both numbers fit in the lowest
  // limb, which may be negative.
  fe25519_mul(&d121666, &ed25519_d, &k);
  fe25519 minus;
  fe25519_zero(&minus);
  minus.v[0] = -121665;
  EXPECT_EQ(c25519::fe_bytes(d121666), c25519::fe_bytes(minus));
  fe25519 twice;
  fe25519_add(&twice, &ed25519_d, &ed25519_d);
  EXPECT_EQ(c25519::fe_bytes(twice), c25519::fe_bytes(ed25519_2d));
}

}  // namespace
