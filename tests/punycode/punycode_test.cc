// Punycode decoding against RFC 3492's samples, and the conversion of
// dotted host names to UTF-8.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "include/internal/punycode.h"
#include "tests/support/kat_file.h"

namespace {

std::vector<uint32_t> code_points(const std::string &hexlist) {
  std::istringstream in(hexlist);
  std::vector<uint32_t> out;
  std::string h;
  while (in >> h) out.push_back(static_cast<uint32_t>(std::stoul(h, nullptr, 16)));
  return out;
}

TEST(Punycode, Rfc3492Samples) {
  auto cases = qtest::read_kat(std::string(QUORIX_VECTORS_DIR) + "/punycode/rfc3492_samples.txt");
  ASSERT_EQ(cases.size(), 19u);
  for (auto &c : cases) {
    SCOPED_TRACE(c["Sample"]);
    const std::string &enc = c["Punycode"];
    std::vector<uint32_t> want = code_points(c["CodePoints"]);
    std::vector<uint32_t> got(want.size() + 4);
    uint32_t n = static_cast<uint32_t>(got.size());
    ASSERT_TRUE(krvn_punycode_decode(enc.data(), enc.size(), got.data(), &n));
    got.resize(n);
    EXPECT_EQ(got, want);

    // One code point short of the room it needs.
    uint32_t small = static_cast<uint32_t>(want.size() - 1);
    EXPECT_FALSE(krvn_punycode_decode(enc.data(), enc.size(), got.data(), &small));
  }
}

TEST(Punycode, MalformedInputFails) {
  const char *bad[] = {
      "a-b!",          // not a digit
      "-abc",          // a leading delimiter is no delimiter, and "-" is no digit
      "9",             // the text ends inside a number
      "zzzzzzzzzzzz",  // the number overflows 32 bits
      "\xC3\xBC-abc",  // a basic code point above 0x7F
  };
  for (const char *s : bad) {
    SCOPED_TRACE(s);
    uint32_t out[64];
    uint32_t n = 64;
    EXPECT_FALSE(krvn_punycode_decode(s, std::strlen(s), out, &n));
  }
}

TEST(Punycode, BasicPartLongerThanTheCapacityFails) {
  std::string s(513, 'a');
  s += "-";
  std::vector<uint32_t> out(512);
  uint32_t n = 512;
  EXPECT_FALSE(krvn_punycode_decode(s.data(), s.size(), out.data(), &n));
  n = 512;
  s.erase(0, 1);  // 512 basic code points fit exactly
  ASSERT_TRUE(krvn_punycode_decode(s.data(), s.size(), out.data(), &n));
  EXPECT_EQ(n, 512u);
}

TEST(A2ULabel, ConvertsHostNames) {
  const struct {
    const char *in;
    size_t outlen;
    int result;
    const char *out;  // expected text when the result is 1
  } cases[] = {
      {"xn--mnchen-3ya.de", 64, 1, "m\xC3\xBCnchen.de"},
      {"xn--mnchen-3ya", 64, 1, "m\xC3\xBCnchen"},
      {"www.xn--mnchen-3ya.de", 64, 1, "www.m\xC3\xBCnchen.de"},
      {"example.com", 64, 1, "example.com"},
      {"example.com", 12, 1, "example.com"},
      {"example.com", 11, 0, nullptr},  // no room for the NUL
      {"xn--mnchen-3ya.de", 4, 0, nullptr},
      {"XN--abc.com", 64, 1, "XN--abc.com"},  // the prefix is matched case-sensitively
      {"xn--ab!c.com", 64, -1, nullptr},
      {"xn--d9juau41awczczp", 64, 1,
       "\xE3\x81\x9D\xE3\x81\xAE\xE3\x82\xB9\xE3\x83\x94\xE3\x83\xBC\xE3\x83\x89\xE3\x81\xA7"},
      {"", 64, 1, ""},
      {"a..b", 64, 1, "a..b"},
      {"xn--", 64, 1, ""},
      {"x", 0, -1, nullptr},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.in) + " into " + std::to_string(c.outlen));
    std::vector<char> out(c.outlen + 1, '\x7F');
    EXPECT_EQ(krvn_a2ulabel(c.in, out.data(), c.outlen), c.result);
    if (c.result == 1) {
      EXPECT_STREQ(out.data(), c.out);
    }
    EXPECT_EQ(out[c.outlen], '\x7F') << "nothing past the buffer";
  }
  EXPECT_EQ(krvn_a2ulabel("example.com", nullptr, 10), -1);
}

TEST(A2ULabel, EncodesEveryUtf8Length) {
  // Labels of one code point each, up to the last one Unicode has; one past
  // it does not convert.
  const struct {
    const char *label;
    int result;
    const char *utf8;
  } cases[] = {
      {"xn--tda", 1, "\xC3\xBC"},              // U+00FC
      {"xn--g1b", 1, "\xE0\xA4\x80"},          // U+0900
      {"xn--ls8h", 1, "\xF0\x9F\x92\xA9"},     // U+1F4A9
      {"xn--dn32g", 1, "\xF4\x8F\xBF\xBF"},    // U+10FFFF
      {"xn--en32g", -1, nullptr},                // U+110000
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.label);
    char out[16];
    ASSERT_EQ(krvn_a2ulabel(c.label, out, sizeof out), c.result);
    if (c.result == 1) {
      EXPECT_STREQ(out, c.utf8);
    }
  }
}

}  // namespace
