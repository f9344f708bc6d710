// DES, Blowfish and CAST-128 through interface "main": the slots reach the
// functions, and the password hash's result buffer belongs to each opener.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "include/korvane/blowfish.h"
#include "include/korvane/cast.h"
#include "include/korvane/des.h"
#include "tests/support/library_fixture.h"

namespace {

using namespace qtest;

using OptionsFn = const char *(*)(Interface *);
using CryptFn = char *(*)(Interface *, const char *, const char *);
using DesSetKeyFn = int (*)(Interface *, const_DES_cblock *, DES_key_schedule *);
using DesEcbFn = void (*)(Interface *, const_DES_cblock *, DES_cblock *, const DES_key_schedule *, int);
using BfSetKeyFn = void (*)(Interface *, BF_KEY *, int, const unsigned char *);
using BfEcbFn = void (*)(Interface *, const unsigned char *, unsigned char *, const BF_KEY *, int);
using CastSetKeyFn = void (*)(Interface *, CAST_KEY *, int, const unsigned char *);
using CastEcbFn = void (*)(Interface *, const unsigned char *, unsigned char *, const CAST_KEY *, int);

// Calls the ciphers by slot number through an opened library's interface. The caller names the
// function type next to each number, and every such function takes the interface first, so a
// number and its type must be changed together. One test checks the option strings and a known
// block for each cipher; the other opens the library twice and watches which buffer each password
// hash lands in. Results are read before the opener that owns them is closed.
constexpr unsigned kBfSetKey = 2260, kBfEcb = 2263, kBfOptions = 2267, kCastSetKey = 2268, kCastEcb = 2269;
constexpr unsigned kDesOptions = 2276, kDesEcb = 2283, kDesCrypt = 2295, kDesSetKeyChecked = 2305;

std::string hex(const unsigned char *p, size_t n) {
  static const char d[] = "0123456789abcdef";
  std::string s;
  // High half of the byte first, so 0x3f becomes "3f".
  for (size_t i = 0; i < n; ++i) s += {d[p[i] >> 4], d[p[i] & 15]};
  return s;
}

class Cipher64Slots : public LibraryTest {};

TEST_F(Cipher64Slots, KnownAnswersThroughTheSlots) {
  Library *lib = open();
  ASSERT_NE(lib, nullptr);
  Interface *m = main_of(lib);

  EXPECT_STREQ(QUORIX_SLOT(m, kDesOptions, OptionsFn)(m), "des(long)");
  EXPECT_STREQ(QUORIX_SLOT(m, kBfOptions, OptionsFn)(m), "blowfish(ptr)");

  const DES_cblock key = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
  const DES_cblock plain = {0x4E, 0x6F, 0x77, 0x20, 0x69, 0x73, 0x20, 0x74};
  DES_key_schedule ks;
  DES_cblock out;
  // The checked setter returns 0 when it accepts a key. This one passes the parity rule: each byte
  // has an odd number of set bits, such as 0x23 with three. Without a filled schedule the block
  // below would mean nothing, hence the ASSERT.
  ASSERT_EQ(QUORIX_SLOT(m, kDesSetKeyChecked, DesSetKeyFn)(m, &key, &ks), 0);
  QUORIX_SLOT(m, kDesEcb, DesEcbFn)(m, &plain, &out, &ks, DES_ENCRYPT);
  EXPECT_EQ(hex(out, 8), "3fa40e8a984d4815");

  const unsigned char bf_key[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
  const unsigned char ones[8] = {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11};
  BF_KEY bk;
  QUORIX_SLOT(m, kBfSetKey, BfSetKeyFn)(m, &bk, 8, bf_key);
  unsigned char bout[8];
  QUORIX_SLOT(m, kBfEcb, BfEcbFn)(m, ones, bout, &bk, BF_ENCRYPT);
  EXPECT_EQ(hex(bout, 8), "61f9c3802281b096");

  const unsigned char cast_key[5] = {0x01, 0x23, 0x45, 0x67, 0x12};
  const unsigned char cast_plain[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
  CAST_KEY ck;
  // The length is in bytes and must match the array: 5 here, a 40-bit key, for which CAST-128 runs
  // its shorter 12-round form.
  QUORIX_SLOT(m, kCastSetKey, CastSetKeyFn)(m, &ck, 5, cast_key);
  unsigned char cout[8];
  QUORIX_SLOT(m, kCastEcb, CastEcbFn)(m, cast_plain, cout, &ck, CAST_ENCRYPT);
  EXPECT_EQ(hex(cout, 8), "7ac816d16e9b302e");
  close(lib);
}

TEST_F(Cipher64Slots, EachOpenerHasItsOwnCryptBuffer) {
  Library *a = open();
  Library *b = open();
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  Interface *ma = main_of(a);
  Interface *mb = main_of(b);
  char *ra = QUORIX_SLOT(ma, kDesCrypt, CryptFn)(ma, "password", "ab");
  char *rb = QUORIX_SLOT(mb, kDesCrypt, CryptFn)(mb, "test", "aa");
  ASSERT_NE(ra, nullptr);
  ASSERT_NE(rb, nullptr);
  // Both openers are still open here, so two different addresses mean two separate buffers.
  EXPECT_NE(ra, rb);
  EXPECT_STREQ(ra, "abJnggxhB/yWI");
  EXPECT_STREQ(rb, "aaqPiZY5xR5l.");
  // A second hash through the same interface returns the same address and overwrites the first
  // result. That is why ra's text is compared before this call, and why rb is compared again after
  // it.
  EXPECT_EQ(QUORIX_SLOT(ma, kDesCrypt, CryptFn)(ma, "x", "./"), ra);
  EXPECT_STREQ(rb, "aaqPiZY5xR5l.");
  close(b);
  close(a);
}

}  // namespace
