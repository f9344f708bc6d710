/*
 * Checks a fixed mapping between 329 parameter names and the indexes 0 to 328, in both directions,
 * against a table read from a text file. The lookup must match whole names exactly, so the later
 * tests feed it near misses and expect -1 for anything that is not a name itself.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "include/internal/params.h"

namespace {

struct Named {
  int index;
  std::string name;
};

// Rows are an index and a name, with blank lines and # lines skipped. A missing file gives no
// rows, which the count check in the first test catches.
std::vector<Named> load_table() {
  std::ifstream in(QUORIX_VECTORS_DIR "/params/param_names.txt");
  std::vector<Named> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    Named n;
    fields >> n.index >> n.name;
    rows.push_back(n);
  }
  return rows;
}

TEST(ParamNames, EveryNameHasItsFixedIndexAndEveryIndexItsName) {
  auto rows = load_table();
  ASSERT_EQ(rows.size(), 329u);
  std::set<int> seen;
  for (const Named &n : rows) {
    EXPECT_EQ(krvn_param_find_pidx(n.name.c_str()), n.index) << n.name;
    ASSERT_NE(krvn_param_pidx_name(n.index), nullptr) << n.index;
    EXPECT_EQ(krvn_param_pidx_name(n.index), n.name);
    seen.insert(n.index);
  }
  // 329 different indexes with 0 as the least and 328 as the greatest leave no gap and no
  // duplicate.
  EXPECT_EQ(seen.size(), 329u);
  EXPECT_EQ(*seen.begin(), 0);
  EXPECT_EQ(*seen.rbegin(), 328);
  EXPECT_EQ(krvn_param_pidx_name(-1), nullptr);
  EXPECT_EQ(krvn_param_pidx_name(329), nullptr);
}

TEST(ParamNames, OnlyExactNamesMatch) {
  struct {
    const char *text;
    int index;
  } cases[] = {{"a", 181},        {"ad", 111},          {"p", 137},           {"p1", 261},
               {"q", 207},        {"ivlen", 53},        {"tag", 37},          {"iv", 52},
               {"ivl", -1},       {"ivlenx", -1},       {"IVLEN", -1},        {"", -1},
               {"korvane-version", 276}, {"maxium_length", 87}, {"minium_length", 91},
               {"subject", 328},  {"algorithm-id", 0},  {"zzz", -1},          {"digest ", -1}};
  for (auto &c : cases) EXPECT_EQ(krvn_param_find_pidx(c.text), c.index) << '"' << c.text << '"';
}

// Every prefix and one-character extension of every name is either another
// name or nothing.
TEST(ParamNames, PrefixesAndExtensionsOfNamesAreNotThem) {
  auto rows = load_table();
  std::set<std::string> names;
  for (auto &n : rows) names.insert(n.name);
  for (auto &n : rows) {
    // Length 0 brings in the empty string, and the full name is left out.
    for (size_t len = 0; len < n.name.size(); ++len) {
      std::string pre = n.name.substr(0, len);
      if (names.count(pre) == 0) {
        EXPECT_EQ(krvn_param_find_pidx(pre.c_str()), -1) << pre;
      }
    }
    std::string ext = n.name + "x";
    if (names.count(ext) == 0) {
      EXPECT_EQ(krvn_param_find_pidx(ext.c_str()), -1) << ext;
    }
  }
}

}  // namespace
