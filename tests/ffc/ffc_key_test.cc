// Private-value generation and the checks of values and generators, on
// the group p = 23, q = 11 (where g = 2 has order 11 and 5 has order 22)
// and on the published groups.
#include <gtest/gtest.h>

#include "include/internal/ffc.h"
#include "tests/bn/bn_support.h"
#include "ffc_support.h"

namespace {

using bntest::Bn;
using ffctest::Params;

// release() hands the three numbers over to the record, whose destructor then frees them.
void small_group(Params &rec) {
  krvn_ffc_params_set0_pqg(rec.get(), bntest::word(23).release(), bntest::word(11).release(),
                           bntest::word(2).release());
}

TEST(FfcKey, PublicValueChecks) {
  Params rec;
  small_group(rec);
  struct Case {
    int y, partial, full;
  };
  // The range check accepts 2 to p - 2 = 21. The full check also wants y^11 mod 23 = 1: 2^11 =
  // 2048 = 89 * 23 + 1 passes, while 5 and 21 both give 22 and are invalid.
  const Case cases[] = {
      {0, FFC_ERROR_PUBKEY_TOO_SMALL, FFC_ERROR_PUBKEY_TOO_SMALL},
      {1, FFC_ERROR_PUBKEY_TOO_SMALL, FFC_ERROR_PUBKEY_TOO_SMALL},
      {2, 0, 0},
      {4, 0, 0},
      {5, 0, FFC_ERROR_PUBKEY_INVALID},
      {21, 0, FFC_ERROR_PUBKEY_INVALID},
      {22, FFC_ERROR_PUBKEY_TOO_LARGE, FFC_ERROR_PUBKEY_TOO_LARGE},
      {23, FFC_ERROR_PUBKEY_TOO_LARGE, FFC_ERROR_PUBKEY_TOO_LARGE},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.y);
    Bn y = bntest::word(static_cast<BN_ULONG>(c.y));
    int ret = -1;
    // The call returns 1 even for a bad value; the verdict is in ret, which starts at -1 so that a
    // 0 must have been written.
    EXPECT_EQ(krvn_ffc_validate_public_key_partial(rec.get(), y.get(), &ret), 1);
    EXPECT_EQ(ret, c.partial);
    ret = -1;
    EXPECT_EQ(krvn_ffc_validate_public_key(rec.get(), y.get(), &ret), 1);
    EXPECT_EQ(ret, c.full);
  }
  int ret = 0;
  EXPECT_EQ(krvn_ffc_validate_public_key(rec.get(), nullptr, &ret), 1);
  EXPECT_EQ(ret, FFC_ERROR_PASSED_NULL_PARAM);
}

TEST(FfcKey, PrivateValueAndGeneratorChecks) {
  // The bound is exclusive, so 1 to 10 pass. Unlike the public checks, this one returns 0 for a
  // bad value.
  Bn bound = bntest::word(11);
  const struct {
    int x, ok, ret;
  } privs[] = {{0, 0, FFC_ERROR_PRIVKEY_TOO_SMALL}, {1, 1, 0}, {10, 1, 0},
               {11, 0, FFC_ERROR_PRIVKEY_TOO_LARGE}};
  for (const auto &c : privs) {
    SCOPED_TRACE(c.x);
    Bn x = bntest::word(static_cast<BN_ULONG>(c.x));
    int ret = -1;
    EXPECT_EQ(krvn_ffc_validate_private_key(bound.get(), x.get(), &ret), c.ok);
    EXPECT_EQ(ret, c.ret);
  }
  int ret = 0;
  EXPECT_EQ(krvn_ffc_validate_private_key(nullptr, bound.get(), &ret), 0);
  EXPECT_EQ(ret, FFC_ERROR_PASSED_NULL_PARAM);

  Bn p = bntest::word(23), q = bntest::word(11), tmp = bntest::make();
  bntest::Ctx ctx(BN_CTX_new());
  // 1 is refused as trivial, 23 is not below p, and 5 and 22 raised to q = 11 give 22 instead of
  // 1.
  const struct {
    int g, ok;
  } gens[] = {{1, 0}, {2, 1}, {5, 0}, {22, 0}, {23, 0}};
  for (const auto &c : gens) {
    SCOPED_TRACE(c.g);
    Bn g = bntest::word(static_cast<BN_ULONG>(c.g));
    ret = 0;
    EXPECT_EQ(krvn_ffc_params_validate_unverifiable_g(ctx.get(), nullptr, p.get(), q.get(),
                                                      g.get(), tmp.get(), &ret),
              c.ok);
    EXPECT_EQ(ret, c.ok != 0 ? 0 : FFC_ERROR_NOT_SUITABLE_GENERATOR);
  }
}

TEST(FfcKey, PrivateKeyGeneration) {
  bntest::Ctx ctx(BN_CTX_new());
  struct Case {
    const char *group;
    int N, s, ok, bits;  // bits: the most the value may have
  };
  // With N = 0 and no default the length is 2 * 112 = 224 bits. A given N must lie between 2s and
  // the bits of q, so 256 with s = 128 meets both limits at once.
  const Case cases[] = {
      {"ffdhe2048", 0, 112, 1, 225},   // the group's default length
      {"dh_2048_256", 0, 112, 1, 224}, // no default: 2s
      {"dh_2048_256", 256, 128, 1, 256},
      {"dh_2048_256", 300, 112, 0, 0},  // longer than q
      {"dh_2048_256", 200, 112, 0, 0},  // shorter than 2s
      {"dh_2048_256", 0, 0, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.group << " N=" << c.N << " s=" << c.s);
    Params rec;
    ASSERT_EQ(krvn_ffc_named_group_set(rec.get(), krvn_ffc_name_to_dh_named_group(c.group)), 1);
    Bn x = bntest::make();
    ASSERT_EQ(krvn_ffc_generate_private_key(ctx.get(), rec.get(), c.N, c.s, x.get()), c.ok);
    if (c.ok == 0) continue;
    // The values are random, so several are drawn.
    for (int i = 0; i < 8; i++) {
      ASSERT_EQ(krvn_ffc_generate_private_key(ctx.get(), rec.get(), c.N, c.s, x.get()), 1);
      // An upper bound, since a random value can have leading zero bits and come out shorter.
      EXPECT_LE(BN_num_bits(x.get()), c.bits);
      EXPECT_EQ(BN_is_zero(x.get()), 0);
      EXPECT_LT(BN_cmp(x.get(), rec.v.q), 0);
    }
  }
}

}  // namespace
