// The inverse modulo the order that signing takes (Fermat's power on fixed
// words) against the general constant-time power it stands in for and, on
// prime orders, against the extended-Euclid inverse: every built-in curve,
// the edge values and the shapes a nonce register has.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "include/internal/bn_fermat.h"
#include "include/internal/bn_modular.h"
#include "include/internal/ec.h"
#include "tests/ec/group/ec_support.h"
#include "include/internal/owned.h"
#include "include/korvane/objects.h"

namespace {

using ectest::Bn;
using ectest::bn;
using ectest::to_hex;

using Mont = krvn::Owned<BN_MONT_CTX, BN_MONT_CTX_free>;

Bn copy(const BIGNUM *a) { return Bn(BN_dup(a)); }

Bn power_of_two(int bit) {
  Bn r = bn();
  BN_set_bit(r.get(), bit);
  return r;
}

Bn plus(const BIGNUM *a, long d) {
  Bn r = copy(a);
  if (d >= 0)
    BN_add_word(r.get(), static_cast<BN_ULONG>(d));
  else
    BN_sub_word(r.get(), static_cast<BN_ULONG>(-d));
  return r;
}

// The values worth trying modulo n: the ends of the range, word and
// bit boundaries, values of n's width at or above n, the nonce register's
// width (bits(n) + 1) and values up to twice the word count.
std::vector<Bn> values_for(const BIGNUM *n) {
  std::vector<Bn> v;
  const int bits = BN_num_bits(n);
  const int words = (bits + 31) / 32;
  v.push_back(bn());
  for (long d : {1L, 2L, 3L}) v.push_back(plus(bn().get(), d));
  for (long d : {-1L, -2L, 0L, 1L}) v.push_back(plus(n, d));
  for (int w = 1; w <= words; ++w) {
    v.push_back(power_of_two(32 * w));
    v.push_back(plus(power_of_two(32 * w).get(), -1));
  }
  v.push_back(power_of_two(bits - 1));
  v.push_back(power_of_two(bits));  // the register's top bit alone
  Bn half = copy(n);
  BN_rshift1(half.get(), half.get());
  v.push_back(plus(half.get(), 1));
  for (int i = 0; i < 6; ++i) v.push_back(ectest::random_below(n));
  for (int width : {bits + 1, 32 * words + 32, 64 * words}) {
    Bn r = bn();
    BN_rand(r.get(), width, 0, 0);
    v.push_back(std::move(r));
  }
  return v;
}

// x^(n - 2) mod n through the general constant-time power.
Bn general_power(const BIGNUM *x, const BIGNUM *n, BN_CTX *ctx) {
  Bn e = copy(n), r = bn();
  BN_sub_word(e.get(), 2);
  EXPECT_EQ(BN_mod_exp_mont_consttime(r.get(), x, e.get(), n, ctx, nullptr), 1);
  return r;
}

// The word routine's result at n's width and, normalised, the general
// power's; where n is prime, also the Euclid inverse of x mod n.
void check_modulus(const BIGNUM *n, BN_MONT_CTX *mont, bool prime, BN_CTX *ctx) {
  for (const Bn &x : values_for(n)) {
    SCOPED_TRACE(to_hex(x.get()));
    Bn r = bn();
    ASSERT_EQ(krvn_bn_mod_inverse_fermat_fixed_top(r.get(), x.get(), mont), 1);
    EXPECT_EQ(bn_get_top(r.get()), bn_get_top(n));
    bn_correct_top(r.get());
    Bn want = general_power(x.get(), n, ctx);
    EXPECT_EQ(BN_cmp(r.get(), want.get()), 0);
    if (!prime) continue;
    Bn reduced = bn(), euclid = bn();
    BN_nnmod(reduced.get(), x.get(), n, ctx);
    if (BN_is_zero(reduced.get())) {
      EXPECT_TRUE(BN_is_zero(r.get()));
    } else {
      ASSERT_NE(BN_mod_inverse(euclid.get(), reduced.get(), n, ctx), nullptr);
      EXPECT_EQ(BN_cmp(r.get(), euclid.get()), 0);
    }
  }
}

TEST(EcdsaOrderInverse, EveryBuiltInOrder) {
  ectest::Ctx ctx(BN_CTX_new());
  std::vector<EC_builtin_curve> all(EC_get_builtin_curves(nullptr, 0));
  EC_get_builtin_curves(all.data(), all.size());
  for (const EC_builtin_curve &c : all) {
    SCOPED_TRACE(OBJ_nid2sn(c.nid));
    ectest::Group g(EC_GROUP_new_by_curve_name(c.nid));
    ASSERT_NE(g, nullptr);
    const BIGNUM *n = EC_GROUP_get0_order(g.get());
    BN_MONT_CTX *mont = EC_GROUP_get_mont_data(g.get());
    // An even order has no Montgomery context and no inverse to take.
    if (mont == nullptr) {
      EXPECT_FALSE(BN_is_odd(n));
      continue;
    }
    // A few orders of the old Oakley curves are not prime: the power is
    // still the general one's, an inverse it is not.
    const bool prime = BN_check_prime(n, ctx.get(), nullptr) == 1;
    check_modulus(n, mont, prime, ctx.get());
    // The group's own call: the same value, normalised.
    Bn x = ectest::random_below(n), r = bn();
    ASSERT_EQ(krvn_ec_group_do_inverse_ord(g.get(), r.get(), x.get(), nullptr), 1);
    EXPECT_EQ(BN_cmp(r.get(), general_power(x.get(), n, ctx.get()).get()), 0);
  }
}

// Odd moduli of every word count the routine takes, composite ones
// included: the Montgomery set-up (its own R where the count is odd) and
// the window walk must give the exact power whatever N is.
TEST(EcdsaOrderInverse, EveryWordCountAndModulusShape) {
  ectest::Ctx ctx(BN_CTX_new());
  for (int words = 3; words <= 18; ++words) {
    for (int top_bits : {1, 9, 32}) {
      SCOPED_TRACE(std::to_string(words) + " words, top word of " + std::to_string(top_bits) + " bits");
      Bn n = bn();
      BN_rand(n.get(), 32 * (words - 1) + top_bits, 0, 1);
      Mont mont(BN_MONT_CTX_new());
      ASSERT_EQ(BN_MONT_CTX_set(mont.get(), n.get(), ctx.get()), 1);
      Bn r = bn();
      if (words == 3 && krvn_bn_mod_inverse_fermat_fixed_top(r.get(), n.get(), mont.get()) == 0)
        continue;  // builds without 64-bit limbs start at four words
      check_modulus(n.get(), mont.get(), false, ctx.get());
    }
  }
}

// Shapes outside the routine's reach are refused with nothing written, so
// the group's call takes the general power for them.
TEST(EcdsaOrderInverse, OtherShapesAreRefused) {
  ectest::Ctx ctx(BN_CTX_new());
  for (int words : {2, 19}) {
    Bn n = bn();
    BN_rand(n.get(), 32 * words, 1, 1);
    Mont mont(BN_MONT_CTX_new());
    ASSERT_EQ(BN_MONT_CTX_set(mont.get(), n.get(), ctx.get()), 1);
    Bn x = ectest::random_below(n.get()), r = ectest::word(7);
    EXPECT_EQ(krvn_bn_mod_inverse_fermat_fixed_top(r.get(), x.get(), mont.get()), 0);
    EXPECT_TRUE(BN_is_word(r.get(), 7));
  }
  ectest::Group g(EC_GROUP_new_by_curve_name(415));
  const BIGNUM *n = EC_GROUP_get0_order(g.get());
  BN_MONT_CTX *mont = EC_GROUP_get_mont_data(g.get());
  Bn negative = ectest::random_below(n), wide = bn(), r = ectest::word(7);
  BN_set_negative(negative.get(), 1);
  BN_rand(wide.get(), 2 * 256 + 1, 0, 0);
  EXPECT_EQ(krvn_bn_mod_inverse_fermat_fixed_top(r.get(), negative.get(), mont), 0);
  EXPECT_EQ(krvn_bn_mod_inverse_fermat_fixed_top(r.get(), wide.get(), mont), 0);
  EXPECT_TRUE(BN_is_word(r.get(), 7));
  // The group's call still answers them.
  for (const Bn *x : {&negative, &wide}) {
    Bn reduced = bn();
    BN_nnmod(reduced.get(), x->get(), n, ctx.get());
    ASSERT_EQ(krvn_ec_group_do_inverse_ord(g.get(), r.get(), x->get(), ctx.get()), 1);
    EXPECT_EQ(BN_cmp(r.get(), general_power(reduced.get(), n, ctx.get()).get()), 0);
  }
}

}  // namespace
