// The stateless reset token manager: every step of a sequence is checked
// with its result and with all the owners its token leads to afterwards.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "include/internal/quic_srtm.h"
#include "tests/support/failing_alloc.h"
#include "tests/support/fixed_rand.h"
#include "tests/support/fresh_opener.h"

namespace {

constexpr int kOwners = 3;

struct Step {
  char op;  // 'a' add, 'r' remove, 'c' cull, '?' only look
  int owner;
  uint64_t seq;
  int token;
  int result;
  const char *owners;  // the token's owners after the step, "owner:seq" highest owner first
};

struct Scenario {
  const char *name;
  std::vector<Step> steps;
};

// Distinct tokens that differ in every byte.
std::vector<unsigned char> token(int n) {
  std::vector<unsigned char> t(KRVN_QUIC_STATELESS_RESET_TOKEN_LEN);
  for (size_t i = 0; i < t.size(); ++i) t[i] = static_cast<unsigned char>(n * 17 + i);
  return t;
}

class SrtmTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(srtm_ = krvn_quic_srtm_new(nullptr, nullptr), nullptr); }
  void TearDown() override { krvn_quic_srtm_free(srtm_); }

  void *owner(int i) { return &owners_[i]; }

  int run(const Step &s) {
    switch (s.op) {
      case 'a':
        return krvn_quic_srtm_add(srtm_, owner(s.owner), s.seq, token(s.token).data());
      case 'r':
        return krvn_quic_srtm_remove(srtm_, owner(s.owner), s.seq);
      case 'c':
        return krvn_quic_srtm_cull(srtm_, owner(s.owner));
      default:
        return s.result;
    }
  }

  // Every owner the token finds, index 0 upwards, checked also with the
  // outputs left out.
  std::string owners_of(int t) {
    std::string out;
    const std::vector<unsigned char> tok = token(t);
    for (size_t idx = 0;; ++idx) {
      void *o = nullptr;
      uint64_t seq = 0;
      const int found = krvn_quic_srtm_lookup(srtm_, tok.data(), idx, &o, &seq);
      EXPECT_EQ(krvn_quic_srtm_lookup(srtm_, tok.data(), idx, nullptr, nullptr), found);
      if (!found) return out;
      const int i = static_cast<int>(static_cast<char *>(o) - owners_);
      EXPECT_TRUE(i >= 0 && i < kOwners) << "an owner never registered";
      out += (out.empty() ? "" : " ") + std::to_string(i) + ":" + std::to_string(seq);
      if (idx > 16) return out + " ...";
    }
  }

  QUIC_SRTM *srtm_ = nullptr;
  char owners_[kOwners] = {};
};

const Scenario kScenarios[] = {
    {"one token for several owners",
     {{'a', 0, 0, 0, 1, "0:0"},
      {'a', 2, 5, 0, 1, "2:5 0:0"},
      {'a', 1, 7, 0, 1, "2:5 1:7 0:0"},
      {'r', 1, 7, 0, 1, "2:5 0:0"},
      {'r', 2, 5, 0, 1, "0:0"},
      {'r', 0, 0, 0, 1, ""}}},
    {"an owner and sequence number once",
     {{'a', 0, 1, 1, 1, "0:1"},
      {'a', 0, 1, 2, 0, ""},
      {'a', 0, 2, 2, 1, "0:2"},
      {'r', 0, 3, 2, 0, "0:2"},
      {'r', 1, 1, 1, 0, "0:1"}}},
    {"removing from an owner's chain",
     {{'a', 0, 1, 1, 1, "0:1"},
      {'a', 0, 3, 3, 1, "0:3"},
      {'a', 0, 2, 2, 1, "0:2"},
      {'r', 0, 3, 3, 1, ""},
      {'?', 0, 0, 2, 1, "0:2"},
      {'?', 0, 0, 1, 1, "0:1"},
      {'r', 0, 3, 3, 0, ""},
      {'r', 0, 1, 1, 1, ""},
      {'?', 0, 0, 2, 1, "0:2"},
      {'r', 0, 2, 2, 1, ""},
      {'a', 0, 3, 3, 1, "0:3"}}},
    {"culling an owner",
     {{'a', 0, 1, 1, 1, "0:1"},
      {'a', 0, 2, 2, 1, "0:2"},
      {'a', 0, 3, 3, 1, "0:3"},
      {'a', 1, 9, 2, 1, "1:9 0:2"},
      {'c', 0, 0, 1, 1, ""},
      {'?', 0, 0, 2, 1, "1:9"},
      {'?', 0, 0, 3, 1, ""},
      {'c', 0, 0, 2, 1, "1:9"},
      {'r', 0, 2, 2, 0, "1:9"},
      {'c', 2, 0, 2, 1, "1:9"},
      {'a', 0, 1, 1, 1, "0:1"}}},
};

TEST_F(SrtmTest, Scenarios) {
  for (const Scenario &sc : kScenarios) {
    SCOPED_TRACE(sc.name);
    krvn_quic_srtm_free(srtm_);
    ASSERT_NE(srtm_ = krvn_quic_srtm_new(nullptr, nullptr), nullptr);
    for (size_t i = 0; i < sc.steps.size(); ++i) {
      const Step &s = sc.steps[i];
      SCOPED_TRACE("step " + std::to_string(i + 1));
      EXPECT_EQ(run(s), s.result);
      EXPECT_EQ(owners_of(s.token), s.owners);
    }
  }
}

// The manager cannot be had without its key or its cipher.
TEST(SrtmNew, RefusedWithoutKeyOrCipher) {
  {
    qtest::FixedRand rand;
    qtest::fixed_rand::fail_call(1);
    EXPECT_EQ(krvn_quic_srtm_new(nullptr, nullptr), nullptr);
  }
  EXPECT_EQ(krvn_quic_srtm_new(nullptr, "provider=nowhere"), nullptr);
}

// A table that could not take an item fails the manager for good, and
// freeing it still frees every item (the leak check holds it).
TEST(SrtmMemory, FailedInsertionLeavesOnlyFreeing) {
  struct Row {
    const char *name;
    int owner;
    uint64_t seq;
    int token;
  };
  const Row rows[] = {
      {"an owner's first token: the forward table", 1, 1, 2},
      {"a known owner's new token: the reverse table", 0, 2, 2},
  };
  qtest::FreshOpener opener;
  ASSERT_EQ(qtest::failing::install("crypto/lhash/"), 1);
  char owners[2];
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    QUIC_SRTM *srtm = krvn_quic_srtm_new(nullptr, nullptr);
    ASSERT_NE(srtm, nullptr);
    ASSERT_EQ(krvn_quic_srtm_add(srtm, &owners[0], 1, token(1).data()), 1);
    qtest::failing::after = 0;
    EXPECT_EQ(krvn_quic_srtm_add(srtm, &owners[r.owner], r.seq, token(r.token).data()), 0);
    qtest::failing::after = -1;
    EXPECT_EQ(krvn_quic_srtm_add(srtm, &owners[1], 7, token(3).data()), 0);
    EXPECT_EQ(krvn_quic_srtm_lookup(srtm, token(1).data(), 0, nullptr, nullptr), 0);
    EXPECT_EQ(krvn_quic_srtm_remove(srtm, &owners[0], 1), 0);
    EXPECT_EQ(krvn_quic_srtm_cull(srtm, &owners[0]), 0);
    krvn_quic_srtm_free(srtm);
  }
}

}  // namespace
