/*
 * Tests password hashing through DES_fcrypt, which writes into the caller's buffer, and DES_crypt,
 * which returns a buffer of its own that the next call overwrites. Known hashes fix the values;
 * the other cases cover long passwords, unusual salts and refused ones. Result buffers have 14
 * bytes, for 13 characters and the terminator.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "include/korvane/des.h"
#include "tests/support/kat_file.h"

namespace {

// Passwords are stored as hex so that the vector file can hold bytes that are not printable.
std::string text_of(const std::string &hex) {
  auto b = qtest::unhex(hex);
  return std::string(b.begin(), b.end());
}

const char kAlphabet[] = "./0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

TEST(DesCrypt, TraditionalHashes) {
  auto cases = qtest::read_kat(QUORIX_VECTORS_DIR "/des/crypt_traditional.txt");
  ASSERT_GE(cases.size(), 8u);
  for (auto &k : cases) {
    std::string pw = text_of(k["Password"]);
    char buf[14];
    ASSERT_NE(DES_fcrypt(pw.c_str(), k["Salt"].c_str(), buf), nullptr);
    EXPECT_STREQ(buf, k["Hash"].c_str()) << k["Password"];
    EXPECT_STREQ(DES_crypt(pw.c_str(), k["Salt"].c_str()), k["Hash"].c_str());
  }
}

TEST(DesCrypt, OnlyEightCharactersCount) {
  char a[14], b[14];
  DES_fcrypt("abcdefgh", "xy", a);
  DES_fcrypt("abcdefghIJKLMN", "xy", b);
  EXPECT_STREQ(a, b);
  DES_fcrypt("abcdefgX", "xy", b);
  EXPECT_STRNE(a, b);
}

TEST(DesCrypt, ShapeOfTheResultForAnySalt) {
  for (const char *salt : {"..", "zz", " !", "a~", "\x7f\x01"}) {
    char r[14];
    ASSERT_EQ(DES_fcrypt("secret", salt, r), r) << salt;
    EXPECT_EQ(std::strlen(r), 13u);
    EXPECT_EQ(r[0], salt[0]);
    EXPECT_EQ(r[1], salt[1]);
    for (int i = 2; i < 13; ++i) EXPECT_NE(std::strchr(kAlphabet, r[i]), nullptr) << salt;
    // The 64-bit result fills 11 characters of 6 bits, 66 in all, so the last one ends in two zero
    // bits and its alphabet index is a multiple of 4.
    EXPECT_EQ((std::strchr(kAlphabet, r[12]) - kAlphabet) % 4, 0);
  }
  // A salt character outside the alphabet still changes the hash.
  char a[14], b[14];
  DES_fcrypt("secret", "a ", a);
  DES_fcrypt("secret", "a.", b);
  // The first two characters repeat the salt and differ anyway, so only the hash part is compared.
  EXPECT_STRNE(a + 2, b + 2);
}

TEST(DesCrypt, BadSalts) {
  char r[14] = "#############";
  EXPECT_EQ(DES_fcrypt("pw", "", r), nullptr);
  // A refused salt still changes the buffer: the salt's first byte is stored even when the result
  // is null.
  EXPECT_EQ(r[0], '\0');
  EXPECT_EQ(DES_fcrypt("pw", "a", r), nullptr);
  EXPECT_EQ(r[0], 'a');
  EXPECT_EQ(DES_fcrypt("pw", "\x80z", r), nullptr);
  EXPECT_EQ(static_cast<unsigned char>(r[0]), 0x80);
  EXPECT_EQ(DES_fcrypt("pw", "z\xff", r), nullptr);
  EXPECT_EQ(DES_crypt("pw", ""), nullptr);
}

TEST(DesCrypt, CryptReusesOneBuffer) {
  char *a = DES_crypt("one", "ab");
  // The copy must be made before the second call replaces the text.
  std::string first = a;
  char *b = DES_crypt("two", "ab");
  EXPECT_EQ(a, b);
  EXPECT_NE(first, std::string(b));
}

}  // namespace
