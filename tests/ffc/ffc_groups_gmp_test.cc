// The groups' numbers checked with GMP's primality test (host only).
#include <gmp.h>
#include <gtest/gtest.h>

#include "include/internal/ffc.h"
#include "tests/bn/bn_gmp_util.h"
#include "tests/ffc/ffc_test_util.h"

namespace {

using bntest::Mpz;

TEST(FfcGroupsGmp, PrimesAndSubgroups) {
  for (const auto &c : ffctest::named_groups()) {
    SCOPED_TRACE(c.at("name"));
    ffctest::Params rec;
    ASSERT_EQ(krvn_ffc_named_group_set(rec.get(),
                                       krvn_ffc_name_to_dh_named_group(c.at("name").c_str())),
              1);
    Mpz p(rec.v.p), q(rec.v.q), g(rec.v.g), r, pm1;
    EXPECT_GT(mpz_probab_prime_p(p.get(), 25), 0);
    EXPECT_GT(mpz_probab_prime_p(q.get(), 25), 0);
    mpz_sub_ui(pm1.get(), p.get(), 1);
    EXPECT_TRUE(mpz_divisible_p(pm1.get(), q.get()));
    mpz_powm(r.get(), g.get(), q.get(), p.get());
    EXPECT_EQ(mpz_cmp_ui(r.get(), 1), 0);
    EXPECT_GT(mpz_cmp_ui(g.get(), 1), 0);
  }
}

}  // namespace
