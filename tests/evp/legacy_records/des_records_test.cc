// The built-in DES-family records: the FIPS 81, SP 800-20 and SP 800-67
// known answers, two-key as three-key K1 K2 K1, DESX without whitening as
// DES-CBC, 1-bit CFB lengths, random keys, and the records' numbers.
#include <gtest/gtest.h>

#include "des_records.h"

namespace {

using namespace desrec;

// Checks the records against known-answer files and against each other. The comparisons rest on
// triple DES being encrypt, decrypt, encrypt: with equal keys two of the steps cancel, so a
// longer-key record must give single DES. The 8-byte keys here are joined with cat into 16- and
// 24-byte ones, and run makes a new context per call, so chaining state never passes from one run
// to the next.
const Bytes kK1 = unhex("0123456789abcdef"), kK2 = unhex("fedcba9876543210"), kK3 = unhex("89abcdef01234567");
const Bytes kIv = unhex("1234567890abcdef");

TEST(DesRecords, Fips81ModesAndSp80020Tables) {
  for (auto &c : ctest::vectors("providers_des/fips81_modes.txt")) {
    const std::string mode = c["Row"];
    // ECB has no IV, and iv16 leaves an empty one empty.
    const Bytes iv = mode == "ECB" ? Bytes{} : kIv;
    for (auto &[name, key] : std::vector<std::pair<std::string, Bytes>>{
             {"DES-" + mode, kK1}, {"DES-EDE3-" + mode, cat(cat(kK1, kK1), kK1)}})
      for (size_t piece : {0, 8, 16}) {
        SCOPED_TRACE(name + " piece " + std::to_string(piece));
        EXPECT_EQ(hex(run(name, true, key, iv, unhex(c["Plain"]), piece)), c["Cipher"]);
        EXPECT_EQ(hex(run(name, false, key, iv, unhex(c["Cipher"]), piece)), c["Plain"]);
      }
  }
  for (auto &c : ctest::vectors("des/des_ecb.txt")) {
    EXPECT_EQ(hex(run("DES-ECB", true, unhex(c["Key"]), {}, unhex(c["Plain"]))), c["Cipher"]) << c["Key"];
    // Decrypting with the key doubled covers the other direction and the two-key record with the
    // same vector.
    EXPECT_EQ(hex(run("DES-EDE-ECB", false, cat(unhex(c["Key"]), unhex(c["Key"])), {}, unhex(c["Cipher"]))),
              c["Plain"]);
  }
  for (auto &c : ctest::vectors("des/des_modes.txt"))
    if (c["Mode"] == "ede3-ecb") {
      EXPECT_EQ(hex(run("DES-EDE3-ECB", true, unhex(c["Key"]), {}, unhex(c["Plain"]))), c["Cipher"]);
    }
}

TEST(DesRecords, TwoKeyIsThreeKeyWithK1RepeatedAndDesxWithoutWhiteningIsDes) {
  const Bytes data = ctest::pattern(48, 3);
  for (const char *mode : {"ECB", "CBC", "OFB", "CFB"}) {
    const Bytes iv = std::string(mode) == "ECB" ? Bytes{} : kIv;
    EXPECT_EQ(hex(run(std::string("DES-EDE-") + mode, true, cat(kK1, kK2), iv, data)),
              hex(run(std::string("DES-EDE3-") + mode, true, cat(cat(kK1, kK2), kK1), iv, data)))
        << mode;
  }
  const Bytes zero(8, 0);
  // DESX XORs its second key part into the input and its third into the output; with both zero,
  // only DES-CBC under kK1 is left.
  EXPECT_EQ(hex(run("DESX-CBC", true, cat(cat(kK1, zero), zero), kIv, data)), hex(run("DES-CBC", true, kK1, kIv, data)));
  const Bytes key = cat(cat(kK1, kK2), kK3);
  EXPECT_EQ(hex(run("DESX-CBC", false, key, kIv, run("DESX-CBC", true, key, kIv, data))), hex(data));
  // Parity bits play no part.
  Bytes flipped = kK1;
  // The lowest bit of each key byte is the parity bit, which the DES key schedule drops.
  for (auto &b : flipped) b ^= 1;
  EXPECT_EQ(hex(run("DES-CBC", true, flipped, kIv, data)), hex(run("DES-CBC", true, kK1, kIv, data)));
}

TEST(DesRecords, OneBitCfbLengths) {
  const Bytes in = ctest::pattern(4, 5), key3 = cat(cat(kK1, kK2), kK3);
  auto cfb1 = [&](const char *name, const Bytes &key, bool bits, size_t len) {
    LegacyCtx c(record(name), 1);
    EXPECT_EQ(c.init(key, iv16(kIv)), 1);
    // With this flag the length counts bits instead of bytes.
    if (bits) c.get()->flags |= EVP_CIPH_FLAG_LENGTH_BITS;
    // The 0xff fill lets output bits that were not written show up as ones.
    Bytes out(4, 0xff);
    EXPECT_EQ(c.cipher(out.data(), in.data(), len), 1);
    return out;
  };
  // 13 bits are one whole byte and the top five bits of the next. The mask 0xf8 selects those
  // five, the three below must keep their fill, and byte 2 must stay 0xff.
  const Bytes bytes = cfb1("DES-EDE3-CFB1", key3, false, 4), bits = cfb1("DES-EDE3-CFB1", key3, true, 13);
  EXPECT_EQ(bits[0], bytes[0]);
  EXPECT_EQ(bits[1] & 0xf8, bytes[1] & 0xf8);
  EXPECT_EQ(bits[1] & 0x07, 0x07);
  EXPECT_EQ(bits[2], 0xff);
  // The single-DES record takes 4 as four bytes with or without the flag.
  EXPECT_EQ(hex(cfb1("DES-CFB1", kK1, true, 4)), hex(cfb1("DES-CFB1", kK1, false, 4)));
  EXPECT_EQ(hex(cfb1("DES-CFB1", kK1, false, 4)), hex(cfb1("DES-EDE3-CFB1", cat(cat(kK1, kK1), kK1), false, 4)));
}

TEST(DesRecords, RandomKeysHaveOddParity) {
  const std::pair<const char *, size_t> rows[] = {{"DES-CBC", 8}, {"DES-EDE-ECB", 16}, {"DES-EDE3-CFB1", 24}};
  for (auto [name, len] : rows) {
    LegacyCtx c(record(name), 1);
    // The two spare bytes catch a write past the key. 0xaa has four set bits, an even number, so a
    // key byte left unwritten fails the parity check too.
    Bytes key(len + 2, 0xaa);
    ASSERT_EQ(c.ctrl(EVP_CTRL_RAND_KEY, 0, key.data()), 1) << name;
    for (size_t i = 0; i < len; ++i) EXPECT_EQ(__builtin_popcount(key[i]) % 2, 1) << name << " byte " << i;
    EXPECT_EQ(key[len], 0xaa) << name;
    // A control the record does not handle gives -1, not 0.
    EXPECT_EQ(c.ctrl(EVP_CTRL_INIT, 0, nullptr), -1) << name;
  }
  EXPECT_EQ(EVP_desx_cbc()->ctrl, nullptr);
}

// A row reads getter, second getter, NID, block size, key length, IV length, flags, IV parameters.
// CFB and OFB rows have block size 1.
TEST(DesRecords, Numbers) {
  // The single-DES and DESX records carry their IV as parameters.
  const Numbers numbers[] = {
      {EVP_des_ecb, nullptr, 29, 8, 8, 0, 0x201, true},
      {EVP_des_cfb64, nullptr, 30, 1, 8, 8, 0x203, true},
      {EVP_des_cfb1, nullptr, 656, 1, 8, 8, 0x203, true},
      {EVP_des_cfb8, nullptr, 657, 1, 8, 8, 0x203, true},
      {EVP_des_ofb, nullptr, 45, 1, 8, 8, 0x204, true},
      {EVP_des_cbc, nullptr, 31, 8, 8, 8, 0x202, true},
      {EVP_des_ede, EVP_des_ede_ecb, 32, 8, 16, 0, 0x201, false},
      {EVP_des_ede_cfb64, nullptr, 60, 1, 16, 8, 0x203, false},
      {EVP_des_ede_ofb, nullptr, 62, 1, 16, 8, 0x204, false},
      {EVP_des_ede_cbc, nullptr, 43, 8, 16, 8, 0x202, false},
      {EVP_des_ede3, EVP_des_ede3_ecb, 33, 8, 24, 0, 0x201, false},
      {EVP_des_ede3_cfb64, nullptr, 61, 1, 24, 8, 0x203, false},
      {EVP_des_ede3_cfb1, nullptr, 658, 1, 24, 8, 0x203, false},
      {EVP_des_ede3_cfb8, nullptr, 659, 1, 24, 8, 0x203, false},
      {EVP_des_ede3_ofb, nullptr, 63, 1, 24, 8, 0x204, false},
      {EVP_des_ede3_cbc, nullptr, 44, 8, 24, 8, 0x202, false},
      {EVP_desx_cbc, nullptr, 80, 8, 24, 8, 0x2, true},
      {EVP_des_ede3_wrap, nullptr, 246, 8, 24, 0, 0x110012, false},
  };
  for (const Numbers &n : numbers) expect_numbers(n);
}

}  // namespace
