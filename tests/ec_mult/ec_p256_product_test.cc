// The stack field's own Montgomery products and squares for the P-256 and
// P-384 primes against the generic product of their limb count and the
// big-number one: the same fully reduced words for operands at the prime's
// edges, limbs of all ones, and at random, with the pairs whose value before
// the final subtraction is at or above p (where the masked choice must take
// the difference) shown to occur.
#include "crypto/ec/ecp_ladder_words.h"
#include "include/internal/cpuid.h"
#include "ec_mult/mult_support.h"

namespace {

using namespace ectest;

#if defined(KRVN_BN_LIMBS_ADX)

struct MontFree {
  void operator()(BN_MONT_CTX *m) const { BN_MONT_CTX_free(m); }
};

Bn from_hex(const char *h) {
  BIGNUM *v = nullptr;
  EXPECT_GT(BN_hex2bn(&v, h), 0);
  return Bn(v);
}

// (a·b + m·p) / 2^bits with m = −a·b/p mod 2^bits: the rounds' quotients
// are this one's limbs, so it is the value they leave before the final
// subtraction.
bool lands_at_or_above_p(const BIGNUM *a, const BIGNUM *b, const BIGNUM *p, int bits, BN_CTX *ctx) {
  Bn t = bn(), m = bn(), q = bn(), minv = bn(), r = word(1);
  BN_lshift(r.get(), r.get(), bits);
  BN_mul(t.get(), a, b, ctx);
  BN_mod_inverse(minv.get(), p, r.get(), ctx);
  BN_mod_mul(m.get(), t.get(), minv.get(), r.get(), ctx);
  BN_sub(m.get(), r.get(), m.get());
  BN_nnmod(m.get(), m.get(), r.get(), ctx);
  BN_mul(q.get(), m.get(), p, ctx);
  BN_add(t.get(), t.get(), q.get());
  BN_rshift(t.get(), t.get(), bits);
  return BN_cmp(t.get(), p) >= 0;
}

// One prime's forms: fast(r, a, b, p), square(r, a, p) (or none) and the
// generic generic(r, a, b, p, n0) they must equal word for word.
template <int K, class Fast, class Square, class Generic>
void check_prime(const char *p_hex, uint64_t n0, std::initializer_list<const char *> edges, Fast fast,
                 Square square, Generic generic) {
  using V = ec::words::Value<2 * K>;
  Ctx ctx(BN_CTX_new());
  const Bn p = from_hex(p_hex);
  std::unique_ptr<BN_MONT_CTX, MontFree> mont(BN_MONT_CTX_new());
  ASSERT_TRUE(BN_MONT_CTX_set(mont.get(), p.get(), ctx.get()));

  std::vector<Bn> ops = field_operands(p.get());
  for (const char *h : edges) ops.push_back(from_hex(h));
  for (int i = 0; i < 34; ++i) ops.push_back(random_below(p.get()));

  V vp;
  ec::words::load(&vp, p.get());
  Bn want = bn(), got = bn();
  int above = 0;
  for (const Bn &a : ops) {
    for (const Bn &b : ops) {
      V va, vb, f, g;
      ec::words::load(&va, a.get());
      ec::words::load(&vb, b.get());
      fast(f.v, va.v, vb.v, vp.v);
      generic(g.v, va.v, vb.v, vp.v, n0);
      ASSERT_TRUE(BN_mod_mul_montgomery(want.get(), a.get(), b.get(), mont.get(), ctx.get()));
      ASSERT_TRUE(ec::words::store(got.get(), f));
      bn_correct_top(got.get());
      for (int i = 0; i < K; ++i) EXPECT_EQ(f.v[i], g.v[i]) << to_hex(a.get()) << " " << to_hex(b.get());
      if (&a == &b && square != nullptr) {
        V sq;
        square(sq.v, va.v, vp.v);
        for (int i = 0; i < K; ++i) EXPECT_EQ(sq.v[i], g.v[i]) << "square " << to_hex(a.get());
      }
      EXPECT_EQ(BN_cmp(got.get(), want.get()), 0) << to_hex(a.get()) << " " << to_hex(b.get());
      above += lands_at_or_above_p(a.get(), b.get(), p.get(), 64 * K, ctx.get());
    }
  }
  EXPECT_GT(above, 0);
  // r may be an operand: the product and the square in place.
  V v;
  ec::words::load(&v, ops.back().get());
  V sq;
  generic(sq.v, v.v, v.v, vp.v, n0);
  V w = v;
  fast(v.v, v.v, v.v, vp.v);
  for (int i = 0; i < K; ++i) EXPECT_EQ(v.v[i], sq.v[i]);
  if (square != nullptr) {
    square(w.v, w.v, vp.v);
    for (int i = 0; i < K; ++i) EXPECT_EQ(w.v[i], sq.v[i]);
  }
}

namespace fixed = krvn::bn::limbs::fixed;
using SquareFn = void (*)(uint64_t *, const uint64_t *, const uint64_t *);

TEST(EcPrimeProduct, P256MatchesTheGenericAndBigNumberProducts) {
  krvn_cpuid_setup();
  if (!ec::words::adx()) GTEST_SKIP() << "no mulx/adx on this processor";
  check_prime<4>("FFFFFFFF00000001000000000000000000000000FFFFFFFFFFFFFFFFFFFFFFFF", 1,
                 {"8000000000000000000000000000000000000000000000000000000000000000", "FFFFFFFFFFFFFFFF",
                  "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF0000000000000000",
                  "FFFFFFFF00000000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
                  "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF0000000000000000",
                  "FFFFFFFF00000000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF0000000000000000"},
                 [](uint64_t *r, const uint64_t *a, const uint64_t *b, const uint64_t *n) {
                   fixed::mont4_p256_adx(r, a, b, n);
                 },
                 SquareFn([](uint64_t *r, const uint64_t *a, const uint64_t *n) { fixed::mont4_p256_sqr_adx(r, a, n); }),
                 [](uint64_t *r, const uint64_t *a, const uint64_t *b, const uint64_t *n, uint64_t n0) {
                   fixed::mont4_adx(r, a, b, n, n0);
                 });
}

TEST(EcPrimeProduct, P384MatchesTheGenericAndBigNumberProducts) {
  krvn_cpuid_setup();
  if (!ec::words::adx()) GTEST_SKIP() << "no mulx/adx on this processor";
  check_prime<6>(
      "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFEFFFFFFFF0000000000000000FFFFFFFF",
      0x100000001u,
      {"800000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000",
       "10000000000000000", "100000000000000000000000000000000", "FFFFFFFFFFFFFFFF",
       "FFFFFFFF", "FFFFFFFF00000000",
       "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFE0000000000000000FFFFFFFFFFFFFFFF",
       "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF000000000000000000000000000000000000000000000000",
       "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFEFFFFFFFF0000000000000000FFFFFFFE"},
      [](uint64_t *r, const uint64_t *a, const uint64_t *b, const uint64_t *n) { fixed::mont6_p384_adx(r, a, b, n); },
      SquareFn(nullptr),
      [](uint64_t *r, const uint64_t *a, const uint64_t *b, const uint64_t *n, uint64_t n0) {
        fixed::mont6_adx(r, a, b, n, n0);
      });
}

#endif

}  // namespace
