/*
 * Checks the tracing entry points of a build without tracing: the category table answers lookups
 * in both directions, while the calls that would enable or redirect a channel report failure and
 * change nothing. One table of expected pairs drives the lookup tests. The string printer is run
 * through a memory stream, so its exact bytes, the length notice and the closing newline can be
 * compared.
 */
#include <gtest/gtest.h>

#include <string>

#include "include/internal/trace.h"
#include "include/korvane/bio.h"
#include "include/korvane/trace.h"

namespace {

struct NamedCategory {
  const char *name;
  int num;
};

constexpr NamedCategory kCategories[] = {
    {"ALL", 0},           {"TRACE", 1},          {"INIT", 2},           {"TLS", 3},
    {"TLS_CIPHER", 4},    {"CONF", 5},           {"ENGINE_TABLE", 6},   {"ENGINE_REF_COUNT", 7},
    {"PKCS5V2", 8},       {"PKCS12_KEYGEN", 9},  {"PKCS12_DECRYPT", 10}, {"X509V3_POLICY", 11},
    {"BN_CTX", 12},       {"CMP", 13},           {"STORE", 14},         {"DECODER", 15},
    {"ENCODER", 16},      {"REF_COUNT", 17},     {"HTTP", 18},
};

// Folds ASCII letters only and leaves other bytes alone, so "TLS_CIPHER" becomes "tls_cipher"
// whatever the locale is.
std::string lower(const char *s) {
  std::string out(s);
  for (char &c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

TEST(TraceCategories, NamesAndNumbersMapBothWaysIgnoringCase) {
  for (const NamedCategory &c : kCategories) {
    EXPECT_STREQ(KRVN_trace_get_category_name(c.num), c.name);
    EXPECT_EQ(KRVN_trace_get_category_num(c.name), c.num) << c.name;
    EXPECT_EQ(KRVN_trace_get_category_num(lower(c.name).c_str()), c.num) << c.name;
  }
  EXPECT_EQ(KRVN_trace_get_category_num("Tls_Cipher"), 4);
}

TEST(TraceCategories, UnknownNamesAndNumbersFindNothing) {
  // 19 is the first number past HTTP, which is 18, so the upper bound is tested right at its edge.
  for (int num : {-1, 19, 1000}) EXPECT_EQ(KRVN_trace_get_category_name(num), nullptr) << num;
  // A match needs the whole name: "TL" and "TLS_" surround the real "TLS", and "tls-cipher" shows
  // that ignoring case does not make a hyphen equal to an underscore.
  for (const char *name : {"", "TLS_", "TL", "TLS_CIPHERS", "ALL ", "tls-cipher"})
    EXPECT_EQ(KRVN_trace_get_category_num(name), -1) << '"' << name << '"';
  EXPECT_EQ(KRVN_trace_get_category_num(nullptr), -1);
}

TEST(TraceEntries, AnswerAsABuildWithoutTracing) {
  for (int cat : {KRVN_TRACE_CATEGORY_ALL, KRVN_TRACE_CATEGORY_TLS, KRVN_TRACE_CATEGORY_HTTP}) {
    EXPECT_EQ(KRVN_trace_enabled(cat), 0);
    EXPECT_EQ(KRVN_trace_set_channel(cat, nullptr), 0);
    EXPECT_EQ(KRVN_trace_set_prefix(cat, "p"), 0);
    EXPECT_EQ(KRVN_trace_set_suffix(cat, "s"), 0);
    EXPECT_EQ(KRVN_trace_set_callback(cat, nullptr, nullptr), 0);
    EXPECT_EQ(KRVN_trace_begin(cat), nullptr);
    KRVN_trace_end(cat, nullptr);
  }
  krvn_trace_cleanup();
}

// What KRVN_trace_string prints into a memory stream.
std::string traced(int text, int full, const std::string &data) {
  BIO *mem = BIO_new(BIO_s_mem());
  EXPECT_NE(mem, nullptr);
  const int result =
      KRVN_trace_string(mem, text, full, reinterpret_cast<const unsigned char *>(data.data()), data.size());
  char *p = nullptr;
  const long n = BIO_get_mem_data(mem, &p);
  // The length comes from the stream, because the bytes may hold zeros and need no terminator. The
  // copy must be made before BIO_free releases the buffer p points into.
  std::string out(p, static_cast<size_t>(n));
  BIO_free(mem);
  EXPECT_GT(result, 0);
  return out;
}

TEST(TraceString, LongDataIsCutToEightyBytesUnlessFull) {
  std::string hundred;
  for (int i = 0; i < 100; ++i) hundred += static_cast<char>('A' + i % 26);
  EXPECT_EQ(traced(1, 0, hundred), "[len 100 limited to 80]: " + hundred.substr(0, 80));
  EXPECT_EQ(traced(1, 1, hundred), hundred);
  // The newline follows the 80th byte because the data is printed as binary here; the same cut as
  // text ends without one.
  EXPECT_EQ(traced(0, 0, hundred), "[len 100 limited to 80]: " + hundred.substr(0, 80) + "\n");
  const std::string eighty = hundred.substr(0, 80);
  EXPECT_EQ(traced(1, 0, eighty), eighty) << "80 bytes need no notice";
}

TEST(TraceString, BinaryDataHasItsControlCharactersBlanked) {
  struct Case {
    std::string in, out;
  };
  const Case kCases[] = {
      {std::string("ab\x01" "c\td\r\n", 8), "ab c d \n"},
      {"line one\nline two", "line one\nline two\n"},
      {"", "\n"},
      {std::string("\0\x7f\x1f", 3), "   \n"},
      {"\xc3\xa9t\xc3\xa9\n", "\xc3\xa9t\xc3\xa9\n"},
  };
  for (const Case &c : kCases) EXPECT_EQ(traced(0, 0, c.in), c.out);
  // As text, nothing is changed or added.
  EXPECT_EQ(traced(1, 0, std::string("a\tb", 3)), "a\tb");
}

}  // namespace
