// Key-manager method objects built from dispatch tables, and the key type
// names both ways.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "include/internal/evp_pkey.h"
#include "include/internal/namemap.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/evperr.h"
#include "mock_keymgmt_support.h"

namespace {

// Dispatch entries hold one generic function pointer type, so every stub loses its signature here.
// The pointer has to be cast back to its real type before a call.
template <class F>
void (*fn(F *f))(void) {
  return reinterpret_cast<void (*)(void)>(f);
}

// The stubs exist to fill slots. Construction is judged by which function numbers a table holds,
// so their bodies return the simplest value their signature allows.
void *t_new(void *) { return nullptr; }
void *t_new_other(void *) { return nullptr; }
void t_free(void *) {}
int t_has(const void *, int) { return 1; }
int t_import(void *, int, const KRVN_PARAM *) { return 1; }
const KRVN_PARAM *t_types(int) { return nullptr; }
const KRVN_PARAM *t_types_ex(void *, int) { return nullptr; }
int t_export(void *, int, KRVN_CALLBACK *, void *) { return 1; }
void *t_gen_init(void *, int, const KRVN_PARAM *) { return nullptr; }
void *t_gen(void *, KRVN_CALLBACK *, void *) { return nullptr; }
void t_gen_cleanup(void *) {}
int t_get_params(void *, KRVN_PARAM *) { return 1; }
const KRVN_PARAM *t_gettable(void *) { return nullptr; }

// Expands to three entries without a trailing comma, so it can stand anywhere in a braced list.
// These three are enough for an accepted key manager.
#define CORE {KRVN_FUNC_KEYMGMT_NEW, fn(t_new)}, {KRVN_FUNC_KEYMGMT_FREE, fn(t_free)}, {KRVN_FUNC_KEYMGMT_HAS, fn(t_has)}
#define END \
  { 0, nullptr }

// A table and the verdict on it. Only the data pointer of fns is handed on, with no length, so
// every list has to finish with END.
struct Table {
  const char *what;
  std::vector<KRVN_DISPATCH> fns;
  bool accepted;
};

// Fetches a real key manager for each test, because build needs a name number and a provider that
// exist.
class KeymgmtMethod : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { mock::load(); }
  void SetUp() override {
    ERR_clear_error();
    fetched_ = mock::fetch("MOCK-KEY", "mockprov-a");
    ASSERT_NE(fetched_, nullptr);
  }
  void TearDown() override {
    EVP_KEYMGMT_free(fetched_);
    ERR_clear_error();
  }
  // Calls the constructor directly instead of fetching, so a test can offer tables that no
  // provider has registered. The result is null if the table is refused, and otherwise a reference
  // the caller must free.
  EVP_KEYMGMT *build(const KRVN_DISPATCH *fns) {
    const KRVN_ALGORITHM row = {"MOCK-KEY", "provider=mockprov-a", fns, nullptr};
    auto *prov = const_cast<KRVN_PROVIDER *>(EVP_KEYMGMT_get0_provider(fetched_));
    return static_cast<EVP_KEYMGMT *>(keymgmt_from_algorithm(evp_keymgmt_get_number(fetched_), &row, prov));
  }
  EVP_KEYMGMT *fetched_ = nullptr;
};

