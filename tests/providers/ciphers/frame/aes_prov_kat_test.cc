// The SP 800-38A examples for all 21 AES rows through their dispatch
// tables: one update, pieces of 1, 15, 16 and 17 bytes, and the one-shot
// call, both directions, with the portable and the vector-permute key
// set-up.
#include <gtest/gtest.h>

#include "prov_cipher.h"

namespace {

using namespace pctest;

std::string row_name(const std::string &mode, size_t key_bytes) {
  const std::string suffix = mode == "CFB128" ? "CFB" : mode;
  return "AES-" + std::to_string(key_bytes * 8) + "-" + suffix;
}

class AesProvKat : public ::testing::TestWithParam<Caps> {};

TEST_P(AesProvKat, Sp80038aEveryRowInPiecesAndOneShot) {
  CapsScope caps(GetParam().word);
  auto cases = ctest::vectors("modes/sp800_38a.txt");
  ASSERT_EQ(cases.size(), 21u);
  for (auto &c : cases) {
    const Bytes key = unhex(c["Key"]), iv = unhex(c["IV"]);
    const Bytes pt = unhex(c["Plaintext"]), ct = unhex(c["Ciphertext"]);
    const std::string name = row_name(c["Mode"], key.size());
    SCOPED_TRACE(name + " " + GetParam().name);
    for (bool enc : {true, false}) {
      const Bytes &in = enc ? pt : ct, &want = enc ? ct : pt;
      for (size_t piece : {0, 1, 15, 16, 17}) {
        Cipher ci(name);
        ASSERT_EQ(ci.init(enc, key, iv), 1);
        // The examples are whole blocks: no padding in the block modes.
        ASSERT_EQ(ci.set_uint(KRVN_CIPHER_PARAM_PADDING, 0), 1);
        std::string error;
        EXPECT_EQ(hex(ci.run(in, piece, &error)), hex(want)) << "piece " << piece << " enc " << enc << " " << error;
      }
      Cipher ci(name);
      ASSERT_EQ(ci.init(enc, key, iv), 1);
      Bytes out(in.size());
      size_t outl = 0;
      ASSERT_EQ(ci.cipher(out.data(), &outl, out.size(), in.data(), in.size()), 1);
      EXPECT_EQ(outl, in.size());
      EXPECT_EQ(hex(out), hex(want)) << "one-shot enc " << enc;
    }
  }
}

// Each capability word installs routines of its own; a context keeps the
// routines its key set-up chose when the word changes afterwards.
TEST(AesProvKeySetup, ChoiceIsMadeAtEachKeySetup) {
  const auto settings = capability_settings();
  std::vector<block128_f> chosen;
  for (const Caps &caps : settings) {
    CapsScope s(caps.word);
    Cipher ci("AES-128-CBC");
    ASSERT_EQ(ci.init(true, Bytes(16, 1), Bytes(16, 2)), 1);
    for (block128_f other : chosen) EXPECT_NE(other, ci.ctx()->block_fn) << caps.name;
    chosen.push_back(ci.ctx()->block_fn);
    EXPECT_NE(ci.ctx()->stream_fn.cbc, nullptr) << caps.name;
  }

  auto cases = ctest::vectors("modes/sp800_38a.txt");
  for (auto &c : cases) {
    if (c["Mode"] != "CBC") continue;
    const Bytes key = unhex(c["Key"]), iv = unhex(c["IV"]), pt = unhex(c["Plaintext"]);
    for (const Caps &first : capability_settings())
      for (const Caps &then : capability_settings()) {
        Cipher ci(row_name("CBC", key.size()));
        {
          CapsScope s(first.word);
          ASSERT_EQ(ci.init(true, key, iv), 1);
        }
        CapsScope s(then.word);
        ASSERT_EQ(ci.set_uint(KRVN_CIPHER_PARAM_PADDING, 0), 1);
        EXPECT_EQ(hex(ci.run(pt, 16)), c["Ciphertext"]) << first.name << " then " << then.name;
      }
  }
}

INSTANTIATE_TEST_SUITE_P(Caps, AesProvKat, ::testing::ValuesIn(capability_settings()), caps_name);

}  // namespace
