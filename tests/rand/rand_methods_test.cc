// Replacement random methods: an installed record takes the bytes away
// from the generator chain, a missing function is reported, and
// uninstalling brings the built-in record back.
#include <gtest/gtest.h>

#include <vector>

#include "include/korvane/engine.h"
#include "include/korvane/err.h"
#include "include/korvane/rand.h"
#include "tests/support/err_records.h"
#include "tests/support/fixed_rand.h"

namespace {

// Swaps the process-wide random record and checks who then answers the public calls. An installed
// record takes all draws, status queries and seeding, and its return values are passed through;
// without one, the built-in record leads to the generator chain. The record outlives a test, so
// TearDown uninstalls it to keep later tests on the default.
class RandMethods : public ::testing::Test {
 protected:
  void SetUp() override { ERR_clear_error(); }
  void TearDown() override {
    RAND_set_rand_method(nullptr);
    ERR_clear_error();
  }
};

TEST_F(RandMethods, TheBuiltInRecordIsChosenOnceAndLeadsToTheChain) {
  const RAND_METHOD *first = RAND_get_rand_method();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, RAND_Korvane());
  EXPECT_EQ(RAND_get_rand_method(), first);
  const RAND_METHOD *m = RAND_Korvane();
  EXPECT_NE(m->seed, nullptr);
  EXPECT_NE(m->bytes, nullptr);
  // The built-in record has no cleanup function, so code that calls through a record must check
  // for null first.
  EXPECT_EQ(m->cleanup, nullptr);
  EXPECT_NE(m->add, nullptr);
  // Pseudo-random bytes come from the same function as ordinary ones.
  EXPECT_EQ(m->pseudorand, m->bytes);
  EXPECT_NE(m->status, nullptr);
}

TEST_F(RandMethods, AnInstalledRecordServesEveryDrawAndUninstallingRestoresTheDefault) {
  ASSERT_EQ(qtest::fixed_rand::install(), 1);
  EXPECT_EQ(RAND_get_rand_method(), &qtest::fixed_rand::kMethod);
  qtest::fixed_rand::set_constant(0x5a);
  unsigned char buf[5] = {};
  EXPECT_EQ(RAND_bytes(buf, 5), 1);
  EXPECT_EQ(RAND_priv_bytes(buf, 5), 1);
  EXPECT_EQ(RAND_bytes_ex(nullptr, buf, 5, 256), 1) << "the strength does not reach a record";
  EXPECT_EQ(RAND_priv_bytes_ex(nullptr, buf, 5, 0), 1);
  EXPECT_EQ(RAND_pseudo_bytes(buf, 5), 1);
  // One draw for each of the five calls above, so none was split, repeated or served elsewhere.
  EXPECT_EQ(qtest::fixed_rand::draws(), 5u);
  EXPECT_EQ(std::vector<unsigned char>(buf, buf + 5), std::vector<unsigned char>(5, 0x5a));
  EXPECT_EQ(RAND_status(), 1);
  qtest::fixed_rand::fail_call(1);
  EXPECT_EQ(RAND_bytes(buf, 5), 0) << "the record's own answer is passed on";
  // A negative length never reaches the record.
  EXPECT_EQ(RAND_bytes(buf, -1), 0);
  EXPECT_EQ(RAND_priv_bytes(buf, -1), 0);
  // Five draws from before plus the one made to fail, which counts as well. The two negative
  // lengths add nothing.
  EXPECT_EQ(qtest::fixed_rand::draws(), 6u);

  ASSERT_EQ(qtest::fixed_rand::uninstall(), 1);
  EXPECT_EQ(RAND_get_rand_method(), RAND_Korvane());
}

