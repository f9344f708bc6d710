// Parameter generation and the checks of parameters, public and private
// values.
#include <gtest/gtest.h>

#include "include/internal/dh.h"
#include "include/korvane/dh.h"
#include "include/korvane/err.h"
#include "tests/bn/bn_support.h"
#include "dh_support.h"
#include "tests/support/err_records.h"

namespace {

using bntest::Bn;
using dhtest::Dh;

// Checks DH parameters and key values, mostly over p = 23 so that the results can be worked out by
// hand. The plain check functions put their findings as bits in ret, and their return value tells
// whether the check could run; the _ex forms return 0 on a finding and raise an error for it. This
// helper empties the error queue into a list of reasons, which lets a test compare both the set
// and the order. Errors have to be drained or cleared after each raising case, or they would turn
// up in the next list.
std::vector<int> reasons() {
  std::vector<int> out;
  for (const auto &e : qtest::drain_errors()) out.push_back(ERR_GET_REASON(e.code));
  return out;
}

TEST(DhCheck, ParameterCases) {
  Bn huge = bntest::make();
  // Bit 39999 plus 1 gives an odd number of 40000 bits, past the size the check will work on. It
  // then returns 0 and raises an error, yet still sets two bits in ret.
  ASSERT_EQ(BN_set_bit(huge.get(), 39999), 1);
  ASSERT_EQ(BN_add_word(huge.get(), 1), 1);
  Dh big = dhtest::over(std::move(huge), bntest::word(2));
  int ret = 0;
  EXPECT_EQ(DH_check(big.get(), &ret), 0);
  EXPECT_EQ(ret, DH_MODULUS_TOO_LARGE | DH_CHECK_P_NOT_PRIME);
  EXPECT_EQ(reasons(), std::vector<int>{DH_R_MODULUS_TOO_LARGE});

  // A safe prime (11 is prime), only too small.
  Dh tiny = dhtest::over(bntest::word(23), bntest::word(5));
  // A return of 1 means that the check ran, not that the parameters are good; the finding is in
  // ret.
  EXPECT_EQ(DH_check(tiny.get(), &ret), 1);
  EXPECT_EQ(ret, DH_MODULUS_TOO_SMALL);
  EXPECT_EQ(DH_check_ex(tiny.get()), 0);
  EXPECT_EQ(reasons(), std::vector<int>{DH_R_MODULUS_TOO_SMALL});

  // Even p, g = 1: the raising forms report in their own orders.
  Dh bad = dhtest::over(bntest::word(24), bntest::word(1));
  EXPECT_EQ(DH_check_params(bad.get(), &ret), 1);
  EXPECT_EQ(ret, DH_CHECK_P_NOT_PRIME | DH_NOT_SUITABLE_GENERATOR | DH_MODULUS_TOO_SMALL);
  EXPECT_EQ(DH_check_params_ex(bad.get()), 0);
  EXPECT_EQ(reasons(), (std::vector<int>{DH_R_CHECK_P_NOT_PRIME, DH_R_NOT_SUITABLE_GENERATOR,
                                         DH_R_MODULUS_TOO_SMALL}));
  EXPECT_EQ(DH_check_ex(bad.get()), 0);
  EXPECT_EQ(reasons(), (std::vector<int>{DH_R_NOT_SUITABLE_GENERATOR, DH_R_CHECK_P_NOT_PRIME,
                                         DH_R_MODULUS_TOO_SMALL}));

  // The biggest named group passes at once.
  Dh named = dhtest::named(1130);
  EXPECT_EQ(DH_check(named.get(), &ret), 1);
  EXPECT_EQ(ret, 0);
  EXPECT_EQ(DH_check_ex(named.get()), 1);
}

TEST(DhCheck, SubgroupCases) {
  Dh dh(DH_get_1024_160());
  ASSERT_NE(dh, nullptr);
  int ret = -1;
  EXPECT_EQ(DH_check(dh.get(), &ret), 1);
  EXPECT_EQ(ret, 0);
  // release() hands the number to the parameters, which free it. The true cofactor (p - 1) / q has
  // over 800 bits for this group, so 7 cannot match it.
  krvn_ffc_params_set0_j(krvn_dh_ffc_params(dh.get()), bntest::word(7).release());
  EXPECT_EQ(DH_check(dh.get(), &ret), 1);
  EXPECT_EQ(ret, DH_CHECK_INVALID_J_VALUE);

  // q = 13 does not divide p - 1 = 22 and g = 2 has order 11, not 13.
  Dh wrong = dhtest::over(bntest::word(23), bntest::word(2));
  // The null arguments leave p and g as they are. 2^13 mod 23 is 4, not 1, so g fails for this q,
  // and 22 mod 13 is 9, so q fails too.
  ASSERT_EQ(DH_set0_pqg(wrong.get(), nullptr, bntest::word(13).release(), nullptr), 1);
  EXPECT_EQ(DH_check(wrong.get(), &ret), 1);
  EXPECT_EQ(ret, DH_NOT_SUITABLE_GENERATOR | DH_CHECK_INVALID_Q_VALUE | DH_MODULUS_TOO_SMALL);
  // Here q is larger than p. The generator bit is not expected this time, although 2^29 mod 23 is
  // 13 and not 1.
  ASSERT_EQ(DH_set0_pqg(wrong.get(), nullptr, bntest::word(29).release(), nullptr), 1);
  EXPECT_EQ(DH_check(wrong.get(), &ret), 1);
  EXPECT_EQ(ret, DH_CHECK_INVALID_Q_VALUE | DH_MODULUS_TOO_SMALL);
}

TEST(DhCheck, PublicAndPrivateValues) {
  Dh dh = dhtest::over(bntest::word(23), bntest::word(2));
  ASSERT_EQ(DH_set0_pqg(dh.get(), nullptr, bntest::word(11).release(), nullptr), 1);
  // With p = 23 and q = 11, a good y gives y^11 mod 23 = 1. 2^11 = 2048 leaves 1, while 5^11
  // leaves 22. The value 22 is p - 1 and gets just the range bit, though 22^11 also leaves 22.
  const struct {
    int y, bits;
  } pubs[] = {{1, DH_CHECK_PUBKEY_TOO_SMALL},
              {2, 0},
              {5, DH_CHECK_PUBKEY_INVALID},
              {22, DH_CHECK_PUBKEY_TOO_LARGE}};
  for (const auto &c : pubs) {
    SCOPED_TRACE(c.y);
    int ret = -1;
    EXPECT_EQ(DH_check_pub_key(dh.get(), bntest::word(static_cast<BN_ULONG>(c.y)).get(), &ret), 1);
    EXPECT_EQ(ret, c.bits);
    EXPECT_EQ(DH_check_pub_key_ex(dh.get(), bntest::word(static_cast<BN_ULONG>(c.y)).get()),
              c.bits == 0 ? 1 : 0);
    ERR_clear_error();
  }
  // The partial check ignores the subgroup.
  int ret = -1;
  EXPECT_EQ(krvn_dh_check_pub_key_partial(dh.get(), bntest::word(5).get(), &ret), 1);

  Dh big_q = dhtest::over(bntest::word(23), bntest::word(2));
  ASSERT_EQ(DH_set0_pqg(big_q.get(), nullptr, bntest::word(29).release(), nullptr), 1);
  // y = 2 is in range, but 2^29 mod 23 is 13, so y is reported along with the q that exceeds p.
  EXPECT_EQ(DH_check_pub_key(big_q.get(), bntest::word(2).get(), &ret), 1);
  EXPECT_EQ(ret, DH_CHECK_PUBKEY_INVALID | DH_CHECK_INVALID_Q_VALUE);

  // Private values: below q with q; bits(p) - 1 or `length` bits without.
  EXPECT_EQ(krvn_dh_check_priv_key(dh.get(), bntest::word(10).get(), &ret), 1);
  // With q = 11 the largest private value is 10; q itself is refused.
  EXPECT_EQ(krvn_dh_check_priv_key(dh.get(), bntest::word(11).get(), &ret), 0);
  Dh noq = dhtest::over(bntest::word(23), bntest::word(5));
  // p = 23 has 5 bits, so with length 0 a value may have up to 4: 15 passes and 16 does not, and 1
  // is refused as too small. With length 3, the three-bit 5 passes and the two-bit 3 fails, so a
  // set length is not merely an upper limit.
  const struct {
    int length, x, ok;
  } privs[] = {{0, 1, 0}, {0, 2, 1}, {0, 15, 1}, {0, 16, 0}, {3, 5, 1}, {3, 3, 0}};
  for (const auto &c : privs) {
    SCOPED_TRACE(testing::Message() << c.length << " " << c.x);
    ASSERT_EQ(DH_set_length(noq.get(), c.length), 1);
    EXPECT_EQ(krvn_dh_check_priv_key(noq.get(), bntest::word(static_cast<BN_ULONG>(c.x)).get(), &ret),
              c.ok);
  }
}

TEST(DhGen, SafePrimeParameters) {
  Dh dh(DH_new());
  EXPECT_EQ(dh_builtin_genparams(dh.get(), 511, 2, nullptr), 0);
  EXPECT_EQ(bntest::last_reason(), DH_R_MODULUS_TOO_SMALL);
  EXPECT_EQ(dh_builtin_genparams(dh.get(), 512, 1, nullptr), 0);
  EXPECT_EQ(bntest::last_reason(), DH_R_BAD_GENERATOR);

  ASSERT_EQ(dh_builtin_genparams(dh.get(), 512, 2, nullptr), 1);
  const BIGNUM *p = DH_get0_prime(dh.get());
  EXPECT_EQ(BN_num_bits(p), 512);
  // 23 mod 8 is 7, which makes 2 a square mod p and so a generator of the subgroup of order (p -
  // 1) / 2. 23 mod 3 is 2, which keeps 3 from dividing (p - 1) / 2.
  EXPECT_EQ(BN_mod_word(p, 24), 23u);
  EXPECT_TRUE(BN_is_word(DH_get0_generator(dh.get()), 2));
  int ret = -1;
  EXPECT_EQ(DH_check(dh.get(), &ret), 1);
  EXPECT_EQ(ret, 0);

  Dh five(DH_generate_parameters(512, 5, nullptr, nullptr));
  ASSERT_NE(five, nullptr);
  // The same idea for generator 5: 59 mod 5 is 4, a square, so 5 is a square mod p.
  EXPECT_EQ(BN_mod_word(DH_get0_prime(five.get()), 60), 59u);

  EXPECT_EQ(krvn_dh_get_named_group_uid_from_size(3072), 1127);
  // 0 is the answer for a size that has no named group.
  EXPECT_EQ(krvn_dh_get_named_group_uid_from_size(1024), 0);
}

}  // namespace
