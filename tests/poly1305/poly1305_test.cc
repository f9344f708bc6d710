/*
 * Runs the Poly1305 glue once per routine set and compares its tags with the RFC cases, with the
 * bare routines and with values worked out by hand. The fixture plants the set's capability word
 * before Poly1305_Init, and the message then goes through Update in pieces of varying size and
 * through Final. The last test needs no capability word, since it hands both sets straight to
 * raw_tag.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "poly1305_support.h"

namespace {

using qtest::Bytes;
using qtest::RoutineSet;

// The glue with the routine set that a capability word selects.
class Poly1305Glue : public ::testing::TestWithParam<RoutineSet> {
 protected:
  // The word is global, so the old value is kept for TearDown; otherwise later tests would run
  // with the routines chosen here.
  void SetUp() override {
    saved_ = KRVN_G(KORVANE_ppccap);
    KRVN_G(KORVANE_ppccap) = GetParam().caps;
  }
  void TearDown() override { KRVN_G(KORVANE_ppccap) = saved_; }

  // The check on st.func.blocks proves that the planted word took effect; without it both
  // instances could pass on the same routines. An empty list of pieces goes from Init to Final
  // with no Update at all.
  static std::string tag(const Bytes &key, const std::vector<Bytes> &pieces) {
    POLY1305 st;
    Poly1305_Init(&st, key.data());
    EXPECT_EQ(st.func.blocks, GetParam().blocks);
    for (const Bytes &p : pieces) Poly1305_Update(&st, p.data(), p.size());
    unsigned char mac[16];
    Poly1305_Final(&st, mac);
    return qtest::hex(mac, sizeof mac);
  }

 private:
  uint32_t saved_ = 0;
};

TEST_P(Poly1305Glue, Rfc8439VectorsWholeByteByByteAndSplit) {
  auto cases = qtest::rfc8439_cases();
  ASSERT_EQ(cases.size(), 12u);
  for (auto &k : cases) {
    Bytes key = qtest::unhex(k["Key"]), msg = qtest::unhex(k["Msg"]);
    EXPECT_EQ(tag(key, {msg}), k["Tag"]) << k["Msg"].substr(0, 32);
    std::vector<Bytes> bytes;
    for (unsigned char c : msg) bytes.push_back({c});
    EXPECT_EQ(tag(key, bytes), k["Tag"]) << "byte by byte";
    // The cuts fall just before, on and just after the 16-byte block edge. Clamping keeps them
    // inside short messages: for 10 bytes, cut 16 becomes 10 and the second piece is empty.
    for (size_t cut : {size_t{1}, size_t{15}, size_t{16}, size_t{17}, msg.size() / 2}) {
      cut = std::min(cut, msg.size());
      std::vector<Bytes> split = {Bytes(msg.begin(), msg.begin() + static_cast<long>(cut)),
                                  Bytes(msg.begin() + static_cast<long>(cut), msg.end())};
      EXPECT_EQ(tag(key, split), k["Tag"]) << "cut at " << cut;
    }
    EXPECT_EQ(qtest::hex(qtest::raw_tag(GetParam(), key, msg).data(), 16), k["Tag"]) << "routines alone";
  }
}

// With no block absorbed the accumulator is 0, so the tag is the second key half alone, here D0 to
// DF.
TEST_P(Poly1305Glue, EmptyMessageGivesS) {
  Bytes key(32);
  for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<unsigned char>(0xC0 + i);
  EXPECT_EQ(tag(key, {}), qtest::hex(key.data() + 16, 16));
}

TEST_P(Poly1305Glue, BufferHoldsOnlyIncompleteBlocks) {
  Bytes key(32, 0x42), msg(48);
  for (size_t i = 0; i < msg.size(); ++i) msg[i] = static_cast<unsigned char>(i * 3);
  POLY1305 st;
  Poly1305_Init(&st, key.data());
  Poly1305_Update(&st, msg.data(), 1);
  EXPECT_EQ(st.num, 1u);
  Poly1305_Update(&st, msg.data() + 1, 16);
  // 1 + 16 = 17 bytes: one block is absorbed and one byte stays.
  EXPECT_EQ(st.num, 1u);
  Poly1305_Update(&st, msg.data() + 17, 15);
  EXPECT_EQ(st.num, 0u);  // 32 bytes: two whole blocks, none kept back for Final
  Poly1305_Update(&st, msg.data() + 32, 16);
  EXPECT_EQ(st.num, 0u);
  unsigned char mac[16];
  Poly1305_Final(&st, mac);
  EXPECT_EQ(qtest::hex(mac, 16), tag(key, {msg}));
  EXPECT_EQ(qtest::hex(mac, 16), qtest::hex(qtest::raw_tag(GetParam(), key, msg).data(), 16));
}

// 21 bytes are one block and 5 buffered bytes, so Final has a partly filled buffer to wipe as well
// as the accumulator.
TEST_P(Poly1305Glue, FinalWipesTheWholeState) {
  Bytes key(32, 0x99), msg(21, 0x17);
  POLY1305 st;
  Poly1305_Init(&st, key.data());
  Poly1305_Update(&st, msg.data(), msg.size());
  unsigned char mac[16];
  Poly1305_Final(&st, mac);
  unsigned char zero[sizeof st] = {};
  EXPECT_EQ(std::memcmp(&st, zero, sizeof st), 0);
  EXPECT_EQ(krvn_poly1305_ctx_size(), sizeof(POLY1305));
}

INSTANTIATE_TEST_SUITE_P(Sets, Poly1305Glue, ::testing::Values(qtest::kIntegerSet, qtest::kFpuSet),
                         [](const auto &info) { return std::string(info.param.name); });

// Accumulators that end in [2^130 - 5, 2^130) before the last reduction
// (r = 1, so h is the plain sum of the padded blocks), and ones that
// stretch every limb: both sets must agree with the expected tags.
TEST(Poly1305Sets, AccumulatorBetweenPAndTwoTo130) {
  struct Case {
    const char *blocks, *tag;
  } cases[] = {
      // (2^128 - 1 + 2^128) * 2 = 2^130 - 2: the tag is h - p = 3.
      {"ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff", "03000000000000000000000000000000"},
      // exactly p: the tag is 0.
      {"fffffffffffffffffffffffffffffffffcffffffffffffffffffffffffffffff", "00000000000000000000000000000000"},
      // p - 1 stays as it is.
      {"fffffffffffffffffffffffffffffffffbffffffffffffffffffffffffffffff", "faffffffffffffffffffffffffffffff"},
  };
  // The other key bytes stay zero, so s = 0 and the tag is the reduced accumulator's low 128 bits.
  // In the last case the sum is 2^130 - 6, whose low bytes are fa ff ... ff.
  Bytes key(32, 0);
  key[0] = 1;
  for (const auto &c : cases) {
    Bytes msg = qtest::unhex(c.blocks);
    for (const RoutineSet *set : {&qtest::kIntegerSet, &qtest::kFpuSet})
      EXPECT_EQ(qtest::hex(qtest::raw_tag(*set, key, msg).data(), 16), c.tag) << set->name << " " << c.blocks;
  }
}

}  // namespace
