// Values without arithmetic: growth, copying, bits, comparisons, the byte
// forms and the small records.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bn_support.h"

namespace {

using bntest::Bn;
using bntest::hex;
using bntest::last_reason;
using bntest::sword;
using bntest::text;
using bntest::word;

// Exercises what can be done to a number short of arithmetic: conversion to and from bytes,
// comparison, single bits, copying, swapping, growth and release. Most tests walk a table or a
// short run of fixed values and compare the return code together with the resulting text, words or
// flags. Buffers are prefilled with 0xAA where a test must show that a call wrote nothing.
std::vector<unsigned char> bytes(std::initializer_list<int> v) {
  std::vector<unsigned char> out;
  for (int x : v) out.push_back(static_cast<unsigned char>(x));
  return out;
}

TEST(BnValues, SignedWritersSizeByTheSignBit) {
  // A result of -1 means that the value does not fit in tolen bytes, and out is then not looked
  // at.
  struct Case {
    int64_t value;
    int tolen;
    int result;
    std::vector<unsigned char> out;
  };
  // The sign bit takes part in the size. 128 needs 00 80, since a lone 80 would read as -128,
  // while -128 itself fits in one byte. Wider buffers are filled with the sign, so -1 in four
  // bytes is FF FF FF FF.
  const Case cases[] = {
      {128, 2, 2, bytes({0x00, 0x80})}, {128, 1, -1, {}},
      {-128, 1, 1, bytes({0x80})},      {-129, 2, 2, bytes({0xFF, 0x7F})},
      {-129, 1, -1, {}},                {-1, 1, 1, bytes({0xFF})},
      {-1, 4, 4, bytes({0xFF, 0xFF, 0xFF, 0xFF})},
      {127, 1, 1, bytes({0x7F})},       {-32768, 2, 2, bytes({0x80, 0x00})},
      {0, 0, 0, {}},                    {0, 3, 3, bytes({0, 0, 0})},
      {-256, 2, 2, bytes({0xFF, 0x00})}, {-257, 2, 2, bytes({0xFE, 0xFF})},
  };
  for (const Case &c : cases) {
    Bn a = sword(c.value);
    std::vector<unsigned char> buf(8, 0xAA);
    EXPECT_EQ(BN_signed_bn2bin(a.get(), buf.data(), c.tolen), c.result) << c.value << "/" << c.tolen;
    if (c.result < 0) {
      EXPECT_EQ(buf[0], 0xAA) << "nothing written";
      continue;
    }
    EXPECT_EQ(std::vector<unsigned char>(buf.begin(), buf.begin() + c.result), c.out) << c.value;
    // The reader gives the value back.
    Bn back(BN_signed_bin2bn(buf.data(), c.result, nullptr));
    EXPECT_EQ(BN_cmp(back.get(), a.get()), 0) << c.value;
  }
}

TEST(BnValues, SignedReadersTakeTwosComplement) {
  struct Case {
    std::vector<unsigned char> in;
    const char *hex;
  };
  // A set top bit means negative: for FF 7F, inverting gives 00 80 and adding one gives 81, hence
  // -81. Leading FF or 00 bytes that only repeat the sign do not change the value.
  const Case cases[] = {
      {bytes({0xFF, 0xFF}), "-01"}, {bytes({0x00, 0x80}), "80"}, {bytes({0xFF, 0x80}), "-80"},
      {bytes({0x80}), "-80"},       {bytes({0xFF}), "-01"},      {bytes({0x7F, 0xFF}), "7FFF"},
      {bytes({0xFF, 0x7F}), "-81"}, {bytes({0x00, 0x00}), "0"},
  };
  for (const Case &c : cases) {
    Bn a(BN_signed_bin2bn(c.in.data(), static_cast<int>(c.in.size()), nullptr));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(text(a.get()), c.hex);
    // Reversing the same bytes lets one table serve both byte orders.
    std::vector<unsigned char> rev(c.in.rbegin(), c.in.rend());
    Bn l(BN_signed_lebin2bn(rev.data(), static_cast<int>(rev.size()), nullptr));
    EXPECT_EQ(text(l.get()), c.hex) << "little-endian";
  }
}

TEST(BnValues, UnsignedBytesEdges) {
  Bn zero = word(0);
  unsigned char buf[8];
  std::memset(buf, 0xAA, sizeof buf);
  // Zero has a minimal length of 0 bytes, so the unpadded writer leaves the buffer alone; the
  // padded one below fills all four bytes.
  EXPECT_EQ(BN_bn2bin(zero.get(), buf), 0);
  EXPECT_EQ(buf[0], 0xAA);
  EXPECT_EQ(BN_bn2binpad(zero.get(), buf, 4), 4);
  EXPECT_EQ(std::vector<unsigned char>(buf, buf + 4), bytes({0, 0, 0, 0}));
  Bn v = hex("010203");
  EXPECT_EQ(BN_bn2binpad(v.get(), buf, 2), -1) << "too short";
  EXPECT_EQ(BN_bn2binpad(v.get(), buf, -2), -1);
  EXPECT_EQ(BN_bn2lebinpad(v.get(), buf, 4), 4);
  EXPECT_EQ(std::vector<unsigned char>(buf, buf + 4), bytes({3, 2, 1, 0}));
  EXPECT_EQ(BN_bn2nativepad(v.get(), buf, 4), 4);
  EXPECT_EQ(std::vector<unsigned char>(buf, buf + 4), bytes({0, 1, 2, 3})) << "native is big-endian";
  const unsigned char le[] = {0x01, 0x02};
  Bn l(BN_lebin2bn(le, 2, nullptr));
  EXPECT_EQ(text(l.get()), "0201");
  Bn n(BN_native2bn(le, 2, nullptr));
  EXPECT_EQ(text(n.get()), "0102");
  EXPECT_EQ(BN_bin2bn(le, -1, nullptr), nullptr);

  // Leading zero words of a fixed-top value do not count against the room.
  Bn f = hex("0102");
  // Raising top to 4 over zeroed words claims 16 bytes for a value of two. The writer must judge
  // the fit by the value and not by top.
  ASSERT_NE(bn_expand_words(f.get(), 4), nullptr);
  f->d[1] = f->d[2] = f->d[3] = 0;
  f->top = 4;
  EXPECT_EQ(BN_bn2binpad(f.get(), buf, 2), 2);
  EXPECT_EQ(std::vector<unsigned char>(buf, buf + 2), bytes({1, 2}));

  // Zero bytes read into a negative value leave a non-negative zero.
  Bn neg = sword(-5);
  const unsigned char zeros[3] = {};
  // A destination that is passed in is also what comes back, so no new number is made and
  // ownership stays with the handle.
  ASSERT_EQ(BN_bin2bn(zeros, 3, neg.get()), neg.get());
  EXPECT_TRUE(BN_is_zero(neg.get()));
  EXPECT_EQ(neg->neg, 0);
}

// Either byte order reads whole words and a partial top word alike: every
// length across two word boundaries, with and without leading zeros.
TEST(BnValues, UnsignedReadersTakeEveryLengthInEitherOrder) {
  // The zero counts stand for no padding, part of a word, a whole 4-byte word, and a word and a
  // byte.
  for (int zeros : {0, 1, 4, 5}) {
    for (int len = 1; len <= 9; ++len) {
      std::vector<unsigned char> be(static_cast<size_t>(zeros), 0);
      std::string want;
      static const char kHex[] = "0123456789ABCDEF";
      for (int i = 0; i < len; ++i) {
        // The first byte is 0x81, so the value never starts with a zero and its byte length is
        // exactly len. The bytes then step by 0x11, which makes a misplaced one visible; the ninth
        // wraps from 0x109 to 0x09.
        const auto b = static_cast<unsigned char>(0x81 + 0x11 * i);
        be.push_back(b);
        want += kHex[b >> 4];
        want += kHex[b & 15];
      }
      const std::vector<unsigned char> le(be.rbegin(), be.rend());
      Bn b(BN_bin2bn(be.data(), static_cast<int>(be.size()), nullptr));
      Bn l(BN_lebin2bn(le.data(), static_cast<int>(le.size()), nullptr));
      EXPECT_EQ(text(b.get()), want) << len << " " << zeros;
      EXPECT_EQ(text(l.get()), want) << len << " " << zeros;
      EXPECT_EQ(BN_num_bytes(b.get()), len);
      EXPECT_EQ(BN_num_bytes(l.get()), len);
    }
  }
}

TEST(BnValues, ComparisonsAndWords) {
  // A one and twenty zero digits make 81 bits, or three 32-bit words. Against one word the result
  // is 3 - 1 = 2, so callers must test the sign of BN_ucmp and not compare it with 1.
  Bn three_words = hex("100000000000000000000");
  Bn one_word = word(7);
  EXPECT_EQ(BN_ucmp(three_words.get(), one_word.get()), 2) << "the difference of the word counts";
  EXPECT_EQ(BN_ucmp(one_word.get(), three_words.get()), -2);
  // A null operand ranks above any number, and two nulls are equal.
  EXPECT_EQ(BN_cmp(one_word.get(), nullptr), -1);
  EXPECT_EQ(BN_cmp(nullptr, one_word.get()), 1);
  EXPECT_EQ(BN_cmp(nullptr, nullptr), 0);
  Bn m5 = sword(-5), m7 = sword(-7), p5 = word(5);
  EXPECT_EQ(BN_cmp(m5.get(), m7.get()), 1);
  EXPECT_EQ(BN_cmp(m7.get(), m5.get()), -1);
  EXPECT_EQ(BN_cmp(m5.get(), p5.get()), -1);
  EXPECT_EQ(BN_cmp(p5.get(), p5.get()), 0);
  // Constant-time magnitude comparison of equal lengths gives -1, 0 or 1.
  Bn x = hex("FFFFFFFF00000001"), y = hex("FFFFFFFF00000002");
  // Only one operand carries the flag, and both operand orders are tried.
  BN_set_flags(x.get(), BN_FLG_CONSTTIME);
  EXPECT_EQ(BN_ucmp(x.get(), y.get()), -1);
  EXPECT_EQ(BN_ucmp(y.get(), x.get()), 1);
  EXPECT_EQ(BN_ucmp(x.get(), x.get()), 0);

  Bn big = hex("0100000000");
  // 2^32 does not fit in one word, and the answer is then all ones. The same answer would come
  // from a number that really is 0xFFFFFFFF.
  EXPECT_EQ(BN_get_word(big.get()), 0xFFFFFFFFu);
  EXPECT_EQ(BN_get_word(one_word.get()), 7u);
  Bn z = word(0);
  // Bit 100 is bit 4 of word 3, so setting it in a zero grows the number to four words.
  EXPECT_EQ(BN_set_bit(z.get(), 100), 1);
  EXPECT_EQ(z->top, 4);
  EXPECT_EQ(text(z.get()), "10000000000000000000000000");
  EXPECT_EQ(BN_is_bit_set(z.get(), 100), 1);
  EXPECT_EQ(BN_is_bit_set(z.get(), 99), 0);
  EXPECT_EQ(BN_is_bit_set(z.get(), 200), 0);
  EXPECT_EQ(BN_is_bit_set(z.get(), -1), 0);
  EXPECT_EQ(BN_set_bit(z.get(), -1), 0);
  EXPECT_EQ(BN_clear_bit(z.get(), 100), 1);
  EXPECT_TRUE(BN_is_zero(z.get())) << "clearing normalises";
  // Word 0 is already beyond the top of a zero, so there is nothing to clear and the call returns
  // 0.
  EXPECT_EQ(BN_clear_bit(z.get(), 5), 0);

  Bn five = word(5);
  EXPECT_EQ(BN_mask_bits(five.get(), 10), 1);
  EXPECT_EQ(text(five.get()), "05");
  Bn two = hex("1FFFFFFFF");
  // The value has two words and 64 / 32 = 2 is not below that, so the call returns 0 and changes
  // nothing. With 36 the cut falls inside word 1 and the call returns 1, although no bit is lost.
  EXPECT_EQ(BN_mask_bits(two.get(), 64), 0) << "n / 32 at the word count";
  EXPECT_EQ(text(two.get()), "01FFFFFFFF");
  EXPECT_EQ(BN_mask_bits(two.get(), 36), 1);
  EXPECT_EQ(text(two.get()), "01FFFFFFFF");
  EXPECT_EQ(BN_mask_bits(two.get(), 4), 1);
  EXPECT_EQ(text(two.get()), "0F");

  Bn zero = word(0);
  // Zero refuses a minus sign, which keeps a single representation of it.
  BN_set_negative(zero.get(), 1);
  EXPECT_EQ(zero->neg, 0);
  EXPECT_TRUE(BN_is_word(zero.get(), 0));
  Bn m1 = sword(-1);
  EXPECT_FALSE(BN_is_one(m1.get()));
  EXPECT_TRUE(BN_abs_is_word(m1.get(), 1));
  EXPECT_FALSE(BN_is_word(m1.get(), 1));
  EXPECT_TRUE(BN_is_odd(m1.get()));
  EXPECT_TRUE(BN_is_one(BN_value_one()));
}

TEST(BnValues, BitCountsWithAndWithoutTheConstantTimeFlag) {
  const struct {
    BN_ULONG w;
    int bits;
  } words[] = {{0, 0}, {1, 1}, {2, 2}, {3, 2}, {0x80, 8}, {0xFFFF, 16}, {0x10000, 17}, {0x80000000u, 32}, {0xFFFFFFFFu, 32}};
  for (const auto &c : words) EXPECT_EQ(BN_num_bits_word(c.w), c.bits) << c.w;
  for (const char *h : {"0", "01", "0100000000", "FFFFFFFFFFFFFFFFFFFF", "8000000000000000"}) {
    Bn a = hex(h);
    const int plain = BN_num_bits(a.get());
    // Growing to nine words gives the flagged count spare room above the top, which must not
    // change the answer taken before.
    ASSERT_NE(bn_expand_words(a.get(), 9), nullptr);
    BN_set_flags(a.get(), BN_FLG_CONSTTIME);
    EXPECT_EQ(BN_num_bits(a.get()), plain) << h;
  }
}

TEST(BnValues, CopySwapAndFlags) {
  Bn secret = word(0x1234);
  ASSERT_NE(bn_expand_words(secret.get(), 8), nullptr);
  BN_set_flags(secret.get(), BN_FLG_CONSTTIME);
  Bn dst = bntest::make();
  // The flag on the source widens the copy to all 8 allocated words, yet top stays 1 and the flag
  // itself does not pass to the copy.
  ASSERT_EQ(BN_copy(dst.get(), secret.get()), dst.get());
  EXPECT_EQ(dst->dmax, 8) << "a secret is copied over its whole length";
  EXPECT_EQ(dst->top, 1);
  EXPECT_EQ(BN_get_flags(dst.get(), BN_FLG_CONSTTIME), 0);
  Bn d(BN_dup(secret.get()));
  EXPECT_EQ(BN_cmp(d.get(), secret.get()), 0);
  EXPECT_EQ(BN_dup(nullptr), nullptr);

  Bn a = word(1), b = hex("-0102030405");
  BN_set_flags(b.get(), BN_FLG_CONSTTIME);
  // The constant-time flag moves with the value, while the flag for a heap-allocated record must
  // stay, since BN_free depends on it.
  BN_swap(a.get(), b.get());
  EXPECT_EQ(text(a.get()), "-0102030405");
  EXPECT_EQ(text(b.get()), "01");
  EXPECT_NE(BN_get_flags(a.get(), BN_FLG_CONSTTIME), 0);
  EXPECT_EQ(BN_get_flags(b.get(), BN_FLG_CONSTTIME), 0);
  EXPECT_NE(BN_get_flags(a.get(), BN_FLG_MALLOCED), 0);

  ASSERT_NE(bn_expand_words(b.get(), 2), nullptr);
  // Any non-zero condition must swap, including one with only the top bit set.
  for (BN_ULONG cond : {0u, 1u, 0x80000000u}) {
    Bn x = hex("-1111111122222222"), y = hex("33333333");
    // The swap runs over two words in both numbers, so the shorter one needs the room and a
    // defined zero in its second word.
    ASSERT_NE(bn_expand_words(y.get(), 2), nullptr);
    y->d[1] = 0;
    BN_consttime_swap(cond, x.get(), y.get(), 2);
    EXPECT_EQ(text(x.get()), cond != 0 ? "33333333" : "-1111111122222222") << cond;
    EXPECT_EQ(text(y.get()), cond != 0 ? "-1111111122222222" : "33333333") << cond;
  }

  Bn borrowed = bntest::make();
  // The result shares the word array with its source. The static-data flag marks those words as
  // not its own, and the record stays heap-allocated.
  BN_with_flags(borrowed.get(), secret.get(), BN_FLG_CONSTTIME);
  EXPECT_EQ(borrowed->d, secret->d);
  EXPECT_NE(BN_get_flags(borrowed.get(), BN_FLG_STATIC_DATA), 0);
  EXPECT_NE(BN_get_flags(borrowed.get(), BN_FLG_MALLOCED), 0);
  // Releasing the handle first keeps it from freeing the record a second time.
  BIGNUM *raw = borrowed.release();
  BN_free(raw);  // frees only the record: the words stay the secret's
  EXPECT_EQ(BN_get_word(secret.get()), 0x1234u);
}

TEST(BnValues, GrowthRefusesStaticDataAndHugeCounts) {
  ERR_clear_error();
  EXPECT_EQ(bn_expand_words(const_cast<BIGNUM *>(BN_value_one()), 2), nullptr);
  EXPECT_EQ(last_reason(), BN_R_EXPAND_ON_STATIC_BIGNUM_DATA);
  Bn a = bntest::make();
  EXPECT_EQ(bn_expand_words(a.get(), 16777216), nullptr);
  EXPECT_EQ(last_reason(), BN_R_BIGNUM_TOO_LONG);
  // This is 2^31 - 31, the smallest count at which adding 31 to round up to whole words would pass
  // the largest int. The empty queue checked next relies on last_reason having cleared it just
  // before.
  EXPECT_EQ(bn_expand_bits(a.get(), 2147483617), nullptr);
  EXPECT_EQ(ERR_peek_error(), 0u) << "growth by bits beyond the limit records nothing";
  EXPECT_EQ(BN_value_one()->d[0], 1u);
}

TEST(BnValues, SecurityBitsAndParameters) {
  // The strength is half of N, capped by what L allows: 3072 with 200 gives 100, and 1024 with
  // 1000 gives 80. Half of 150 is 75, below the lowest level of 80, and counts as 0. An N of -1
  // leaves L alone to decide.
  const struct {
    int L, N, bits;
  } cases[] = {{2048, 224, 112}, {3072, 256, 128}, {3072, 200, 100}, {3072, 150, 0},
               {1023, -1, 0},    {15360, -1, 256}, {7680, -1, 192}, {1024, 1000, 80}};
  for (const auto &c : cases) EXPECT_EQ(BN_security_bits(c.L, c.N), c.bits) << c.L << "," << c.N;

  // A value of 40 is limited to 31, and -1 leaves a setting as it was. Indexes 0 to 3 follow the
  // argument order, and 4 reads as 0.
  BN_set_params(40, -1, -1, -1);
  EXPECT_EQ(BN_get_params(0), 31);
  EXPECT_EQ(BN_get_params(1), 0);
  BN_set_params(-1, 3, 4, 5);
  EXPECT_EQ(BN_get_params(0), 31);
  EXPECT_EQ(BN_get_params(3), 5);
  EXPECT_EQ(BN_get_params(4), 0);
  // The settings belong to no object and would stay in force for later tests, so they are put back
  // to zero.
  BN_set_params(0, 0, 0, 0);

  BN_GENCB *cb = BN_GENCB_new();
  ASSERT_NE(cb, nullptr);
  EXPECT_EQ(cb->ver, 0u) << "a new record is zeroed";
  EXPECT_EQ(cb->cb.cb_2, nullptr);
  int arg = 0;
  // The ver field records which callback style was stored last: 2 for the form that receives the
  // record, 1 for the old form.
  BN_GENCB_set(cb, [](int, int, BN_GENCB *) { return 1; }, &arg);
  EXPECT_EQ(cb->ver, 2u);
  EXPECT_EQ(BN_GENCB_get_arg(cb), &arg);
  BN_GENCB_set_old(cb, [](int, int, void *) {}, nullptr);
  EXPECT_EQ(cb->ver, 1u);
  BN_GENCB_free(cb);
  BN_GENCB_free(nullptr);
}

TEST(BnValues, ReleaseForms) {
  BN_free(nullptr);
  BN_clear_free(nullptr);
  BN_clear(nullptr);
  Bn a = hex("123456789ABCDEF");
  // Clearing wipes the words but keeps them allocated, so d[0] can still be read afterwards.
  BN_clear(a.get());
  EXPECT_TRUE(BN_is_zero(a.get()));
  EXPECT_EQ(a->d[0], 0u) << "cleared words are wiped";
  BIGNUM *s = BN_secure_new();
  ASSERT_NE(s, nullptr);
  EXPECT_NE(BN_get_flags(s, BN_FLG_SECURE), 0);
  ASSERT_EQ(BN_set_word(s, 9), 1);
  // The number was held by a raw pointer, so this call is what releases it.
  BN_clear_free(s);
}

}  // namespace
