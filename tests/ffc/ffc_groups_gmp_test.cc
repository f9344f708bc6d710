// The built-in and generated groups checked with GMP (host only).
#include <gmp.h>
#include <gtest/gtest.h>

#include "include/internal/ffc.h"
#include "tests/bn/bn_gmp_support.h"
#include "ffc_support.h"

namespace {

using bntest::Mpz;

// p and q prime, q | p - 1, and g > 1 of order q.
void expect_group(const FFC_PARAMS &v) {
  Mpz p(v.p), q(v.q), g(v.g), r, pm1;
  EXPECT_GT(mpz_probab_prime_p(p.get(), 25), 0);
  EXPECT_GT(mpz_probab_prime_p(q.get(), 25), 0);
  mpz_sub_ui(pm1.get(), p.get(), 1);
  EXPECT_TRUE(mpz_divisible_p(pm1.get(), q.get()));
  mpz_powm(r.get(), g.get(), q.get(), p.get());
  EXPECT_EQ(mpz_cmp_ui(r.get(), 1), 0);
  EXPECT_GT(mpz_cmp_ui(g.get(), 1), 0);
}

TEST(FfcGroupsGmp, PrimesAndSubgroups) {
  for (const auto &c : ffctest::named_groups()) {
    SCOPED_TRACE(c.at("name"));
    ffctest::Params rec;
    ASSERT_EQ(krvn_ffc_named_group_set(rec.get(),
                                       krvn_ffc_name_to_dh_named_group(c.at("name").c_str())),
              1);
    expect_group(rec.v);
  }
}


// Generated parameters of every FIPS 186-4 size verify from their seed,
// counter and index, and GMP agrees they form a group of order q.
TEST(FfcGenGmp, GeneratedGroupsAreSound) {
  const struct {
    int L, N;
  } sizes[] = {{1024, 160}, {2048, 224}, {2048, 256}};
  for (const auto &s : sizes) {
    SCOPED_TRACE(testing::Message() << s.L << "/" << s.N);
    ffctest::Params rec;
    krvn_ffc_params_set_gindex(rec.get(), 1);
    int res = -1;
    ASSERT_EQ(krvn_ffc_params_FIPS186_4_generate(nullptr, rec.get(), FFC_PARAM_TYPE_DSA,
                                                 static_cast<size_t>(s.L),
                                                 static_cast<size_t>(s.N), &res, nullptr),
              1);
    EXPECT_EQ(krvn_ffc_params_FIPS186_4_validate(nullptr, rec.get(), FFC_PARAM_TYPE_DSA, &res,
                                                 nullptr),
              1);
    EXPECT_EQ(BN_num_bits(rec.v.p), s.L);
    EXPECT_EQ(BN_num_bits(rec.v.q), s.N);
    expect_group(rec.v);
  }
}

}  // namespace
