// The partial-block buffer and block padding of the provider ciphers.
#include <gtest/gtest.h>

#include <cstring>

#include "include/korvane/err.h"
#include "include/korvane/proverr.h"
#include "providers/implementations/ciphers/ciphercommon_block.h"
#include "tests/support/cipher_support.h"
#include "tests/support/err_records.h"

namespace {

using ctest::Bytes;
using ctest::unhex;

// The pad value is the number of free bytes, block minus count, written from index count up to the
// block end. With 10 of 16 bytes held, six bytes of 06 follow; with none held, the whole block
// becomes sixteen bytes of 10 hex, so padding is at least one byte long.
TEST(BlockPad, PadsFromTheCountToTheBlockEnd) {
  struct Case {
    size_t count, block;
    const char *want;
  } cases[] = {
      {0, 16, "10101010101010101010101010101010"},
      {10, 16, "aaaaaaaaaaaaaaaaaaaa060606060606"},
      {15, 16, "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa01"},
      {3, 8, "aaaaaa0505050505"},
  };
  for (const auto &c : cases) {
    Bytes buf(c.block, 0xaa);
    krvn_cipher_pad_block(buf.data(), c.count, c.block);
    EXPECT_EQ(ctest::hex(buf), c.want) << c.count << "/" << c.block;
  }
}

// A good block returns 1 and cuts the length by the pad value, so a final 06 backed by five more
// leaves 16 - 6 = 10. A bad one returns 0, leaves the length at 16 and records PROV_R_BAD_DECRYPT.
TEST(BlockPad, UnpadAcceptsOnlyWellFormedPadding) {
  struct Case {
    const char *block;
    int ok;
    size_t left;
  } cases[] = {
      {"000102030405060708090a0b0c0d0e01", 1, 15},
      {"00010203040506070809060606060606", 1, 10},
      {"10101010101010101010101010101010", 1, 0},
      {"000102030405060708090a0b0c0d0e00", 0, 16},  // zero pad value
      {"000102030405060708090a0b0c0d0e11", 0, 16},  // above the block size
      {"000102030405060708090a0b03030203", 0, 16},  // one pad byte differs
      {"11101010101010101010101010101010", 0, 16},  // first of sixteen differs
  };
  for (const auto &c : cases) {
    Bytes buf = unhex(c.block);
    size_t len = buf.size();
    // The error state is emptied for each row so that a good row can expect reason 0.
    ERR_clear_error();
    EXPECT_EQ(krvn_cipher_unpadblock(buf.data(), &len, 16), c.ok) << c.block;
    EXPECT_EQ(len, c.left) << c.block;
    EXPECT_EQ(qtest::take_last_reason(), c.ok != 0 ? 0 : PROV_R_BAD_DECRYPT) << c.block;
  }
}

// The 15-byte length is refused as an internal error, not as a bad decrypt, although the bytes
// themselves would unpad. The caller's length stays as it was.
TEST(BlockPad, UnpadRefusesAPartialBlock) {
  Bytes buf = unhex("10101010101010101010101010101010");
  size_t len = 15;
  EXPECT_EQ(krvn_cipher_unpadblock(buf.data(), &len, 16), 0);
  EXPECT_EQ(len, 15u);
  EXPECT_EQ(qtest::take_last_reason(), ERR_GET_REASON(ERR_R_INTERNAL_ERROR));
}

TEST(BlockPad, PadThenUnpadRestoresEveryCount) {
  // The count stops one short of the block, since a full block leaves no room for a pad byte.
  for (size_t block : {size_t{8}, size_t{16}}) {
    for (size_t count = 0; count < block; ++count) {
      Bytes buf = ctest::pattern(block, static_cast<uint32_t>(count));
      const Bytes before = buf;
      krvn_cipher_pad_block(buf.data(), count, block);
      size_t len = block;
      ASSERT_EQ(krvn_cipher_unpadblock(buf.data(), &len, block), 1);
      EXPECT_EQ(len, count);
      EXPECT_EQ(0, std::memcmp(buf.data(), before.data(), count));
    }
  }
}

// The buffer is topped up first, then the remaining input is rounded down to whole blocks. With 5
// held and 27 given, 11 complete the block and 16 remain, so 16 is returned; with 12 given, the 1
// left over rounds to 0. A full buffer takes nothing, and 40 rounds down to 32.
TEST(BlockBuffer, FillTakesWhatFitsAndReturnsWholeBlocksLeft) {
  struct Case {
    size_t held, inlen;
    size_t taken, blocks_left;
  } cases[] = {
      {0, 0, 0, 0},   {0, 5, 5, 0},     {5, 11, 11, 0},  {5, 12, 11, 0},
      {5, 27, 11, 16}, {5, 44, 11, 32}, {16, 40, 0, 32}, {15, 1, 1, 0},
  };
  for (const auto &c : cases) {
    unsigned char buf[16] = {};
    const Bytes in = ctest::pattern(c.inlen, 7);
    const unsigned char *p = in.data();
    size_t held = c.held, inlen = c.inlen;
    EXPECT_EQ(krvn_cipher_fill_partial_block(buf, &held, 16, &p, &inlen), c.blocks_left) << c.held << "+" << c.inlen;
    EXPECT_EQ(held, c.held + c.taken);
    EXPECT_EQ(inlen, c.inlen - c.taken);
    EXPECT_EQ(p, in.data() + c.taken);
    // With nothing taken, an empty input may have a null data pointer, which must not reach
    // memcmp.
    if (c.taken != 0) {
      EXPECT_EQ(0, std::memcmp(buf + c.held, in.data(), c.taken));
    }
  }
}

TEST(BlockBuffer, TrailingDataKeepsTheRestOrRefusesAnOverflow) {
  unsigned char buf[16] = {};
  const Bytes in = ctest::pattern(12, 3);
  const unsigned char *p = in.data();
  // 4 held plus 12 given fills the 16 bytes exactly, the largest amount that still succeeds.
  size_t held = 4, inlen = 12;
  ASSERT_EQ(krvn_cipher_trailingdata(buf, &held, 16, &p, &inlen), 1);
  EXPECT_EQ(held, 16u);
  EXPECT_EQ(inlen, 0u);
  EXPECT_EQ(0, std::memcmp(buf + 4, in.data(), 12));

  // Nothing to keep succeeds even with a full buffer.
  EXPECT_EQ(krvn_cipher_trailingdata(buf, &held, 16, &p, &inlen), 1);

  // The earlier call consumed the input, so pointer and counts are set afresh. Now 5 + 12 = 17
  // exceeds the buffer, and the held count must not move.
  p = in.data();
  held = 5;
  inlen = 12;
  ERR_clear_error();
  EXPECT_EQ(krvn_cipher_trailingdata(buf, &held, 16, &p, &inlen), 0);
  EXPECT_EQ(held, 5u);
  EXPECT_EQ(qtest::take_last_reason(), ERR_GET_REASON(ERR_R_INTERNAL_ERROR));
}

}  // namespace
