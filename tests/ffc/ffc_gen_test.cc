// Domain parameters generated from a seed, verified again from it, and the
// faults verification must find in a record that was changed afterwards.
#include <gtest/gtest.h>

#include <cstring>

#include "include/internal/ffc.h"
#include "include/korvane/dherr.h"
#include "include/korvane/err.h"
#include "tests/support/err_records.h"
#include "tests/bn/bn_support.h"
#include "ffc_support.h"

namespace {

using bntest::Bn;
using ffctest::Params;

constexpr int kVerify = 0;

// One generation shared by the cases that change a copy of it.
class FfcGen : public ::testing::Test {
 protected:
  // Searching for primes is slow, so it is done once. The outcome is stored rather than asserted
  // here, and each test that uses the record checks status_ first.
  static void SetUpTestSuite() {
    krvn_ffc_params_init(&dsa1024_);
    // With an index set, g is derived from the seed and can be verified later; the "other index"
    // case below relies on this.
    krvn_ffc_params_set_gindex(&dsa1024_, 1);
    // Starts at a value that is not success, so a later 0 must have been written by the generator.
    int res = -1;
    status_ = krvn_ffc_params_FIPS186_4_generate(nullptr, &dsa1024_, FFC_PARAM_TYPE_DSA, 1024, 0,
                                                 &res, nullptr);
    res_ = res;
  }
  static void TearDownTestSuite() { krvn_ffc_params_cleanup(&dsa1024_); }
  static FFC_PARAMS dsa1024_;
  static int status_, res_;
};
FFC_PARAMS FfcGen::dsa1024_;
int FfcGen::status_ = 0;
int FfcGen::res_ = 0;

TEST_F(FfcGen, GeneratedParametersVerify) {
  ASSERT_EQ(status_, 1);
  EXPECT_EQ(res_, 0);
  EXPECT_EQ(BN_num_bits(dsa1024_.p), 1024);
  EXPECT_EQ(BN_num_bits(dsa1024_.q), 160);  // N from the default digest, SHA-1
  // 20 bytes are 160 bits, the size of q. The "19-byte seed" case goes just below this.
  EXPECT_EQ(dsa1024_.seedlen, 20u);
  EXPECT_GE(dsa1024_.pcounter, 0);
  // No h is recorded, since g came from the seed and index.
  EXPECT_EQ(dsa1024_.h, 0);
  int res = -1;
  EXPECT_EQ(krvn_ffc_params_FIPS186_4_validate(nullptr, &dsa1024_, FFC_PARAM_TYPE_DSA, &res,
                                               nullptr),
            1);
  EXPECT_EQ(res, 0);
  EXPECT_EQ(krvn_ffc_params_full_validate(nullptr, &dsa1024_, FFC_PARAM_TYPE_DSA, nullptr), 1);
  EXPECT_EQ(krvn_ffc_params_simple_validate(nullptr, &dsa1024_, FFC_PARAM_TYPE_DSA, nullptr), 1);
}

TEST_F(FfcGen, ChangedRecordsFail) {
  ASSERT_EQ(status_, 1);
  struct Case {
    const char *what;
    void (*change)(FFC_PARAMS *);
    // The expected return value and failure code. A res of -1 stands for either of two q failures,
    // as the loop explains.
    int status, res;
  };
  // With L = 1024 the counter must stay below 4L = 4096, so 4096 is the first value out of range.
  // A counter one too high fails by the return value alone, with res at 0. An unverifiable g gives
  // 2 instead of 1: the rest holds, but the origin of g cannot be proved. Restricting the flags to
  // p and q leaves g out and gives 1.
  const Case cases[] = {
      {"counter 4L", [](FFC_PARAMS *r) { r->pcounter = 4 * 1024; }, 0, FFC_CHECK_INVALID_COUNTER},
      {"later counter", [](FFC_PARAMS *r) { r->pcounter += 1; }, 0, 0},
      {"19-byte seed", [](FFC_PARAMS *r) { r->seedlen = 19; }, 0, FFC_CHECK_INVALID_SEED_SIZE},
      {"other seed", [](FFC_PARAMS *r) { r->seed[0] ^= 1; }, 0, -1},
      {"no seed", [](FFC_PARAMS *r) { krvn_ffc_params_set_seed(r, nullptr, 0); }, 0,
       FFC_CHECK_MISSING_SEED_OR_COUNTER},
      {"other index", [](FFC_PARAMS *r) { r->gindex = 2; }, 0, FFC_CHECK_G_MISMATCH},
      {"unverifiable g", [](FFC_PARAMS *r) { r->gindex = FFC_UNVERIFIABLE_GINDEX; }, 2, 0},
      {"only p and q", [](FFC_PARAMS *r) { r->flags = FFC_PARAM_FLAG_VALIDATE_PQ; }, 1, 0},
      {"g of order 2", [](FFC_PARAMS *r) {
         // g becomes p - 1, which is -1 modulo p. Its square is 1, so its order is 2 and not q.
         BN_copy(r->g, r->p);
         BN_sub_word(r->g, 1);
       }, 0, FFC_ERROR_NOT_SUITABLE_GENERATOR},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Params rec;
    // A fresh copy for each case, so changes do not add up.
    ASSERT_EQ(krvn_ffc_params_copy(rec.get(), &dsa1024_), 1);
    c.change(rec.get());
    // Matches no expected value, so a validator that left res unwritten would be noticed.
    int res = -2;
    EXPECT_EQ(krvn_ffc_params_FIPS186_4_validate(nullptr, rec.get(), FFC_PARAM_TYPE_DSA, &res,
                                                 nullptr),
              c.status);
    // A different seed gives some other q, or no prime q at all.
    if (c.res >= 0) {
      EXPECT_EQ(res, c.res);
    } else {
      EXPECT_TRUE(res == FFC_CHECK_Q_MISMATCH || res == FFC_CHECK_Q_NOT_PRIME) << res;
    }
  }
}

TEST(FfcGenRules, PairsAndRecordShapes) {
  Params dh;
  int res = -1;
  ERR_clear_error();
  // DH does not accept a 160-bit q with a 2048-bit p.
  EXPECT_EQ(krvn_ffc_params_FIPS186_4_generate(nullptr, dh.get(), FFC_PARAM_TYPE_DH, 2048, 160,
                                               &res, nullptr),
            0);
  EXPECT_EQ(res, FFC_CHECK_BAD_LN_PAIR);
  EXPECT_EQ(qtest::take_last_reason(), DH_R_BAD_FFC_PARAMETERS);

  // DSA allows that pair; the record's shape fails it next.
  Params dsa;
  // Only p is given, and a record with p but no q is not a usable starting point. The record takes
  // over the released number.
  krvn_ffc_params_set0_pqg(dsa.get(), bntest::word(23).release(), nullptr, nullptr);
  EXPECT_EQ(krvn_ffc_params_FIPS186_4_generate(nullptr, dsa.get(), FFC_PARAM_TYPE_DSA, 2048, 160,
                                               &res, nullptr),
            0);
  EXPECT_EQ(res, FFC_CHECK_INVALID_PQ);
  // 192 is not a permitted size for q. The record still lacks its q, so this result shows that the
  // size is checked before the record's shape.
  EXPECT_EQ(krvn_ffc_params_FIPS186_4_generate(nullptr, dsa.get(), FFC_PARAM_TYPE_DSA, 1024, 192,
                                               &res, nullptr),
            0);
  EXPECT_EQ(res, FFC_CHECK_INVALID_Q_VALUE);
  // DSA accepts 2048/256, so it is the type 7 that is refused, with the same code as a bad pair.
  EXPECT_EQ(krvn_ffc_params_FIPS186_4_generate(nullptr, dsa.get(), 7, 2048, 256, &res, nullptr),
            0);
  EXPECT_EQ(res, FFC_CHECK_BAD_LN_PAIR);
  EXPECT_EQ(krvn_ffc_params_FIPS186_2_validate(nullptr, dsa.get(), FFC_PARAM_TYPE_DSA, &res,
                                               nullptr),
            0);
  EXPECT_EQ(res, FFC_CHECK_INVALID_PQ);
}

TEST(FfcGenRules, SimpleValidationOfGroups) {
  Params rec;
  ASSERT_EQ(krvn_ffc_named_group_set(rec.get(), krvn_ffc_name_to_dh_named_group("dh_1024_160")),
            1);
  EXPECT_EQ(krvn_ffc_params_simple_validate(nullptr, rec.get(), FFC_PARAM_TYPE_DH, nullptr), 1);
  EXPECT_EQ(krvn_ffc_params_full_validate(nullptr, rec.get(), FFC_PARAM_TYPE_DH, nullptr), 1);
  // Replaces g by 1, whose powers are all 1, so it cannot generate the subgroup.
  krvn_ffc_params_set0_pqg(rec.get(), nullptr, nullptr, bntest::word(1).release());
  int res = 0;
  ERR_clear_error();
  EXPECT_EQ(krvn_ffc_params_simple_validate(nullptr, rec.get(), FFC_PARAM_TYPE_DH, &res), 0);
  // The result is a set of bits, so only the one of interest is tested.
  EXPECT_EQ(res & FFC_ERROR_NOT_SUITABLE_GENERATOR, FFC_ERROR_NOT_SUITABLE_GENERATOR);
  EXPECT_EQ(qtest::take_last_reason(), DH_R_NOT_SUITABLE_GENERATOR);
}

TEST(FfcGenRules, LegacyGenerationVerifies) {
  Params rec;
  int res = -1;
  ASSERT_EQ(krvn_ffc_params_FIPS186_2_generate(nullptr, rec.get(), FFC_PARAM_TYPE_DSA, 1024, 160,
                                               &res, nullptr),
            1);
  // The flag marks the record as made by the older method, and full validation below is expected
  // to accept it.
  EXPECT_NE(rec.v.flags & FFC_PARAM_FLAG_VALIDATE_LEGACY, 0u);
  EXPECT_EQ(rec.v.seedlen, 20u);
  // No index was set for g, so the result is 2, as in the "unverifiable g" case.
  EXPECT_EQ(krvn_ffc_params_full_validate(nullptr, rec.get(), FFC_PARAM_TYPE_DSA, &res), 2);
  rec.v.pcounter += 1;
  EXPECT_EQ(krvn_ffc_params_full_validate(nullptr, rec.get(), FFC_PARAM_TYPE_DSA, &res), 0);
  // Here the wrong counter is named in res, unlike the "later counter" case, where res stays 0.
  EXPECT_EQ(res, FFC_CHECK_COUNTER_MISMATCH);
}

}  // namespace
