// The vector ladder loops for P-256 and P-384 against the scalar one: their
// field kernels against exact big-number values (a dropped carry or a loose
// bound shows), and each whole loop against the same loop of big-number
// registers through the step slot, word for word, for scalars and start
// states at the edges. The loops exist only on the x86-64 host.
#include <algorithm>
#include <array>
#include <vector>

#include "crypto/ec/ec_local.h"
#include "include/internal/cpuid.h"
#include "mult_support.h"
#if defined(__x86_64__)
#include "include/internal/x86_64/ecp_ladder_ifma.h"
#endif

namespace {

using namespace ectest;

#if defined(__x86_64__)

namespace ifma = ec::ifma;
using ifma::kLanes;

// One prime's loop and kernels: limbs, 64-bit words, R = 2^RBits inside,
// the curve's place in the data file, the driver's step count, and the
// bound below which the exit takes any value.
struct P256 {
  static constexpr int kLimbs = 5, kWords = 4, kRBits = 260, kCurve = 2, kDriverBits = 257, kLeaveBits = 260;
  using Lanes = ifma::p256::Lanes;
  static constexpr auto mul = ifma::p256::mul;
  static constexpr auto enter = ifma::p256::enter;
  static constexpr auto leave = ifma::p256::leave;
  static constexpr auto ladder = ifma::ladder_p256;
};
struct P384 {
  static constexpr int kLimbs = 8, kWords = 6, kRBits = 416, kCurve = 3, kDriverBits = 385, kLeaveBits = 400;
  using Lanes = ifma::p384::Lanes;
  static constexpr auto mul = ifma::p384::mul;
  static constexpr auto enter = ifma::p384::enter;
  static constexpr auto leave = ifma::p384::leave;
  static constexpr auto ladder = ifma::ladder_p384;
};

bool skip_without_ifma() {
  krvn_cpuid_setup();
  return !ifma::available();
}
#define REQUIRE_IFMA() \
  if (skip_without_ifma()) GTEST_SKIP() << "no AVX-512 IFMA on this processor"

Bn power_of_two(int e) {
  Bn v = word(1);
  BN_lshift(v.get(), v.get(), e);
  return v;
}
Bn copy(const BIGNUM *v) { return Bn(BN_dup(v)); }

// Lane l's value, the top limb taken whole.
template <int L>
Bn lane_value(const ifma::Lanes<L> &a, int l) {
  Bn v = word(0);
  for (int j = L - 1; j >= 0; --j) {
    const uint64_t limb = a.v[j][l];
    BN_lshift(v.get(), v.get(), 20);
    BN_add_word(v.get(), static_cast<BN_ULONG>(limb >> 32));
    BN_lshift(v.get(), v.get(), 32);
    BN_add_word(v.get(), static_cast<BN_ULONG>(limb));
  }
  return v;
}
// A value below 2^(52L) into lane l, normalized.
template <int L>
void set_lane(ifma::Lanes<L> *a, int l, const BIGNUM *v) {
  BN_ULONG w[(52 * L + 31) / 32 + 2] = {};
  ASSERT_TRUE(bn_copy_words(w, v, (52 * L + 31) / 32));
  for (int j = 0; j < L; ++j) {
    const int bit = 52 * j, r = bit % 32;
    const uint64_t two = w[bit / 32] | static_cast<uint64_t>(w[bit / 32 + 1]) << 32;
    const uint64_t high = r != 0 ? static_cast<uint64_t>(w[bit / 32 + 2]) << (64 - r) : 0;
    a->v[j][l] = ((two >> r) | high) & ((uint64_t{1} << 52) - 1);
  }
}
template <int L>
bool normalized(const ifma::Lanes<L> &a, int l) {
  for (int j = 0; j + 1 < L; ++j)
    if (a.v[j][l] >> 52 != 0) return false;
  return true;
}

template <int W>
std::array<uint64_t, W> words_of(const BIGNUM *v) {
  BN_ULONG w[2 * W];
  EXPECT_TRUE(bn_copy_words(w, v, 2 * W));
  std::array<uint64_t, W> out;
  for (int i = 0; i < W; ++i) out[i] = static_cast<uint64_t>(w[2 * i + 1]) << 32 | w[2 * i];
  return out;
}

template <class C>
const BIGNUM *prime() {
  return curve(C::kCurve).p.get();
}

// The kernels' operands below 2^bits: the field's edges, p and the
// multiples of it the loop's bounds reach, limbs of all ones in radix
// 2^52, and random values.
template <class C>
std::vector<Bn> kernel_operands(int bits) {
  const BIGNUM *p = prime<C>();
  std::vector<Bn> out = field_operands(p);
  for (int k : {1, 2, 4, 7}) {
    Bn v(BN_dup(p));
    BN_mul_word(v.get(), static_cast<BN_ULONG>(k));
    out.push_back(copy(v.get()));
    BN_sub_word(v.get(), 1);
    out.push_back(std::move(v));
  }
  out.push_back(power_of_two(BN_num_bits(p) - 1));
  for (int e : {52, 104, BN_num_bits(p), BN_num_bits(p) + 2, bits}) {
    Bn v = power_of_two(e);
    BN_sub_word(v.get(), 1);
    out.push_back(std::move(v));
  }
  // Limbs alternately all ones and zero.
  Bn alt = word(0);
  const Bn ones = power_of_two(52);
  BN_sub_word(ones.get(), 1);
  for (int j = C::kLimbs - 1; j >= 0; --j) {
    BN_lshift(alt.get(), alt.get(), 52);
    if (j % 2 == 0) BN_add(alt.get(), alt.get(), ones.get());
  }
  BN_mask_bits(alt.get(), bits);
  out.push_back(std::move(alt));
  const Bn top = power_of_two(bits);
  for (int i = 0; i < 6; ++i) out.push_back(random_below(top.get()));
  return out;
}

// fn(lanes in use, first index) over ops in batches of eight.
template <class Fn>
void in_batches(size_t count, Fn fn) {
  for (size_t base = 0; base < count; base += kLanes)
    fn(static_cast<int>(std::min<size_t>(kLanes, count - base)), base);
}

template <class C>
void product_is_the_exact_montgomery_value() {
  Ctx ctx(BN_CTX_new());
  const BIGNUM *p = prime<C>();
  const Bn r = power_of_two(C::kRBits);
  Bn pinv = bn();
  ASSERT_NE(BN_mod_inverse(pinv.get(), p, r.get(), ctx.get()), nullptr);
  const std::vector<Bn> ops = kernel_operands<C>(C::kRBits);
  std::vector<std::pair<const BIGNUM *, const BIGNUM *>> pairs;
  for (const Bn &a : ops)
    for (const Bn &b : ops) pairs.emplace_back(a.get(), b.get());
  in_batches(pairs.size(), [&](int n, size_t base) {
    typename C::Lanes a{}, b{}, got;
    for (int l = 0; l < n; ++l) {
      set_lane(&a, l, pairs[base + l].first);
      set_lane(&b, l, pairs[base + l].second);
    }
    C::mul(&got, a, b);
    for (int l = 0; l < n; ++l) {
      // (ab + m·p)/R with m = −ab/p mod R.
      Bn ab = bn(), m = bn(), want = bn();
      BN_mul(ab.get(), pairs[base + l].first, pairs[base + l].second, ctx.get());
      BN_mod_mul(m.get(), ab.get(), pinv.get(), r.get(), ctx.get());
      if (!BN_is_zero(m.get())) BN_sub(m.get(), r.get(), m.get());
      BN_mul(m.get(), m.get(), p, ctx.get());
      BN_add(want.get(), ab.get(), m.get());
      BN_rshift(want.get(), want.get(), C::kRBits);
      EXPECT_EQ(to_hex(lane_value(got, l).get()), to_hex(want.get()))
          << to_hex(pairs[base + l].first) << " * " << to_hex(pairs[base + l].second);
      EXPECT_TRUE(normalized(got, l));
    }
  });
}

TEST(EcLadderIfmaField, ProductIsTheExactMontgomeryValue) {
  REQUIRE_IFMA();
  product_is_the_exact_montgomery_value<P256>();
  product_is_the_exact_montgomery_value<P384>();
}

TEST(EcLadderIfmaField, FoldKeepsTheP256ResidueBelowPPlusTwoTo228) {
  REQUIRE_IFMA();
  Ctx ctx(BN_CTX_new());
  const BIGNUM *p = prime<P256>();
  Bn limit = power_of_two(228);
  BN_add(limit.get(), limit.get(), p);
  const std::vector<Bn> ops = kernel_operands<P256>(260);
  in_batches(ops.size(), [&](int n, size_t base) {
    P256::Lanes a{}, got;
    for (int l = 0; l < n; ++l) set_lane(&a, l, ops[base + l].get());
    ifma::p256::fold(&got, a);
    for (int l = 0; l < n; ++l) {
      Bn g = lane_value(got, l), want = bn();
      EXPECT_LT(BN_cmp(g.get(), limit.get()), 0) << to_hex(ops[base + l].get());
      EXPECT_TRUE(normalized(got, l));
      BN_nnmod(g.get(), g.get(), p, ctx.get());
      BN_nnmod(want.get(), ops[base + l].get(), p, ctx.get());
      EXPECT_EQ(BN_cmp(g.get(), want.get()), 0) << to_hex(ops[base + l].get());
    }
  });
}

template <class C>
void enter_and_leave_change_only_the_form(int enter_slack_bits) {
  constexpr int W = C::kWords;
  Ctx ctx(BN_CTX_new());
  const BIGNUM *p = prime<C>();
  Bn limit = power_of_two(enter_slack_bits);
  BN_add(limit.get(), limit.get(), p);
  // The change of R = 2^(64W) to 2^RBits is a factor f.
  const Bn f = power_of_two(C::kRBits - 64 * W);
  Bn finv = bn();
  ASSERT_NE(BN_mod_inverse(finv.get(), f.get(), p, ctx.get()), nullptr);

  // Canonical words in: a·f mod p, near-reduced; out again unchanged.
  const std::vector<Bn> canon = field_operands(p);
  in_batches(canon.size(), [&](int n, size_t base) {
    uint64_t w[kLanes][W], back[kLanes][W];
    for (int l = 0; l < n; ++l) {
      const auto x = words_of<W>(canon[base + l].get());
      std::copy(x.begin(), x.end(), w[l]);
    }
    typename C::Lanes in;
    C::enter(&in, w, n);
    C::leave(back, in, n);
    for (int l = 0; l < n; ++l) {
      Bn want = bn();
      BN_mod_mul(want.get(), canon[base + l].get(), f.get(), p, ctx.get());
      Bn g = lane_value(in, l);
      EXPECT_LT(BN_cmp(g.get(), limit.get()), 0);
      BN_nnmod(g.get(), g.get(), p, ctx.get());
      EXPECT_EQ(BN_cmp(g.get(), want.get()), 0) << to_hex(canon[base + l].get());
      EXPECT_TRUE(std::equal(back[l], back[l] + W, w[l])) << to_hex(canon[base + l].get());
    }
  });

  // Out from any value in the exit's range: the canonical words of v/f mod p.
  const std::vector<Bn> any = kernel_operands<C>(C::kLeaveBits);
  in_batches(any.size(), [&](int n, size_t base) {
    typename C::Lanes a{};
    for (int l = 0; l < n; ++l) set_lane(&a, l, any[base + l].get());
    uint64_t out[kLanes][W];
    C::leave(out, a, n);
    for (int l = 0; l < n; ++l) {
      Bn want = bn();
      BN_mod_mul(want.get(), any[base + l].get(), finv.get(), p, ctx.get());
      const auto expect = words_of<W>(want.get());
      EXPECT_TRUE(std::equal(expect.begin(), expect.end(), out[l])) << to_hex(any[base + l].get());
    }
  });
}

TEST(EcLadderIfmaField, EnterAndLeaveChangeOnlyTheForm) {
  REQUIRE_IFMA();
  enter_and_leave_change_only_the_form<P256>(228);
  enter_and_leave_change_only_the_form<P384>(364);
}

// The registers and difference point of one run, as the slots hold them.
struct Start {
  Bn X1, Z1, X2, Z2, x;
};

template <class C>
using Registers = std::array<std::array<uint64_t, C::kWords>, 4>;

// The reference: the driver's loop over big-number registers through the step slot.
template <class C>
Registers<C> reference(const EC_GROUP *g, const Start &st, const BN_ULONG *kw, int bits, BN_CTX *ctx) {
  Point r(EC_POINT_new(g)), s(EC_POINT_new(g)), pt(EC_POINT_new(g));
  BN_copy(r->X, st.X1.get());
  BN_copy(r->Z, st.Z1.get());
  BN_copy(s->X, st.X2.get());
  BN_copy(s->Z, st.Z2.get());
  BN_copy(pt->X, st.x.get());
  EXPECT_TRUE(ladder_by_slot_steps(g, r.get(), s.get(), pt.get(), kw, bits, ctx));
  constexpr int W = C::kWords;
  return {words_of<W>(r->X), words_of<W>(r->Z), words_of<W>(s->X), words_of<W>(s->Z)};
}

template <class C>
Registers<C> vector_loop(const EC_GROUP *g, const Start &st, const BN_ULONG *kw, int bits) {
  constexpr int W = C::kWords;
  Registers<C> reg = {words_of<W>(st.X1.get()), words_of<W>(st.Z1.get()), words_of<W>(st.X2.get()),
                      words_of<W>(st.Z2.get())};
  const auto x = words_of<W>(st.x.get()), b = words_of<W>(g->b);
  C::ladder(reg[0].data(), reg[1].data(), reg[2].data(), reg[3].data(), x.data(), b.data(), kw, bits);
  return reg;
}

constexpr int kScalarWords = 13;  // the 385 bits of P-384's driver
using Scalar = std::array<BN_ULONG, kScalarWords>;

Scalar scalar_of(const BIGNUM *k) {
  Scalar w{};
  EXPECT_TRUE(bn_copy_words(w.data(), k, kScalarWords));
  return w;
}

// 1, 2, 3, n − 1 and n − 2 (also as the driver's k + n), patterned words and random ones.
template <class C>
std::vector<Scalar> scalars() {
  const BIGNUM *n = curve(C::kCurve).n.get();
  std::vector<Scalar> out;
  for (BN_ULONG k : {1u, 2u, 3u}) out.push_back(scalar_of(word(k).get()));
  for (BN_ULONG d : {1u, 2u}) {
    Bn k(BN_dup(n));
    BN_sub_word(k.get(), d);
    out.push_back(scalar_of(k.get()));
    BN_add(k.get(), k.get(), n);
    out.push_back(scalar_of(k.get()));
  }
  for (BN_ULONG pattern : {0xffffffffu, 0x55555555u, 0xaaaaaaaau}) {
    Scalar w;
    w.fill(pattern);
    out.push_back(w);
  }
  const Bn range = power_of_two(32 * kScalarWords);
  for (int i = 0; i < 24; ++i) out.push_back(scalar_of(random_below(range.get()).get()));
  return out;
}

template <class C>
class EcLadderIfmaLoop : public ::testing::Test {
 protected:
  void SetUp() override {
    if (skip_without_ifma()) GTEST_SKIP() << "no AVX-512 IFMA on this processor";
    ctx_.reset(BN_CTX_new());
    group_ = make_group(curve(C::kCurve), EC_GFp_mont_method(), ctx_.get());
    ASSERT_NE(group_, nullptr);
  }
  // The driver's start: r = 2G, s = G under fresh random factors.
  Start driver_start() {
    Point p(EC_POINT_dup(EC_GROUP_get0_generator(group_.get()), group_.get()));
    Point r(EC_POINT_new(group_.get())), s(EC_POINT_new(group_.get()));
    EXPECT_EQ(krvn_ec_GFp_simple_ladder_pre(group_.get(), r.get(), s.get(), p.get(), ctx_.get()), 1);
    return {copy(r->X), copy(r->Z), copy(s->X), copy(s->Z), copy(p->X)};
  }
  void expect_same(const Start &st, const Scalar &k, int bits) {
    EXPECT_EQ(vector_loop<C>(group_.get(), st, k.data(), bits),
              reference<C>(group_.get(), st, k.data(), bits, ctx_.get()))
        << "bits " << bits << " k[0] " << k[0] << " X1 " << to_hex(st.X1.get()) << " Z1 "
        << to_hex(st.Z1.get()) << " X2 " << to_hex(st.X2.get()) << " Z2 " << to_hex(st.Z2.get())
        << " x " << to_hex(st.x.get());
  }
  Ctx ctx_;
  Group group_;
};
using Primes = ::testing::Types<P256, P384>;
TYPED_TEST_SUITE(EcLadderIfmaLoop, Primes);

TYPED_TEST(EcLadderIfmaLoop, MatchesTheSlotLoopFromTheDriversStart) {
  for (const Scalar &k : scalars<TypeParam>())
    for (int bits : {TypeParam::kDriverBits, TypeParam::kDriverBits - 1, 64, 2, 1})
      this->expect_same(this->driver_start(), k, bits);
}

// Any canonical registers, zero and the top of the field among them, and
// a difference x at the edges too.
TYPED_TEST(EcLadderIfmaLoop, MatchesTheSlotLoopFromCraftedStates) {
  const BIGNUM *p = prime<TypeParam>();
  auto minus = [&](BN_ULONG d) {
    Bn v(BN_dup(p));
    BN_sub_word(v.get(), d);
    return v;
  };
  auto rnd = [&] { return random_below(p); };
  std::vector<Start> starts;
  starts.push_back({word(0), word(0), word(0), word(0), word(0)});
  starts.push_back({minus(1), minus(1), minus(1), minus(1), minus(1)});
  starts.push_back({word(0), word(1), minus(1), minus(2), rnd()});
  starts.push_back({word(1), word(0), minus(2), minus(1), minus(1)});
  starts.push_back({rnd(), word(0), rnd(), minus(1), rnd()});
  starts.push_back({minus(1), rnd(), word(0), rnd(), word(1)});
  for (int i = 0; i < 3; ++i) starts.push_back({rnd(), rnd(), rnd(), rnd(), rnd()});
  const std::vector<Scalar> ks = scalars<TypeParam>();
  for (const Start &st : starts)
    for (size_t i : {size_t{0}, size_t{3}, size_t{9}, ks.size() - 1})
      for (int bits : {TypeParam::kDriverBits, 2, 1}) this->expect_same(st, ks[i], bits);
}

#endif

}  // namespace