TEST_F(KeymgmtMethod, ConstructionRules) {
  // The rules behind the verdicts: free and has are required, along with some way to make key
  // data, which is either new or the full trio of gen_init, gen and gen_cleanup. Import and export
  // each need a type list, plain or extended, and a parameter function and its list must come
  // together.
  const Table tables[] = {
      {"the least a key manager is", {CORE, END}, true},
      {"import with its types, no export", {CORE, {KRVN_FUNC_KEYMGMT_IMPORT, fn(t_import)},
                                            {KRVN_FUNC_KEYMGMT_IMPORT_TYPES, fn(t_types)}, END}, true},
      {"export with the extended types", {CORE, {KRVN_FUNC_KEYMGMT_EXPORT, fn(t_export)},
                                          {KRVN_FUNC_KEYMGMT_EXPORT_TYPES_EX, fn(t_types_ex)}, END}, true},
      {"generation alone", {{KRVN_FUNC_KEYMGMT_FREE, fn(t_free)}, {KRVN_FUNC_KEYMGMT_HAS, fn(t_has)},
                            {KRVN_FUNC_KEYMGMT_GEN_INIT, fn(t_gen_init)}, {KRVN_FUNC_KEYMGMT_GEN, fn(t_gen)},
                            {KRVN_FUNC_KEYMGMT_GEN_CLEANUP, fn(t_gen_cleanup)}, END}, true},
      {"import alone", {CORE, {KRVN_FUNC_KEYMGMT_IMPORT, fn(t_import)}, END}, false},
      {"import types without import", {CORE, {KRVN_FUNC_KEYMGMT_IMPORT_TYPES, fn(t_types)}, END}, false},
      {"export alone", {CORE, {KRVN_FUNC_KEYMGMT_EXPORT, fn(t_export)}, END}, false},
      {"gen without gen_cleanup", {CORE, {KRVN_FUNC_KEYMGMT_GEN_INIT, fn(t_gen_init)},
                                   {KRVN_FUNC_KEYMGMT_GEN, fn(t_gen)}, END}, false},
      {"get_params without its list", {CORE, {KRVN_FUNC_KEYMGMT_GET_PARAMS, fn(t_get_params)}, END}, false},
      {"a list without set_params", {CORE, {KRVN_FUNC_KEYMGMT_SETTABLE_PARAMS, fn(t_gettable)}, END}, false},
      {"no free", {{KRVN_FUNC_KEYMGMT_NEW, fn(t_new)}, {KRVN_FUNC_KEYMGMT_HAS, fn(t_has)}, END}, false},
      {"no has", {{KRVN_FUNC_KEYMGMT_NEW, fn(t_new)}, {KRVN_FUNC_KEYMGMT_FREE, fn(t_free)}, END}, false},
      {"no way to make key data", {{KRVN_FUNC_KEYMGMT_FREE, fn(t_free)}, {KRVN_FUNC_KEYMGMT_HAS, fn(t_has)}, END},
       false},
  };
  for (const Table &t : tables) {
    SCOPED_TRACE(t.what);
    // Cleared for each table, so the error read below can only come from this construction.
    ERR_clear_error();
    EVP_KEYMGMT *k = build(t.fns.data());
    EXPECT_EQ(k != nullptr, t.accepted);
    if (!t.accepted) {
      const unsigned long e = ERR_peek_last_error();
      EXPECT_EQ(ERR_GET_LIB(e), ERR_LIB_EVP);
      EXPECT_STREQ(ERR_reason_error_string(e), "invalid provider functions");
    }
    // Refused tables arrive here with null, which the free function accepts.
    EVP_KEYMGMT_free(k);
  }
}

TEST_F(KeymgmtMethod, FirstEntryOfANumberWins) {
  const KRVN_DISPATCH twice[] = {{KRVN_FUNC_KEYMGMT_NEW, fn(t_new)}, {KRVN_FUNC_KEYMGMT_NEW, fn(t_new_other)}, CORE, END};
  EVP_KEYMGMT *k = build(twice);
  ASSERT_NE(k, nullptr);
  EXPECT_EQ(reinterpret_cast<void (*)(void)>(k->new_), fn(t_new));
  EVP_KEYMGMT_free(k);
}

TEST_F(KeymgmtMethod, IdentityAndNames) {
  EXPECT_STREQ(EVP_KEYMGMT_get0_name(fetched_), "MOCK-KEY");
  EXPECT_STREQ(EVP_KEYMGMT_get0_description(fetched_), "a mock key");
  EXPECT_EQ(EVP_KEYMGMT_is_a(fetched_, "MOCK-ALIAS"), 1);
  EXPECT_EQ(EVP_KEYMGMT_is_a(fetched_, "OTHER-KEY"), 0);
  EXPECT_EQ(EVP_KEYMGMT_is_a(nullptr, "MOCK-KEY"), 0);
  std::vector<std::string> names;
  EXPECT_EQ(EVP_KEYMGMT_names_do_all(
                fetched_, [](const char *n, void *v) { static_cast<std::vector<std::string> *>(v)->push_back(n); },
                &names),
            1);
  // The provider's row spells its names as "MOCK-KEY:MOCK-ALIAS". The colon separates them, their
  // order is kept, and the first is the one EVP_KEYMGMT_get0_name returns.
  EXPECT_EQ(names, (std::vector<std::string>{"MOCK-KEY", "MOCK-ALIAS"}));
  // A provider-only type has no legacy identifier; one named like a key
  // type with a key method has that type's.
  EXPECT_EQ(evp_keymgmt_get_legacy_alg(fetched_), 0);
  EVP_KEYMGMT *hmac = mock::fetch("HMAC", "mockprov-a");
  ASSERT_NE(hmac, nullptr);
  EXPECT_EQ(evp_keymgmt_get_legacy_alg(hmac), EVP_PKEY_HMAC);
  EVP_KEYMGMT_free(hmac);
  // The mock table has no entry that names an operation, so the answer falls back to the key
  // manager's own name.
  EXPECT_STREQ(evp_keymgmt_util_query_operation_name(fetched_, KRVN_OP_SIGNATURE), "MOCK-KEY");
  EXPECT_EQ(evp_keymgmt_util_query_operation_name(nullptr, KRVN_OP_SIGNATURE), nullptr);
  int seen = 0;
  // The callback has to be a lambda without captures to convert to a C function pointer, so the
  // counter travels through the void argument. Each provider also offers OTHER-KEY and HMAC, which
  // the name test leaves out.
  EVP_KEYMGMT_do_all_provided(nullptr, [](EVP_KEYMGMT *k, void *v) {
    if (EVP_KEYMGMT_is_a(k, "MOCK-KEY")) ++*static_cast<int *>(v);
  }, &seen);
  EXPECT_EQ(seen, 2);  // one of each provider
}

