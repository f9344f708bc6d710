// The base64 form of verifier files: lengths, the alphabet and what the
// decoder refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crypto/srp/srp_local.h"

namespace {

std::string encode(const std::vector<unsigned char> &bytes) {
  // The fill is non-zero, so a NUL found afterwards was written by the encoder.
  std::string out(krvn_srp_b64_size(static_cast<int>(bytes.size())), '\xAA');
  EXPECT_EQ(krvn_srp_tob64(out.data(), bytes.data(), static_cast<int>(bytes.size())), 1);
  EXPECT_NE(out.find('\0'), std::string::npos) << "terminated within the room it asked for";
  // Going through c_str cuts the text at its terminator and drops any unused room.
  return out.c_str();
}

int decode(const std::string &text, std::vector<unsigned char> *out, size_t room = 2500) {
  out->assign(room, 0);
  const int n = krvn_srp_fromb64(out->data(), room, text.c_str());
  // On a refusal out keeps its full room; only a success shrinks it to the decoded length.
  if (n >= 0) out->resize(static_cast<size_t>(n));
  return n;
}

TEST(SrpBase64, LengthsAlphabetAndRoundTrips) {
  // The bits are aligned to the right, with zero bits added in front and no padding behind. 0x1234
  // is 4660 = 1 × 4096 + 8 × 64 + 52, and the digits 1, 8 and 52 are written "18q". Four bytes
  // take six characters, the first holding only the top two bits, hence "3/////".
  const struct {
    std::vector<unsigned char> bytes;
    const char *text;
  } cases[] = {
      {{0x01}, "01"},
      {{0x3D}, "0z"},
      {{0x12, 0x34}, "18q"},
      {{0xFF, 0xFF, 0xFF}, "////"},
      {{0x00, 0x10, 0xBE}, "012."},
      {{0xFF, 0xFF, 0xFF, 0xFF}, "3/////"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(encode(c.bytes), c.text);
    std::vector<unsigned char> back;
    ASSERT_EQ(decode(c.text, &back), static_cast<int>(c.bytes.size()));
    EXPECT_EQ(back, c.bytes);
  }
}

TEST(SrpBase64, LongValuesRoundTrip) {
  // Longer than one line of the coder, and of each length modulo 3.
  for (size_t n : {47u, 48u, 49u, 128u, 1024u}) {
    SCOPED_TRACE(n);
    std::vector<unsigned char> bytes(n);
    for (size_t i = 0; i < n; i++) bytes[i] = static_cast<unsigned char>(i * 7 + 1);
    const std::string text = encode(bytes);
    // The usual base64 line breaks and padding must not appear.
    EXPECT_EQ(text.find_first_of("\n="), std::string::npos);
    std::vector<unsigned char> back;
    ASSERT_EQ(decode(text, &back), static_cast<int>(n));
    EXPECT_EQ(back, bytes);
  }
}

TEST(SrpBase64, DecoderRefusals) {
  std::vector<unsigned char> out;
  EXPECT_EQ(decode("12345", &out), -1) << "five characters stand for less than a whole byte";
  EXPECT_EQ(decode("1", &out), -1);
  EXPECT_EQ(decode("ab+d", &out), -1) << "not in the alphabet";
  EXPECT_EQ(decode("ab=d", &out), -1);
  // Eight characters carry 48 bits, which is six bytes.
  EXPECT_EQ(decode("abcdefgh", &out, 5), -1) << "six bytes do not fit in five";
  EXPECT_EQ(decode("abcdefgh", &out, 6), 6);
  EXPECT_EQ(decode(" \t\n18q", &out), 2) << "leading blanks are skipped";
  // Empty text decodes to zero bytes, yet the encoder refuses zero bytes, so the two are not
  // mirror images here.
  EXPECT_EQ(decode("", &out), 0);
  EXPECT_EQ(krvn_srp_tob64(nullptr, nullptr, 0), 0) << "no bytes have no form";
}

}  // namespace
