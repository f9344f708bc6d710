// The stack field's own Montgomery product and square for the P-256 prime
// against the generic four-limb product and the big-number one: the same fully reduced
// words for operands at the prime's edges, limbs of all ones, and at random,
// with the pairs whose value before the final subtraction is at or above p
// (where the masked choice must take the difference) shown to occur.
#include "crypto/ec/ecp_ladder_words.h"
#include "include/internal/cpuid.h"
#include "ec_mult/mult_support.h"

namespace {

using namespace ectest;

#if defined(KRVN_BN_LIMBS_ADX)

using V = ec::words::Value<8>;

struct MontFree {
  void operator()(BN_MONT_CTX *m) const { BN_MONT_CTX_free(m); }
};

Bn from_hex(const char *h) {
  BIGNUM *v = nullptr;
  EXPECT_GT(BN_hex2bn(&v, h), 0);
  return Bn(v);
}

// (a·b + m·p) / 2^256 with m = a·b mod 2^256 (−1/p mod 2^64 is 1 for every
// round, so the rounds' quotients are the low limbs of this one): the value
// the rounds leave before the final subtraction.
bool lands_at_or_above_p(const BIGNUM *a, const BIGNUM *b, const BIGNUM *p, BN_CTX *ctx) {
  Bn t = bn(), m = bn(), q = bn(), minv = bn(), r = word(1);
  BN_lshift(r.get(), r.get(), 256);
  BN_mul(t.get(), a, b, ctx);
  // m = −t/p mod 2^256, which makes t + m·p a multiple of 2^256.
  BN_mod_inverse(minv.get(), p, r.get(), ctx);
  BN_mod_mul(m.get(), t.get(), minv.get(), r.get(), ctx);
  BN_sub(m.get(), r.get(), m.get());
  BN_nnmod(m.get(), m.get(), r.get(), ctx);
  BN_mul(q.get(), m.get(), p, ctx);
  BN_add(t.get(), t.get(), q.get());
  BN_rshift(t.get(), t.get(), 256);
  return BN_cmp(t.get(), p) >= 0;
}

TEST(EcP256Product, MatchesTheGenericAndBigNumberProducts) {
  krvn_cpuid_setup();
  if (!ec::words::adx()) GTEST_SKIP() << "no mulx/adx on this processor";
  Ctx ctx(BN_CTX_new());
  const Bn p = from_hex("FFFFFFFF00000001000000000000000000000000FFFFFFFFFFFFFFFFFFFFFFFF");
  std::unique_ptr<BN_MONT_CTX, MontFree> mont(BN_MONT_CTX_new());
  ASSERT_TRUE(BN_MONT_CTX_set(mont.get(), p.get(), ctx.get()));

  std::vector<Bn> ops = field_operands(p.get());
  for (const char *h : {"8000000000000000000000000000000000000000000000000000000000000000",
                        "FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF0000000000000000",
                        "FFFFFFFF00000000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
                        "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF0000000000000000",
                        "FFFFFFFF00000000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF0000000000000000"})
    ops.push_back(from_hex(h));
  for (int i = 0; i < 34; ++i) ops.push_back(random_below(p.get()));

  V vp;
  ec::words::load(&vp, p.get());
  Bn want = bn(), got = bn();
  int above = 0;
  for (const Bn &a : ops) {
    for (const Bn &b : ops) {
      V va, vb, fast, generic;
      ec::words::load(&va, a.get());
      ec::words::load(&vb, b.get());
      krvn::bn::limbs::fixed::mont4_p256_adx(fast.v, va.v, vb.v, vp.v);
      krvn::bn::limbs::fixed::mont4_adx(generic.v, va.v, vb.v, vp.v, 1);
      ASSERT_TRUE(BN_mod_mul_montgomery(want.get(), a.get(), b.get(), mont.get(), ctx.get()));
      ASSERT_TRUE(ec::words::store(got.get(), fast));
      bn_correct_top(got.get());
      for (int i = 0; i < 4; ++i) EXPECT_EQ(fast.v[i], generic.v[i]) << to_hex(a.get()) << " " << to_hex(b.get());
      if (&a == &b) {
        V sq;
        krvn::bn::limbs::fixed::mont4_p256_sqr_adx(sq.v, va.v, vp.v);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(sq.v[i], generic.v[i]) << "square " << to_hex(a.get());
      }
      EXPECT_EQ(BN_cmp(got.get(), want.get()), 0) << to_hex(a.get()) << " " << to_hex(b.get());
      above += lands_at_or_above_p(a.get(), b.get(), p.get(), ctx.get());
    }
  }
  EXPECT_GT(above, 0);
  // r may be an operand: the square in place.
  V v;
  ec::words::load(&v, ops.back().get());
  V sq;
  krvn::bn::limbs::fixed::mont4_adx(sq.v, v.v, v.v, vp.v, 1);
  V w = v;
  krvn::bn::limbs::fixed::mont4_p256_adx(v.v, v.v, v.v, vp.v);
  krvn::bn::limbs::fixed::mont4_p256_sqr_adx(w.v, w.v, vp.v);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(v.v[i], sq.v[i]);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(w.v[i], sq.v[i]);
}

#endif

}  // namespace
