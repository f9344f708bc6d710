/*
 * Checks Blowfish key set-up and block encryption. Stored vectors run through both the word
 * functions and the byte-oriented ECB call, which must agree. Key handling is tested by comparing
 * whole key schedules, and a round trip over changing blocks shows that decryption undoes
 * encryption. A BF_KEY has to be filled by BF_set_key before any other use.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "include/internal/byte_order.h"
#include "include/korvane/blowfish.h"
#include "tests/support/kat_file.h"

namespace {

using Bytes = std::vector<unsigned char>;

bool same(const BF_KEY &a, const BF_KEY &b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(Blowfish, PublishedVectors) {
  auto cases = qtest::read_kat(QUORIX_VECTORS_DIR "/bf/bf_ecb.txt");
  ASSERT_GE(cases.size(), 8u);
  for (auto &k : cases) {
    Bytes key = qtest::unhex(k["Key"]), plain = qtest::unhex(k["Plain"]);
    BF_KEY bk;
    BF_set_key(&bk, static_cast<int>(key.size()), key.data());
    // The block functions take two 32-bit words, loaded with the first byte highest: 01 02 03 04
    // becomes 0x01020304.
    uint32_t w[2] = {krvn::load_be32(plain.data()), krvn::load_be32(plain.data() + 4)};
    BF_encrypt(w, &bk);
    unsigned char out[8];
    krvn::store_be32(out, w[0]);
    krvn::store_be32(out + 4, w[1]);
    EXPECT_EQ(qtest::hex(out, 8), k["Cipher"]) << k["Key"];
    BF_decrypt(w, &bk);
    krvn::store_be32(out, w[0]);
    krvn::store_be32(out + 4, w[1]);
    EXPECT_EQ(qtest::hex(out, 8), k["Plain"]);
    unsigned char e[8];
    BF_ecb_encrypt(plain.data(), e, &bk, BF_ENCRYPT);
    EXPECT_EQ(qtest::hex(e, 8), k["Cipher"]);
  }
}

TEST(Blowfish, KeyLengthsAndRepetition) {
  Bytes long_key(80);
  for (size_t i = 0; i < long_key.size(); ++i) long_key[i] = static_cast<unsigned char>(i * 11 + 1);
  BF_KEY a, b;
  BF_set_key(&a, 80, long_key.data());
  BF_set_key(&b, 72, long_key.data());
  EXPECT_TRUE(same(a, b));
  // Bytes past 72 are ignored, but the 72nd counts. With a length of 71 that position wraps to
  // byte 0, which is 1, instead of byte 71, which is 14.
  BF_set_key(&b, 71, long_key.data());
  EXPECT_FALSE(same(a, b));

  // Short keys repeat cyclically, also inside one word.
  for (int len : {1, 3, 5}) {
    Bytes rep(72);
    for (int i = 0; i < 72; ++i) rep[i] = long_key[i % len];
    BF_set_key(&a, len, long_key.data());
    BF_set_key(&b, 72, rep.data());
    EXPECT_TRUE(same(a, b)) << len;
  }
  // A length of 0 or below is one zero byte: the data is not read at all.
  const unsigned char zero = 0;
  BF_set_key(&a, 1, &zero);
  BF_set_key(&b, 0, nullptr);
  EXPECT_TRUE(same(a, b));
  BF_set_key(&b, -5, long_key.data());
  EXPECT_TRUE(same(a, b));
}

TEST(Blowfish, DecryptInvertsEncrypt) {
  const unsigned char key[] = "a blowfish key of some length";
  BF_KEY k;
  // The size less one leaves out the string's terminating zero.
  BF_set_key(&k, sizeof key - 1, key);
  uint32_t x = 1;
  for (int n = 0; n < 100; ++n) {
    x = x * 2654435761u + 1;
    uint32_t w[2] = {x, x ^ 0xA5A5A5A5u};
    BF_encrypt(w, &k);
    EXPECT_FALSE(w[0] == x && w[1] == (x ^ 0xA5A5A5A5u));
    BF_decrypt(w, &k);
    EXPECT_EQ(w[0], x);
    EXPECT_EQ(w[1], x ^ 0xA5A5A5A5u);
  }
}

TEST(Blowfish, OptionsText) { EXPECT_STREQ(BF_options(), "blowfish(ptr)"); }

}  // namespace
