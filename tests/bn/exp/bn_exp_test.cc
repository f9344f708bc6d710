// Montgomery arithmetic, powers, inverses, Kronecker symbols, square roots,
// blinding and the NIST reductions: known answers for the documented
// results and failures, and the methods held against each other (and the
// reductions against plain division) on both builds.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "crypto/bn/bn_local.h"
#include "include/internal/bn_modular.h"
#include "include/korvane/bn.h"
#include "include/korvane/err.h"
#include "tests/bn/bn_support.h"
#include "tests/support/kat_file.h"

namespace {

using bntest::Bn;
using bntest::Ctx;
using bntest::Gen;
using bntest::hex;
using bntest::last_reason;
using bntest::word;

// Lets a unique_ptr own a Montgomery context, so that a failed ASSERT, which returns from the
// middle of a test, still releases it.
struct MontFree {
  void operator()(BN_MONT_CTX *m) const { BN_MONT_CTX_free(m); }
};
using Mont = std::unique_ptr<BN_MONT_CTX, MontFree>;
// The same ownership for a blinding record. A test that wants to end a record early has to call
// release() on the pointer first, or the record would be freed twice.
struct BlindFree {
  void operator()(BN_BLINDING *b) const { BN_BLINDING_free(b); }
};
using Blind = std::unique_ptr<BN_BLINDING, BlindFree>;

// Sets a single bit in a new zero value. With 32-bit words pow2(64) is three words long, the top
// one being 1, which is how the set-up test gets a modulus just over a word boundary.
Bn pow2(int n) {
  Bn a = bntest::make();
  BN_set_bit(a.get(), n);
  return a;
}

// A positive odd value of exactly `bits` bits.
Bn odd_value(Gen &g, int bits) {
  // The words are filled first, then cut to the length asked for, then the two end bits are
  // forced. Forcing bit bits - 1 after the cut makes the length exact even if the random top bits
  // came out zero. For bits = 1 both forced bits are bit 0 and the value is 1, which the exponent
  // tests rely on.
  Bn a = bntest::make();
  g.fill(a.get(), (bits + 31) / 32, false);
  BN_mask_bits(a.get(), bits);
  BN_set_bit(a.get(), bits - 1);
  BN_set_bit(a.get(), 0);
  return a;
}

// A value in [0, m) for a positive m: as many random words as m has, then reduced. Zero is a
// possible outcome. The context is its own, so the helper needs nothing from the fixture.
Bn below(Gen &g, const BIGNUM *m) {
  Bn a = bntest::make();
  g.fill(a.get(), m->top, false);
  Ctx ctx(BN_CTX_new());
  BN_nnmod(a.get(), a.get(), m, ctx.get());
  return a;
}

// The shared fixture: a scratch context, a result r that is reused from call to call within a
// test, and a check that no error is left queued at the end. A test that provokes a failure
// therefore has to take its error off the queue, through last_reason or ERR_clear_error, or it
// fails in TearDown even when its own expectations held.
class BnExp : public ::testing::Test {
 protected:
  Ctx ctx{BN_CTX_new()};
  Bn r{BN_new()};
  void TearDown() override { EXPECT_EQ(ERR_peek_error(), 0u); }
};

// ---- Montgomery contexts ----

TEST_F(BnExp, MontgomerySetUpKnownValues) {
  // One word of modulus gives R = 2^32. nprime is -N^-1 modulo 2^64 over two words: 3 *
  // 0x5555555555555555 is 2^64 - 1, that is -1. RR is R^2 mod N, and 2^64 mod 3 = 1.
  Mont m(BN_MONT_CTX_new());
  ASSERT_TRUE(BN_MONT_CTX_set(m.get(), word(3).get(), ctx.get()));
  EXPECT_EQ(m->ri, 32);
  EXPECT_EQ(m->nprime[0], 0x55555555u);
  EXPECT_EQ(m->nprime[1], 0x55555555u);
  EXPECT_TRUE(BN_is_one(&m->RR));

  // N = 2^32 - 5, so R leaves 5 and R^2 leaves 25.
  ASSERT_TRUE(BN_MONT_CTX_set(m.get(), word(0xFFFFFFFBu).get(), ctx.get()));
  EXPECT_EQ(m->ri, 32);
  EXPECT_TRUE(BN_is_word(&m->RR, 25));

  // N = 2^64 + 1 has low words 1 and 0, whose negated inverse modulo 2^64 is all ones. Here R =
  // 2^96, and since 2^64 is -1 modulo N, R^2 = 2^192 is -1 too, held as 2^64.
  Bn n = pow2(64);
  BN_add_word(n.get(), 1);
  ASSERT_TRUE(BN_MONT_CTX_set(m.get(), n.get(), ctx.get()));
  EXPECT_EQ(m->nprime[0], 0xFFFFFFFFu);
  EXPECT_EQ(m->nprime[1], 0xFFFFFFFFu);
  EXPECT_EQ(m->RR.top, n->top);  // held at N's length

  // 2^1024 + 1 has 1025 bits and so takes 33 words: ri counts whole words, 33 * 32 = 1056, not the
  // bits of N.
  Bn big = pow2(1024);
  BN_add_word(big.get(), 1);
  ASSERT_TRUE(BN_MONT_CTX_set(m.get(), big.get(), ctx.get()));
  EXPECT_EQ(m->ri, 1056);
}

// Both moduli are refused, but differently: the even one queues "no inverse", while zero fails
// without queuing anything. The peek at the end proves the second point because last_reason has
// already taken the first error.
TEST_F(BnExp, MontgomerySetUpRefusesEvenAndZero) {
  Mont m(BN_MONT_CTX_new());
  EXPECT_FALSE(BN_MONT_CTX_set(m.get(), word(10).get(), ctx.get()));
  EXPECT_EQ(last_reason(), BN_R_NO_INVERSE);
  EXPECT_FALSE(BN_MONT_CTX_set(m.get(), word(0).get(), ctx.get()));
  EXPECT_EQ(ERR_peek_error(), 0u);
}

// Word counts through the machine routines (4, 5, 31, 32), the curve
// sizes' straight-line words (8, 12), the row routine with room for the
// whole running value (17, 64) and with too little, so that it moves the
// value back (516), and the generic path (1, 2, 3, 33, and 36 with short
// operands).
TEST_F(BnExp, MontgomeryProductsMatchModularProducts) {
  Gen g(7);
  for (int words : {1, 2, 3, 4, 5, 8, 12, 16, 17, 31, 32, 33, 36, 64, 516}) {
    for (int n = 0; n < 20; ++n) {
      // Either a full top word or one with 7 bits fewer, such as 25 bits in a one-word modulus.
      // The word count, which picks the routine, stays the same while the distance between N and R
      // changes.
      Bn mod = odd_value(g, words * 32 - static_cast<int>(g.below(2)) * 7);
      Mont m(BN_MONT_CTX_new());
      ASSERT_TRUE(BN_MONT_CTX_set(m.get(), mod.get(), ctx.get()));
      Bn a = below(g, mod.get()), b = below(g, mod.get());
      Bn am = bntest::make(), bm = bntest::make(), want = bntest::make();
      // a and b become aR and bR; the Montgomery product divides by R once and gives abR, and the
      // conversion back divides once more and gives ab mod N. With R = 16, N = 7, a = 3, b = 5 for
      // illustration: 6 and 3 go in, 6 * 3 / 16 is 2 modulo 7, and 2 / 16 is 1, which is 15 mod 7.
      ASSERT_TRUE(BN_to_montgomery(am.get(), a.get(), m.get(), ctx.get()));
      ASSERT_TRUE(BN_to_montgomery(bm.get(), b.get(), m.get(), ctx.get()));
      ASSERT_TRUE(BN_mod_mul_montgomery(r.get(), am.get(), bm.get(), m.get(), ctx.get()));
      ASSERT_TRUE(BN_from_montgomery(r.get(), r.get(), m.get(), ctx.get()));
      ASSERT_TRUE(BN_mod_mul(want.get(), a.get(), b.get(), mod.get(), ctx.get()));
      ASSERT_EQ(BN_cmp(r.get(), want.get()), 0) << words << " words, case " << n;
      // Round trip, also in place.
      ASSERT_TRUE(BN_from_montgomery(am.get(), am.get(), m.get(), ctx.get()));
      ASSERT_EQ(BN_cmp(am.get(), a.get()), 0);
    }
  }
}

// One operand is much wider than the three-word modulus and the other is the modulus itself, so
// neither is reduced. The refusal queues no error, which leaves the return value as the caller's
// one sign of it.
TEST_F(BnExp, MontgomeryProductRefusesUnreducedOperands) {
  Mont m(BN_MONT_CTX_new());
  Bn mod = hex("F0000000000000000000000F");
  ASSERT_TRUE(BN_MONT_CTX_set(m.get(), mod.get(), ctx.get()));
  Bn big = hex("1000000000000000000000000000000000000000000000000");
  EXPECT_FALSE(BN_mod_mul_montgomery(r.get(), big.get(), mod.get(), m.get(), ctx.get()));
  EXPECT_EQ(ERR_peek_error(), 0u);
}

// Covers the two ways to share a set-up: copying a finished context, and filling a common slot
// under a lock. The second call with the slot filled must hand back the same pointer and not build
// another context. slot and first name one object, so it is freed once, through slot.
TEST_F(BnExp, MontgomeryCopyAndLockedSetUp) {
  Mont m(BN_MONT_CTX_new()), c(BN_MONT_CTX_new());
  Bn mod = hex("C90FDAA22168C234C4C6628B80DC1CD1");
  ASSERT_TRUE(BN_MONT_CTX_set(m.get(), mod.get(), ctx.get()));
  ASSERT_EQ(BN_MONT_CTX_copy(c.get(), m.get()), c.get());
  EXPECT_TRUE(krvn_bn_mont_ctx_eq(c.get(), m.get()));
  EXPECT_EQ(BN_cmp(&c->N, mod.get()), 0);

  CRYPTO_RWLOCK *lock = CRYPTO_THREAD_lock_new();
  BN_MONT_CTX *slot = nullptr;
  BN_MONT_CTX *first = BN_MONT_CTX_set_locked(&slot, lock, mod.get(), ctx.get());
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(slot, first);
  EXPECT_EQ(BN_MONT_CTX_set_locked(&slot, lock, mod.get(), ctx.get()), first);
  BN_MONT_CTX_free(slot);
  CRYPTO_THREAD_lock_free(lock);
}

// ---- powers ----

using ExpFn = int (*)(BIGNUM *, const BIGNUM *, const BIGNUM *, const BIGNUM *, BN_CTX *);
// The adapters drop the trailing Montgomery context so that the methods fit one function type.
// Passing null for it makes the power set up its own context from m.
int mont(BIGNUM *r, const BIGNUM *a, const BIGNUM *p, const BIGNUM *m, BN_CTX *c) {
  return BN_mod_exp_mont(r, a, p, m, c, nullptr);
}
int consttime(BIGNUM *r, const BIGNUM *a, const BIGNUM *p, const BIGNUM *m, BN_CTX *c) {
  return BN_mod_exp_mont_consttime(r, a, p, m, c, nullptr);
}
// Takes the base as a single word, so callers must pass one that fits in a word; a longer one has
// no value BN_get_word could return. That restriction keeps this adapter out of the method table,
// and the tests call it separately.
int word_base(BIGNUM *r, const BIGNUM *a, const BIGNUM *p, const BIGNUM *m, BN_CTX *c) {
  return BN_mod_exp_mont_word(r, BN_get_word(a), p, m, c, nullptr);
}
struct Method {
  const char *name;
  ExpFn fn;
  bool odd_only;
};
// The first two entries refuse even moduli, so the loops over this table stay with odd ones. They
// also leave the exponent unflagged, since the recp and simple methods refuse one marked
// constant-time.
const Method kMethods[] = {{"mont", mont, true},           {"consttime", consttime, true},
                           {"recp", BN_mod_exp_recp, false}, {"simple", BN_mod_exp_simple, false},
                           {"chooser", BN_mod_exp, false}};

// Modulo 1 or -1 the one residue is 0, so x^0 is 0 there and 1 for the other moduli; the sign of
// the modulus plays no part. The comparison of two truth values below says just that: both hold
// for 1 and -1, neither for 7 and -7.
TEST_F(BnExp, ExponentZeroGivesOneExceptModulusOne) {
  const Bn zero = word(0), base = word(5);
  for (const Method &mth : kMethods) {
    for (const char *m : {"1", "-1", "7", "-7"}) {
      Bn mod = hex(m);
      ASSERT_TRUE(mth.fn(r.get(), base.get(), zero.get(), mod.get(), ctx.get())) << mth.name;
      EXPECT_EQ(BN_is_zero(r.get()), BN_abs_is_word(mod.get(), 1)) << mth.name << " " << m;
      if (!BN_abs_is_word(mod.get(), 1)) {
        EXPECT_TRUE(BN_is_one(r.get()));
      }
    }
  }
  ASSERT_TRUE(word_base(r.get(), base.get(), zero.get(), word(1).get(), ctx.get()));
  EXPECT_TRUE(BN_is_zero(r.get()));
  // The double power differs from the single ones here: with both exponents zero it answers 1 even
  // for the modulus 1. Moving it onto the single powers' special case would change this result.
  ASSERT_TRUE(BN_mod_exp2_mont(r.get(), base.get(), zero.get(), base.get(), zero.get(),
                               word(1).get(), ctx.get(), nullptr));
  EXPECT_TRUE(BN_is_one(r.get()));
  ASSERT_TRUE(BN_exp(r.get(), base.get(), zero.get(), ctx.get()));
  EXPECT_TRUE(BN_is_one(r.get()));
}

// Builds by hand a value the usual routines would shorten to no words: three zero words with top
// left at 3. The power then cannot tell from the length that the exponent is zero, and has to
// reach 1 through the squarings and table reads of its loop. The storage must be expanded before d
// is written, as zero may own none.
TEST_F(BnExp, ZeroWordExponentRunsTheFullFixedWindowLoop) {
  Bn p = word(0);
  ASSERT_NE(bn_expand_words(p.get(), 3), nullptr);
  p->d[0] = p->d[1] = p->d[2] = 0;
  p->top = 3;  // words in use, value 0
  Bn m = hex("FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF");
  ASSERT_TRUE(BN_mod_exp_mont_consttime(r.get(), word(12345).get(), p.get(), m.get(), ctx.get(), nullptr));
  EXPECT_TRUE(BN_is_one(r.get()));
}

// Pins the reason code of each refusal, not just the failure. Each call is followed at once by
// last_reason, so that a code left from one call cannot satisfy the check of the next.
TEST_F(BnExp, DocumentedRefusals) {
  const Bn a = word(3), p = word(5), even = word(100), odd = word(101);
  EXPECT_FALSE(BN_mod_exp_mont(r.get(), a.get(), p.get(), even.get(), ctx.get(), nullptr));
  EXPECT_EQ(last_reason(), BN_R_CALLED_WITH_EVEN_MODULUS);
  EXPECT_FALSE(BN_mod_exp_mont_consttime(r.get(), a.get(), p.get(), even.get(), ctx.get(), nullptr));
  EXPECT_EQ(last_reason(), BN_R_CALLED_WITH_EVEN_MODULUS);
  EXPECT_FALSE(BN_mod_exp_mont_word(r.get(), 3, p.get(), even.get(), ctx.get(), nullptr));
  EXPECT_EQ(last_reason(), BN_R_CALLED_WITH_EVEN_MODULUS);
  EXPECT_FALSE(BN_mod_exp2_mont(r.get(), a.get(), p.get(), a.get(), p.get(), even.get(), ctx.get(), nullptr));
  EXPECT_EQ(last_reason(), BN_R_CALLED_WITH_EVEN_MODULUS);

  // From here the exponent is marked secret. The methods whose running time depends on the
  // exponent must refuse it rather than compute, even though the modulus is an acceptable odd one.
  Bn secret = word(5);
  BN_set_flags(secret.get(), BN_FLG_CONSTTIME);
  // The ERR_R_ constant can carry flag bits beside the reason, so it is reduced with the same
  // macro before being compared with a queued reason.
  const uint32_t not_to_call = ERR_GET_REASON(ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED);
  EXPECT_FALSE(BN_exp(r.get(), a.get(), secret.get(), ctx.get()));
  EXPECT_EQ(static_cast<uint32_t>(last_reason()), not_to_call);
  EXPECT_FALSE(BN_mod_exp_recp(r.get(), a.get(), secret.get(), odd.get(), ctx.get()));
  EXPECT_EQ(static_cast<uint32_t>(last_reason()), not_to_call);
  EXPECT_FALSE(BN_mod_exp_simple(r.get(), a.get(), secret.get(), odd.get(), ctx.get()));
  EXPECT_EQ(static_cast<uint32_t>(last_reason()), not_to_call);
  EXPECT_FALSE(BN_mod_exp_mont_word(r.get(), 3, secret.get(), odd.get(), ctx.get(), nullptr));
  EXPECT_EQ(static_cast<uint32_t>(last_reason()), not_to_call);

  // The simple method refuses a result that is also its modulus. The aliasing test leaves out this
  // one pairing for the same reason.
  Bn m = word(101);
  EXPECT_FALSE(BN_mod_exp_simple(m.get(), a.get(), p.get(), m.get(), ctx.get()));
  EXPECT_EQ(static_cast<uint32_t>(last_reason()), ERR_GET_REASON(ERR_R_PASSED_INVALID_ARGUMENT));

  // The secret exponent goes to the fixed window and still gives 3^5.
  ASSERT_TRUE(BN_mod_exp_mont(r.get(), a.get(), secret.get(), odd.get(), ctx.get(), nullptr));
  // 3^5 = 243, and 243 - 2 * 101 = 41.
  EXPECT_TRUE(BN_is_word(r.get(), 243 % 101));
}

// Every method against the plain-product method, exponents across the
// sliding-window switch points (23/24, 79/80, 239/240, 671/672 bits) and
// the fixed-window ones (2/3, 9/10, 29/30 words).
TEST_F(BnExp, MethodsAgreeAcrossWindowSwitchPoints) {
  // The simple method, made of plain modular products, supplies the expected value for all the
  // others. Of the exponent lengths, 96, 288, 320, 928 and 960 bits are whole word counts, 3, 9,
  // 10, 29 and 30, because the fixed window is chosen from the exponent's words and the sliding
  // one from its bits.
  Gen g(11);
  const int exp_bits[] = {1, 2, 23, 24, 79, 80, 96, 239, 240, 288, 320, 671, 672, 928, 960};
  const int mod_bits[] = {31, 64, 96, 127, 256, 520};
  for (int eb : exp_bits) {
    for (int mb : mod_bits) {
      Bn m = odd_value(g, mb);
      // Now and then the modulus is stretched to fill its top word: 520 bits take 17 words, so bit
      // 543 is set. It stays odd and keeps its word count.
      if (g.below(4) == 0) BN_set_bit(m.get(), ((mb + 31) / 32) * 32 - 1);  // top bit set
      Bn a = bntest::make();
      // As many words as the modulus or one more, so the base is often not reduced and each method
      // must do that itself.
      g.fill(a.get(), m->top + static_cast<int>(g.below(2)));
      Bn p = odd_value(g, eb);
      // Gives even exponents too. At length 1 the exponent is 1 before this and 0 after it, so the
      // zero power is met here as well.
      if (g.below(2) == 0) BN_clear_bit(p.get(), 0);
      Bn want = bntest::make(), got = bntest::make();
      ASSERT_TRUE(BN_mod_exp_simple(want.get(), a.get(), p.get(), m.get(), ctx.get()));
      for (const Method &mth : kMethods) {
        ASSERT_TRUE(mth.fn(got.get(), a.get(), p.get(), m.get(), ctx.get())) << mth.name;
        ASSERT_EQ(BN_cmp(got.get(), want.get()), 0) << mth.name << " exp " << eb << " mod " << mb;
      }
      // The word method needs a one-word base, so the value is cut down to its lowest word. That
      // word may be zero, and bn_correct_top then lowers top to 0, restoring the rule that the top
      // word in use is not zero.
      Bn a1 = below(g, m.get());
      a1->top = a1->top > 1 ? 1 : a1->top;
      bn_correct_top(a1.get());
      ASSERT_TRUE(BN_mod_exp_simple(want.get(), a1.get(), p.get(), m.get(), ctx.get()));
      ASSERT_TRUE(word_base(got.get(), a1.get(), p.get(), m.get(), ctx.get()));
      ASSERT_EQ(BN_cmp(got.get(), want.get()), 0) << "word exp " << eb << " mod " << mb;
    }
  }
}

TEST_F(BnExp, PowerBlockFromStackOrHeapGivesTheSameResult) {
  // 3-word exponent (window 4, 16 powers): the block is (16 top + 2 top)
  // words, so 10 words of modulus stay below 3072 bytes and 11 reach it.
  Gen g(5);
  for (int words : {10, 11}) {
    Bn m = odd_value(g, words * 32);
    Bn a = below(g, m.get()), p = odd_value(g, 96), want = bntest::make();
    ASSERT_TRUE(BN_mod_exp_simple(want.get(), a.get(), p.get(), m.get(), ctx.get()));
    ASSERT_TRUE(consttime(r.get(), a.get(), p.get(), m.get(), ctx.get()));
    EXPECT_EQ(BN_cmp(r.get(), want.get()), 0) << words;
  }
}

// The output is in turn the base, the exponent and the modulus. Fresh copies are made for each
// call because the call overwrites one of them; the expected value comes from the untouched
// originals.
TEST_F(BnExp, ResultMayAliasEveryOperand) {
  Gen g(3);
  Bn m = odd_value(g, 200), a = below(g, m.get()), p = odd_value(g, 100), want = bntest::make();
  ASSERT_TRUE(BN_mod_exp_simple(want.get(), a.get(), p.get(), m.get(), ctx.get()));
  for (const Method &mth : kMethods) {
    for (int which = 0; which < 3; ++which) {
      // This pairing is a documented refusal, checked in its own test.
      if (which == 2 && mth.fn == BN_mod_exp_simple) continue;
      Bn x(BN_dup(a.get())), y(BN_dup(p.get())), z(BN_dup(m.get()));
      BIGNUM *out = which == 0 ? x.get() : which == 1 ? y.get() : z.get();
      ASSERT_TRUE(mth.fn(out, x.get(), y.get(), z.get(), ctx.get())) << mth.name << which;
      EXPECT_EQ(BN_cmp(out, want.get()), 0) << mth.name << " alias " << which;
    }
  }
}

// -2 modulo 1000003 is 1000001, so the expected power is taken from that positive base. A base
// equal to the modulus counts as 0, and 0^77 is 0; a method that compared with "greater than" in
// place of "greater or equal" when reducing would show here.
TEST_F(BnExp, NegativeAndUnreducedBases) {
  const Bn m = word(1000003), p = word(77);
  Bn neg = hex("-2"), big = hex("F4243"), want = bntest::make();  // big = m
  ASSERT_TRUE(BN_mod_exp_simple(want.get(), word(1000001).get(), p.get(), m.get(), ctx.get()));
  for (const Method &mth : kMethods) {
    ASSERT_TRUE(mth.fn(r.get(), neg.get(), p.get(), m.get(), ctx.get())) << mth.name;
    EXPECT_EQ(BN_cmp(r.get(), want.get()), 0) << mth.name;
    ASSERT_TRUE(mth.fn(r.get(), big.get(), p.get(), m.get(), ctx.get())) << mth.name;
    EXPECT_TRUE(BN_is_zero(r.get())) << mth.name;
  }
}

// Bases as wide as the modulus but above it, up to many multiples when the
// modulus' top word is small: the constant-time power reduces them through
// the Montgomery conversion alone.
TEST_F(BnExp, WideUnreducedBasesAtTheModulusWidth) {
  // 3, 8 and 33 words; the last with a top word of 3, so its full-width
  // bases reach a third of R.
  const std::string m3 = "1" + std::string(22, '0') + "1", a3 = std::string(24, 'F');
  // m8 is 2^256 - 15 and a8 is 2^256 - 1, so that base is just 14 above its modulus. By contrast
  // a3 holds fifteen whole multiples of m3, whose top word is small for its width.
  const std::string m8 = std::string(63, 'F') + "1", a8 = std::string(64, 'F');
  const std::string m33 = "3" + std::string(254, '0') + "65", a33 = "3" + std::string(256, 'F');
  // The second pair is m3 + 1, whose residue is 1, so its power must come out as exactly 1.
  const std::pair<std::string, std::string> cases[] = {
      {m3, a3}, {m3, "1" + std::string(22, '0') + "2"}, {m8, a8}, {m33, a33}};
  const Bn p = hex("10001");
  for (const auto &[ms, as] : cases) {
    const Bn m = hex(ms.c_str()), a = hex(as.c_str()), want = bntest::make();
    // The premise of the test: the base has no more words than the modulus. A miscounted digit in
    // the strings above would otherwise quietly turn this into a test of longer bases.
    ASSERT_EQ(a->top, m->top) << ms;
    ASSERT_TRUE(BN_mod_exp_simple(want.get(), a.get(), p.get(), m.get(), ctx.get()));
    ASSERT_TRUE(BN_mod_exp_mont_consttime(r.get(), a.get(), p.get(), m.get(), ctx.get(), nullptr)) << ms;
    EXPECT_EQ(BN_cmp(r.get(), want.get()), 0) << ms;
  }
}

// The double power must equal the product of two separate powers, and the paired constant-time
// call must give those two powers individually. All expected values come from the simple method.
TEST_F(BnExp, DoublePowerAndPairedConstantTimePowers) {
  Gen g(9);
  for (int n = 0; n < 30; ++n) {
    Bn m = odd_value(g, 64 + static_cast<int>(g.below(400)));
    Bn a1 = below(g, m.get()), a2 = below(g, m.get());
    // The two exponent lengths are drawn independently, from 1 to 300 bits, so one exponent often
    // runs out long before the other and the shared squaring loop has to cope with that.
    Bn p1 = odd_value(g, 1 + static_cast<int>(g.below(300))), p2 = odd_value(g, 1 + static_cast<int>(g.below(300)));
    Bn t1 = bntest::make(), t2 = bntest::make(), want = bntest::make();
    ASSERT_TRUE(BN_mod_exp_simple(t1.get(), a1.get(), p1.get(), m.get(), ctx.get()));
    ASSERT_TRUE(BN_mod_exp_simple(t2.get(), a2.get(), p2.get(), m.get(), ctx.get()));
    ASSERT_TRUE(BN_mod_mul(want.get(), t1.get(), t2.get(), m.get(), ctx.get()));
    ASSERT_TRUE(BN_mod_exp2_mont(r.get(), a1.get(), p1.get(), a2.get(), p2.get(), m.get(), ctx.get(), nullptr));
    ASSERT_EQ(BN_cmp(r.get(), want.get()), 0) << n;
    Bn r2 = bntest::make();
    ASSERT_TRUE(BN_mod_exp_mont_consttime_x2(r.get(), a1.get(), p1.get(), m.get(), nullptr, r2.get(),
                                             a2.get(), p2.get(), m.get(), nullptr, ctx.get()));
    EXPECT_EQ(BN_cmp(r.get(), t1.get()), 0);
    EXPECT_EQ(BN_cmp(r2.get(), t2.get()), 0);
  }
  // Negative bases are taken as their non-negative residues, so every
  // result lies in [0, m): (-2)^3 * 1^1 mod 7 is 6.
  struct Signed {
    const char *a1, *p1, *a2, *p2, *m;
    BN_ULONG want;
  };
  // Second row: (-2)^3 is 6 and -3 is 4 modulo 7, and 24 mod 7 = 3. Third row: (-9)^2 = 81 leaves
  // 4, (-1)^3 leaves 6, and again 24 mod 7 = 3. In the last row the base is minus the modulus, so
  // the whole product is 0.
  const Signed kSigned[] = {{"-2", "3", "1", "1", "7", 6},
                            {"-2", "3", "-3", "1", "7", 3},
                            {"-9", "2", "-1", "3", "7", 3},
                            {"-F4243", "5", "2", "1", "F4243", 0}};
  for (const Signed &c : kSigned) {
    ASSERT_TRUE(BN_mod_exp2_mont(r.get(), hex(c.a1).get(), hex(c.p1).get(), hex(c.a2).get(), hex(c.p2).get(),
                                 hex(c.m).get(), ctx.get(), nullptr));
    EXPECT_TRUE(BN_is_word(r.get(), c.want) && !BN_is_negative(r.get()))
        << bntest::text(r.get()) << " for " << c.a1 << "^" << c.p1 << " * " << c.a2 << "^" << c.p2;
  }
  // A failing first half still computes the second.
  Bn r2 = bntest::make();
  const Bn m = word(101), a = word(3), p = word(5);
  // The first modulus is even, so the call as a whole reports failure, yet r2 holds 243 mod 101 =
  // 41. A false return thus means that at least one half failed, not that both outputs are unset.
  EXPECT_FALSE(BN_mod_exp_mont_consttime_x2(r.get(), a.get(), p.get(), word(100).get(), nullptr,
                                            r2.get(), a.get(), p.get(), m.get(), nullptr, ctx.get()));
  EXPECT_EQ(last_reason(), BN_R_CALLED_WITH_EVEN_MODULUS);
  EXPECT_TRUE(BN_is_word(r2.get(), 243 % 101));
}

// No modulus here, so the full integer is checked. The second part works in place and keeps the
// sign of an odd power: (-2)^5 is -32, printed in hex as -20.
TEST_F(BnExp, PlainPower) {
  ASSERT_TRUE(BN_exp(r.get(), word(3).get(), word(100).get(), ctx.get()));
  Bn want = hex("5A4653CA673768565B41F775D6947D55CF3813D1");  // 3^100
  EXPECT_EQ(BN_cmp(r.get(), want.get()), 0) << bntest::text(r.get());
  Bn a = hex("-2");
  ASSERT_TRUE(BN_exp(a.get(), a.get(), word(5).get(), ctx.get()));
  EXPECT_EQ(bntest::text(a.get()), "-20");
}

// ---- GCD and inverses ----

TEST_F(BnExp, GcdKnownAnswers) {
  // The operands are hex: C and 12 are 12 and 18, with divisor 6. Signs are dropped from the
  // result, a zero operand yields the magnitude of the other, and two zeros yield 0. The pair
  // 10000 and 400 shares nothing but factors of two, which a binary method must count and put
  // back.
  struct Case {
    const char *a, *b, *g;
  } cases[] = {{"0", "0", "0"},   {"C", "12", "6"},     {"-C", "12", "6"}, {"-1F", "0", "1F"},
               {"0", "-1F", "1F"}, {"10000", "400", "400"}, {"7", "5", "1"}};
  for (const Case &c : cases) {
    ASSERT_TRUE(BN_gcd(r.get(), hex(c.a).get(), hex(c.b).get(), ctx.get()));
    EXPECT_EQ(BN_cmp(r.get(), hex(c.g).get()), 0) << c.a << " " << c.b;
  }
}

// The inverse is the non-negative one below the modulus' magnitude: 3 * 5 = 15 is 1 modulo 7, and
// -3 counts as 4, with 4 * 2 = 8. A negative modulus acts like its positive twin, and a null
// context is accepted.
TEST_F(BnExp, InverseKnownAnswersAndNoInverse) {
  BIGNUM *got = BN_mod_inverse(r.get(), word(3).get(), word(7).get(), ctx.get());
  ASSERT_EQ(got, r.get());
  EXPECT_TRUE(BN_is_word(r.get(), 5));
  ASSERT_NE(BN_mod_inverse(r.get(), hex("-3").get(), word(7).get(), ctx.get()), nullptr);
  EXPECT_TRUE(BN_is_word(r.get(), 2));
  ASSERT_NE(BN_mod_inverse(r.get(), word(3).get(), hex("-7").get(), nullptr), nullptr);
  EXPECT_TRUE(BN_is_word(r.get(), 5));
  // Modulo 0, 1 or -1 there is no inverse to give, and all three report that as "no inverse"
  // rather than returning 0.
  for (const char *n : {"0", "1", "-1"}) {
    EXPECT_EQ(BN_mod_inverse(r.get(), word(3).get(), hex(n).get(), ctx.get()), nullptr) << n;
    EXPECT_EQ(last_reason(), BN_R_NO_INVERSE) << n;
  }
  // With a null result the function allocates one, and returns null on failure, so there is
  // nothing to free. 6 and 10 share the factor 2. The flagged copy below takes the constant-time
  // route and must report the same reason.
  EXPECT_EQ(BN_mod_inverse(nullptr, word(6).get(), word(10).get(), ctx.get()), nullptr);
  EXPECT_EQ(last_reason(), BN_R_NO_INVERSE);
  Bn secret = word(6);
  BN_set_flags(secret.get(), BN_FLG_CONSTTIME);
  EXPECT_EQ(BN_mod_inverse(nullptr, secret.get(), word(10).get(), ctx.get()), nullptr);
  EXPECT_EQ(last_reason(), BN_R_NO_INVERSE);
}

// Public and secret values (Lehmer's Euclid and the fixed-width binary form)
// give a true inverse, at small sizes and around 2048 bits.
TEST_F(BnExp, InverseMethodsAgree) {
  Gen g(13);
  for (int bits : {64, 2047, 2048, 2049}) {
    Bn n = odd_value(g, bits), a = below(g, n.get()), back = bntest::make();
    for (bool secret : {false, true}) {
      // The flag goes on a copy; a itself stays unflagged and is what the inverse is multiplied
      // with, so both routes are judged by the same check.
      Bn x(BN_dup(a.get()));
      if (secret) BN_set_flags(x.get(), BN_FLG_CONSTTIME);
      BIGNUM *inv = BN_mod_inverse(nullptr, x.get(), n.get(), ctx.get());
      if (inv == nullptr) {  // a shares a factor with n: rare, allowed
        // A failed inverse queues an error, which would fail the fixture's closing check if it
        // stayed.
        ERR_clear_error();
        continue;
      }
      ASSERT_TRUE(BN_mod_mul(back.get(), inv, a.get(), n.get(), ctx.get()));
      EXPECT_TRUE(BN_is_one(back.get())) << bits << " secret " << secret;
      BN_free(inv);
    }
  }
}

// The answer is a plain 0 or 1. 35 and 14 share 7, and that must not surface as an error although
// a missing inverse does. Zero is coprime to 1 and to nothing larger, since gcd(x, 0) = x.
TEST_F(BnExp, Coprimality) {
  Bn a = word(35);
  EXPECT_EQ(BN_are_coprime(a.get(), word(12).get(), ctx.get()), 1);
  EXPECT_EQ(BN_are_coprime(a.get(), word(14).get(), ctx.get()), 0);
  EXPECT_EQ(ERR_peek_error(), 0u);  // no "no inverse" left behind
  EXPECT_EQ(BN_are_coprime(a.get(), word(1).get(), ctx.get()), 1);
  EXPECT_EQ(BN_are_coprime(word(1).get(), word(0).get(), ctx.get()), 1);
  EXPECT_EQ(BN_are_coprime(a.get(), word(0).get(), ctx.get()), 0);
}

// ---- Kronecker symbol and square roots ----

TEST_F(BnExp, KroneckerKnownAnswers) {
  // Over the bottom 0 the symbol is 1 for 1 and -1 and 0 otherwise; two even arguments give 0. Two
  // negative arguments flip the sign: -5 is 1 modulo 3, which alone gives 1, yet (-5 | -3) is -1.
  struct Case {
    const char *a, *b;
    int k;
  } cases[] = {{"1", "0", 1},  {"-1", "0", 1}, {"2", "0", 0},  {"2", "3", -1}, {"0", "1", 1},
               {"2", "4", 0},  {"-1", "-1", -1}, {"-1", "1", 1}, {"5", "-3", -1}, {"-5", "-3", -1},
               {"3", "5", -1}, {"4", "5", 1},  {"1E", "3B", -1}};
  for (const Case &c : cases)
    EXPECT_EQ(BN_kronecker(hex(c.a).get(), hex(c.b).get(), ctx.get()), c.k) << c.a << " " << c.b;
}

TEST_F(BnExp, SquareRootsOfEverySquareForSmallPrimes) {
  // The primes reach the different classes a root method may treat apart: 3 and 7 are 3 modulo 4,
  // 5 and 13 are 5 modulo 8, the rest are 1 modulo 8. Among these, 65537 - 1 = 2^16 has the
  // longest run of factors of two.
  for (BN_ULONG p : {3u, 5u, 7u, 13u, 17u, 97u, 257u, 65537u}) {
    const Bn pb = word(p);
    // For the primes below 300 every x is squared, so each square is met; for 65537 the first 300
    // values stand in for the rest.
    const BN_ULONG limit = p < 300 ? p : 300;
    for (BN_ULONG x = 0; x < limit; ++x) {
      const Bn a = word(static_cast<BN_ULONG>((static_cast<uint64_t>(x) * x) % p));
      BIGNUM *root = BN_mod_sqrt(nullptr, a.get(), pb.get(), ctx.get());
      ASSERT_NE(root, nullptr) << p << " " << x;
      // Either root, x or p - x, is acceptable, so the square is compared and not the root. It
      // needs 64 bits: a root of 65536 modulo 65537 squares to 2^32, which a 32-bit word would
      // lose.
      const uint64_t rw = BN_get_word(root);
      EXPECT_EQ(rw * rw % p, BN_get_word(a.get())) << p << " " << x;
      BN_free(root);
    }
  }
  // 13 modulo 13 is 0, whose root is 0: the argument need not be reduced. Modulo 2, below, each
  // residue is its own root, so the answer is the low bit.
  ASSERT_EQ(BN_mod_sqrt(r.get(), word(13).get(), word(13).get(), ctx.get()), r.get());
  EXPECT_TRUE(BN_is_zero(r.get()));
  for (const char *a : {"0", "1", "2", "3"}) {
    ASSERT_EQ(BN_mod_sqrt(r.get(), hex(a).get(), word(2).get(), ctx.get()), r.get());
    EXPECT_EQ(BN_get_word(r.get()), BN_get_word(hex(a).get()) & 1);
  }
}

TEST_F(BnExp, SquareRootFailures) {
  // 17 needs another argument because 2 is a square there: 6 * 6 = 36 = 2 * 17 + 2.
  for (BN_ULONG p : {3u, 5u, 13u, 17u}) {
    // 2 is no square modulo 3, 5, 13; 3 is none modulo 17.
    const Bn a = word(p == 17 ? 3 : 2);
    EXPECT_EQ(BN_mod_sqrt(nullptr, a.get(), word(p).get(), ctx.get()), nullptr) << p;
    EXPECT_EQ(last_reason(), BN_R_NOT_A_SQUARE) << p;
  }
  // Even numbers other than 2, and 1 and -1, are turned away as moduli although 4 is a perfect
  // square. A is 10 in hex.
  for (const char *p : {"4", "1", "-1", "A"}) {
    EXPECT_EQ(BN_mod_sqrt(r.get(), word(4).get(), hex(p).get(), ctx.get()), nullptr) << p;
    EXPECT_EQ(last_reason(), BN_R_P_IS_NOT_PRIME) << p;
  }
  // 561 = 3 * 11 * 17, 561 - 1 = 2^4 * 35: the search meets (3 | 561) = 0.
  EXPECT_EQ(BN_mod_sqrt(nullptr, word(4).get(), word(561).get(), ctx.get()), nullptr);
  EXPECT_EQ(last_reason(), BN_R_P_IS_NOT_PRIME);
}

// Modulo the square of a prime q every candidate coprime to q has the
// symbol 1, so the search for a non-square gives up.
TEST_F(BnExp, SquareRootGivesUpAfterEightyCandidates) {
  // q^2 being 1 modulo 8 sends the call to the general method, which must search for a non-square.
  // A candidate divisible by q would have the symbol 0 and report "not prime" instead, as 561 does
  // above; with q near 10^9 such a candidate is not to be expected.
  Bn q = word(1000000007u), p = bntest::make();
  ASSERT_TRUE(BN_sqr(p.get(), q.get(), ctx.get()));  // q^2 = 1 mod 8
  EXPECT_EQ(BN_mod_sqrt(nullptr, word(4).get(), p.get(), ctx.get()), nullptr);
  EXPECT_EQ(last_reason(), BN_R_TOO_MANY_ITERATIONS);
}

// ---- blinding ----

class BnBlind : public BnExp {};

// Modulo 1 the one residue is 0 and has no inverse, so no draw can yield a factor that could be
// undone. The set-up must stop after a bounded number of draws instead of looping.
TEST_F(BnBlind, ModulusOneRunsOutOfDraws) {
  Bn one = word(1), e = word(3);
  EXPECT_EQ(BN_BLINDING_create_param(nullptr, e.get(), one.get(), ctx.get(), nullptr, nullptr), nullptr);
  EXPECT_EQ(last_reason(), BN_R_TOO_MANY_ITERATIONS);
}

// A record may be created with its modulus but without the blinding pair. Until a pair is made,
// converting, inverting and updating must each fail rather than compute with absent values.
TEST_F(BnBlind, RecordWithoutPairIsNotInitialized) {
  Bn mod = word(101), n = word(5);
  Blind b(BN_BLINDING_new(nullptr, nullptr, mod.get()));
  ASSERT_NE(b, nullptr);
  EXPECT_FALSE(BN_BLINDING_convert(n.get(), b.get(), ctx.get()));
  EXPECT_EQ(last_reason(), BN_R_NOT_INITIALIZED);
  EXPECT_FALSE(BN_BLINDING_invert(n.get(), b.get(), ctx.get()));
  EXPECT_EQ(last_reason(), BN_R_NOT_INITIALIZED);
  EXPECT_FALSE(BN_BLINDING_update(b.get(), ctx.get()));
  EXPECT_EQ(last_reason(), BN_R_NOT_INITIALIZED);
}

// Around a private operation x -> x^d with d = e^-1 mod (p - 1), p prime:
// blinding x by r^e, raising to d and unblinding by r^-1 gives x^d.
TEST_F(BnBlind, BlindedPrivateOperationGivesTheSameResult) {
  Gen g(21);
  // 5 is usable because it does not divide p - 1 = 2^127 - 2, which an inverse modulo p - 1
  // requires; 3 does divide it. With e * d = 1 modulo p - 1, (x * r^e)^d is x^d * r, and the final
  // factor r^-1 leaves x^d.
  Bn mod = pow2(127), e = word(5), pm1 = bntest::make(), d = bntest::make();
  BN_sub_word(mod.get(), 1);  // the Mersenne prime 2^127 - 1
  BN_copy(pm1.get(), mod.get());
  BN_sub_word(pm1.get(), 1);
  ASSERT_NE(BN_mod_inverse(d.get(), e.get(), pm1.get(), ctx.get()), nullptr);
  Mont m(BN_MONT_CTX_new());
  ASSERT_TRUE(BN_MONT_CTX_set(m.get(), mod.get(), ctx.get()));
  for (bool with_mont : {false, true}) {
    // The record is made once with the plain defaults and once with a Montgomery power and
    // context. m is declared outside the loop, so it outlives each record it is given to.
    Blind b(BN_BLINDING_create_param(nullptr, e.get(), mod.get(), ctx.get(),
                                     with_mont ? BN_mod_exp_mont : nullptr,
                                     with_mont ? m.get() : nullptr));
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(BN_BLINDING_is_current_thread(b.get()));
    for (int n = 0; n < 70; ++n) {  // across two recreations
      Bn x = below(g, mod.get());
      // A shift by 70 leaves at most 57 bits, two words against the modulus' four.
      if (n % 3 == 0) BN_rshift(x.get(), x.get(), 70);  // fewer words than the modulus
      Bn want = bntest::make(), y(BN_dup(x.get())), saved = bntest::make();
      ASSERT_TRUE(BN_mod_exp(want.get(), x.get(), d.get(), mod.get(), ctx.get()));
      // Converting may replace the record's pair, so it also hands out the unblinding factor that
      // belongs to this use.
      ASSERT_TRUE(BN_BLINDING_convert_ex(y.get(), saved.get(), b.get(), ctx.get())) << n;
      ASSERT_TRUE(BN_mod_exp(y.get(), y.get(), d.get(), mod.get(), ctx.get()));
      // Even uses unblind with the saved factor, odd ones with the record's own. Both are right
      // here because no other conversion comes between; a caller that interleaves operations has
      // to pass the saved one.
      ASSERT_TRUE(BN_BLINDING_invert_ex(y.get(), n % 2 == 0 ? saved.get() : nullptr, b.get(), ctx.get()));
      ASSERT_EQ(BN_cmp(y.get(), want.get()), 0) << "mont " << with_mont << " use " << n;
    }
  }
}

TEST_F(BnBlind, UpdateFlags) {
  Bn mod = word(1000003), e = word(3);
  Blind b(BN_BLINDING_create_param(nullptr, e.get(), mod.get(), ctx.get(), nullptr, nullptr));
  ASSERT_NE(b, nullptr);
  // With both flags set the pair stays frozen, so the factor handed out after 40 further uses must
  // equal the first.
  BN_BLINDING_set_flags(b.get(), BN_BLINDING_NO_UPDATE | BN_BLINDING_NO_RECREATE);
  EXPECT_EQ(BN_BLINDING_get_flags(b.get()), static_cast<unsigned long>(BN_BLINDING_NO_UPDATE | BN_BLINDING_NO_RECREATE));
  Bn first = bntest::make(), later = bntest::make(), n = word(7);
  ASSERT_TRUE(BN_BLINDING_convert_ex(n.get(), first.get(), b.get(), ctx.get()));
  for (int i = 0; i < 40; ++i) ASSERT_TRUE(BN_BLINDING_convert_ex(n.get(), later.get(), b.get(), ctx.get()));
  EXPECT_EQ(BN_cmp(first.get(), later.get()), 0);

  // Squaring only: after k updates Ai is the first Ai to the power 2^k.
  BN_BLINDING_set_flags(b.get(), BN_BLINDING_NO_RECREATE);
  // want follows the record by squaring along with it. The pair stays matched under squaring, as
  // (r^e)^2 = (r^2)^e and (r^-1)^2 = (r^2)^-1. The update precedes the use, so the first pass
  // already expects the square. The 70 uses of the test above span two recreations, so 40 uses
  // reach a point where a new pair would be drawn if the flag did not forbid it.
  Bn want(BN_dup(first.get()));
  for (int i = 0; i < 40; ++i) {
    ASSERT_TRUE(BN_BLINDING_convert_ex(n.get(), later.get(), b.get(), ctx.get()));
    ASSERT_TRUE(BN_mod_sqr(want.get(), want.get(), mod.get(), ctx.get()));
    ASSERT_EQ(BN_cmp(later.get(), want.get()), 0) << i;
  }
}

// A failed recreation leaves no half-made pair behind: the record reports
// "not initialized" until it is set up again.
TEST_F(BnBlind, FailedRecreationIsNotUsed) {
  Bn mod = word(1000003), e = word(3), n = word(7);
  Blind b(BN_BLINDING_create_param(nullptr, e.get(), mod.get(), ctx.get(), nullptr, nullptr));
  ASSERT_NE(b, nullptr);
  // Recreating over the modulus 1 cannot succeed.
  Bn one = word(1);
  Blind other(BN_BLINDING_new(nullptr, nullptr, one.get()));
  // Passing an existing record redraws its pair in place; the null modulus keeps the one it holds,
  // here 1. On failure the call returns null, but the record still belongs to other and can be
  // asked again.
  EXPECT_EQ(BN_BLINDING_create_param(other.get(), e.get(), nullptr, ctx.get(), nullptr, nullptr), nullptr);
  EXPECT_EQ(last_reason(), BN_R_TOO_MANY_ITERATIONS);
  EXPECT_FALSE(BN_BLINDING_convert(n.get(), other.get(), ctx.get()));
  EXPECT_EQ(last_reason(), BN_R_NOT_INITIALIZED);
  // ... and a later successful set-up makes it usable again.
  BN_BLINDING_free(other.release());
  // Null exponent and modulus keep those b was created with, so a redraw needs no more than the
  // record itself.
  ASSERT_NE(BN_BLINDING_create_param(b.get(), nullptr, nullptr, ctx.get(), nullptr, nullptr), nullptr);
  EXPECT_TRUE(BN_BLINDING_convert(n.get(), b.get(), ctx.get()));
  EXPECT_TRUE(BN_BLINDING_lock(b.get()));
  EXPECT_TRUE(BN_BLINDING_unlock(b.get()));
}

// ---- NIST reductions ----

struct Nist {
  // A prime's getter is paired with the reducer expected for it, so that the lookup by modulus can
  // be checked by comparing function pointers.
  const char *name;
  const BIGNUM *(*prime)(void);
  BN_nist_mod_fn fn;
};
// The order matters: the vector file is matched to this table by position, and the names are
// compared to catch a mismatch.
const Nist kNist[] = {{"P-192", BN_get0_nist_prime_192, BN_nist_mod_192},
                      {"P-224", BN_get0_nist_prime_224, BN_nist_mod_224},
                      {"P-256", BN_get0_nist_prime_256, BN_nist_mod_256},
                      {"P-384", BN_get0_nist_prime_384, BN_nist_mod_384},
                      {"P-521", BN_get0_nist_prime_521, BN_nist_mod_521}};

TEST_F(BnExp, NistPrimesAreTheStandardOnes) {
  const auto cases = qtest::read_kat(QUORIX_VECTORS_DIR "/bn_exp/nist_primes.txt");
  ASSERT_EQ(cases.size(), 5u);
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(cases[i].at("Name"), kNist[i].name);
    EXPECT_EQ(BN_cmp(kNist[i].prime(), hex(cases[i].at("p")).get()), 0) << kNist[i].name;
    EXPECT_EQ(BN_nist_mod_func(kNist[i].prime()), kNist[i].fn);
  }
  // A copy, since the getter hands out a constant. The lookup goes by magnitude, so -p still finds
  // the reducer, while p + 2 must find none: these routines are valid for their own prime alone.
  Bn p(BN_dup(BN_get0_nist_prime_256()));
  BN_set_negative(p.get(), 1);
  EXPECT_EQ(BN_nist_mod_func(p.get()), BN_nist_mod_256);
  BN_set_negative(p.get(), 0);
  BN_add_word(p.get(), 2);
  EXPECT_EQ(BN_nist_mod_func(p.get()), nullptr);
}

