/*
 * Checks the conversions between bytes and hexadecimal text in both directions, from single digits
 * up to whole buffers. Each direction has an allocating form, whose result is released with
 * KRVN_free, and a form that fills the caller's buffer or, given a null buffer, only reports the
 * size needed. Refusals are read back through one helper that also empties the error queue, so a
 * reason cannot leak into the next check. The last test feeds one direction into the other over
 * every byte value.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "include/internal/str_util.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/cryptoerr.h"
#include "include/korvane/err.h"

namespace {

// Gives the reason of the newest error, or 0 when the queue is empty. The code is taken before the
// queue is cleared, and an error from another library fails the test.
int newest_crypto_reason() {
  uint32_t e = ERR_peek_last_error();
  ERR_clear_error();
  if (e == 0) return 0;
  EXPECT_EQ(ERR_GET_LIB(e), ERR_LIB_CRYPTO);
  return ERR_GET_REASON(e);
}

using Bytes = std::vector<unsigned char>;

TEST(HexDigits, EveryCharacterMapsToItsValueOrMinusOne) {
  // The range covers every unsigned char value and also -1, which must not be taken for a digit.
  // For 'c' the expected value is 99 - 97 + 10 = 12.
  for (int c = -1; c < 256; ++c) {
    int want = -1;
    if (c >= '0' && c <= '9') want = c - '0';
    if (c >= 'a' && c <= 'f') want = c - 'a' + 10;
    if (c >= 'A' && c <= 'F') want = c - 'A' + 10;
    EXPECT_EQ(KORVANE_hexchar2int(c), want) << c;
  }
}

TEST(HexDigits, ToHexWritesTwoUpperCaseDigits) {
  // The third character is a guard: exactly two digits are written and no terminator, so the
  // caller has to add one. That is also why the strings below are built with an explicit length of
  // 2.
  char out[3] = {0, 0, '#'};
  EXPECT_EQ(krvn_to_hex(out, 0xAB), 2u);
  EXPECT_EQ(std::string(out, 2), "AB");
  EXPECT_EQ(out[2], '#');
  krvn_to_hex(out, 0x05);
  EXPECT_EQ(std::string(out, 2), "05");
}

TEST(HexToBytes, ConvertsWithAndWithoutSeparators) {
  // Separators are skipped before, between and after digit pairs, even several in a row, and they
  // are optional: "::0a::0B::" and "01AB" both give two bytes. Text made of separators alone gives
  // zero bytes but still a buffer that must be freed.
  struct {
    const char *text;
    char sep;
    Bytes want;
  } cases[] = {
      {"01:AB:ff", ':', {0x01, 0xAB, 0xFF}},
      {"01AB", ':', {0x01, 0xAB}},
      {"01AB", '\0', {0x01, 0xAB}},
      {"::0a::0B::", ':', {0x0A, 0x0B}},
      {"00-7f-80", '-', {0x00, 0x7F, 0x80}},
      {"::", ':', {}},
  };
  for (const auto &c : cases) {
    // Starts at a length no conversion can give, so a call that failed to set it would be noticed.
    long len = -1;
    unsigned char *buf = krvn_hexstr2buf_sep(c.text, &len, c.sep);
    ASSERT_NE(buf, nullptr) << c.text;
    EXPECT_EQ(Bytes(buf, buf + len), c.want) << c.text;
    KRVN_free(buf);
  }
}

TEST(HexToBytes, RefusesMalformedTextWithItsReason) {
  // Digits are read in pairs, and a separator may not split one: "1:23" pairs '1' with ':' and
  // fails on the digit, while "12:3" ends on a lone '3' and counts as odd. A single "A" is too
  // short rather than odd. With '\0' as separator the colon is just another illegal character.
  struct {
    const char *text;
    char sep;
    int reason;
  } cases[] = {
      {"123", ':', CRYPTO_R_ODD_NUMBER_OF_DIGITS},
      {"12:3", ':', CRYPTO_R_ODD_NUMBER_OF_DIGITS},
      {"1:23", ':', CRYPTO_R_ILLEGAL_HEX_DIGIT},
      {"0g", ':', CRYPTO_R_ILLEGAL_HEX_DIGIT},
      {"g0", ':', CRYPTO_R_ILLEGAL_HEX_DIGIT},
      {"01:02", '\0', CRYPTO_R_ILLEGAL_HEX_DIGIT},
      {"0 1", ':', CRYPTO_R_ILLEGAL_HEX_DIGIT},
      {"A", ':', CRYPTO_R_HEX_STRING_TOO_SHORT},
      {"", ':', CRYPTO_R_HEX_STRING_TOO_SHORT},
  };
  for (const auto &c : cases) {
    ERR_clear_error();
    long len = 99;
    EXPECT_EQ(krvn_hexstr2buf_sep(c.text, &len, c.sep), nullptr) << c.text;
    EXPECT_EQ(newest_crypto_reason(), c.reason) << c.text;
  }
}

TEST(HexToBytes, ConvenienceFormUsesTheColon) {
  long len = 0;
  unsigned char *buf = KORVANE_hexstr2buf("de:AD:be:EF", &len);
  ASSERT_NE(buf, nullptr);
  EXPECT_EQ(Bytes(buf, buf + len), (Bytes{0xDE, 0xAD, 0xBE, 0xEF}));
  KRVN_free(buf);
}

TEST(HexToBytes, TheBufferFormCountsOrFillsWithinTheBuffer) {
  size_t len = 0;
  // A null buffer asks for the count only, so the size of 0 beside it is no obstacle.
  ASSERT_EQ(KORVANE_hexstr2buf_ex(nullptr, 0, &len, "01:02:03", ':'), 1);
  EXPECT_EQ(len, 3u);

  // The fill value shows which bytes were stored: the call is told of 3 bytes, and the fourth must
  // keep 0xEE.
  unsigned char buf[4] = {0xEE, 0xEE, 0xEE, 0xEE};
  ASSERT_EQ(KORVANE_hexstr2buf_ex(buf, 3, &len, "01:02:03", ':'), 1);
  EXPECT_EQ(Bytes(buf, buf + 4), (Bytes{1, 2, 3, 0xEE}));

  ERR_clear_error();
  std::memset(buf, 0xEE, sizeof buf);
  // Three bytes do not fit into two. Only the byte after the stated size is checked, so the test
  // does not promise that the first two are unchanged.
  EXPECT_EQ(KORVANE_hexstr2buf_ex(buf, 2, &len, "01:02:03", ':'), 0);
  EXPECT_EQ(newest_crypto_reason(), CRYPTO_R_TOO_SMALL_BUFFER);
  EXPECT_EQ(buf[2], 0xEE) << "nothing stored past the buffer";

  EXPECT_EQ(KORVANE_hexstr2buf_ex(buf, sizeof buf, nullptr, "", ':'), 1);
}

TEST(BytesToHex, WritesUpperCaseDigitsAndSeparators) {
  // The separator goes between bytes and never after the last one, and digits come out in upper
  // case. An empty input still yields an allocated, terminated text.
  struct {
    Bytes bytes;
    char sep;
    const char *want;
  } cases[] = {
      {{0x01, 0xAB}, ':', "01:AB"}, {{0x01, 0xAB}, '\0', "01AB"}, {{0xFF}, ':', "FF"},
      {{}, ':', ""},                {{}, '\0', ""},               {{0, 0x10, 0xFE}, '-', "00-10-FE"},
  };
  for (const auto &c : cases) {
    char *text = krvn_buf2hexstr_sep(c.bytes.data(), static_cast<long>(c.bytes.size()), c.sep);
    ASSERT_NE(text, nullptr) << c.want;
    EXPECT_STREQ(text, c.want);
    KRVN_free(text);
  }
  char *text = KORVANE_buf2hexstr(Bytes{0x01, 0xAB}.data(), 2);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "01:AB");
  KRVN_free(text);
}

TEST(BytesToHex, TheBufferFormReportsItsNeedAndRefusesASmallBuffer) {
  const unsigned char bytes[] = {0x12, 0x34, 0x56};
  struct {
    // With a separator each byte needs 3 places, the last of them serving the terminator: 3 bytes
    // need 9. Without one it is 2n + 1, so 7. No bytes at all still need 1 for the terminator.
    size_t n;
    char sep;
    size_t need;
  } needs[] = {{3, ':', 9}, {3, '\0', 7}, {0, ':', 1}, {0, '\0', 1}, {1, ':', 3}};
  for (const auto &c : needs) {
    size_t need = 0;
    ASSERT_EQ(KORVANE_buf2hexstr_ex(nullptr, 0, &need, bytes, c.n, c.sep), 1);
    EXPECT_EQ(need, c.need) << c.n << " bytes, separator " << int(c.sep);
  }

  char text[9];
  std::memset(text, '#', sizeof text);
  ERR_clear_error();
  // One character short of the 9 needed. Unlike the check in the other direction, this one wants
  // the first character untouched.
  EXPECT_EQ(KORVANE_buf2hexstr_ex(text, 8, nullptr, bytes, 3, ':'), 0);
  EXPECT_EQ(newest_crypto_reason(), CRYPTO_R_TOO_SMALL_BUFFER);
  EXPECT_EQ(text[0], '#');
  ASSERT_EQ(KORVANE_buf2hexstr_ex(text, 9, nullptr, bytes, 3, ':'), 1);
  EXPECT_STREQ(text, "12:34:56");
}

TEST(BytesToHex, RoundTripsEveryByteValue) {
  Bytes all(256);
  for (int i = 0; i < 256; ++i) all[i] = static_cast<unsigned char>(i);
  // The same separator must be given to both calls. The text is 767 characters long with colons
  // (256 * 3 - 1) and 512 without.
  for (char sep : {':', '\0'}) {
    char *text = krvn_buf2hexstr_sep(all.data(), 256, sep);
    ASSERT_NE(text, nullptr);
    long len = 0;
    unsigned char *back = krvn_hexstr2buf_sep(text, &len, sep);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(Bytes(back, back + len), all);
    KRVN_free(back);
    KRVN_free(text);
  }
}

}  // namespace
