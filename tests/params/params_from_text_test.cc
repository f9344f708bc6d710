/*
 * Passes a key, a text value and a table of descriptors to KRVN_PARAM_allocate_from_text and
 * checks the record it builds. A table of cases feeds one parameterized test, which compares type,
 * size and bytes on success and the queued error on failure. Two further tests read signed values
 * back through the 64-bit getter and confirm that unknown names and null arguments leave the
 * record and the error queue as they were. A successful call hands over a data block, which the
 * tests release with CRYPTO_free.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "include/korvane/crypto.h"
#include "include/korvane/cryptoerr.h"
#include "include/korvane/err.h"
#include "include/korvane/params.h"
#include "param_support.h"

namespace {

using ptest::Bytes;

// The fourth value is the width in bytes. With 0 an integer takes the length its value needs, so 7
// is one byte under "n" but 00 00 00 07 under "n4". The entry with the null key ends the table.
const KRVN_PARAM kDefs[] = {
    {"n", KRVN_PARAM_INTEGER, nullptr, 0, 0},
    {"n4", KRVN_PARAM_INTEGER, nullptr, 4, 0},
    {"u", KRVN_PARAM_UNSIGNED_INTEGER, nullptr, 0, 0},
    {"u2", KRVN_PARAM_UNSIGNED_INTEGER, nullptr, 2, 0},
    {"k", KRVN_PARAM_OCTET_STRING, nullptr, 0, 0},
    {"s", KRVN_PARAM_UTF8_STRING, nullptr, 0, 0},
    {"r", KRVN_PARAM_REAL, nullptr, 8, 0},
    {nullptr, 0, nullptr, 0, 0},
};

struct TextCase {
  const char *key;
  const char *value;
  int reason;  // -1: succeeds; 0: fails without an error of its own
  Bytes bytes; // integers big-endian, strings as stored
};

constexpr int kOk = -1;

// A "hex" prefix on the key switches the value to hexadecimal. Signed integers use the shortest
// two's complement form: 128 becomes 00 80, because 80 alone would mean -128. Parsing stops at the
// first character that is no digit, so "12z" gives 12, while a text without a leading digit fails
// and queues nothing.
const TextCase kCases[] = {
    {"n", "-1", kOk, {0xFF}},
    {"n", "128", kOk, {0x00, 0x80}},
    {"n", "-129", kOk, {0xFF, 0x7F}},
    {"n", "0", kOk, {0x00}},
    {"n", "-0", kOk, {0x00}},
    {"n", "127", kOk, {0x7F}},
    {"n", "0x7f", kOk, {0x7F}},
    {"n", "-0X80", kOk, {0x80}},
    {"n", "65536", kOk, {0x01, 0x00, 0x00}},
    {"n", "12z", kOk, {0x0C}},
    {"n", "z", 0, {}},
    {"n", "-", 0, {}},
    {"n", "0x", 0, {}},
    {"hexn", "ff", kOk, {0x00, 0xFF}},
    {"hexn", "-ff", kOk, {0xFF, 0x01}},
    {"n4", "-2", kOk, {0xFF, 0xFF, 0xFF, 0xFE}},
    {"n4", "7", kOk, {0, 0, 0, 7}},
    {"n4", "-2147483648", kOk, {0x80, 0, 0, 0}},
    {"n4", "2147483648", CRYPTO_R_TOO_SMALL_BUFFER, {}},
    {"n4", "-2147483649", CRYPTO_R_TOO_SMALL_BUFFER, {}},
    {"u", "0", kOk, {}},
    {"u", "255", kOk, {0xFF}},
    {"u", "18446744073709551616", kOk, {1, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"hexu", "0102030405060708090a0b0c0d0e0f10",
     kOk,
     {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
    {"u", "-5", CRYPTO_R_INVALID_NEGATIVE_VALUE, {}},
    {"u2", "65535", kOk, {0xFF, 0xFF}},
    {"u2", "1", kOk, {0x00, 0x01}},
    {"u2", "65536", CRYPTO_R_TOO_SMALL_BUFFER, {}},
    {"hexk", "0a0b", kOk, {0x0A, 0x0B}},
    {"hexk", "0a0", CRYPTO_R_ODD_NUMBER_OF_DIGITS, {}},
    {"hexk", "01:02:03", kOk, {1, 2, 3}},
    {"hexk", "0g", CRYPTO_R_ILLEGAL_HEX_DIGIT, {}},
    {"k", "raw", kOk, {'r', 'a', 'w'}},
    {"s", "text", kOk, {'t', 'e', 'x', 't'}},
    {"hexs", "00", ERR_R_PASSED_INVALID_ARGUMENT, {}},
    {"r", "1.5", kOk, {}},
};

class FromText : public ::testing::TestWithParam<TextCase> {
 protected:
  void SetUp() override { ERR_clear_error(); }
  void TearDown() override { ERR_clear_error(); }
};

TEST_P(FromText, MakesTheRecordTheDescriptionPrescribes) {
  const TextCase &c = GetParam();
  KRVN_PARAM to{};
  // Starts at -1 to show that the call writes it. It reports whether the name matched, so it must
  // be 1 even where the value is refused.
  int found = -1;
  int ok = KRVN_PARAM_allocate_from_text(&to, kDefs, c.key, c.value, std::strlen(c.value), &found);
  EXPECT_EQ(found, 1);
  if (c.reason != kOk) {
    EXPECT_EQ(ok, 0);
    if (c.reason == 0) {
      EXPECT_EQ(ERR_peek_error(), 0u);
    } else {
      EXPECT_EQ(ptest::last_reason(), c.reason);
    }
    return;
  }
  ASSERT_EQ(ok, 1) << "reason " << ptest::last_reason();
  const char *bare = std::strncmp(c.key, "hex", 3) == 0 ? c.key + 3 : c.key;
  const KRVN_PARAM *def = KRVN_PARAM_locate_const(kDefs, bare);
  // Compares pointers, not text: the record borrows the key of the descriptor, so "hexn" yields
  // the table's own "n".
  EXPECT_EQ(to.key, def->key);
  EXPECT_EQ(to.data_type, def->data_type);
  EXPECT_EQ(to.return_size, KRVN_PARAM_NOT_MODIFIED);
  ASSERT_NE(to.data, nullptr) << "even an empty value gets a block";
  ASSERT_EQ(to.data_size, c.bytes.size());
  bool integer = to.data_type == KRVN_PARAM_INTEGER || to.data_type == KRVN_PARAM_UNSIGNED_INTEGER;
  Bytes got = integer ? ptest::as_big_endian(to.data, to.data_size)
                      : Bytes(static_cast<unsigned char *>(to.data),
                              static_cast<unsigned char *>(to.data) + to.data_size);
  EXPECT_EQ(got, c.bytes);
  if (to.data_type == KRVN_PARAM_UTF8_STRING) {
    // The terminator lies just past data_size: "text" has size 4 and its NUL at index 4.
    EXPECT_EQ(static_cast<char *>(to.data)[to.data_size], '\0');
  }
  CRYPTO_free(to.data, nullptr, 0);
}

INSTANTIATE_TEST_SUITE_P(Values, FromText, ::testing::ValuesIn(kCases));

TEST(FromTextRecords, SignedTextsReadBackThroughTheGetters) {
  for (const char *v : {"-129", "-1", "0", "300", "-2147483648", "9223372036854775807"}) {
    KRVN_PARAM to{};
    // The length argument is 0 here although the text is not empty, so integers are parsed up to
    // the end of the string. The found pointer may be null.
    ASSERT_EQ(KRVN_PARAM_allocate_from_text(&to, kDefs, "n", v, 0, nullptr), 1) << v;
    int64_t got = 0;
    ASSERT_EQ(KRVN_PARAM_get_int64(&to, &got), 1) << v;
    EXPECT_EQ(std::to_string(got), v);
    CRYPTO_free(to.data, nullptr, 0);
  }
}

TEST(FromTextRecords, UnknownNamesAndMissingArgumentsRecordNothing) {
  ERR_clear_error();
  KRVN_PARAM to{};
  int found = -1;
  EXPECT_EQ(KRVN_PARAM_allocate_from_text(&to, kDefs, "nope", "1", 1, &found), 0);
  EXPECT_EQ(found, 0);
  EXPECT_EQ(KRVN_PARAM_allocate_from_text(&to, kDefs, "hexnope", "1", 1, nullptr), 0);
  EXPECT_EQ(KRVN_PARAM_allocate_from_text(nullptr, kDefs, "n", "1", 1, &found), 0);
  EXPECT_EQ(KRVN_PARAM_allocate_from_text(&to, nullptr, "n", "1", 1, &found), 0);
  EXPECT_EQ(ERR_peek_error(), 0u);
  EXPECT_EQ(to.data, nullptr);
}

}  // namespace
