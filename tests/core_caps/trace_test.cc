/*
 * Looks up trace category names and numbers in both directions, then calls the trace entry points.
 * One table drives the forward checks, and the lookups of unknown values are chosen to fall just
 * outside it. The last test expects the entry points to refuse requests with 0 or null instead of
 * storing a channel or callback.
 */
#include <gtest/gtest.h>

#include <string>

#include "include/korvane/trace.h"

namespace {

struct NamedCategory {
  const char *name;
  int num;
};

// The numbers run from 0 to 18 without a gap, so -1 and 19 are the nearest numbers that must find
// nothing.
constexpr NamedCategory kCategories[] = {
    {"ALL", 0},           {"TRACE", 1},          {"INIT", 2},           {"TLS", 3},
    {"TLS_CIPHER", 4},    {"CONF", 5},           {"ENGINE_TABLE", 6},   {"ENGINE_REF_COUNT", 7},
    {"PKCS5V2", 8},       {"PKCS12_KEYGEN", 9},  {"PKCS12_DECRYPT", 10}, {"X509V3_POLICY", 11},
    {"BN_CTX", 12},       {"CMP", 13},           {"STORE", 14},         {"DECODER", 15},
    {"ENCODER", 16},      {"REF_COUNT", 17},     {"HTTP", 18},
};

// Changes ASCII letters alone, whatever the locale: "TLS_CIPHER" becomes "tls_cipher", with the
// underscore kept.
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
  for (int num : {-1, 19, 1000}) EXPECT_EQ(KRVN_trace_get_category_name(num), nullptr) << num;
  // Near misses: a lookup that matched by prefix would wrongly accept "TL" or "TLS_CIPHERS".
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

}  // namespace