TEST_F(RandMethods, MissingFunctionsOfARecordAreReported) {
  // Every function pointer is null. The table below takes lambdas without captures, as only those
  // convert to plain function pointers.
  static const RAND_METHOD kEmpty = {};
  ASSERT_EQ(RAND_set_rand_method(&kEmpty), 1);
  unsigned char buf[4];
  struct {
    const char *func;
    int (*call)(unsigned char *);
  } const kCases[] = {
      {"RAND_bytes_ex", [](unsigned char *b) { return RAND_bytes_ex(nullptr, b, 4, 0); }},
      {"RAND_priv_bytes_ex", [](unsigned char *b) { return RAND_priv_bytes_ex(nullptr, b, 4, 0); }},
      {"RAND_pseudo_bytes", [](unsigned char *b) { return RAND_pseudo_bytes(b, 4); }},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.func);
    // -1 means the record has no such function, which callers can tell from the 0 of a failed
    // draw.
    EXPECT_EQ(c.call(buf), -1);
    const auto errs = qtest::drain_errors();
    ASSERT_EQ(errs.size(), 1u);
    EXPECT_EQ(errs[0].code, ERR_PACK(ERR_LIB_RAND, 0, RAND_R_FUNCTION_NOT_IMPLEMENTED));
    EXPECT_EQ(errs[0].func, c.func);
    EXPECT_EQ(errs[0].file, "crypto/rand/rand_lib");
  }
  EXPECT_EQ(RAND_status(), 0) << "a record without a status function is not ready";
  EXPECT_EQ(RAND_poll(), 0) << "a record without an add function takes no entropy";
}

// Seeding calls reach the record's own functions.
struct Seen {
  int seeds = 0, adds = 0;
  double randomness = 0;
  int len = 0;
};
// Global because the record holds plain function pointers, so its lambdas cannot capture a place
// to write to.
Seen g_seen;

TEST_F(RandMethods, SeedAddAndPollReachTheRecord) {
  // Filled by position: seed, bytes, cleanup, add, pseudorand, status. Moving an entry would put a
  // function in the wrong slot.
  static const RAND_METHOD kRecord = {
      [](const void *, int num) {
        ++g_seen.seeds;
        g_seen.len = num;
        return 1;
      },
      nullptr,
      nullptr,
      [](const void *, int num, double randomness) {
        ++g_seen.adds;
        g_seen.len = num;
        g_seen.randomness = randomness;
        return 1;
      },
      nullptr,
      nullptr,
  };
  // Clears what an earlier run of this test in the same process may have left.
  g_seen = {};
  ASSERT_EQ(RAND_set_rand_method(&kRecord), 1);
  RAND_seed("abc", 3);
  EXPECT_EQ(g_seen.seeds, 1);
  EXPECT_EQ(g_seen.len, 3);
  RAND_add("abcd", 4, 2.5);
  EXPECT_EQ(g_seen.adds, 1);
  EXPECT_EQ(g_seen.randomness, 2.5);
  // A poll fills a pool from the entropy source and credits it in bytes.
  ASSERT_EQ(RAND_poll(), 1);
  EXPECT_EQ(g_seen.adds, 2);
  // At least 32 bytes for 256 bits of entropy. The credit is given in bytes too, so it is at least
  // 32.0 and not 256.
  EXPECT_GE(g_seen.len, 32);
  EXPECT_GE(g_seen.randomness, 32.0);
}

TEST_F(RandMethods, AnEngineWithoutARandomMethodChangesNothing) {
  ASSERT_EQ(qtest::fixed_rand::install(), 1);
  ENGINE *engine = ENGINE_new();
  // Refused, and the record installed before stays in charge. The engine still belongs to the
  // test, which frees it.
  EXPECT_EQ(RAND_set_rand_engine(engine), 0);
  ENGINE_free(engine);
  EXPECT_EQ(RAND_get_rand_method(), &qtest::fixed_rand::kMethod);
  // No engine at all uninstalls, and the next query chooses the default.
  EXPECT_EQ(RAND_set_rand_engine(nullptr), 1);
  EXPECT_EQ(RAND_get_rand_method(), RAND_Korvane());
}

}  // namespace
