// RC4: the RFC 6229 keystream, the key set-up's repetition of short keys
// and the continuation of the stream across calls.
#include <gtest/gtest.h>

#include <cstring>

#include "include/korvane/rc4.h"
#include "tests/support/cipher_support.h"

namespace {

using namespace ctest;

TEST(Rc4, OptionsText) { EXPECT_STREQ(RC4_options(), "rc4(char)"); }

TEST(Rc4, Rfc6229Keystream) {
  for (auto &c : vectors("rc4/rfc6229.txt")) {
    const Bytes key = unhex(c["Key"]), want = unhex(c["Keystream"]);
    const size_t off = std::stoul(c["Offset"]);
    RC4_KEY k;
    RC4_set_key(&k, static_cast<int32_t>(key.size()), key.data());
    Bytes zeros(off + want.size(), 0), out(zeros.size());
    RC4(&k, static_cast<uint32_t>(zeros.size()), zeros.data(), out.data());
    EXPECT_EQ(hex(out.data() + off, want.size()), c["Keystream"]);
  }
}

TEST(Rc4, ShortKeysRepeat) {
  const unsigned char one[1] = {0x5C};
  Bytes repeated(256, 0x5C);
  RC4_KEY a, b;
  RC4_set_key(&a, 1, one);
  RC4_set_key(&b, 256, repeated.data());
  EXPECT_EQ(0, std::memcmp(&a, &b, sizeof a));
  // Bytes past the 256th are never used.
  Bytes longer = pattern(300, 8), cut(longer.begin(), longer.begin() + 256);
  RC4_set_key(&a, 300, longer.data());
  RC4_set_key(&b, 256, cut.data());
  EXPECT_EQ(0, std::memcmp(&a, &b, sizeof a));
  // An empty key is taken as one zero byte rather than read past its end.
  const unsigned char zero[1] = {0};
  RC4_set_key(&a, 0, nullptr);
  RC4_set_key(&b, 1, zero);
  EXPECT_EQ(0, std::memcmp(&a, &b, sizeof a));
}

TEST(Rc4, StreamContinuesAcrossCalls) {
  const Bytes key = pattern(16, 2), pt = pattern(20, 3);
  RC4_KEY one, split;
  RC4_set_key(&one, 16, key.data());
  split = one;
  Bytes a(20), b(20, 0);
  RC4(&one, 20, pt.data(), a.data());
  RC4(&split, 3, pt.data(), b.data());
  RC4_KEY before = split;
  RC4(&split, 0, pt.data() + 3, b.data() + 3);
  EXPECT_EQ(0, std::memcmp(&before, &split, sizeof split));
  RC4(&split, 8, pt.data() + 3, b.data() + 3);
  RC4(&split, 9, pt.data() + 11, b.data() + 11);
  EXPECT_EQ(hex(a), hex(b));
  EXPECT_EQ(0, std::memcmp(&one, &split, sizeof one));
  // In place, and decryption is the same call.
  RC4_KEY again;
  RC4_set_key(&again, 16, key.data());
  RC4(&again, 20, a.data(), a.data());
  EXPECT_EQ(hex(a), hex(pt));
}

}  // namespace