TEST_F(BnExp, NistReductionsAgreeWithDivision) {
  Gen g(17);
  Bn want = bntest::make(), sq = bntest::make(), a = bntest::make();
  for (const Nist &n : kNist) {
    const BIGNUM *p = n.prime();
    ASSERT_TRUE(BN_sqr(sq.get(), p, ctx.get()));
    // The edges sit where a folding reduction can be off by one multiple: p must give 0 and p - 1
    // must stay, and p^2 - 1 and p^2 lie on either side of the bound that products of reduced
    // values keep below. The negative value must come back as its non-negative residue.
    std::vector<Bn> edges;
    edges.push_back(Bn(BN_dup(p)));
    edges.push_back(Bn(BN_dup(p)));
    BN_sub_word(edges.back().get(), 1);
    edges.push_back(Bn(BN_dup(sq.get())));
    BN_sub_word(edges.back().get(), 1);
    edges.push_back(Bn(BN_dup(sq.get())));
    edges.push_back(Bn(BN_dup(p)));
    BN_add_word(edges.back().get(), 5);  // between p and 2^(32n)
    edges.push_back(hex("-123456789ABCDEF"));
    edges.push_back(word(0));
    for (int i = 0; i < 3000; ++i) {
      // Lengths run from one word to the word count of p^2, which lets some inputs exceed p^2
      // itself: for P-521 that square has 1042 bits but its 33 words hold 1056.
      g.fill(a.get(), 1 + static_cast<int>(g.below(static_cast<uint32_t>(sq->top))), i % 50 == 0);
      edges.push_back(Bn(BN_dup(a.get())));
    }
    for (const Bn &x : edges) {
      ASSERT_TRUE(BN_nnmod(want.get(), x.get(), p, ctx.get()));
      ASSERT_TRUE(n.fn(r.get(), x.get(), p, ctx.get())) << n.name;
      ASSERT_EQ(BN_cmp(r.get(), want.get()), 0) << n.name << " a = " << bntest::text(x.get());
      // The input is overwritten here, so a reducer that went back to the words of a after writing
      // its result would differ from the separate-output call.
      Bn in_place(BN_dup(x.get()));
      ASSERT_TRUE(n.fn(in_place.get(), in_place.get(), p, ctx.get()));
      ASSERT_EQ(BN_cmp(in_place.get(), want.get()), 0) << n.name;
    }
  }
}

}  // namespace
