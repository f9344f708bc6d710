// Eight tasks asking for the same named curves at once, in an opener whose
// prepared groups do not exist yet: each gets a sound group of its own,
// whoever built the prepared one, and the opener's clean-up frees them.
#include <gtest/gtest.h>

#include <latch>
#include <thread>
#include <vector>

#include "include/korvane/bn.h"
#include "include/korvane/crypto.h"
#include "include/korvane/ec.h"
#include "include/korvane/err.h"
#include "include/korvane/init.h"
#include "include/korvane/x509.h"
#include "tests/support/fresh_opener.h"

namespace {

constexpr int kTasks = 8;
constexpr int kRounds = 20;
constexpr int kCurves[] = {415, 714, 715, 927};

// Runs round(task, round) for kRounds rounds in each of kTasks tasks of the
// opener at base, started together; the tasks' counts of wrong answers.
template <class Round>
std::vector<int> run_tasks(uintptr_t base, Round round) {
  std::latch start(kTasks);
  std::vector<int> wrong(kTasks, 0);
  std::vector<std::thread> tasks;
  for (int t = 0; t < kTasks; ++t)
    tasks.emplace_back([&, t] {
      krvn::data::Scope scope(base);
      start.arrive_and_wait();
      for (int r = 0; r < kRounds; ++r)
        if (!round(t, r)) ++wrong[t];
      KORVANE_thread_stop();
    });
  for (std::thread &t : tasks) t.join();
  return wrong;
}

TEST(CurveCacheTasks, GroupsForSeveralTasksAtOnce) {
  qtest::FreshOpener opener;
  const uintptr_t base = opener.base();
  // Started as a program's first call starts it; the groups are not built.
  ASSERT_EQ(KORVANE_init_crypto(0, nullptr), 1);
  const std::vector<int> wrong = run_tasks(base, [](int t, int r) {
    const int nid = kCurves[(t + r) % 4];
    EC_GROUP *g = EC_GROUP_new_by_curve_name(nid);
    BN_CTX *ctx = BN_CTX_new();
    const bool ok = g != nullptr && EC_GROUP_get_curve_nid(g) == nid && EC_GROUP_check(g, ctx) == 1;
    BN_CTX_free(ctx);
    // A holder's change stays its own.
    if (g != nullptr) EC_GROUP_set_seed(g, nullptr, 0);
    EC_GROUP_free(g);
    return ok;
  });
  for (int t = 0; t < kTasks; ++t) EXPECT_EQ(wrong[t], 0) << t;
  EC_GROUP *g = EC_GROUP_new_by_curve_name(415);
  ASSERT_NE(g, nullptr);
  EXPECT_GT(EC_GROUP_get_seed_len(g), 0u);
  EC_GROUP_free(g);
  ERR_clear_error();
}

// Keys decoded at once by every task hold the same prepared group: each
// uses it, and one in two changes its own key's group (which takes a copy),
// while the others keep reading the shared one.
TEST(CurveCacheTasks, DecodedKeysShareTheirGroupAcrossTasks) {
  qtest::FreshOpener opener;
  EC_KEY *made = EC_KEY_new_by_curve_name(415);
  ASSERT_NE(made, nullptr);
  ASSERT_EQ(EC_KEY_generate_key(made), 1);
  std::vector<unsigned char> der(static_cast<size_t>(i2d_EC_PUBKEY(made, nullptr)));
  unsigned char *out = der.data();
  ASSERT_EQ(i2d_EC_PUBKEY(made, &out), static_cast<int>(der.size()));
  EC_KEY_free(made);
  const uintptr_t base = opener.base();
  const std::vector<int> wrong = run_tasks(base, [&der](int t, int r) {
    const unsigned char *p = der.data();
    EC_KEY *k = d2i_EC_PUBKEY(nullptr, &p, static_cast<long>(der.size()));
    bool ok = k != nullptr && EC_KEY_check_key(k) == 1;
    const bool change = (t + r) % 2 == 0;
    if (ok && change) EC_KEY_set_point_conversion_form(k, POINT_CONVERSION_COMPRESSED);
    const point_conversion_form_t want = change ? POINT_CONVERSION_COMPRESSED : POINT_CONVERSION_UNCOMPRESSED;
    ok = ok && EC_GROUP_get_point_conversion_form(EC_KEY_get0_ec_group(k)) == want;
    EC_KEY_free(k);
    return ok;
  });
  for (int t = 0; t < kTasks; ++t) EXPECT_EQ(wrong[t], 0) << t;
  ERR_clear_error();
}

}  // namespace
