// The printers of key components: the one-line form of one-word numbers,
// the byte dump of longer ones and the line breaks of the dump.
#include <gtest/gtest.h>

#include <string>

#include "include/korvane/asn1.h"
#include "include/korvane/bio.h"
#include "include/korvane/bn.h"

namespace {

// Copies the text out before freeing, because the pointer from BIO_get_mem_data refers to memory
// inside the BIO. The BIO is gone afterwards, so this can be called only once for each one.
std::string drained(BIO *b) {
  char *p = nullptr;
  const long n = BIO_get_mem_data(b, &p);
  std::string out = n > 0 ? std::string(p, static_cast<size_t>(n)) : std::string();
  BIO_free(b);
  return out;
}

TEST(BnPrint, OneWordOnOneLineLongerValuesAsBytes) {
  struct Case {
    const char *hex;  // BN_hex2bn text, "-" for negative
    int indent;
    const char *want;
  };
  // The one-line form ends at 32 bits: FFFFFFFF still uses it, while 100000000 is dumped as five
  // bytes. In a dump, a value whose top bit is set gets a leading 00, as 8000000000 shows, and the
  // bytes are indented by four more than the label. The last row has 16 bytes, so one moves to a
  // second line.
  const Case cases[] = {
      {"0", 0, "n: 0\n"},
      {"FF", 0, "n: 255 (0xff)\n"},
      {"-FF", 0, "n: -255 (-0xff)\n"},
      {"1", 2, "  n: 1 (0x1)\n"},
      {"FFFFFFFF", 0, "n: 4294967295 (0xffffffff)\n"},
      {"100000000", 0, "n:\n    01:00:00:00:00\n"},
      {"8000000000", 0, "n:\n    00:80:00:00:00:00\n"},
      {"-100000000", 1, " n: (Negative)\n     01:00:00:00:00\n"},
      {"0102030405060708090A0B0C0D0E0F10", 0,
       "n:\n    01:02:03:04:05:06:07:08:09:0a:0b:0c:0d:0e:0f:\n    10\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.hex);
    // BN_hex2bn allocates the number when it is given a null pointer.
    BIGNUM *bn = nullptr;
    ASSERT_GT(BN_hex2bn(&bn, c.hex), 0);
    BIO *b = BIO_new(BIO_s_mem());
    EXPECT_EQ(ASN1_bn_print(b, "n:", bn, nullptr, c.indent), 1);
    EXPECT_EQ(drained(b), c.want);
    BN_free(bn);
  }
}

TEST(BnPrint, NoNumberPrintsNothing) {
  BIO *b = BIO_new(BIO_s_mem());
  // A missing number counts as success with no output, not even the label, so callers can print
  // optional components without testing them first.
  EXPECT_EQ(ASN1_bn_print(b, "n:", nullptr, nullptr, 4), 1);
  EXPECT_EQ(drained(b), "");
}

TEST(BufPrint, FifteenBytesToALine) {
  struct Case {
    int len;
    int indent;
    const char *want;
  };
  // The colon separates bytes and does not end lines: 15 bytes finish without one, while with 16
  // the first line keeps its colon because another byte follows. No bytes at all still give the
  // newline.
  const Case cases[] = {
      {0, 4, "\n"},
      {1, 3, "   00\n"},
      {15, 0, "00:01:02:03:04:05:06:07:08:09:0a:0b:0c:0d:0e\n"},
      {16, 0, "00:01:02:03:04:05:06:07:08:09:0a:0b:0c:0d:0e:\n0f\n"},
      {31, 1,
       " 00:01:02:03:04:05:06:07:08:09:0a:0b:0c:0d:0e:\n"
       " 0f:10:11:12:13:14:15:16:17:18:19:1a:1b:1c:1d:\n 1e\n"},
      {2, 200, nullptr},  // the indent stops at 128 spaces
  };
  unsigned char buf[31];
  for (int i = 0; i < 31; i++) buf[i] = static_cast<unsigned char>(i);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.len);
    BIO *b = BIO_new(BIO_s_mem());
    EXPECT_EQ(ASN1_buf_print(b, buf, static_cast<size_t>(c.len), c.indent), 1);
    // The row without a text is the one with an indent of 200, and its expected line is built here
    // with the 128 spaces it is limited to.
    const std::string want = c.want != nullptr ? c.want : std::string(128, ' ') + "00:01\n";
    EXPECT_EQ(drained(b), want);
  }
}

}  // namespace
