/*
 * Runs ASN1_parse_dump over short encodings and compares its return value and printed text to the
 * character. The output is collected in a memory stream and copied out before that stream is
 * freed. A table covers the lines printed for different tags and malformed values, and further
 * tests cover indentation, the nesting limit and the tag names.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "include/korvane/asn1.h"
#include "include/korvane/bio.h"

namespace {

// The two are kept apart because a failing dump still prints text, such as the error line of the
// truncated case.
struct Dumped {
  int result;
  std::string text;
};

Dumped dump(const std::vector<unsigned char> &der, int indent = 0, int dump_bytes = 0) {
  BIO *mem = BIO_new(BIO_s_mem());
  Dumped d;
  d.result = ASN1_parse_dump(mem, der.data(), static_cast<long>(der.size()), indent, dump_bytes);
  char *p = nullptr;
  long n = BIO_get_mem_data(mem, &p);
  d.text.assign(p, static_cast<size_t>(n));
  BIO_free(mem);
  return d;
}

struct Case {
  const char *what;
  std::vector<unsigned char> der;
  int dump;
  int result;
  const char *text;
};

// A line starts with the offset of the element, its depth, its header length and its content
// length. In the first case the INTEGER starts at octet 2, after the two header octets of the
// SEQUENCE. The tag 1f 21 takes two octets, so its header length is 3. A badly formed INTEGER or
// BOOLEAN is shown in brackets and the result stays 1, while a length that runs past the input
// gives 0.
const Case kCases[] = {
    {"sequence of integer", {0x30, 0x03, 0x02, 0x01, 0x05}, 0, 1,
     "    0:d=0  hl=2 l=   3 cons: SEQUENCE          \n"
     "    2:d=1  hl=2 l=   1 prim: INTEGER           :05\n"},
    {"indefinite sequence", {0x30, 0x80, 0x02, 0x01, 0x01, 0x00, 0x00}, 0, 1,
     "    0:d=0  hl=2 l=inf  cons: SEQUENCE          \n"
     "    2:d=1  hl=2 l=   1 prim: INTEGER           :01\n"
     "    5:d=1  hl=2 l=   0 prim: EOC               \n"},
    {"end-of-contents inside definite content", {0x30, 0x05, 0x00, 0x00, 0x02, 0x01, 0x05}, 0, 1,
     "    0:d=0  hl=2 l=   5 cons: SEQUENCE          \n"
     "    2:d=1  hl=2 l=   0 prim: EOC               \n"
     "    4:d=1  hl=2 l=   1 prim: INTEGER           :05\n"},
    {"printable octets", {0x04, 0x02, 0x68, 0x69}, 0, 1,
     "    0:d=0  hl=2 l=   2 prim: OCTET STRING      :hi\n"},
    {"binary octets", {0x04, 0x02, 0x00, 0x01}, 0, 1,
     "    0:d=0  hl=2 l=   2 prim: OCTET STRING      [HEX DUMP]:0001\n"},
    {"negative integer", {0x02, 0x01, 0xff}, 0, 1,
     "    0:d=0  hl=2 l=   1 prim: INTEGER           :-01\n"},
    {"bad integer padding", {0x02, 0x02, 0x00, 0x01}, 0, 1,
     "    0:d=0  hl=2 l=   2 prim: INTEGER           :BAD INTEGER:[0001]\n"},
    {"bad boolean", {0x01, 0x02, 0x01, 0x02}, 0, 1,
     "    0:d=0  hl=2 l=   2 prim: BOOLEAN           :BAD BOOLEAN:1:[0102]\n"},
    {"empty boolean", {0x01, 0x00}, 0, 1,
     "    0:d=0  hl=2 l=   0 prim: BOOLEAN           :BAD BOOLEAN:[]\n"},
    {"boolean", {0x01, 0x01, 0xff}, 0, 1,
     "    0:d=0  hl=2 l=   1 prim: BOOLEAN           :255\n"},
    {"context primitive", {0x80, 0x01, 0x07}, 0, 1,
     "    0:d=0  hl=2 l=   1 prim: cont [ 0 ]        \n"},
    {"application and private", {0x61, 0x00, 0xc2, 0x00}, 0, 1,
     "    0:d=0  hl=2 l=   0 cons: appl [ 1 ]        \n"
     "    2:d=0  hl=2 l=   0 prim: priv [ 2 ]        \n"},
    {"object", {0x06, 0x09, 0x2a, 0x86, 0x48, 0x86, 0xf7, 0x0d, 0x01, 0x01, 0x01}, 0, 1,
     "    0:d=0  hl=2 l=   9 prim: OBJECT            :rsaEncryption\n"},
    {"unknown universal tag", {0x1f, 0x21, 0x00}, 0, 1,
     "    0:d=0  hl=3 l=   0 prim: <ASN1 33>         \n"},
    {"text string", {0x13, 0x03, 'a', 'b', 'c', 0x1e, 0x02, 0x00, 0x41}, 0, 1,
     "    0:d=0  hl=2 l=   3 prim: PRINTABLESTRING   :abc\n"
     "    5:d=0  hl=2 l=   2 prim: BMPSTRING         \n"},
    {"truncated", {0x30, 0x05, 0x02, 0x01}, 0, 0, "Error in encoding\n"},
    {"binary octets dumped", {0x04, 0x02, 0x00, 0x01}, -1, 1,
     "    0:d=0  hl=2 l=   2 prim: OCTET STRING      \n"
     "      0000 - 00 01                                             ..\n"},
};

TEST(Asn1ParseTest, Lines) {
  for (const Case &c : kCases) {
    const Dumped d = dump(c.der, 0, c.dump);
    EXPECT_EQ(d.result, c.result) << c.what;
    EXPECT_EQ(d.text, c.text) << c.what;
  }
}

// One space is added per level, so the line at depth 0 is unchanged and the INTEGER at depth 1
// moves right by one.
TEST(Asn1ParseTest, IndentFollowsDepth) {
  const Dumped d = dump({0x30, 0x03, 0x02, 0x01, 0x05}, 1);
  EXPECT_EQ(d.text,
            "    0:d=0  hl=2 l=   3 cons: SEQUENCE          \n"
            "    2:d=1  hl=2 l=   1 prim:  INTEGER           :05\n");
}

TEST(Asn1ParseTest, DepthLimit) {
  std::vector<unsigned char> der;
  // 130 headers of indefinite length, two octets each, open depths 0 to 129 and never close. Depth
  // 64 therefore starts at offset 128, and depth 129 is the first one refused.
  for (int i = 0; i < 130; ++i) {
    der.push_back(0x30);
    der.push_back(0x80);
  }
  const Dumped d = dump(der);
  EXPECT_EQ(d.result, 0);
  EXPECT_NE(d.text.find("  128:d=64"), std::string::npos);
  EXPECT_NE(d.text.find(":d=128"), std::string::npos);
  EXPECT_EQ(d.text.find(":d=129"), std::string::npos);
  const std::string tail = "BAD RECURSION DEPTH\n";
  // Without this check a shorter text would make the subtraction below wrap around.
  ASSERT_GE(d.text.size(), tail.size());
  EXPECT_EQ(d.text.substr(d.text.size() - tail.size()), tail);
}

TEST(Asn1ParseTest, TagNames) {
  // 258 is 256 + 2 and 266 is 256 + 10: the negative flag is ignored when the name is looked up.
  EXPECT_STREQ(ASN1_tag2str(258), "INTEGER");
  EXPECT_STREQ(ASN1_tag2str(266), "ENUMERATED");
  EXPECT_STREQ(ASN1_tag2str(31), "(unknown)");
  EXPECT_STREQ(ASN1_tag2str(-1), "(unknown)");
  EXPECT_STREQ(ASN1_tag2str(30), "BMPSTRING");
  // 11 lies inside the table but has no name of its own, so it prints as a number, unlike 31 and
  // -1, which lie outside it.
  EXPECT_STREQ(ASN1_tag2str(11), "<ASN1 11>");
}

}  // namespace
