// The portable AES path: FIPS 197 examples, key set-up failures, the shape
// of the decryption schedule, and buffers at any alignment.
#include <gtest/gtest.h>

#include <cstring>

#include "aes_support.h"
#include "include/korvane/aes.h"

namespace {

using namespace aestest;

// Each test expands a key into one schedule for encryption and a separate one for decryption, then
// compares output bytes, return codes or the round-key words themselves. The published cases come
// from a vector file, and the test stops unless exactly three were read, so an empty or shortened
// file cannot pass.
TEST(AesCipher, Fips197Examples) {
  auto cases = qtest::read_kat(vectors("aes/fips197_appendix_c.txt"));
  ASSERT_EQ(cases.size(), 3u);
  for (auto &c : cases) {
    Bytes key = unhex(c["Key"]), pt = unhex(c["Plaintext"]);
    AES_KEY ek, dk;
    ASSERT_EQ(AES_set_encrypt_key(key.data(), static_cast<int>(key.size() * 8), &ek), 0);
    ASSERT_EQ(AES_set_decrypt_key(key.data(), static_cast<int>(key.size() * 8), &dk), 0);
    // Rounds follow from the key length in bytes: 16 / 4 + 6 = 10, 24 bytes give 12 and 32 give
    // 14.
    EXPECT_EQ(ek.rounds, static_cast<int>(key.size() / 4 + 6));
    unsigned char out[16], back[16];
    AES_encrypt(pt.data(), out, &ek);
    EXPECT_EQ(hex(out, 16), c["Ciphertext"]);
    AES_decrypt(out, back, &dk);
    EXPECT_EQ(hex(back, 16), c["Plaintext"]);
  }
}

TEST(AesCipher, KeySetupRejectsBadArguments) {
  const unsigned char key[64] = {1, 2, 3};
  // A null key is reported ahead of a bad length: with nullptr and 100 bits both are wrong, and -1
  // is expected rather than -2.
  struct Case {
    const unsigned char *key;
    int bits;
    int want;
  } cases[] = {{key, 0, -2}, {key, 64, -2}, {key, 160, -2}, {key, 255, -2}, {key, 512, -2},
               {nullptr, 128, -1}, {nullptr, 100, -1}};
  for (const Case &c : cases) {
    for (auto setup : {AES_set_encrypt_key, AES_set_decrypt_key}) {
      AES_KEY k;
      // The known fill lets the byte loop below show that a refused call wrote nothing into the
      // schedule.
      std::memset(&k, 0x5A, sizeof(k));
      EXPECT_EQ(setup(c.key, c.bits, &k), c.want) << c.bits;
      for (size_t i = 0; i < sizeof(k); ++i) ASSERT_EQ(reinterpret_cast<unsigned char *>(&k)[i], 0x5A);
    }
  }
  EXPECT_EQ(AES_set_encrypt_key(key, 128, nullptr), -1);
}

TEST(AesCipher, DecryptionScheduleIsTheEquivalentInverseCipher) {
  // The key of FIPS 197 Appendix A.1, whose expansion is listed there.
  const Bytes key = unhex("2b7e151628aed2a6abf7158809cf4f3c");
  AES_KEY ek, dk;
  AES_set_encrypt_key(key.data(), 128, &ek);
  AES_set_decrypt_key(key.data(), 128, &dk);
  // The decryption schedule runs backwards, so words 40 to 43 of the 10-round encryption schedule
  // come first and words 0 to 3 last. InvMixColumns leaves these two ends alone, which is why they
  // can be compared directly.
  for (int c = 0; c < 4; ++c) {
    EXPECT_EQ(dk.rd_key[c], ek.rd_key[40 + c]);
    EXPECT_EQ(dk.rd_key[40 + c], ek.rd_key[c]);
  }
  EXPECT_EQ(ek.rd_key[0], 0x2b7e1516u);
  EXPECT_EQ(ek.rd_key[4], 0xa0fafe17u);
  EXPECT_EQ(ek.rd_key[43], 0xb6630ca6u);
  // The middle round keys differ from the reversed ones (InvMixColumns).
  for (int r = 1; r < 10; ++r) EXPECT_NE(dk.rd_key[4 * r], ek.rd_key[4 * (10 - r)]) << r;
}

TEST(AesCipher, AnyAlignmentInPlaceAndAcrossPages) {
  const Bytes key = unhex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
  AES_KEY ek, dk;
  AES_set_encrypt_key(key.data(), 256, &ek);
  AES_set_decrypt_key(key.data(), 256, &dk);
  const Bytes pt = pattern(16, 7);
  unsigned char want[16];
  AES_encrypt(pt.data(), want, &ek);
  alignas(4096) static unsigned char page[4 * 4096];
  // Offset 4096 - 9 puts 9 bytes of the block on one page and 7 on the next; 4096 - 1 leaves a
  // single byte before the boundary.
  for (size_t at : {size_t{0}, size_t{1}, size_t{3}, size_t{4096 - 16}, size_t{4096 - 9}, size_t{4096 - 1},
                    size_t{8192 - 4}}) {
    // The first choice encrypts in place, the second writes clear of the input, and the third
    // crosses another page boundary after 7 bytes.
    for (size_t out_at : {at, at + 32, size_t{3 * 4096 - 7}}) {
      std::memcpy(page + at, pt.data(), 16);
      AES_encrypt(page + at, page + out_at, &ek);
      EXPECT_EQ(0, std::memcmp(page + out_at, want, 16)) << at << " " << out_at;
      AES_decrypt(page + out_at, page + out_at, &dk);
      EXPECT_EQ(0, std::memcmp(page + out_at, pt.data(), 16)) << at << " " << out_at;
    }
  }
}

TEST(AesCipher, OptionsText) { EXPECT_STREQ(AES_options(), "aes(partial)"); }

}  // namespace
