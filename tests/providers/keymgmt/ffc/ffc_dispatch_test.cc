// The three finite-field key managers' tables as the core sees them: the
// operation numbers each supplies, the descriptor lists, the hand-over of
// a decoder's key and the shared selection and export rules.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "include/internal/dh.h"
#include "include/internal/dsa.h"
#include "tests/providers/keymgmt/ffc/ffc_kmgmt_support.h"

namespace {

using ffckm::fn;

// Compares what the tables supply with lists written out by hand, then calls a few operations
// through them. Operation numbers are gathered into sets up to the entry numbered 0, so their
// order and repeats do not count, while descriptor lists become "key:type" strings whose order
// does. The later tests follow a key's ownership through load and probe the selection bits on
// empty keys and on a refused export. A key handed to a manager is released through that manager's
// own free function.
std::set<int> numbers_of(const KRVN_DISPATCH *table) {
  std::set<int> out;
  for (; table->function_id != 0; ++table) out.insert(table->function_id);
  return out;
}

// Both ends of a span belong to it: {10, 12} gives 10, 11 and 12.
std::set<int> range(std::initializer_list<std::pair<int, int>> spans) {
  std::set<int> out;
  for (auto [lo, hi] : spans)
    for (int i = lo; i <= hi; ++i) out.insert(i);
  return out;
}

TEST(FfcKeymgmtTables, SupplyExactlyTheirOperations) {
  // Sets are compared whole, so an extra operation fails as surely as a lacking one. DHX differs
  // from DH only by 20, while DSA has 15 and 16 in place of 13 and 14.
  const std::set<int> dh = range({{1, 8}, {10, 14}, {21, 23}, {40, 44}});
  std::set<int> dhx = dh;
  dhx.insert(20);
  const std::set<int> dsa = range({{1, 8}, {10, 12}, {15, 16}, {21, 23}, {40, 44}});
  EXPECT_EQ(numbers_of(krvn_dh_keymgmt_functions), dh);
  EXPECT_EQ(numbers_of(krvn_dhx_keymgmt_functions), dhx);
  EXPECT_EQ(numbers_of(krvn_dsa_keymgmt_functions), dsa);
  auto *query = fn<KRVN_FUNC_keymgmt_query_operation_name_fn>(krvn_dhx_keymgmt_functions, 20);
  ASSERT_NE(query, nullptr);
  // The DHX manager answers with the name "DH" for both operations, not with its own name.
  EXPECT_STREQ(query(11), "DH");
  EXPECT_STREQ(query(12), "DH");
}

// These endings match what ffckm::keys_of appends, the data type's number after a colon, so one
// string checks both name and type: "p" with kU becomes "p:2".
constexpr const char *kU = ":2";  // unsigned integer
constexpr const char *kI = ":1";
constexpr const char *kS = ":4";
constexpr const char *kO = ":5";

std::vector<std::string> with(std::vector<std::pair<const char *, const char *>> keys) {
  std::vector<std::string> out;
  for (auto [k, t] : keys) out.push_back(std::string(k) + t);
  return out;
}

TEST(FfcKeymgmtTables, DescriptorListsInOrder) {
  const auto dh_domain = with({{"p", kU},
                               {"q", kU},
                               {"g", kU},
                               {"j", kU},
                               {"gindex", kI},
                               {"pcounter", kI},
                               {"hindex", kI},
                               {"priv_len", kI},
                               {"seed", kO},
                               {"group", kS}});
  // Differs from the DH list in having neither priv_len nor group.
  const auto dsa_domain = with(
      {{"p", kU}, {"q", kU}, {"g", kU}, {"j", kU}, {"gindex", kI}, {"pcounter", kI}, {"hindex", kI}, {"seed", kO}});
  const auto key = with({{"pub", kU}, {"priv", kU}});
  // The first list is taken by value, so the shared lists stay unchanged and can be used again.
  auto cat = [](std::vector<std::string> a, const std::vector<std::string> &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const auto sizes = with({{"bits", kI}, {"security-bits", kI}, {"max-size", kI}});

  auto *dh_gettable = fn<KRVN_FUNC_keymgmt_gettable_params_fn>(krvn_dh_keymgmt_functions, 12);
  // The expected order is the sizes, the manager's own entry, the domain parameters and last the
  // key values.
  EXPECT_EQ(ffckm::keys_of(dh_gettable(nullptr)),
            cat(cat(cat(sizes, with({{"encoded-pub-key", kO}})), dh_domain), key));
  auto *dh_settable = fn<KRVN_FUNC_keymgmt_settable_params_fn>(krvn_dh_keymgmt_functions, 14);
  EXPECT_EQ(ffckm::keys_of(dh_settable(nullptr)), with({{"encoded-pub-key", kO}}));
  auto *dsa_gettable = fn<KRVN_FUNC_keymgmt_gettable_params_fn>(krvn_dsa_keymgmt_functions, 12);
  EXPECT_EQ(ffckm::keys_of(dsa_gettable(nullptr)),
            cat(cat(cat(sizes, with({{"default-digest", kS}})), dsa_domain), key));

  const auto derivation = with({{"pbits", kU},
                                {"qbits", kU},
                                {"digest", kS},
                                {"properties", kS},
                                {"gindex", kI},
                                {"seed", kO},
                                {"pcounter", kI},
                                {"hindex", kI}});
  // DH and DHX begin with these three. DH then adds only pbits and its generator, whereas DHX goes
  // on with the full derivation list that DSA also uses.
  const auto dh_common = with({{"type", kS}, {"group", kS}, {"priv_len", kI}});
  auto gen_settable = [](const KRVN_DISPATCH *t) {
    return ffckm::keys_of(fn<KRVN_FUNC_keymgmt_gen_settable_params_fn>(t, 5)(nullptr, nullptr));
  };
  EXPECT_EQ(gen_settable(krvn_dh_keymgmt_functions),
            cat(dh_common, with({{"pbits", kU}, {"safeprime-generator", kI}})));
  EXPECT_EQ(gen_settable(krvn_dhx_keymgmt_functions), cat(dh_common, derivation));
  EXPECT_EQ(gen_settable(krvn_dsa_keymgmt_functions), cat(with({{"type", kS}}), derivation));
  auto *dsa_gen_gettable = fn<KRVN_FUNC_keymgmt_gen_gettable_params_fn>(krvn_dsa_keymgmt_functions, 16);
  // keys_of gives an empty list both for a null array and for one holding only the terminator, so
  // either answer passes.
  EXPECT_TRUE(ffckm::keys_of(dsa_gen_gettable(nullptr, nullptr)).empty());

  // Import and export types: domain parameters for 0x84, key values for a
  // key-pair bit, both in that order, nothing for neither.
  struct Case {
    int selection;
    bool domain, key;
  };
  for (const KRVN_DISPATCH *t : {krvn_dh_keymgmt_functions, krvn_dsa_keymgmt_functions}) {
    const auto &domain = t == krvn_dh_keymgmt_functions ? dh_domain : dsa_domain;
    // 41 and 43 are the import and export lists. Both take a selection and return an array, so one
    // function type serves for the two.
    for (int id : {41, 43}) {
      auto *types = fn<KRVN_FUNC_keymgmt_import_types_fn>(t, id);
      // Either bit of 0x84 brings the whole domain list, and either bit of 3 brings both pub and
      // priv. So 0x82 gives the domain through 0x80 and the key values through 2.
      for (Case c : {Case{0, false, false}, Case{0x80, true, false}, Case{4, true, false}, Case{1, false, true},
                     Case{2, false, true}, Case{0x87, true, true}, Case{0x82, true, true}}) {
        SCOPED_TRACE(c.selection);
        if (!c.domain && !c.key) {
          // Compared with null directly, because keys_of could not tell a null answer from an
          // empty list.
          EXPECT_EQ(types(c.selection), nullptr);
          continue;
        }
        std::vector<std::string> want;
        if (c.domain) want = domain;
        if (c.key) want = cat(want, key);
        EXPECT_EQ(ffckm::keys_of(types(c.selection)), want);
      }
    }
  }
}

// A reference of the wrong size is not read at all; the right size hands
// the key over and clears the decoder's variable.
TEST(FfcKeymgmtTables, LoadTakesTheKeyOnlyByPointerSizedReference) {
  auto *dh_load = fn<KRVN_FUNC_keymgmt_load_fn>(krvn_dh_keymgmt_functions, 8);
  auto *dsa_load = fn<KRVN_FUNC_keymgmt_load_fn>(krvn_dsa_keymgmt_functions, 8);
  DH *dh = ffckeys::dh_on_ffdhe2048(false);
  DSA *dsa = ffckeys::certtool_dsa();
  // Neither size is that of a pointer, so both calls must be turned down.
  for (size_t wrong : {size_t{3}, size_t{16}}) {
    EXPECT_EQ(dh_load(&dh, wrong), nullptr);
    EXPECT_EQ(dsa_load(&dsa, wrong), nullptr);
  }
  // A refused load must leave the variables alone, for the decoder would still own the keys.
  ASSERT_NE(dh, nullptr);
  ASSERT_NE(dsa, nullptr);
  // The addresses are kept aside because a successful load clears dh and dsa. Equal pointers
  // afterwards show that the key itself was handed over and not a copy.
  DH *expect_dh = dh;
  DSA *expect_dsa = dsa;
  void *got_dh = dh_load(&dh, sizeof(dh));
  void *got_dsa = dsa_load(&dsa, sizeof(dsa));
  EXPECT_EQ(got_dh, expect_dh);
  EXPECT_EQ(got_dsa, expect_dsa);
  EXPECT_EQ(dh, nullptr);
  EXPECT_EQ(dsa, nullptr);
  // DSA validation of the certtool key as it came from the decoder.
  auto *validate = fn<KRVN_FUNC_keymgmt_validate_fn>(krvn_dsa_keymgmt_functions, 22);
  EXPECT_EQ(validate(got_dsa, 0x87, KRVN_KEYMGMT_VALIDATE_FULL_CHECK), 1);
  // The managers own the keys now, and the cleared variables can no longer release them.
  fn<KRVN_FUNC_keymgmt_free_fn>(krvn_dh_keymgmt_functions, 10)(got_dh);
  fn<KRVN_FUNC_keymgmt_free_fn>(krvn_dsa_keymgmt_functions, 10)(got_dsa);
}

// Counts its calls before refusing, so a test can tell an export that was refused from one that
// never reached the callback.
int refuse(const KRVN_PARAM *, void *seen) {
  *static_cast<int *>(seen) += 1;
  return 0;
}

// "has" asks for nothing under other parameters alone; an empty key has
// nothing else, and an export whose callback refuses answers 0.
TEST(FfcKeymgmtTables, SelectionRulesAndRefusedExport) {
  for (const KRVN_DISPATCH *t : {krvn_dh_keymgmt_functions, krvn_dhx_keymgmt_functions, krvn_dsa_keymgmt_functions}) {
    void *key = fn<KRVN_FUNC_keymgmt_new_fn>(t, 1)(nullptr);
    ASSERT_NE(key, nullptr);
    auto *has = fn<KRVN_FUNC_keymgmt_has_fn>(t, 21);
    EXPECT_EQ(has(key, 0x80), 1);
    EXPECT_EQ(has(key, 0), 1);
    // Each bit is asked for alone, so a wrong answer names the part that an empty key seemed to
    // have.
    for (int sel : {1, 2, 4}) EXPECT_EQ(has(key, sel), 0) << sel;
    // A null key is refused even under a selection that asks for nothing.
    EXPECT_EQ(has(nullptr, 0x80), 0);
    // Validation follows the same rule: with no domain or key bit set, there is nothing in an
    // empty key to reject.
    EXPECT_EQ(fn<KRVN_FUNC_keymgmt_validate_fn>(t, 22)(key, 0x80, 0), 1);
    fn<KRVN_FUNC_keymgmt_free_fn>(t, 10)(key);
  }
  DSA *dsa = ffckeys::certtool_dsa();
  int seen = 0;
  auto *xport = fn<KRVN_FUNC_keymgmt_export_fn>(krvn_dsa_keymgmt_functions, 42);
  EXPECT_EQ(xport(dsa, 0x87, refuse, &seen), 0);
  EXPECT_EQ(seen, 1);
  // An empty selection fails before the callback is reached, so the count stays at 1 from the
  // export above.
  EXPECT_EQ(xport(dsa, 0, refuse, &seen), 0);
  EXPECT_EQ(seen, 1);
  DSA_free(dsa);
}

}  // namespace
