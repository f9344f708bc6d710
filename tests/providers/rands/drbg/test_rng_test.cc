// "TEST-RAND": stored entropy handed out once, the fixed stream, nonces
// and seeds as a parent asks for them.
#include <gtest/gtest.h>

#include "tests/support/kat_file.h"
#include "drbg_support.h"

namespace {

using drbgtest::Bytes;
using drbgtest::Rand;

// The strength starts at 0, so the first instantiate at 128 bits is refused. The second passes
// because the parameter list given to instantiate sets the strength before the request is measured
// against it.
TEST(TestRand, FreshInstanceHasNoStrengthUntilOneIsSet) {
  Rand t(krvn_test_rng_functions);
  EXPECT_EQ(t.get_uint(KRVN_RAND_PARAM_STRENGTH), 0);
  EXPECT_EQ(t.instantiate(128), 0);
  unsigned s = 128;
  KRVN_PARAM p[] = {KRVN_PARAM_construct_uint(KRVN_RAND_PARAM_STRENGTH, &s), drbgtest::end()};
  EXPECT_EQ(t.instantiate(128, 0, nullptr, p), 1);
  EXPECT_EQ(t.state(), 1);
  EXPECT_EQ(t.get_size(KRVN_RAND_PARAM_MAX_REQUEST), 2147483647);
}

TEST(TestRand, StoredEntropyIsHandedOutOnceAndAgainAfterRestart) {
  Bytes entropy(48);
  for (size_t i = 0; i < entropy.size(); ++i) entropy[i] = static_cast<unsigned char>(i);
  drbgtest::TestParent t(128, &entropy);
  Bytes out(32);
  ASSERT_EQ(t.generate(out), 1);
  EXPECT_EQ(out, Bytes(entropy.begin(), entropy.begin() + 32));
  // A request that cannot be met in full fails as a whole; there is no short answer. With 32 of 48
  // bytes gone, another 32 is refused.
  EXPECT_EQ(t.generate(out), 0);  // 16 left
  Bytes rest(16);
  // The 16 bytes asked for are still there, so only the strength, 256 against 128, can refuse this
  // call.
  EXPECT_EQ(t.generate(rest, 0, nullptr, 256), 0);  // above its strength
  ASSERT_EQ(t.uninstantiate(), 1);
  ASSERT_EQ(t.instantiate(), 1);
  ASSERT_EQ(t.generate(out), 1);
  EXPECT_EQ(out, Bytes(entropy.begin(), entropy.begin() + 32));

  unsigned char *seed = nullptr;
  auto get_seed = drbgtest::fn<KRVN_FUNC_rand_get_seed_fn>(krvn_test_rng_functions, KRVN_FUNC_RAND_GET_SEED);
  // A seed starts at byte 0 although generate has just taken 32 bytes, and the 256 bits asked for
  // are not held against the strength of 128. The length is the smaller of the maximum and the
  // store: 20 here, 48 when 100 is allowed.
  EXPECT_EQ(get_seed(t.get(), &seed, 256, 0, 20, 0, nullptr, 0), 20u);
  EXPECT_EQ(Bytes(seed, seed + 20), Bytes(entropy.begin(), entropy.begin() + 20));
  EXPECT_EQ(get_seed(t.get(), &seed, 256, 0, 100, 0, nullptr, 0), 48u);
}

TEST(TestRand, StreamIsReproducibleAndNoncesDrawFromIt) {
  auto nonce = drbgtest::fn<KRVN_FUNC_rand_nonce_fn>(krvn_test_rng_functions, KRVN_FUNC_RAND_NONCE);
  Rand a(krvn_test_rng_functions), b(krvn_test_rng_functions);
  for (Rand *r : {&a, &b}) {
    unsigned one = 1;
    KRVN_PARAM p[] = {KRVN_PARAM_construct_uint(KRVN_RAND_PARAM_GENERATE, &one), drbgtest::end()};
    ASSERT_EQ(r->instantiate(0, 0, nullptr, p), 1);
  }
  Bytes x(24), n(8), y(16);
  ASSERT_EQ(a.generate(x), 1);
  // A length query takes nothing from the stream.
  EXPECT_EQ(nonce(b.get(), nullptr, 0, 8, 64), 8u);
  ASSERT_EQ(nonce(b.get(), n.data(), 0, 8, 64), 8u);
  ASSERT_EQ(b.generate(y), 1);
  EXPECT_EQ(n, Bytes(x.begin(), x.begin() + 8));  // the nonce first ...
  EXPECT_EQ(y, Bytes(x.begin() + 8, x.end()));    // ... then the rest
  EXPECT_NE(x, Bytes(x.size(), 0));
}

TEST(TestRand, StoredNonceIsHandedOutWhole) {
  const Bytes entropy(16, 1), stored = qtest::unhex("0011223344");
  drbgtest::TestParent t(128, &entropy, &stored);
  auto nonce = drbgtest::fn<KRVN_FUNC_rand_nonce_fn>(krvn_test_rng_functions, KRVN_FUNC_RAND_NONCE);
  Bytes out(5);
  // The maximum of 2 does not cut the 5 stored bytes, so the caller's buffer must have the length
  // this query reports.
  EXPECT_EQ(nonce(t.get(), nullptr, 0, 1, 2), 5u);
  ASSERT_EQ(nonce(t.get(), out.data(), 0, 1, 2), 5u);
  EXPECT_EQ(out, stored);
  EXPECT_EQ(nonce(t.get(), out.data(), 256, 1, 2), 0u);
  // With neither a stored nonce nor the stream switched on, there is nothing to hand out and the
  // length is 0.
  Rand none(krvn_test_rng_functions);
  ASSERT_EQ(none.instantiate(), 1);
  EXPECT_EQ(nonce(none.get(), out.data(), 0, 1, 2), 0u);
}

}  // namespace