TEST_F(KeymgmtMethod, EmptySlotsGiveTheirTableAnswers) {
  const KRVN_DISPATCH least[] = {CORE, END};
  EVP_KEYMGMT *k = build(least);
  ASSERT_NE(k, nullptr);
  // A missing getter, setter or template function counts as success, since there was nothing to
  // do.
  EXPECT_EQ(evp_keymgmt_get_params(k, nullptr, nullptr), 1);
  EXPECT_EQ(evp_keymgmt_set_params(k, nullptr, nullptr), 1);
  EXPECT_EQ(evp_keymgmt_gen_set_template(k, nullptr, nullptr), 1);
  // Generation parameters differ from the key's own: with no function to take or give them, the
  // call fails.
  EXPECT_EQ(evp_keymgmt_gen_set_params(k, nullptr, nullptr), 0);
  EXPECT_EQ(evp_keymgmt_gen_get_params(k, nullptr, nullptr), 0);
  // A key manager that cannot validate calls the key valid, but one that cannot match calls no two
  // keys equal.
  EXPECT_EQ(evp_keymgmt_validate(k, nullptr, KRVN_KEYMGMT_SELECT_ALL, KRVN_KEYMGMT_VALIDATE_FULL_CHECK), 1);
  EXPECT_EQ(evp_keymgmt_match(k, nullptr, nullptr, KRVN_KEYMGMT_SELECT_ALL), 0);
  EXPECT_EQ(evp_keymgmt_import(k, nullptr, KRVN_KEYMGMT_SELECT_ALL, nullptr), 0);
  EXPECT_EQ(evp_keymgmt_export(k, nullptr, KRVN_KEYMGMT_SELECT_ALL, nullptr, nullptr), 0);
  // Calls that return a pointer report an empty slot as null, so a caller cannot tell it from a
  // function that ran and failed.
  EXPECT_EQ(evp_keymgmt_import_types(k, KRVN_KEYMGMT_SELECT_ALL), nullptr);
  EXPECT_EQ(evp_keymgmt_dup(k, nullptr, KRVN_KEYMGMT_SELECT_ALL), nullptr);
  EXPECT_EQ(evp_keymgmt_gen_init(k, KRVN_KEYMGMT_SELECT_ALL, nullptr), nullptr);
  EXPECT_EQ(evp_keymgmt_gen(k, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(evp_keymgmt_has_load(k), 0);
  // These two also accept a null key manager and treat it as one that cannot load.
  EXPECT_EQ(evp_keymgmt_has_load(nullptr), 0);
  EXPECT_EQ(evp_keymgmt_load(nullptr, nullptr, 0), nullptr);
  EXPECT_EQ(EVP_KEYMGMT_gettable_params(k), nullptr);
  EXPECT_EQ(EVP_KEYMGMT_gen_settable_params(k), nullptr);
  EVP_KEYMGMT_free(k);
}

TEST(PkeyTypeNames, BothWays) {
  const struct {
    const char *name;
    int type;
  } names[] = {{"rsa", EVP_PKEY_RSA},       {"RSA-PSS", EVP_PKEY_RSA_PSS}, {"X9.42 DH", EVP_PKEY_DHX},
               {"DHX", EVP_PKEY_DHX},       {"dhx", EVP_PKEY_DHX},         {"sm2", EVP_PKEY_SM2},
               {"ed448", EVP_PKEY_ED448},   {"rsaEncryption", EVP_PKEY_RSA}, {"no such key", 0}};
  // Names are matched without regard to case, several may lead to one type, and an unknown name
  // gives 0.
  for (const auto &n : names) EXPECT_EQ(evp_pkey_name2type(n.name), n.type) << n.name;
  // The way back is not an exact inverse: "DHX" leads to EVP_PKEY_DHX, but that type gives back
  // "X9.42 DH".
  EXPECT_STREQ(evp_pkey_type2name(EVP_PKEY_DHX), "X9.42 DH");
  EXPECT_STREQ(evp_pkey_type2name(EVP_PKEY_EC), "EC");
  // Beyond the table the object's short name.
  EXPECT_STREQ(evp_pkey_type2name(EVP_PKEY_HMAC), "HMAC");
}

TEST(PkeyTypeNames, TheNameMapKnowsTheKeyTypes) {
  KRVN_NAMEMAP *map = krvn_namemap_stored(nullptr);
  const int dhx = krvn_namemap_name2num(map, "X9.42 DH");
  // Zero means the name is not in the map. Without this check two unknown names would both give 0
  // and pass as equal.
  ASSERT_NE(dhx, 0);
  EXPECT_EQ(krvn_namemap_name2num(map, "DHX"), dhx);
  const int rsa = krvn_namemap_name2num(map, "RSA");
  ASSERT_NE(rsa, 0);
  EXPECT_EQ(krvn_namemap_name2num(map, "rsaEncryption"), rsa);
}

}  // namespace
