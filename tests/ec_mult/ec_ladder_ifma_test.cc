// The vector ladder loop for P-256 against the scalar one: its field kernels
// against exact big-number values (a dropped carry or a loose bound shows),
// and the whole loop against the same loop of big-number registers through
// the step slot, word for word, for scalars and start states at the edges.
#include "crypto/ec/ecp_ladder_ifma.h"

#include <algorithm>
#include <array>
#include <vector>

#include "crypto/ec/ec_local.h"
#include "include/internal/cpuid.h"
#include "ec_mult/mult_support.h"

namespace {

using namespace ectest;

#if defined(__x86_64__)

namespace lanes = ec::ifma::p256;
using Words = std::array<uint64_t, 4>;

// Runs the processor detection before asking for availability, and returns true when the caller
// should skip.
bool skip_without_ifma() {
  krvn_cpuid_setup();
  return !ec::ifma::available();
}
// A macro, because GTEST_SKIP returns from the function it stands in: it has to expand in the test
// body itself to end the test.
#define REQUIRE_IFMA() \
  if (skip_without_ifma()) GTEST_SKIP() << "no AVX-512 IFMA on this processor"

// Borrowed from the curve table, so callers must not free or change it; kernel_operands duplicates
// it before doing arithmetic.
const BIGNUM *prime() { return curve(2).p.get(); }

Bn power_of_two(int e) {
  Bn v = word(1);
  BN_lshift(v.get(), v.get(), e);
  return v;
}

// Lane l's value, the top limb taken whole.
Bn lane_value(const lanes::Lanes &a, int l) {
  // Horner's rule from the top limb down. The shift by 52 is split into 20 and 32 because
  // BN_add_word takes 32-bit words. Limbs are not masked, so an excess carries into the sum: a
  // limb of 2^52 + 5 adds 2^20 at the first step, which the second shift turns into 2^52, and then
  // 5.
  Bn v = word(0);
  for (int j = lanes::kLimbs - 1; j >= 0; --j) {
    const uint64_t limb = a.v[j][l];
    BN_lshift(v.get(), v.get(), 20);
    BN_add_word(v.get(), static_cast<BN_ULONG>(limb >> 32));
    BN_lshift(v.get(), v.get(), 32);
    BN_add_word(v.get(), static_cast<BN_ULONG>(limb));
  }
  return v;
}
// A value below 2^260 into lane l, normalized.
void set_lane(lanes::Lanes *a, int l, const BIGNUM *v) {
  BN_ULONG w[10] = {};
  ASSERT_TRUE(bn_copy_words(w, v, 9));
  // Limb j starts at bit 52·j, which may straddle three 32-bit words. For j = 1 that is bit 52:
  // word 1 with r = 20, so words 1 and 2 give 44 bits and word 3, shifted left by 44, supplies the
  // remaining 8 before the mask cuts the limb to 52.
  for (int j = 0; j < lanes::kLimbs; ++j) {
    const int bit = 52 * j;
    const uint64_t three = w[bit / 32] | static_cast<uint64_t>(w[bit / 32 + 1]) << 32;
    const int r = bit % 32;
    // With r = 0, as for limb 0, the shift would be by 64, which is undefined for a 64-bit type;
    // the two words already hold enough bits then.
    const uint64_t high = r != 0 ? static_cast<uint64_t>(w[bit / 32 + 2]) << (64 - r) : 0;
    a->v[j][l] = ((three >> r) | high) & ((uint64_t{1} << 52) - 1);
  }
}
// The top limb is left out on purpose: a product of operands near 2^260 can itself exceed 2^260,
// and the excess stays in that limb.
bool normalized(const lanes::Lanes &a, int l) {
  for (int j = 0; j + 1 < lanes::kLimbs; ++j)
    if (a.v[j][l] >> 52 != 0) return false;
  return true;
}

// Pairs 32-bit words into 64-bit ones, least significant first: out[0] is w[1]·2^32 + w[0]. A
// value wider than 256 bits has no place here, so kernel results go through lane_value instead.
Words words_of(const BIGNUM *v) {
  BN_ULONG w[8];
  EXPECT_TRUE(bn_copy_words(w, v, 8));
  Words out;
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint64_t>(w[2 * i + 1]) << 32 | w[2 * i];
  return out;
}

// The kernels' operands: the field's edges, p and the multiples of it the
// loop's bounds reach, limbs of all ones in radix 2^52, and random values.
std::vector<Bn> kernel_operands() {
  std::vector<Bn> out = field_operands(prime());
  const BIGNUM *p = prime();
  // Both k·p and k·p − 1 go in, to sit on either side of a reduction boundary. The largest, 7p, is
  // below 2^259 and so still fits set_lane's range of 2^260.
  for (int k : {1, 2, 4, 7}) {
    Bn v(BN_dup(p));
    BN_mul_word(v.get(), static_cast<BN_ULONG>(k));
    out.push_back(Bn(BN_dup(v.get())));
    BN_sub_word(v.get(), 1);
    out.push_back(std::move(v));
  }
  out.push_back(power_of_two(255));
  for (int e : {52, 104, 256, 258, 260}) {
    Bn v = power_of_two(e);
    BN_sub_word(v.get(), 1);
    out.push_back(std::move(v));
  }
  // Limbs alternately all ones and zero.
  Bn alt = word(0);
  const Bn ones = power_of_two(52);
  BN_sub_word(ones.get(), 1);
  // Built from the top limb down, with ones in the even limbs and zeros in the odd ones, so full
  // limbs have empty neighbours.
  for (int j = lanes::kLimbs - 1; j >= 0; --j) {
    BN_lshift(alt.get(), alt.get(), 52);
    if (j % 2 == 0) BN_add(alt.get(), alt.get(), ones.get());
  }
  out.push_back(std::move(alt));
  const Bn top = power_of_two(260);
  for (int i = 0; i < 6; ++i) out.push_back(random_below(top.get()));
  return out;
}

TEST(EcLadderIfmaField, ProductIsTheExactMontgomeryValue) {
  REQUIRE_IFMA();
  Ctx ctx(BN_CTX_new());
  const BIGNUM *p = prime();
  const Bn r = power_of_two(260);
  // The inverse exists because p is odd and the modulus is a power of two.
  Bn pinv = bn();
  ASSERT_NE(BN_mod_inverse(pinv.get(), p, r.get(), ctx.get()), nullptr);
  const std::vector<Bn> ops = kernel_operands();
  // The pairs hold bare pointers into ops, which therefore must stay alive and unchanged until the
  // loop below ends.
  std::vector<std::pair<const BIGNUM *, const BIGNUM *>> pairs;
  for (const Bn &a : ops)
    for (const Bn &b : ops) pairs.emplace_back(a.get(), b.get());
  for (size_t base = 0; base < pairs.size(); base += lanes::kLanes) {
    // Zeroed so that the unused lanes of a short last batch hold defined values; the checks below
    // cover just the lanes that were loaded.
    lanes::Lanes a{}, b{}, got;
    for (int l = 0; l < lanes::kLanes && base + l < pairs.size(); ++l) {
      set_lane(&a, l, pairs[base + l].first);
      set_lane(&b, l, pairs[base + l].second);
    }
    lanes::mul(&got, a, b);
    for (int l = 0; l < lanes::kLanes && base + l < pairs.size(); ++l) {
      // (ab + m·p)/2^260 with m = −ab/p mod 2^260.
      Bn ab = bn(), m = bn(), want = bn();
      BN_mul(ab.get(), pairs[base + l].first, pairs[base + l].second, ctx.get());
      BN_mod_mul(m.get(), ab.get(), pinv.get(), r.get(), ctx.get());
      // Negates m modulo 2^260. Zero has to stay zero: 2^260 − 0 would lie outside the range of m
      // and make the expected value too large by exactly p.
      if (!BN_is_zero(m.get())) BN_sub(m.get(), r.get(), m.get());
      BN_mul(m.get(), m.get(), p, ctx.get());
      BN_add(want.get(), ab.get(), m.get());
      // The shift loses nothing, since m was chosen to make the low 260 bits of the sum zero.
      BN_rshift(want.get(), want.get(), 260);
      // Compares the integers themselves, not their residues, so a result that is off by a
      // multiple of p fails as well.
      EXPECT_EQ(to_hex(lane_value(got, l).get()), to_hex(want.get()))
          << to_hex(pairs[base + l].first) << " * " << to_hex(pairs[base + l].second);
      EXPECT_TRUE(normalized(got, l));
    }
  }
}

TEST(EcLadderIfmaField, FoldKeepsTheResidueBelowPPlusTwoTo228) {
  REQUIRE_IFMA();
  Ctx ctx(BN_CTX_new());
  const BIGNUM *p = prime();
  Bn limit = power_of_two(228);
  BN_add(limit.get(), limit.get(), p);
  const std::vector<Bn> ops = kernel_operands();
  for (size_t base = 0; base < ops.size(); base += lanes::kLanes) {
    const int n = static_cast<int>(std::min<size_t>(lanes::kLanes, ops.size() - base));
    lanes::Lanes a{}, got;
    for (int l = 0; l < n; ++l) set_lane(&a, l, ops[base + l].get());
    lanes::fold(&got, a);
    for (int l = 0; l < n; ++l) {
      Bn g = lane_value(got, l), want = bn();
      // The bound has to be checked before g is reduced in place below, after which it would hold
      // trivially.
      EXPECT_LT(BN_cmp(g.get(), limit.get()), 0) << to_hex(ops[base + l].get());
      EXPECT_TRUE(normalized(got, l));
      BN_nnmod(g.get(), g.get(), p, ctx.get());
      BN_nnmod(want.get(), ops[base + l].get(), p, ctx.get());
      EXPECT_EQ(BN_cmp(g.get(), want.get()), 0) << to_hex(ops[base + l].get());
    }
  }
}

TEST(EcLadderIfmaField, EnterAndLeaveChangeOnlyTheForm) {
  REQUIRE_IFMA();
  Ctx ctx(BN_CTX_new());
  const BIGNUM *p = prime();
  Bn limit = power_of_two(228);
  const Bn sixteen = word(16);
  BN_add(limit.get(), limit.get(), p);
  Bn inv16 = bn();
  ASSERT_NE(BN_mod_inverse(inv16.get(), sixteen.get(), p, ctx.get()), nullptr);

  // Canonical words in: a·16 mod p (R = 2^256 becomes 2^260), near-reduced; out again unchanged.
  std::vector<Bn> canon = field_operands(p);
  for (size_t base = 0; base < canon.size(); base += lanes::kLanes) {
    const int n = static_cast<int>(std::min<size_t>(lanes::kLanes, canon.size() - base));
    uint64_t w[lanes::kLanes][4], back[lanes::kLanes][4];
    for (int l = 0; l < n; ++l) {
      const Words x = words_of(canon[base + l].get());
      for (int i = 0; i < 4; ++i) w[l][i] = x[i];
    }
    lanes::Lanes in;
    // The round trip alone would miss errors in the two conversions that cancel out, so the
    // entered value is also checked against a·16, and leave gets its own reference in the second
    // loop.
    lanes::enter(&in, w, n);
    lanes::leave(back, in, n);
    for (int l = 0; l < n; ++l) {
      Bn want = bn();
      BN_mod_mul(want.get(), canon[base + l].get(), sixteen.get(), p, ctx.get());
      Bn g = lane_value(in, l);
      EXPECT_LT(BN_cmp(g.get(), limit.get()), 0);
      BN_nnmod(g.get(), g.get(), p, ctx.get());
      EXPECT_EQ(BN_cmp(g.get(), want.get()), 0) << to_hex(canon[base + l].get());
      for (int i = 0; i < 4; ++i) EXPECT_EQ(back[l][i], w[l][i]) << to_hex(canon[base + l].get());
    }
  }

  // Out from any value below 2^260: the canonical words of v/16 mod p.
  std::vector<Bn> any = kernel_operands();
  for (size_t base = 0; base < any.size(); base += lanes::kLanes) {
    const int n = static_cast<int>(std::min<size_t>(lanes::kLanes, any.size() - base));
    lanes::Lanes a{};
    for (int l = 0; l < n; ++l) set_lane(&a, l, any[base + l].get());
    // Compared as words below, not as residues, so leave must reduce fully even for inputs many
    // times larger than p.
    uint64_t out[lanes::kLanes][4];
    lanes::leave(out, a, n);
    for (int l = 0; l < n; ++l) {
      Bn want = bn();
      BN_mod_mul(want.get(), any[base + l].get(), inv16.get(), p, ctx.get());
      Words got;
      for (int i = 0; i < 4; ++i) got[i] = out[l][i];
      EXPECT_EQ(got, words_of(want.get())) << to_hex(any[base + l].get());
    }
  }
}

// The registers and difference point of one run, as the slots hold them.
struct Start {
  Bn X1, Z1, X2, Z2, x;
};

Bn copy(const BIGNUM *v) { return Bn(BN_dup(v)); }

// The reference: the driver's loop over big-number registers through the step slot.
std::array<Words, 4> reference(const EC_GROUP *g, const Start &st, const BN_ULONG *kw, int bits,
                               BN_CTX *ctx) {
  // Only the X coordinate of pt is filled in; the step gets the difference point through that
  // alone.
  Point r(EC_POINT_new(g)), s(EC_POINT_new(g)), pt(EC_POINT_new(g));
  BN_copy(r->X, st.X1.get());
  BN_copy(r->Z, st.Z1.get());
  BN_copy(s->X, st.X2.get());
  BN_copy(s->Z, st.Z2.get());
  BN_copy(pt->X, st.x.get());
  // Starting at 1 means that a leading 1 bit causes no swap, which fits a start of r = 2G, s = G.
  BN_ULONG prev = 1;
  for (int i = bits - 1; i >= 0; --i) {
    const BN_ULONG bit = (kw[i / BN_BITS2] >> (i % BN_BITS2)) & 1u;
    // Swaps when the bit differs from the last one, so two equal bits in a row need none. For the
    // two bits 01, the first 0 swaps, the 1 swaps back, and the swap after the loop runs because
    // the last bit was 1.
    if (bit != prev) {
      BN_swap(r->X, s->X);
      BN_swap(r->Z, s->Z);
    }
    EXPECT_EQ(krvn_ec_GFp_simple_ladder_step(g, r.get(), s.get(), pt.get(), ctx), 1);
    prev = bit;
  }
  // Without this last exchange, the registers would come out in swapped order whenever the lowest
  // bit is 1.
  if (prev != 0) {
    BN_swap(r->X, s->X);
    BN_swap(r->Z, s->Z);
  }
  return {words_of(r->X), words_of(r->Z), words_of(s->X), words_of(s->Z)};
}

// Runs the loop under test on copies of the start, which it updates in place. The result has the
// same order as that of reference(), so the two arrays compare directly.
std::array<Words, 4> vector_loop(const EC_GROUP *g, const Start &st, const BN_ULONG *kw, int bits) {
  std::array<Words, 4> reg = {words_of(st.X1.get()), words_of(st.Z1.get()), words_of(st.X2.get()),
                              words_of(st.Z2.get())};
  const Words x = words_of(st.x.get()), b = words_of(g->b);
  ec::ifma::ladder_p256(reg[0].data(), reg[1].data(), reg[2].data(), reg[3].data(), x.data(), b.data(),
                        kw, bits);
  return reg;
}

// A run of 257 bits reads bit 256, which is bit 0 of the ninth 32-bit word.
constexpr int kScalarWords = 9;
using Scalar = std::array<BN_ULONG, kScalarWords>;

Scalar scalar_of(const BIGNUM *k) {
  Scalar w{};
  EXPECT_TRUE(bn_copy_words(w.data(), k, kScalarWords));
  return w;
}

// The order matters: the crafted-state test picks entries by index. Entries 0 to 2 are 1, 2 and 3;
// 3 to 6 are n − 1, 2n − 1, n − 2 and 2n − 2; 7 to 9 are the bit patterns; 24 random ones follow.
std::vector<Scalar> scalars() {
  const BIGNUM *n = curve(2).n.get();
  std::vector<Scalar> out;
  for (BN_ULONG k : {1u, 2u, 3u}) out.push_back(scalar_of(word(k).get()));
  for (BN_ULONG d : {1u, 2u}) {
    Bn k(BN_dup(n));
    BN_sub_word(k.get(), d);
    out.push_back(scalar_of(k.get()));
    // The driver's form: k + n, with the top bit of 257 set.
    BN_add(k.get(), k.get(), n);
    out.push_back(scalar_of(k.get()));
  }
  // All ones never swaps inside the loop, only after it. The alternating patterns swap at every
  // step, except that 0x55555555 skips the first one in a 257-bit run, where bit 256 is 1.
  for (BN_ULONG pattern : {0xffffffffu, 0x55555555u, 0xaaaaaaaau}) {
    Scalar w;
    w.fill(pattern);
    out.push_back(w);
  }
  // The random scalars fill all 288 bits, so bits at or above the run length are often set and
  // must not affect the result.
  const Bn range = power_of_two(32 * kScalarWords);
  for (int i = 0; i < 24; ++i) out.push_back(scalar_of(random_below(range.get()).get()));
  return out;
}

// Holds the Montgomery-method group that both loops work from. Skipping in SetUp keeps the test
// bodies from running, so they need no check of their own.
class EcLadderIfmaLoop : public ::testing::Test {
 protected:
  void SetUp() override {
    if (skip_without_ifma()) GTEST_SKIP() << "no AVX-512 IFMA on this processor";
    ctx_.reset(BN_CTX_new());
    group_ = make_group(curve(2), EC_GFp_mont_method(), ctx_.get());
    ASSERT_NE(group_, nullptr);
  }
  // The driver's start: r = 2G, s = G under fresh random factors.
  Start driver_start() {
    // Works on a copy of the group's generator; the coordinates are duplicated on return because
    // the three points are freed there.
    Point p(EC_POINT_dup(EC_GROUP_get0_generator(group_.get()), group_.get()));
    Point r(EC_POINT_new(group_.get())), s(EC_POINT_new(group_.get()));
    EXPECT_EQ(krvn_ec_GFp_simple_ladder_pre(group_.get(), r.get(), s.get(), p.get(), ctx_.get()), 1);
    return {copy(r->X), copy(r->Z), copy(s->X), copy(s->Z), copy(p->X)};
  }
  // The failure message prints the whole start state, since random starts could not otherwise be
  // reproduced.
  void expect_same(const Start &st, const Scalar &k, int bits) {
    EXPECT_EQ(vector_loop(group_.get(), st, k.data(), bits),
              reference(group_.get(), st, k.data(), bits, ctx_.get()))
        << "bits " << bits << " k[0] " << k[0] << " X1 " << to_hex(st.X1.get()) << " Z1 "
        << to_hex(st.Z1.get()) << " X2 " << to_hex(st.X2.get()) << " Z2 " << to_hex(st.Z2.get())
        << " x " << to_hex(st.x.get());
  }
  Ctx ctx_;
  Group group_;
};

TEST_F(EcLadderIfmaLoop, MatchesTheSlotLoopFromTheDriversStart) {
  // Every scalar and length gets a new start. For short lengths the run uses just the low bits of
  // the scalar; what counts is that both loops agree, not which multiple comes out.
  for (const Scalar &k : scalars())
    for (int bits : {257, 256, 64, 2, 1}) expect_same(driver_start(), k, bits);
}

// Any canonical registers, zero and the top of the field among them, and
// a difference x at the edges too.
TEST_F(EcLadderIfmaLoop, MatchesTheSlotLoopFromCraftedStates) {
  const BIGNUM *p = prime();
  auto minus = [&](BN_ULONG d) {
    Bn v(BN_dup(p));
    BN_sub_word(v.get(), d);
    return v;
  };
  auto rnd = [&] { return random_below(p); };
  std::vector<Start> starts;
  // These states need not be points on the curve: the test asks only that the two loops compute
  // the same words from the same canonical inputs.
  starts.push_back({word(0), word(0), word(0), word(0), word(0)});
  starts.push_back({minus(1), minus(1), minus(1), minus(1), minus(1)});
  starts.push_back({word(0), word(1), minus(1), minus(2), rnd()});
  starts.push_back({word(1), word(0), minus(2), minus(1), minus(1)});
  starts.push_back({rnd(), word(0), rnd(), minus(1), rnd()});
  starts.push_back({minus(1), rnd(), word(0), rnd(), word(1)});
  for (int i = 0; i < 3; ++i) starts.push_back({rnd(), rnd(), rnd(), rnd(), rnd()});
  // The indices used below select 1, n − 1, the 0xaaaaaaaa pattern and the last random scalar.
  // Reordering scalars() would silently change that choice.
  const std::vector<Scalar> ks = scalars();
  for (const Start &st : starts)
    for (size_t i : {size_t{0}, size_t{3}, size_t{9}, ks.size() - 1})
      for (int bits : {257, 2, 1}) expect_same(st, ks[i], bits);
}

#endif

}  // namespace
