// Big numbers as DER INTEGERs: minimal magnitude, a 00 in front when the
// top bit is set, and refusal of what an unsigned INTEGER cannot carry.
#include <gtest/gtest.h>

#include <string>

#include "include/internal/der_writer.h"
#include "include/korvane/bn.h"
#include "der_support.h"
#include "tests/bn/bn_support.h"

namespace {

using bntest::asc;
using bntest::Bn;
using dertest::Bytes;
using dertest::der;

// Builds the expected encoding by hand, so that krvn_der_w_bn is not checked against itself: tag
// 02, the length, then the contents. A size of 0x80 or more gets an 81 in front of its single
// length byte, so 131 bytes of contents start 02 81 83. One length byte limits the contents to 255
// bytes.
Bytes integer_bytes(const Bytes &contents) {
  Bytes out = {0x02};
  if (contents.size() >= 0x80) out.push_back(0x81);
  out.push_back(static_cast<unsigned char>(contents.size()));
  out.insert(out.end(), contents.begin(), contents.end());
  return out;
}

// 127 fits in 7F, while 128 needs 00 80 because a leading 80 would read as negative. The nine-byte
// values do not fit in 64 bits, and the last one starts with 7F and so takes no 00. Negative zero
// counts as zero and is not refused.
TEST(DerWriterBn, MinimalIntegers) {
  const struct {
    const char *value;
    Bytes contents;
  } cases[] = {
      {"0", {0x00}},
      {"-0", {0x00}},
      {"127", {0x7F}},
      {"128", {0x00, 0x80}},
      {"256", {0x01, 0x00}},
      {"4294967295", {0x00, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"0x10000000000000000", {0x01, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"0x7FFFFFFFFFFFFFFFFF", {0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.value);
    Bn n = asc(c.value);
    EXPECT_EQ(der([&](WPACKET *p) { return krvn_der_w_bn(p, -1, n.get()); }),
              integer_bytes(c.contents));
  }
}

// Both writers must give the same bytes under tag [3]. For 0x80 that is A3 04 02 02 00 80.
TEST(DerWriterBn, AgreesWithTheWordWriter) {
  for (uint32_t v : {0u, 1u, 0x7Fu, 0x80u, 0xFFFFu, 0x800000u, 0x80000000u, 0xFFFFFFFFu}) {
    Bn n = asc(std::to_string(v).c_str());
    EXPECT_EQ(der([&](WPACKET *p) { return krvn_der_w_bn(p, 3, n.get()); }),
              der([&](WPACKET *p) { return krvn_der_w_uint32(p, 3, v); }))
        << v;
  }
}

// The 130 bytes of F1 have their top bit set, so a 00 goes in front and the contents grow to 131
// bytes, past the short length form.
TEST(DerWriterBn, LongNumberGetsALongFormLength) {
  std::string text = "0x";
  Bytes contents = {0x00};
  for (int i = 0; i < 130; ++i) {
    text += "F1";
    contents.push_back(0xF1);
  }
  Bn n = asc(text.c_str());
  EXPECT_EQ(der([&](WPACKET *p) { return krvn_der_w_bn(p, -1, n.get()); }), integer_bytes(contents));
}

// The number is written before the NULL and so ends up behind it. It takes five bytes, its [1]
// wrapper makes seven and the NULL nine, which is the 09 after the 30.
TEST(DerWriterBn, InASequence) {
  Bn n = asc("0x8001");
  EXPECT_EQ(der([&](WPACKET *p) {
              return krvn_der_w_begin_sequence(p, -1) && krvn_der_w_bn(p, 1, n.get()) &&
                     krvn_der_w_null(p, -1) && krvn_der_w_end_sequence(p, -1);
            }),
            (Bytes{0x30, 0x09, 0x05, 0x00, 0xA1, 0x05, 0x02, 0x03, 0x00, 0x80, 0x01}));
}

TEST(DerWriterBn, RefusesNegativeAndMissingNumbersWithoutWriting) {
  Bn minus = asc("-5");
  Bn five = asc("5");
  unsigned char area[32];
  WPACKET pkt;
  ASSERT_TRUE(wpacket_init_der(&pkt, area, sizeof area));
  // A good number goes in first, so the lengths compared below start from three bytes and not from
  // an empty writer.
  ASSERT_TRUE(krvn_der_w_bn(&pkt, -1, five.get()));
  size_t before = 0, after = 0;
  ASSERT_TRUE(wpacket_get_total_written(&pkt, &before));
  EXPECT_FALSE(krvn_der_w_bn(&pkt, -1, minus.get()));
  EXPECT_FALSE(krvn_der_w_bn(&pkt, 2, minus.get()));
  EXPECT_FALSE(krvn_der_w_bn(&pkt, -1, nullptr));
  ASSERT_TRUE(wpacket_get_total_written(&pkt, &after));
  EXPECT_EQ(after, before);
  // Tag number 31 is refused even for a valid number, since those five bits all set announce a
  // multi-byte tag in DER.
  EXPECT_FALSE(krvn_der_w_bn(&pkt, 31, five.get()));
  wpacket_cleanup(&pkt);
}

// Fifteen bytes of magnitude plus tag and length need 17 bytes, and the area has eight.
TEST(DerWriterBn, FullBufferFails) {
  Bn big = asc("0x0102030405060708090A0B0C0D0E0F");
  unsigned char area[8];
  WPACKET pkt;
  ASSERT_TRUE(wpacket_init_der(&pkt, area, sizeof area));
  EXPECT_FALSE(krvn_der_w_bn(&pkt, -1, big.get()));
  wpacket_cleanup(&pkt);
}

}  // namespace
