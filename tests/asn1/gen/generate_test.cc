// Generator strings against the table of cases: the DER of each result or
// the reasons recorded on the way, with and without configuration sections.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "crypto/asn1/asn1_gen_local.h"
#include "include/korvane/asn1.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "gen_errors.h"
#include "tests/support/kat_file.h"

namespace {

using Lines = std::vector<std::string>;

// The test configuration: fixed sections, and "chainN", a SEQUENCE nested
// N levels deep around INTEGER 1.
struct TestSections {
  // "loop" names itself, so nothing in the sections ends that nesting; the generator has to stop
  // by itself.
  std::map<std::string, Lines> fixed = {
      {"pair", {"INT:1", "BOOL:y"}},
      {"nested", {"INT:2", "SEQUENCE:inner"}},
      {"inner", {"INT:0x10001"}},
      {"bad", {"INT:1", "NULL:x"}},
      {"loop", {"SEQUENCE:loop"}},
  };
  // One slot for each section fetched; releasing a section clears its slot but keeps it, so the
  // size remains the number of fetches.
  std::vector<Lines *> handed_out;
  int released = 0;
};

// Each fetch returns a new copy, so a section that is open twice is also released twice. "chain2"
// holds SEQUENCE:chain1, that one SEQUENCE:chain0, and chain0 ends with INT:1. An unknown name
// gives null and isn't counted as handed out.
void *get_section(void *arg, const char *name) {
  auto *t = static_cast<TestSections *>(arg);
  Lines *lines = nullptr;
  if (std::strncmp(name, "chain", 5) == 0) {
    // std::stoi throws without digits, so a name starting with "chain" must have a number next.
    const int n = std::stoi(name + 5);
    lines = new Lines{n == 0 ? "INT:1" : "SEQUENCE:chain" + std::to_string(n - 1)};
  } else if (t->fixed.count(name) != 0) {
    lines = new Lines(t->fixed.at(name));
  }
  if (lines != nullptr) t->handed_out.push_back(lines);
  return lines;
}

int count_lines(void *, void *section) { return static_cast<int>(static_cast<Lines *>(section)->size()); }

// The pointer refers into the section's own string and is valid until the section is released.
const char *line_value(void *, void *section, int i) {
  return (*static_cast<Lines *>(section))[static_cast<size_t>(i)].c_str();
}

void release_section(void *arg, void *section) {
  auto *t = static_cast<TestSections *>(arg);
  // Counted even when no slot matches, so a section released twice upsets the final comparison.
  t->released++;
  for (Lines *&l : t->handed_out) {
    if (l == section) {
      delete l;
      // Cleared so that a later section allocated at the same address can't match this old slot.
      l = nullptr;
    }
  }
}

// Removes one pair of quotes at most; a lone quote character is kept.
std::string unquoted(const std::string &s) {
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') return s.substr(1, s.size() - 2);
  return s;
}

TEST(GenerateStrings, TableOfCases) {
  const auto cases = qtest::read_kat(std::string(QUORIX_VECTORS_DIR) + "/asn1_gen/generate.txt");
  ASSERT_FALSE(cases.empty());
  for (const auto &c : cases) {
    const std::string str = unquoted(c.at("Str"));
    SCOPED_TRACE("\"" + str + "\"");
    // error_words reports whatever is queued, so each case has to start from an empty queue.
    ERR_clear_error();
    TestSections t;
    const krvn_asn1_gen_sections sections = {&t, get_section, count_lines, line_value,
                                             release_section};
    const bool config = c.has("Config");
    ASN1_TYPE *v = krvn_asn1_generate(str.c_str(), config ? &sections : nullptr);
    // Every section fetched was given back.
    EXPECT_EQ(static_cast<size_t>(t.released), t.handed_out.size());
    if (c.has("DER")) {
      ASSERT_NE(v, nullptr) << qtest::error_words();
      unsigned char *out = nullptr;
      const int n = i2d_ASN1_TYPE(v, &out);
      ASSERT_GT(n, 0);
      EXPECT_EQ(qtest::hex(out, static_cast<size_t>(n)), c.at("DER"));
      KRVN_free(out);
      EXPECT_EQ(qtest::error_words(), "");
    } else {
      EXPECT_EQ(v, nullptr);
      EXPECT_EQ(qtest::error_words(), c.at("Errors"));
    }
    ASN1_TYPE_free(v);
  }
}

TEST(GenerateStrings, PublicEntryPointsWithoutConfiguration) {
  ERR_clear_error();
  // INTEGER:5 is 02 01 05. IMP:1 turns its tag into 81, and EXP:0 wraps those three bytes in a0
  // 03.
  ASN1_TYPE *v = ASN1_generate_nconf("EXP:0,IMP:1,INTEGER:5", nullptr);
  ASSERT_NE(v, nullptr);
  unsigned char *out = nullptr;
  const int n = i2d_ASN1_TYPE(v, &out);
  EXPECT_EQ(qtest::hex(out, static_cast<size_t>(n)), "a003810105");
  KRVN_free(out);
  ASN1_TYPE_free(v);

  EXPECT_EQ(ASN1_generate_v3("SEQUENCE:sec", nullptr), nullptr);
  // Reading the words also drains the queue, so the check for a null string starts clean and shows
  // that it records nothing.
  EXPECT_EQ(qtest::error_words(), "192");
  EXPECT_EQ(ASN1_generate_v3(nullptr, nullptr), nullptr);
  EXPECT_EQ(qtest::error_words(), "");
}

}  // namespace
