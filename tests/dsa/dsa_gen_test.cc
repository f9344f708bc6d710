// Parameter generation picks its standard by size and seed: 1024 bits
// without a seed follow FIPS 186-2, with a 32-byte seed FIPS 186-4; what it
// reports back and the key made over the result both check out.
#include <gtest/gtest.h>

#include <vector>

#include "crypto/dsa/dsa_local.h"
#include "include/internal/dsa.h"
#include "include/internal/ffc.h"
#include "include/korvane/bn.h"
#include "include/korvane/dsa.h"
#include "include/korvane/err.h"
#include "dsa_support.h"

namespace {

using dsatest::Bytes;
using dsatest::digest;
using dsatest::Dsa;

int g_progress = 0;
void progress(int, int, void *arg) { ++*static_cast<int *>(arg); }

TEST(DsaGen, StandardBySizeAndSeed) {
  int counter = -5;
  unsigned long h = 0;
  g_progress = 0;
  Dsa old(DSA_generate_parameters(1024, nullptr, 0, &counter, &h, progress, &g_progress));
  ASSERT_NE(old, nullptr);
  EXPECT_GT(g_progress, 0) << "the old-style callback heard the search";
  EXPECT_EQ(BN_num_bits(DSA_get0_prime(old.get())), 1024);
  EXPECT_EQ(BN_num_bits(DSA_get0_subprime(old.get())), 160);
  EXPECT_EQ(counter, old->params.pcounter);
  EXPECT_GE(counter, 0);
  EXPECT_EQ(h, static_cast<unsigned long>(old->params.h));
  int res = 0;
  // 2: verified, with a generator that has no index to be derived from.
  EXPECT_EQ(krvn_ffc_params_FIPS186_2_validate(nullptr, &old->params, FFC_PARAM_TYPE_DSA, &res, nullptr), 2)
      << res;

  // A given seed either yields a prime q or fails: the first of a fixed
  // run of seeds that does is taken.
  Dsa fresh;
  std::vector<unsigned char> seed(32, 0x5A);
  for (int i = 0; i < 1000 && !fresh; ++i) {
    seed[30] = static_cast<unsigned char>(i >> 8);
    seed[31] = static_cast<unsigned char>(i);
    fresh.reset(DSA_new());
    if (DSA_generate_parameters_ex(fresh.get(), 1024, seed.data(), 32, &counter, &h, nullptr) != 1) fresh.reset();
  }
  ASSERT_NE(fresh, nullptr);
  ERR_clear_error();
  EXPECT_EQ(fresh->params.seedlen, 32u);
  EXPECT_EQ(BN_num_bits(DSA_get0_subprime(fresh.get())), 160);
  EXPECT_EQ(krvn_ffc_params_FIPS186_4_validate(nullptr, &fresh->params, FFC_PARAM_TYPE_DSA, &res, nullptr), 2)
      << res;
  EXPECT_EQ(krvn_dsa_check_params(fresh.get(), 0, &res), 2) << res;

  ASSERT_EQ(DSA_generate_key(fresh.get()), 1);
  EXPECT_EQ(krvn_dsa_check_pairwise(fresh.get()), 1);
  const Bytes m = digest("SHA1", "generated parameters");
  Bytes sig(static_cast<size_t>(DSA_size(fresh.get())));
  unsigned int len = 0;
  ASSERT_EQ(DSA_sign(0, m.data(), static_cast<int>(m.size()), sig.data(), &len, fresh.get()), 1);
  EXPECT_EQ(DSA_verify(0, m.data(), static_cast<int>(m.size()), sig.data(), static_cast<int>(len), fresh.get()), 1);
}

}  // namespace
