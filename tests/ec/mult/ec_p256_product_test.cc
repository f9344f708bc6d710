// The stack field's own Montgomery products and squares for the P-256 and
// P-384 primes (the portable P-256 rounds and the host's own forms), and
// the generic squares at four and six limbs, against the
// generic product of their limb count and the big-number one: the same
// fully reduced words for operands at the modulus' edges, at limb edges,
// limbs of all ones, and at random, with the pairs whose value before the
// final subtraction is at or above p (where the masked choice must take the
// difference) shown to occur.
#include "crypto/ec/ecp_ladder_words.h"
#if defined(KRVN_BN_LIMBS_ADX)
#include "crypto/ec/x86_64/ecp_ladder_words_adx.h"
#endif
#include "include/internal/cpuid.h"
#include "mult_support.h"

namespace {

using namespace ectest;

#if defined(KRVN_BN_LIMBS)

struct MontFree {
  void operator()(BN_MONT_CTX *m) const { BN_MONT_CTX_free(m); }
};

Bn from_hex(const char *h) {
  BIGNUM *v = nullptr;
  EXPECT_GT(BN_hex2bn(&v, h), 0);
  return Bn(v);
}

// Operands at the limb edges of any modulus of K limbs: 2^(64 i) and
// 2^(64 i) - 1, and the limbs of all ones at the even and at the odd places,
// each reduced below p.
template <int K>
void add_limb_edges(std::vector<Bn> *ops, const BIGNUM *p, BN_CTX *ctx) {
  Bn even = bn(), odd = bn();
  BN_zero(even.get());
  BN_zero(odd.get());
  for (int i = 0; i < K; ++i) {
    Bn limb = from_hex("FFFFFFFFFFFFFFFF");
    BN_lshift(limb.get(), limb.get(), 64 * i);
    BN_add(i % 2 == 0 ? even.get() : odd.get(), i % 2 == 0 ? even.get() : odd.get(), limb.get());
    if (i == 0) continue;
    Bn edge = word(1);
    BN_lshift(edge.get(), edge.get(), 64 * i);
    ops->push_back(Bn(BN_dup(edge.get())));
    BN_sub_word(edge.get(), 1);
    ops->push_back(std::move(edge));
  }
  for (Bn *v : {&even, &odd}) {
    BN_nnmod(v->get(), v->get(), p, ctx);
    ops->push_back(std::move(*v));
  }
}

// One modulus' forms: fast(r, a, b, n, n0) and square(r, a, n, n0) against
// the generic product generic(r, a, b, n, n0) word for word and the
// big-number Montgomery product, over the edges, the limb edges and random
// operands.
template <int K, class Fast, class Square, class Generic>
void check_modulus(const BIGNUM *p, std::initializer_list<const char *> edges, Fast fast, Square square,
                   Generic generic) {
  using V = ec::words::Value<2 * K>;
  Ctx ctx(BN_CTX_new());
  std::unique_ptr<BN_MONT_CTX, MontFree> mont(BN_MONT_CTX_new());
  ASSERT_TRUE(BN_MONT_CTX_set(mont.get(), p, ctx.get()));
  V vp;
  ec::words::load(&vp, p);
  const uint64_t n0 = krvn::bn::limbs::nprime64(mont->nprime[0], vp.v[0]);

  std::vector<Bn> ops = field_operands(p);
  for (const char *h : edges) ops.push_back(from_hex(h));
  add_limb_edges<K>(&ops, p, ctx.get());
  for (int i = 0; i < 34; ++i) ops.push_back(random_below(p));

  Bn want = bn(), got = bn();
  int above = 0;
  for (const Bn &a : ops) {
    for (const Bn &b : ops) {
      V va, vb, f, g;
      ec::words::load(&va, a.get());
      ec::words::load(&vb, b.get());
      fast(f.v, va.v, vb.v, vp.v, n0);
      generic(g.v, va.v, vb.v, vp.v, n0);
      ASSERT_TRUE(BN_mod_mul_montgomery(want.get(), a.get(), b.get(), mont.get(), ctx.get()));
      ASSERT_TRUE(ec::words::store(got.get(), f));
      bn_correct_top(got.get());
      for (int i = 0; i < K; ++i) EXPECT_EQ(f.v[i], g.v[i]) << to_hex(a.get()) << " " << to_hex(b.get());
      if (&a == &b) {
        V sq;
        square(sq.v, va.v, vp.v, n0);
        for (int i = 0; i < K; ++i) EXPECT_EQ(sq.v[i], g.v[i]) << "square " << to_hex(a.get());
      }
      EXPECT_EQ(BN_cmp(got.get(), want.get()), 0) << to_hex(a.get()) << " " << to_hex(b.get());
      above += lands_at_or_above_p(a.get(), b.get(), p, 64 * K, ctx.get());
    }
  }
  EXPECT_GT(above, 0);
  // r may be an operand: the product and the square in place.
  V v;
  ec::words::load(&v, ops.back().get());
  V sq;
  generic(sq.v, v.v, v.v, vp.v, n0);
  V w = v;
  fast(v.v, v.v, v.v, vp.v, n0);
  square(w.v, w.v, vp.v, n0);
  for (int i = 0; i < K; ++i) {
    EXPECT_EQ(v.v[i], sq.v[i]);
    EXPECT_EQ(w.v[i], sq.v[i]);
  }
}

namespace fixed = krvn::bn::limbs::fixed;

constexpr const char *kP256 = "FFFFFFFF00000001000000000000000000000000FFFFFFFFFFFFFFFFFFFFFFFF";
// Where the sparse rounds' carries run far: the top bit alone, limbs of all
// ones against the prime's zero limb, and values just below p's limb edges.
const std::initializer_list<const char *> kP256Edges = {
    "8000000000000000000000000000000000000000000000000000000000000000",
    "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF0000000000000000",
    "FFFFFFFF00000000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
    "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF0000000000000000",
    "FFFFFFFF00000000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF0000000000000000"};

const auto kGeneric4 = [](uint64_t *r, const uint64_t *a, const uint64_t *b, const uint64_t *n, uint64_t n0) {
  uint64_t s[9];
  fixed::mont_limbs<4>(r, a, b, n, n0, s);
};

// The stack field's portable P-256 product (every limb build): the square
// is the same routine with one operand array.
TEST(EcPrimeProduct, P256SparseRoundsMatchTheGenericAndBigNumberProducts) {
  const auto sparse = [](uint64_t *r, const uint64_t *a, const uint64_t *b, const uint64_t *n, uint64_t) {
    uint64_t s[8];
    fixed::mont_p256(r, a, b, n, s);
  };
  check_modulus<4>(
      from_hex(kP256).get(), kP256Edges, sparse,
      [&](uint64_t *r, const uint64_t *a, const uint64_t *n, uint64_t n0) { sparse(r, a, a, n, n0); }, kGeneric4);
}

#endif

#if defined(KRVN_BN_LIMBS_ADX)

const auto kMont4 = [](uint64_t *r, const uint64_t *a, const uint64_t *b, const uint64_t *n, uint64_t n0) {
  fixed::mont4_adx(r, a, b, n, n0);
};
const auto kSqr4 = [](uint64_t *r, const uint64_t *a, const uint64_t *n, uint64_t n0) {
  fixed::mont4_sqr_adx(r, a, n, n0);
};
const auto kMont6 = [](uint64_t *r, const uint64_t *a, const uint64_t *b, const uint64_t *n, uint64_t n0) {
  fixed::mont6_adx(r, a, b, n, n0);
};
const auto kSqr6 = [](uint64_t *r, const uint64_t *a, const uint64_t *n, uint64_t n0) {
  fixed::mont6_sqr_adx(r, a, n, n0);
};

bool with_adx() {
  krvn_cpuid_setup();
  return krvn::bn::limbs::x86_path() != nullptr;
}

TEST(EcPrimeProduct, P256MatchesTheGenericAndBigNumberProducts) {
  if (!with_adx()) GTEST_SKIP() << "no mulx/adx on this processor";
  check_modulus<4>(from_hex(kP256).get(), kP256Edges,
                   [](uint64_t *r, const uint64_t *a, const uint64_t *b, const uint64_t *n, uint64_t) {
                     fixed::mont4_p256_adx(r, a, b, n);
                   },
                   [](uint64_t *r, const uint64_t *a, const uint64_t *n, uint64_t) {
                     fixed::mont4_p256_sqr_adx(r, a, n);
                   },
                   kMont4);
}

// The P-384 square's first round on a^2 for one-limb a, where the rare
// borrows of its quotient's limbs happen: a^2 mod 2^64 = 2^32 (u = 0 with
// m >> 32 above it) and a^2 mod 2^64 whose m is 2^64 - 7 (m + m >> 32
// carries out).
TEST(EcPrimeProduct, P384MatchesTheGenericAndBigNumberProducts) {
  if (!with_adx()) GTEST_SKIP() << "no mulx/adx on this processor";
  const Bn p = from_hex(
      "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFEFFFFFFFF0000000000000000FFFFFFFF");
  check_modulus<6>(
      p.get(),
      {"800000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000",
       "FFFFFFFF", "FFFFFFFF00000000", "10000", "2B685B091C98C0B5",
       "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFE0000000000000000FFFFFFFFFFFFFFFF",
       "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF000000000000000000000000000000000000000000000000",
       "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFEFFFFFFFF0000000000000000FFFFFFFE"},
      [](uint64_t *r, const uint64_t *a, const uint64_t *b, const uint64_t *n, uint64_t) {
        fixed::mont6_p384_adx(r, a, b, n);
      },
      [](uint64_t *r, const uint64_t *a, const uint64_t *n, uint64_t) { fixed::mont6_p384_sqr_adx(r, a, n); },
      kMont6);
}

// The generic squares on the moduli they serve: the prime fields of the
// other four- and six-limb curves and the curve orders the inverse works
// modulo, each with its own n0.
TEST(EcPrimeProduct, GenericSquaresMatchTheGenericProduct) {
  if (!with_adx()) GTEST_SKIP() << "no mulx/adx on this processor";
  Ctx ctx(BN_CTX_new());
  for (const char *name : {"prime256v1", "secp384r1", "secp256k1", "brainpoolP256r1", "brainpoolP384r1"}) {
    SCOPED_TRACE(name);
    Group g(EC_GROUP_new_by_curve_name(OBJ_sn2nid(name)));
    ASSERT_NE(g.get(), nullptr);
    Bn p = bn();
    ASSERT_TRUE(EC_GROUP_get_curve(g.get(), p.get(), nullptr, nullptr, ctx.get()));
    for (const BIGNUM *m : {static_cast<const BIGNUM *>(p.get()), EC_GROUP_get0_order(g.get())}) {
      if (BN_num_bits(m) > 256)
        check_modulus<6>(m, {}, kMont6, kSqr6, kMont6);
      else
        check_modulus<4>(m, {}, kMont4, kSqr4, kMont4);
    }
  }
}

#endif

}  // namespace
