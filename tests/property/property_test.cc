/*
 * Checks the property code from the bottom up: interned names and values, parsing of definitions
 * and queries, rendering, scoring, merging, and the lists a context holds. Nearly all parsed lists
 * pass through the fixture's keep, which frees them at the end of the test. Lists handed to the
 * definition cache or the global slot are parsed directly instead, because those take ownership.
 * Expected index numbers rely on each test having a fresh context.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "crypto/property/property_local.h"
#include "include/korvane/err.h"
#include "include/korvane/lib_ctx.h"
#include "include/korvane/properr.h"
#include "tests/support/err_records.h"
#include "tests/support/kat_file.h"

namespace {

// Each test has a context of its own, so indexes start from the
// predefined ones.
struct Props : ::testing::Test {
  KRVN_LIB_CTX *ctx = KRVN_LIB_CTX_new();
  // Owns the kept lists until TearDown, which frees them before their context. A list that
  // something else also frees must not be put here.
  std::vector<KRVN_PROPERTY_LIST *> lists;
  void SetUp() override {
    ASSERT_NE(ctx, nullptr);
    ERR_clear_error();
  }
  void TearDown() override {
    for (auto *l : lists) krvn_property_free(l);
    KRVN_LIB_CTX_free(ctx);
  }
  KRVN_PROPERTY_LIST *defn(const char *s) { return keep(krvn_parse_property(ctx, s)); }
  KRVN_PROPERTY_LIST *query(const char *s, int create_values = 0) {
    return keep(krvn_parse_query(ctx, s, create_values));
  }
  // Null passes through unstored, so tests of failing input can use the same helpers.
  KRVN_PROPERTY_LIST *keep(KRVN_PROPERTY_LIST *l) {
    if (l != nullptr) lists.push_back(l);
    return l;
  }
  // The returned length counts the terminating NUL, and 0 means the list can't be rendered. A text
  // too long for the buffer fails the length check, since the full length is still returned.
  std::string text(const KRVN_PROPERTY_LIST *l) {
    char buf[256];
    const size_t n = krvn_property_list_to_string(ctx, l, buf, sizeof buf);
    EXPECT_GT(n, 0u);
    EXPECT_EQ(n, std::strlen(buf) + 1);
    return buf;
  }
};

// Splits a list of expected errors at " | ", and each item at its first space into reason and
// data. "12 HERE-->x | 7" gives {12, "HERE-->x"} and {7, ""}. Each item must start with a number,
// so an empty spec makes stoi throw.
std::vector<std::pair<int, std::string>> expected_errors(const std::string &spec) {
  std::vector<std::pair<int, std::string>> out;
  size_t start = 0;
  while (start <= spec.size()) {
    size_t bar = spec.find(" | ", start);
    std::string one = spec.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
    const size_t sp = one.find(' ');
    out.emplace_back(std::stoi(one.substr(0, sp)), sp == std::string::npos ? "" : one.substr(sp + 1));
    if (bar == std::string::npos) break;
    start = bar + 3;
  }
  return out;
}

// Names and values are numbered separately: index 3 is "fips" among the names and becomes "maybe"
// among the values. With the last argument 0 a lookup creates nothing and returns 0 for an unknown
// text, so "maybe" gets its index only on the second call.
TEST_F(Props, PredefinedNamesAndValues) {
  const char *names[] = {"provider", "version", "fips", "output", "input", "structure"};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(krvn_property_name(ctx, names[i], 0), i + 1);
    EXPECT_STREQ(krvn_property_name_str(ctx, i + 1), names[i]);
  }
  EXPECT_EQ(krvn_property_value(ctx, "yes", 0), KRVN_PROPERTY_TRUE);
  EXPECT_EQ(krvn_property_value(ctx, "no", 0), KRVN_PROPERTY_FALSE);
  EXPECT_EQ(krvn_property_name_str(ctx, 7), nullptr);
  EXPECT_EQ(krvn_property_value(ctx, "maybe", 0), 0);
  EXPECT_EQ(krvn_property_value(ctx, "maybe", 1), 3);
  EXPECT_STREQ(krvn_property_value_str(ctx, 3), "maybe");
}

TEST_F(Props, DefinitionsFromTheVectorFile) {
  auto cases = qtest::read_kat(std::string(QUORIX_VECTORS_DIR) + "/property/definitions.txt");
  // Guards against a cut-down vector file, with which the loop would pass having tested little.
  ASSERT_GT(cases.size(), 20u);
  for (auto &c : cases) {
    const std::string &d = c["Defn"];
    KRVN_PROPERTY_LIST *l = defn(d.c_str());
    // Drained for each case, so that one definition's errors can't be counted against the next.
    auto errs = qtest::drain_errors();
    if (c.has("Text")) {
      ASSERT_NE(l, nullptr) << d;
      EXPECT_EQ(text(l), c["Text"]) << d;
      EXPECT_TRUE(errs.empty()) << d;
      continue;
    }
    EXPECT_EQ(l, nullptr) << d;
    auto want = expected_errors(c["Errors"]);
    // The sizes have to agree before the loop below indexes both lists.
    ASSERT_EQ(errs.size(), want.size()) << d;
    for (size_t i = 0; i < want.size(); ++i) {
      EXPECT_EQ(ERR_GET_LIB(errs[i].code), ERR_LIB_PROP) << d;
      EXPECT_EQ(ERR_GET_REASON(errs[i].code), want[i].first) << d;
      EXPECT_EQ(errs[i].data, want[i].second) << d;
    }
  }
}

TEST_F(Props, UserNamesAreCreatedPlainOnesNot) {
  EXPECT_EQ(krvn_property_name(ctx, "my.foo", 0), 0);
  ASSERT_NE(defn("my.foo=1"), nullptr);
  // The six predefined names take 1 to 6, so the first new one gets 7.
  EXPECT_EQ(krvn_property_name(ctx, "my.foo", 0), 7);
  EXPECT_EQ(krvn_property_name(ctx, "foo", 0), 0);
  // "x." and 98 letters make 100 characters, one too many; the 99-character prefix below is
  // accepted.
  const std::string long_name = "x." + std::string(98, 'n');
  EXPECT_EQ(defn((long_name + "=1").c_str()), nullptr);
  auto errs = qtest::drain_errors();
  ASSERT_FALSE(errs.empty());
  EXPECT_EQ(ERR_GET_REASON(errs[0].code), PROP_R_NAME_TOO_LONG);
  EXPECT_NE(defn((long_name.substr(0, 99) + "=1").c_str()), nullptr);
  EXPECT_EQ(defn("x.v=\x01"), nullptr);
  EXPECT_EQ(defn("x.v=ab\x01"), nullptr);
  // Both bad values are drained together and leave three errors between them. The data of the
  // character error is the input from the offending byte on.
  errs = qtest::drain_errors();
  ASSERT_EQ(errs.size(), 3u);
  EXPECT_EQ(ERR_GET_REASON(errs[0].code), PROP_R_NO_VALUE);
  EXPECT_EQ(ERR_GET_REASON(errs[1].code), PROP_R_NOT_AN_ASCII_CHARACTER);
  EXPECT_EQ(errs[1].data, "HERE-->\x01");
  EXPECT_EQ(ERR_GET_REASON(errs[2].code), PROP_R_NO_VALUE);
}

TEST_F(Props, QueriesRenderAndKeepUndefinedValues) {
  EXPECT_EQ(text(query("-fips")), "-fips");
  // Clauses are rendered from the highest name index down, not as written: fips is 3 and provider
  // is 1.
  EXPECT_EQ(text(query("?provider=legacy, fips!=no", 1)), "fips!=no,?provider=legacy");
  EXPECT_EQ(query("")->num_properties, 0);
  EXPECT_EQ(defn("  ")->num_properties, 0);
  // Values are not created by the fetch path's parse.
  KRVN_PROPERTY_LIST *q = query("provider=nowhere");
  ASSERT_NE(q, nullptr);
  // The clause stays in the list, marked as having an unknown value, instead of failing the parse.
  // It has no text to show, so rendering returns 0, and the lookup below proves that the value was
  // not interned.
  EXPECT_EQ(q->properties[0].type, KRVN_PROPERTY_TYPE_VALUE_UNDEFINED);
  EXPECT_EQ(krvn_property_list_to_string(ctx, q, nullptr, 0), 0u);
  EXPECT_EQ(krvn_property_value(ctx, "nowhere", 0), 0);
  // A name may appear once in a query, and nothing may follow a value but a comma or the end.
  EXPECT_EQ(query("provider=default,provider=x"), nullptr);
  EXPECT_EQ(query("fips=yes junk"), nullptr);
  // A null list renders as the empty string, whose only byte is the NUL.
  EXPECT_EQ(krvn_property_list_to_string(ctx, nullptr, nullptr, 0), 1u);
}

// "fips=yes" needs 8 characters and a NUL, so 9 is returned whatever the buffer holds. Five bytes
// leave room for "fips" and the NUL; a null buffer of size 0 just measures.
TEST_F(Props, RenderingIntoASmallBufferTruncates) {
  char buf[5] = {'x', 'x', 'x', 'x', 'x'};
  EXPECT_EQ(krvn_property_list_to_string(ctx, defn("fips=yes"), buf, sizeof buf), 9u);
  EXPECT_STREQ(buf, "fips");
  EXPECT_EQ(krvn_property_list_to_string(ctx, defn("fips=yes"), nullptr, 0), 9u);
}

// The score is the number of clauses met. An optional clause that fails adds nothing, while a
// required one that fails makes the whole result -1. "?provider=legacy,fips=no" gives 0 + 1 = 1:
// the definition doesn't mention fips, which counts as no.
TEST_F(Props, Scores) {
  const KRVN_PROPERTY_LIST *d = defn("provider=default");
  const struct {
    const char *query;
    int score;
  } cases[] = {
      {"fips=no", 1},
      {"fips=yes", -1},
      {"?fips=yes", 0},
      {"fips!=yes", 1},
      {"provider=default", 1},
      {"provider!=default", -1},
      {"provider=default,fips=no", 2},
      {"?provider=legacy,fips=no", 1},
      {"-provider", 0},
      {"x.n=1", -1},
      {"foo=bar", -1},
      {"?foo=bar", 0},
      {"foo!=bar", 1},
      {"", 0},
  };
  for (const auto &c : cases) {
    const KRVN_PROPERTY_LIST *q = query(c.query);
    ASSERT_NE(q, nullptr) << c.query;
    EXPECT_EQ(krvn_property_match_count(q, d), c.score) << c.query;
  }
  EXPECT_EQ(krvn_property_match_count(query("x.n=1"), defn("x.n=1")), 1);
  EXPECT_EQ(krvn_property_match_count(query("x.n=2"), defn("x.n=1")), -1);
  // Quotes make the value a string, which doesn't equal the number 1.
  EXPECT_EQ(krvn_property_match_count(query("x.n='1'"), defn("x.n=1")), -1);
}

// Both lists have a fips clause and the first one's yes wins; provider comes from the second list
// and stays optional.
TEST_F(Props, MergeKeepsTheFirstListsClauses) {
  KRVN_PROPERTY_LIST *m = keep(krvn_property_merge(query("fips=yes,x.a=1", 1), query("?provider=default,fips=no", 1)));
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(text(m), "x.a=1,fips=yes,?provider=default");
  EXPECT_EQ(krvn_property_has_optional(m), 1);
  EXPECT_EQ(krvn_property_has_optional(query("fips=yes")), 0);
}

// Reading a clause as the wrong type is harmless: a string gives the number 0, and a number gives
// a null string. A predefined name that the list lacks and a name never interned both come back as
// null.
TEST_F(Props, SingleClauses) {
  const KRVN_PROPERTY_LIST *d = defn("provider=default,x.n=42,fips=yes");
  const KRVN_PROPERTY_DEFINITION *p = krvn_property_find_property(d, ctx, "provider");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(krvn_property_get_type(p), KRVN_PROPERTY_TYPE_STRING);
  EXPECT_STREQ(krvn_property_get_string_value(ctx, p), "default");
  EXPECT_EQ(krvn_property_get_number_value(p), 0);
  p = krvn_property_find_property(d, ctx, "x.n");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(krvn_property_get_number_value(p), 42);
  EXPECT_EQ(krvn_property_get_string_value(ctx, p), nullptr);
  EXPECT_EQ(krvn_property_find_property(d, ctx, "version"), nullptr);
  EXPECT_EQ(krvn_property_find_property(d, ctx, "unknown"), nullptr);
  // Only a required clause can enable a property, either as =yes or as !=no. An optional clause, a
  // removed name or no clause at all counts as not enabled.
  const struct {
    const char *list;
    int enabled;
  } cases[] = {{"fips=yes", 1}, {"fips", 1}, {"fips=no", 0}, {"fips!=no", 1}, {"fips!=yes", 0},
               {"?fips=yes", 0}, {"-fips", 0}, {"provider=x", 0}};
  for (const auto &c : cases)
    EXPECT_EQ(krvn_property_is_enabled(ctx, "fips", keep(krvn_parse_query(ctx, c.list, 1))), c.enabled) << c.list;
}

TEST_F(Props, TheDefinitionCacheSharesOneList) {
  EXPECT_EQ(krvn_prop_defn_get(ctx, "fips=yes"), nullptr);
  // Parsed without keep, because the cache owns the list once it is set.
  KRVN_PROPERTY_LIST *a = krvn_parse_property(ctx, "fips=yes");
  ASSERT_EQ(krvn_prop_defn_set(ctx, "fips=yes", &a), 1);
  EXPECT_EQ(krvn_prop_defn_get(ctx, "fips=yes"), a);
  KRVN_PROPERTY_LIST *b = krvn_parse_property(ctx, "fips=yes");
  ASSERT_EQ(krvn_prop_defn_set(ctx, "fips=yes", &b), 1);
  EXPECT_EQ(b, a);  // the caller's copy is freed
  // A null text changes nothing and still reports success; a null list removes the entry for that
  // text.
  EXPECT_EQ(krvn_prop_defn_set(ctx, nullptr, &b), 1);
  EXPECT_EQ(krvn_prop_defn_set(ctx, "fips=yes", nullptr), 1);
  EXPECT_EQ(krvn_prop_defn_get(ctx, "fips=yes"), nullptr);
}

TEST_F(Props, GlobalProperties) {
  KRVN_PROPERTY_LIST **g = krvn_ctx_global_properties(ctx, 0);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(*g, nullptr);
  EXPECT_EQ(krvn_global_properties_no_mirrored(ctx), 0);
  krvn_global_properties_stop_mirroring(ctx);
  EXPECT_EQ(krvn_global_properties_no_mirrored(ctx), 1);
  *g = krvn_parse_query(ctx, "fips=yes", 1);  // freed with the context
}

// Tasks creating the same texts at once get one index for each.
TEST_F(Props, TasksInternTogether) {
  // The tasks walk the same texts from different starting points, task 1 from v37 and task 2 from
  // v74, wrapping at 200. They therefore race to create some texts and find others already made.
  // Each task writes only its own row of got, so the results need no lock.
  constexpr int kTasks = 6, kTexts = 200;
  std::vector<std::vector<KRVN_PROPERTY_IDX>> got(kTasks, std::vector<KRVN_PROPERTY_IDX>(kTexts));
  std::vector<std::thread> tasks;
  for (int t = 0; t < kTasks; ++t)
    tasks.emplace_back([&, t] {
      for (int i = 0; i < kTexts; ++i) {
        const int k = (i + 37 * t) % kTexts;
        got[t][k] = krvn_property_value(ctx, ("v" + std::to_string(k)).c_str(), 1);
        KRVN_PROPERTY_LIST *l = krvn_parse_query(ctx, ("t.n" + std::to_string(k) + "=1").c_str(), 0);
        EXPECT_NE(l, nullptr);
        krvn_property_free(l);
      }
    });
  for (auto &th : tasks) th.join();
  for (int i = 0; i < kTexts; ++i) {
    for (int t = 1; t < kTasks; ++t) EXPECT_EQ(got[t][i], got[0][i]);
    EXPECT_STREQ(krvn_property_value_str(ctx, got[0][i]), ("v" + std::to_string(i)).c_str());
  }
  // Two predefined values and 200 new ones come first, so the next index is 203. A higher number
  // would mean that a race had used up an index twice for one text.
  EXPECT_EQ(krvn_property_value(ctx, "one more", 1), 2 + kTexts + 1);
}

}  // namespace
