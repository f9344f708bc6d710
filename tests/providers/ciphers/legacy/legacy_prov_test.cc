// What the legacy block and stream ciphers do beyond their known answers:
// key lengths of the variable-length ciphers, RC5's rounds, IDEA's two
// schedules, and stream modes cut anywhere.
#include <gtest/gtest.h>

#include "tests/providers/ciphers/des/des_prov.h"

namespace {

using namespace destest;
using pctest::hex;
using pctest::unhex;

// Fits the ciphers with 8-byte blocks; the SEED cases build a 16-byte IV instead.
const Bytes kIv8 = unhex("fedcba9876543210");
// 40 bytes make five 8-byte blocks but two and a half 16-byte ones.
const Bytes kData = ctest::pattern(40, 11);

// Most of these keys differ from the 16-byte default of their row, so the length read back and the
// round trip show that the context took on the key's own length.
TEST(LegacyProv, VariableKeyLengthsAreKept) {
  const std::pair<const char *, size_t> cases[] = {{"BF-CBC", 7},    {"BF-CBC", 56},  {"CAST5-CBC", 5},
                                                   {"CAST5-CFB", 16}, {"RC5-OFB", 1}, {"RC4", 5},
                                                   {"RC2-CBC", 1}};
  for (auto [row, len] : cases) {
    const Bytes key = ctest::pattern(len, 3);
    const bool has_iv = std::string(row) != "RC4";
    Cipher enc(legacy(row));
    ASSERT_EQ(enc.init(true, key, has_iv ? kIv8 : Bytes{}), 1) << row;
    EXPECT_EQ(enc.get_uint(KRVN_CIPHER_PARAM_KEYLEN), len) << row;
    const Bytes sealed = enc.run(kData, 0);
    Cipher dec(legacy(row));
    ASSERT_EQ(dec.init(false, key, has_iv ? kIv8 : Bytes{}), 1) << row;
    // Decrypting with another piece size than the encryption used also shows that the cuts do not
    // affect the result.
    EXPECT_EQ(hex(dec.run(sealed, 9)), hex(kData)) << row;
  }
  // The fixed-length ciphers refuse other lengths.
  for (const char *row : {"IDEA-CBC", "SEED-ECB"}) {
    Cipher ci(legacy(row));
    EXPECT_EQ(ci.init(true, Bytes(15, 1), Bytes{}), 0) << row;
    EXPECT_EQ(pctest::last_reason(), PROV_R_INVALID_KEY_LENGTH) << row;
  }
}

// Encrypts one zero block. Parameters in `before` go in through an init without a key, those in
// `with_key` travel in the same call as the key; comparing the two shows when the round count
// takes effect. A refused init gives an empty result.
Bytes rc5_ecb(const KRVN_PARAM *before, const KRVN_PARAM *with_key, const Bytes &key, unsigned int *rounds = nullptr) {
  Cipher ci(legacy("RC5-ECB"));
  if (before != nullptr && ci.init(true, nullptr, nullptr, before) != 1) return {};
  if (ci.init(true, &key, nullptr, with_key) != 1) return {};
  if (rounds) *rounds = ci.get_uint(KRVN_CIPHER_PARAM_ROUNDS);
  // With padding on, the final would add a second block to the 8 bytes compared by the callers.
  ci.set_uint(KRVN_CIPHER_PARAM_PADDING, 0);
  return ci.run(Bytes(8, 0), 0);
}

TEST(LegacyProv, Rc5Rounds) {
  const Bytes key(16, 0);
  unsigned int r16 = 16, r10 = 10, rounds = 0;
  KRVN_PARAM sixteen[] = {KRVN_PARAM_construct_uint(KRVN_CIPHER_PARAM_ROUNDS, &r16), KRVN_PARAM_construct_end()};
  KRVN_PARAM ten[] = {KRVN_PARAM_construct_uint(KRVN_CIPHER_PARAM_ROUNDS, &r10), KRVN_PARAM_construct_end()};

  // Zero key and zero block are the first published RC5-32/12/16 example, which pins the default
  // count to 12.
  const Bytes twelve = rc5_ecb(nullptr, nullptr, key, &rounds);
  EXPECT_EQ(hex(twelve), "21a5dbee154b8f6d") << "12 rounds unless told otherwise";
  EXPECT_EQ(rounds, 12u);
  const Bytes more = rc5_ecb(sixteen, nullptr, key, &rounds);
  EXPECT_EQ(rounds, 16u);
  ASSERT_EQ(more.size(), 8u);
  EXPECT_NE(hex(more), hex(twelve));
  // Set in the same call as the key, the count only serves later keys.
  EXPECT_EQ(hex(rc5_ecb(nullptr, sixteen, key, &rounds)), hex(twelve));
  // The context reports the stored count, 16, although the key in use was expanded for 12 rounds;
  // the two agree again once a key is set afterwards.
  EXPECT_EQ(rounds, 16u);

  Cipher ci(legacy("RC5-CBC"));
  EXPECT_EQ(ci.set_params(ten), 0);
  EXPECT_EQ(pctest::last_reason(), PROV_R_UNSUPPORTED_NUMBER_OF_ROUNDS);
  // 255 bytes is the longest key accepted, and the next line tries one more.
  EXPECT_EQ(ci.init(true, Bytes(255, 7), kIv8), 1);
  EXPECT_EQ(ci.init(true, Bytes(256, 7), kIv8), 0) << "a key of 256 bytes";
}

// ECB and CBC decryption run the block cipher backwards and need the inverted schedule. CFB and
// OFB encrypt the feedback block in both directions, so inverting the schedule for their
// decryption would break the round trip below.
TEST(LegacyProv, IdeaUsesTheInvertedScheduleOnlyWhereItRunsBackwards) {
  const Bytes key = unhex("00010002000300040005000600070008");
  for (const char *row : {"IDEA-ECB", "IDEA-CBC", "IDEA-CFB", "IDEA-OFB"}) {
    const Bytes iv = std::string(row) == "IDEA-ECB" ? Bytes{} : kIv8;
    const Bytes sealed = run(row, true, key, iv, kData, 5);
    ASSERT_EQ(sealed.size(), kData.size()) << row;
    EXPECT_NE(hex(sealed), hex(kData)) << row;
    EXPECT_EQ(hex(run(row, false, key, iv, sealed, 3)), hex(kData)) << row;
  }
}

TEST(LegacyProv, StreamModesCutAnywhere) {
  const Bytes iv16 = ctest::pattern(16, 2), key16 = ctest::pattern(16, 4);
  const Bytes data = ctest::pattern(32, 8);
  for (const char *row : {"SEED-OFB", "SEED-CFB", "BF-CFB", "CAST5-OFB", "RC2-CFB", "RC5-CFB", "RC4"}) {
    const std::string r = row;
    // SEED has 16-byte blocks and so a 16-byte IV, RC4 takes none, and the rest use 8 bytes.
    const Bytes iv = r.rfind("SEED", 0) == 0 ? iv16 : r == "RC4" ? Bytes{} : kIv8;
    Cipher split(legacy(row));
    ASSERT_EQ(split.init(true, key16, iv), 1);
    Bytes out(32);
    size_t a = 0, b = 0;
    // The cut after 3 bytes falls inside the first block, so the second call must go on with the
    // unused part of that keystream block.
    ASSERT_EQ(split.update(out.data(), &a, 3, data.data(), 3), 1);
    ASSERT_EQ(split.update(out.data() + 3, &b, 29, data.data() + 3, 29), 1);
    // No final is called: stream modes hold nothing back, so the two updates together already give
    // 32 bytes.
    EXPECT_EQ(a + b, 32u);
    EXPECT_EQ(hex(out), hex(run(row, true, key16, iv, data))) << row;
  }
}

TEST(LegacyProv, CopiesCarryOn) {
  for (const char *row : {"BF-CBC", "RC2-OFB", "RC5-CFB", "SEED-CBC", "RC4"}) {
    const Bytes iv = std::string(row) == "SEED-CBC" ? ctest::pattern(16, 1) : std::string(row) == "RC4" ? Bytes{} : kIv8;
    Cipher ci(legacy(row));
    ASSERT_EQ(ci.init(true, ctest::pattern(16, 6), iv), 1);
    Bytes head(40);
    size_t outl = 0;
    // 17 bytes leave one byte over after two 8-byte blocks or one 16-byte block, so the duplicate
    // has to carry the buffered byte or the keystream position as well as the chaining state.
    ASSERT_EQ(ci.update(head.data(), &outl, head.size(), kData.data(), 17), 1);
    Cipher copy(ci.dispatch(), ci.dup());
    ASSERT_NE(copy.get(), nullptr);
    const Bytes rest(kData.begin() + 17, kData.end());
    // Both contexts take the same 23 bytes. If they shared state, whichever ran second would start
    // from where the first ended and differ.
    EXPECT_EQ(hex(copy.run(rest, 0)), hex(ci.run(rest, 0))) << row;
  }
}

}  // namespace
