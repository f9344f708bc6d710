/*
 * Checks the reading and writing of ASN.1 tag and length headers, the size calculation and the
 * end-of-contents octets. The reader is driven by a table of raw inputs that fixes the status
 * bits, the decoded fields, the pointer movement and the recorded error. The writer's cases are
 * read back through the same reader, so both sides must agree on one format. The error queue is
 * shared state, so the reader tests clear it before the call and drain it afterwards.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "include/korvane/asn1.h"
#include "include/korvane/err.h"
#include "tests/support/err_records.h"

namespace {

// One input for the reader with its expected outcome. For a header that is refused, the length,
// tag, class and consumed fields are zero and are not compared.
struct HeaderCase {
  const char *what;
  std::vector<unsigned char> in;
  int status;        // result of ASN1_get_object
  int32_t length;    // when the header was read
  int tag;
  int xclass;
  long consumed;     // header octets passed
  int reason;        // ASN.1 reason recorded, 0 for none
};

class GetObject : public ::testing::TestWithParam<HeaderCase> {};

// Runs one table row and checks that the outputs and the error queue tell the same story.
TEST_P(GetObject, ReadsHeader) {
  const HeaderCase &c = GetParam();
  ERR_clear_error();
  const unsigned char *p = c.in.data();
  // The starting value -7 is expected by no row, so an output that the reader failed to set cannot
  // pass by chance.
  int32_t len = -7;
  int tag = -7, xclass = -7;
  const int r = ASN1_get_object(&p, &len, &tag, &xclass, static_cast<long>(c.in.size()));
  EXPECT_EQ(r, c.status);
  // Bit 0x80 of the status marks an error. Reason 155, content longer than the input, is the
  // exception among the errors: the header itself was read, so the fields are set and the pointer
  // has moved past it.
  const bool header_read = (c.status & 0x80) == 0 || c.reason == 155;
  if (header_read) {
    EXPECT_EQ(len, c.length);
    EXPECT_EQ(tag, c.tag);
    EXPECT_EQ(xclass, c.xclass);
    EXPECT_EQ(p - c.in.data(), c.consumed);
  } else {
    // After a refused header the pointer has not moved, so the caller can still see where the bad
    // element starts.
    EXPECT_EQ(p, c.in.data());
  }
  const auto errs = qtest::drain_errors();
  if (c.reason == 0) {
    EXPECT_TRUE(errs.empty());
  } else {
    // Exactly one error is wanted; a second record would mean that an inner step and its caller
    // both reported the same failure.
    ASSERT_EQ(errs.size(), 1u);
    EXPECT_EQ(ERR_GET_LIB(errs[0].code), ERR_LIB_ASN1);
    EXPECT_EQ(ERR_GET_REASON(errs[0].code), c.reason);
  }
}

// The status combines 0x20 for constructed, 0x01 for indefinite length and 0x80 for an error, so
// 30 80 gives 0x21. High tags are read in groups of seven bits: 81 00 is 1 * 128 + 0 = 128.
// Leading zero length octets do not count towards the limit on the length's size, which is why 85
// 00 00 00 00 05 reads as 5 but 85 01 00 00 00 00 is refused.
INSTANTIATE_TEST_SUITE_P(
    Headers, GetObject,
    ::testing::Values(
        HeaderCase{"short form", {0x04, 0x03, 1, 2, 3}, 0, 3, 4, 0, 2, 0},
        HeaderCase{"long form", {0x04, 0x81, 0x05, 1, 2, 3, 4, 5}, 0, 5, 4, 0, 3, 0},
        HeaderCase{"long form without a following byte", {0x04, 0x81, 0x00}, 0x80, 0, 0, 0, 0, 123},
        HeaderCase{"leading zero skipped", {0x04, 0x82, 0x00, 0x05, 1, 2, 3, 4, 5}, 0, 5, 4, 0, 4, 0},
        HeaderCase{"four zero octets skipped",
                   {0x04, 0x85, 0, 0, 0, 0, 0x05, 1, 2, 3, 4, 5}, 0, 5, 4, 0, 7, 0},
        HeaderCase{"five significant octets", {0x04, 0x85, 1, 0, 0, 0, 0, 9}, 0x80, 0, 0, 0, 0, 123},
        HeaderCase{"2^31 refused", {0x04, 0x84, 0x80, 0, 0, 0, 9}, 0x80, 0, 0, 0, 0, 123},
        HeaderCase{"constructed indefinite", {0x30, 0x80, 0, 0}, 0x21, 0, 16, 0, 2, 0},
        HeaderCase{"primitive indefinite", {0x04, 0x80, 0, 0}, 0x80, 0, 0, 0, 0, 123},
        HeaderCase{"high tag number", {0x1f, 0x81, 0x00, 0x00}, 0, 0, 128, 0, 4, 0},
        HeaderCase{"high tag without length", {0x1f, 0x81, 0x00}, 0x80, 0, 0, 0, 0, 123},
        HeaderCase{"tag above 24 bits", {0x1f, 0x88, 0x80, 0x80, 0x80, 0x00, 0x00}, 0x80, 0, 0, 0,
                   0, 123},
        HeaderCase{"classes kept", {0xe1, 0x00, 0x00}, 0x20, 0, 1, 0xc0, 2, 0},
        HeaderCase{"context class", {0x80, 0x01, 0xaa}, 0, 1, 0, 0x80, 2, 0},
        HeaderCase{"content beyond the input", {0x04, 0x05, 1, 2}, 0x80, 5, 4, 0, 2, 155},
        HeaderCase{"identifier alone", {0x04}, 0x80, 0, 0, 0, 0, 123}));

// Input of length zero has its own reason, 224, while a lone identifier byte in the table above
// gives 123. The length argument decides, even though the buffer does hold a byte.
TEST(GetObjectTest, NoBytesIsTooSmall) {
  ERR_clear_error();
  const unsigned char buf[1] = {0x04};
  const unsigned char *p = buf;
  int32_t len;
  int tag, xclass;
  EXPECT_EQ(ASN1_get_object(&p, &len, &tag, &xclass, 0), 0x80);
  const auto errs = qtest::drain_errors();
  ASSERT_EQ(errs.size(), 1u);
  EXPECT_EQ(ERR_GET_REASON(errs[0].code), 224);
}

// Arguments for the writer and the header octets they must give. The value 2 for constructed asks
// for the indefinite form, whose length octet is 0x80.
struct PutCase {
  int constructed;
  int length;
  int tag;
  int xclass;
  std::vector<unsigned char> header;
};

TEST(PutObjectTest, WritesMinimalHeadersThatReadBack) {
  // The rows cross the points where a header grows: a length of 128 or more needs the long form
  // (200 is 81 c8), and a tag of 31 or more moves out of the first octet. The tag 0x1fffff has 21
  // one bits, which fill three groups of seven as ff ff 7f.
  const PutCase cases[] = {
      {0, 3, 4, 0, {0x04, 0x03}},
      {1, 200, 16, 0, {0x30, 0x81, 0xc8}},
      {0, 0x10000, 4, 0, {0x04, 0x83, 0x01, 0x00, 0x00}},
      {2, 0, 16, 0, {0x30, 0x80}},
      {0, 1, 31, 0x80, {0x9f, 0x1f, 0x01}},
      {1, 0, 128, 0x40, {0x7f, 0x81, 0x00, 0x00}},
      {0, 128, 0x1fffff, 0xc0, {0xdf, 0xff, 0xff, 0x7f, 0x81, 0x80}},
  };
  for (const PutCase &c : cases) {
    // The 16 extra bytes leave room for the header, so the reader finds the full content behind it
    // and does not report it as too long.
    std::vector<unsigned char> buf(16 + static_cast<size_t>(c.length), 0);
    unsigned char *p = buf.data();
    // Writes only the header and leaves p at the place where the content would begin, which is
    // what the size check below measures.
    ASN1_put_object(&p, c.constructed, c.length, c.tag, c.xclass);
    ASSERT_EQ(static_cast<size_t>(p - buf.data()), c.header.size()) << c.tag;
    EXPECT_TRUE(std::equal(c.header.begin(), c.header.end(), buf.begin())) << c.tag;
    // The size covers header and content, and for the indefinite form also the two end-of-contents
    // octets, which ASN1_put_object does not write itself.
    EXPECT_EQ(ASN1_object_size(c.constructed, c.length, c.tag),
              static_cast<int>(c.header.size()) + c.length + (c.constructed == 2 ? 2 : 0));
    const unsigned char *q = buf.data();
    int32_t len;
    int tag, xclass;
    const int r = ASN1_get_object(&q, &len, &tag, &xclass, static_cast<long>(buf.size()));
    EXPECT_EQ(r, c.constructed == 0 ? 0 : (c.constructed == 2 ? 0x21 : 0x20));
    EXPECT_EQ(tag, c.tag);
    EXPECT_EQ(xclass, c.xclass);
    EXPECT_EQ(len, c.length);
  }
}

TEST(ObjectSizeTest, Limits) {
  // 10 content octets, one for the tag, one for the length and two end-of-contents octets make 14.
  // On the next line a tag of 31 takes two octets and a length of 128 another two: 128 + 4 = 132.
  EXPECT_EQ(ASN1_object_size(2, 10, 16), 14);
  EXPECT_EQ(ASN1_object_size(0, 128, 31), 132);
  EXPECT_EQ(ASN1_object_size(0, -1, 4), -1);
  EXPECT_EQ(ASN1_object_size(0, 0x7ffffffd, 4), -1);  // total would be 0x7FFFFFFF + 5
  EXPECT_EQ(ASN1_object_size(0, 0x7ffffff9, 4), -1);  // exactly 0x7FFFFFFF refused
  // The largest size accepted here: a length this big needs five octets and the tag one, so
  // 0x7ffffff8 + 6 = 0x7ffffffe.
  EXPECT_EQ(ASN1_object_size(0, 0x7ffffff8, 4), 0x7ffffffe);
}

// The check moves the pointer past the two zero octets when it finds them and leaves it alone
// otherwise.
TEST(InfiniteEndTest, NeedsTwoZeroOctets) {
  const unsigned char eoc[] = {0, 0, 5};
  const unsigned char *p = eoc;
  EXPECT_EQ(ASN1_const_check_infinite_end(&p, 3), 1);
  EXPECT_EQ(p, eoc + 2);
  p = eoc;
  EXPECT_EQ(ASN1_const_check_infinite_end(&p, 1), 0);
  // With no bytes left the answer is also 1, but nothing is consumed: the end of the input counts
  // as the end of the contents.
  EXPECT_EQ(ASN1_const_check_infinite_end(&p, 0), 1);
  EXPECT_EQ(p, eoc);
  unsigned char other[] = {0, 1};
  unsigned char *q = other;
  EXPECT_EQ(ASN1_check_infinite_end(&q, 2), 0);
  EXPECT_EQ(q, other);
  // The nines show that both octets are really written as zero.
  unsigned char out[2] = {9, 9};
  unsigned char *w = out;
  EXPECT_EQ(ASN1_put_eoc(&w), 2);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], 0);
  EXPECT_EQ(w, out + 2);
}

}  // namespace
