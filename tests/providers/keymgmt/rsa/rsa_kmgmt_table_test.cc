// The RSA and RSA-PSS key managers as their dispatch tables: the numbers
// they offer, their descriptor lists, and what only a direct call reaches
// (load by reference, selections the envelope never passes, generation
// contexts).
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "include/internal/rsa_gen.h"
#include "include/internal/rsa_padding.h"
#include "include/korvane/err.h"
#include "include/korvane/proverr.h"
#include "tests/providers/keymgmt/rsa/rsa_kmgmt_support.h"
#include "tests/support/err_records.h"

namespace {

using rsakm::fn;
using rsakm::Params;
using rsakm::ProvCtx;
using rsakm::Rsa;

using NewFn = void *(void *);
using FreeFn = void(void *);
using HasFn = int(const void *, int);
using MatchFn = int(const void *, const void *, int);
using ImportFn = int(void *, int, const KRVN_PARAM[]);
using ExportFn = int(void *, int, KRVN_CALLBACK *, void *);
using TypesFn = const KRVN_PARAM *(int);
using DupFn = void *(const void *, int);
using LoadFn = void *(const void *, size_t);
using QueryFn = const char *(int);
using GenInitFn = void *(void *, int, const KRVN_PARAM[]);
using GenSetFn = int(void *, const KRVN_PARAM[]);
using GenSettableFn = const KRVN_PARAM *(void *, void *);
using GenFn = void *(void *, KRVN_CALLBACK *, void *);
using GettableFn = const KRVN_PARAM *(void *);
using GetFn = int(void *, KRVN_PARAM[]);

// Walks up to the entry whose id is 0, which ends the table. A set drops order and repeats, so a
// comparison of two results speaks only of which ids are present.
std::set<int> numbers_of(const KRVN_DISPATCH *table) {
  std::set<int> out;
  for (; table->function_id != 0; ++table) out.insert(table->function_id);
  return out;
}

// Set equality fails for a missing id as well as for an extra one, so adding an entry to either
// table means editing this list too. The RSA-PSS expectation is built from the RSA one plus id 20,
// which keeps the two tables tied together.
TEST(RsaKeymgmtTable, OffersExactlyItsOperations) {
  const std::set<int> rsa = {1, 2, 4, 5, 6, 7, 8, 10, 11, 12, 21, 22, 23, 40, 41, 42, 43, 44};
  std::set<int> pss = rsa;
  pss.insert(20);
  EXPECT_EQ(numbers_of(krvn_rsa_keymgmt_functions), rsa);
  EXPECT_EQ(numbers_of(krvn_rsapss_keymgmt_functions), pss);
}

// One descriptor as owned values, so that lists can be compared after the walk over the provider's
// array is done.
struct Descr {
  std::string key;
  uint32_t type;
};

// A null list and a list with no entries both come back empty, so a test that must tell them apart
// has to look at the pointer itself. Each entry must have null data, since a descriptor gives a
// name and a type and carries no value.
std::vector<Descr> descr_of(const KRVN_PARAM *p) {
  std::vector<Descr> out;
  for (; p != nullptr && p->key != nullptr; ++p) {
    EXPECT_EQ(p->data, nullptr) << p->key;
    out.push_back({p->key, p->data_type});
  }
  return out;
}

// The order matters, because expect_descr compares position by position: n, e, d, then ten
// factors, ten exponents and nine coefficients. There is one coefficient fewer because the first
// two primes share one; a third prime's goes under rsa-coefficient2.
std::vector<Descr> key_types() {
  std::vector<Descr> out = {{"n", KRVN_PARAM_UNSIGNED_INTEGER},
                            {"e", KRVN_PARAM_UNSIGNED_INTEGER},
                            {"d", KRVN_PARAM_UNSIGNED_INTEGER}};
  for (const char *prefix : {"rsa-factor", "rsa-exponent"})
    for (int i = 1; i <= 10; ++i) out.push_back({prefix + std::to_string(i), KRVN_PARAM_UNSIGNED_INTEGER});
  for (int i = 1; i <= 9; ++i) out.push_back({"rsa-coefficient" + std::to_string(i), KRVN_PARAM_UNSIGNED_INTEGER});
  return out;
}

void expect_descr(const std::vector<Descr> &got, const std::vector<Descr> &want, const char *what) {
  // The size check comes first because the loop indexes both lists by want's length. ASSERT
  // returns from this helper alone, so the calling test goes on to its next list.
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got[i].key, want[i].key) << what << " #" << i;
    EXPECT_EQ(got[i].type, want[i].type) << what << " " << want[i].key;
  }
}

TEST(RsaKeymgmtTable, DescriptorListsInOrder) {
  const std::vector<Descr> keys = key_types();
  // 3 + 2 * 10 + 9 = 32; this guards the expected list itself before it is used to judge the
  // tables.
  ASSERT_EQ(keys.size(), 32u);
  std::vector<Descr> gettable = {{"bits", KRVN_PARAM_INTEGER},
                                 {"security-bits", KRVN_PARAM_INTEGER},
                                 {"max-size", KRVN_PARAM_INTEGER},
                                 {"default-digest", KRVN_PARAM_UTF8_STRING}};
  // The four fixed records come first and the key parts follow in the same order as for import and
  // export, 36 entries in all.
  gettable.insert(gettable.end(), keys.begin(), keys.end());
  const std::vector<Descr> rsa_gen = {{"bits", KRVN_PARAM_UNSIGNED_INTEGER},
                                      {"primes", KRVN_PARAM_UNSIGNED_INTEGER},
                                      {"e", KRVN_PARAM_UNSIGNED_INTEGER}};
  // The RSA-PSS list begins with the RSA generation list and appends its five restriction
  // settings, so a new common setting belongs in rsa_gen.
  std::vector<Descr> pss_gen = rsa_gen;
  pss_gen.insert(pss_gen.end(), {{"digest", KRVN_PARAM_UTF8_STRING},
                                 {"properties", KRVN_PARAM_UTF8_STRING},
                                 {"mgf", KRVN_PARAM_UTF8_STRING},
                                 {"mgf1-digest", KRVN_PARAM_UTF8_STRING},
                                 {"saltlen", KRVN_PARAM_INTEGER}});

  for (const KRVN_DISPATCH *t : {krvn_rsa_keymgmt_functions, krvn_rsapss_keymgmt_functions}) {
    for (int id : {KRVN_FUNC_KEYMGMT_IMPORT_TYPES, KRVN_FUNC_KEYMGMT_EXPORT_TYPES}) {
      TypesFn *types = fn<TypesFn>(t, id);
      // Either key bit, 1 or 2, is enough to get the full list: asking for the public part alone
      // still describes d, the factors and the rest.
      for (int sel : {1, 2, 3, 0x87}) expect_descr(descr_of(types(sel)), keys, "key types");
      // Neither the domain nor the other parameters have a list of their own.
      for (int sel : {0, 4, 0x80, 0x84}) EXPECT_EQ(types(sel), nullptr) << sel;
    }
    expect_descr(descr_of(fn<GettableFn>(t, KRVN_FUNC_KEYMGMT_GETTABLE_PARAMS)(nullptr)), gettable, "gettable");
  }
  expect_descr(descr_of(fn<GenSettableFn>(krvn_rsa_keymgmt_functions, KRVN_FUNC_KEYMGMT_GEN_SETTABLE_PARAMS)(
                   nullptr, nullptr)),
               rsa_gen, "RSA generation");
  expect_descr(descr_of(fn<GenSettableFn>(krvn_rsapss_keymgmt_functions, KRVN_FUNC_KEYMGMT_GEN_SETTABLE_PARAMS)(
                   nullptr, nullptr)),
               pss_gen, "RSA-PSS generation");
  // Both operation numbers must answer the plain "RSA" name, although the table asked is the
  // RSA-PSS one.
  EXPECT_STREQ(fn<QueryFn>(krvn_rsapss_keymgmt_functions, KRVN_FUNC_KEYMGMT_QUERY_OPERATION_NAME)(12), "RSA");
  EXPECT_STREQ(fn<QueryFn>(krvn_rsapss_keymgmt_functions, KRVN_FUNC_KEYMGMT_QUERY_OPERATION_NAME)(11), "RSA");
}

TEST(RsaKeymgmtTable, NewKeysCarryTheirManagersType) {
  ProvCtx prov;
  using Row = std::pair<const KRVN_DISPATCH *, int>;
  for (auto [table, type] : {Row{krvn_rsa_keymgmt_functions, RSA_FLAG_TYPE_RSA},
                             Row{krvn_rsapss_keymgmt_functions, RSA_FLAG_TYPE_RSASSAPSS}}) {
    void *key = fn<NewFn>(table, KRVN_FUNC_KEYMGMT_NEW)(prov.ctx);
    ASSERT_NE(key, nullptr);
    // The mask leaves just the type bits, so other flags set on a new key do not disturb the
    // comparison.
    EXPECT_EQ(RSA_test_flag_bits(static_cast<RSA *>(key), RSA_FLAG_TYPE_MASK), type);
    // An empty key has none of its parts, but "other parameters" alone
    // ask for nothing.
    HasFn *has = fn<HasFn>(table, KRVN_FUNC_KEYMGMT_HAS);
    EXPECT_EQ(has(key, 0x80), 1);
    EXPECT_EQ(has(key, 0), 1);
    EXPECT_EQ(has(key, 2), 0);
    EXPECT_EQ(has(key, 1), 0);
    // A null key is refused before the selection is considered: 0x80 gives 1 for the empty key
    // above, yet 0 here.
    EXPECT_EQ(has(nullptr, 0x80), 0);
    // The key is a raw pointer here, so it goes back through the free entry of the same table that
    // made it.
    fn<FreeFn>(table, KRVN_FUNC_KEYMGMT_FREE)(key);
  }
}

TEST(RsaKeymgmtTable, HasAsksForEachPartItsBitNames) {
  HasFn *has = fn<HasFn>(krvn_rsa_keymgmt_functions, KRVN_FUNC_KEYMGMT_HAS);
  const qtest::KatCase &k = rsatest::fixture("two-prime 2048");
  Rsa pub(RSA_new());
  // The private exponent is passed as null, which makes this a key with a public half and nothing
  // more.
  ASSERT_EQ(RSA_set0_key(pub.get(), rsatest::bn(k["N"]), rsatest::bn(k["E"]), nullptr), 1);
  Rsa full = rsatest::key_from(k);
  struct Case {
    RSA *key;
    int selection;
    // Each requested part has to be there: selection 3 is bits 1 and 2, so the public key passes 2
    // but fails 3. 0x84 names neither half, so even the public key answers 1, and 0x87 adds those
    // bits to 3 without changing the full key's answer.
    int want;
  } cases[] = {{pub.get(), 2, 1}, {pub.get(), 1, 0}, {pub.get(), 3, 0}, {pub.get(), 0x84, 1},
               {full.get(), 3, 1}, {full.get(), 0x87, 1}, {full.get(), 4, 1}};
  for (const Case &c : cases) EXPECT_EQ(has(c.key, c.selection), c.want) << c.selection;
}

TEST(RsaKeymgmtTable, MatchNeedsEqualExponentsAndAComparablePart) {
  MatchFn *match = fn<MatchFn>(krvn_rsa_keymgmt_functions, KRVN_FUNC_KEYMGMT_MATCH);
  const qtest::KatCase &k = rsatest::fixture("two-prime 2048");
  Rsa a = rsatest::key_from(k);
  Rsa b = rsatest::key_from(k);
  Rsa other_e(RSA_new());
  // Same modulus as a, but with exponent 3, so a mismatch against this key can come from the
  // exponent alone.
  ASSERT_EQ(RSA_set0_key(other_e.get(), rsatest::bn(k["N"]), rsatest::bn("3"), nullptr), 1);
  Rsa other = rsatest::key_from(rsatest::fixture("unbalanced 1536"));
  struct Case {
    RSA *x, *y;
    int selection;
    // The two 0x80 rows show that exponents are compared even when no key half is selected: a
    // against other_e gives 0, while a against b gives 1.
    int want;
  } cases[] = {
      {a.get(), b.get(), 3, 1},       {a.get(), b.get(), 2, 1},     {a.get(), b.get(), 1, 1},
      {a.get(), other.get(), 2, 0},   {a.get(), other.get(), 1, 0}, {a.get(), other_e.get(), 2, 0},
      {a.get(), other_e.get(), 0x80, 0}, {a.get(), b.get(), 0x80, 1},
  };
  for (const Case &c : cases) EXPECT_EQ(match(c.x, c.y, c.selection), c.want) << c.selection;
  // Equal exponents, a public key on one side: no part to compare for the
  // private bit alone.
  Rsa pub(RSA_new());
  ASSERT_EQ(RSA_set0_key(pub.get(), rsatest::bn(k["N"]), rsatest::bn(k["E"]), nullptr), 1);
  // Selection 1 has nothing to compare since pub has no d, and that counts as a mismatch. With
  // selection 3 the public halves can be compared and settle the answer, so the missing private
  // half does no harm.
  EXPECT_EQ(match(a.get(), pub.get(), 1), 0);
  EXPECT_EQ(match(a.get(), pub.get(), 3), 1);
}

// The reference handed to load is the address of a variable holding the key pointer, and the size
// is that of the pointer. Success moves the key out, returning it and setting the variable to
// null; a refusal must leave the variable as it was, or the caller would lose its key.
TEST(RsaKeymgmtTable, LoadTakesOnlyItsOwnTypeAtPointerSize) {
  LoadFn *rsa_load = fn<LoadFn>(krvn_rsa_keymgmt_functions, KRVN_FUNC_KEYMGMT_LOAD);
  LoadFn *pss_load = fn<LoadFn>(krvn_rsapss_keymgmt_functions, KRVN_FUNC_KEYMGMT_LOAD);
  Rsa pss = rsakm::typed_key("two-prime 2048", RSA_FLAG_TYPE_RSASSAPSS);
  RSA *var = pss.get();
  // One size below and one above that of a 64-bit pointer, so a check in one direction only would
  // be caught.
  for (size_t wrong : {size_t{3}, size_t{16}}) {
    EXPECT_EQ(pss_load(&var, wrong), nullptr);
    EXPECT_EQ(var, pss.get());
  }
  EXPECT_EQ(rsa_load(&var, sizeof var), nullptr);
  EXPECT_EQ(var, pss.get());
  // The returned pointer is the very same object, not a copy, and no second owner is created: pss
  // still holds the key and releases it once below.
  EXPECT_EQ(pss_load(&var, sizeof var), pss.get());
  EXPECT_EQ(var, nullptr);
  pss.reset();  // the one reference, now load's caller's

  // The mirror case: an RSA key is turned away by the RSA-PSS manager and then taken by its own,
  // from the same untouched variable.
  Rsa plain = rsakm::typed_key("two-prime 2048", RSA_FLAG_TYPE_RSA);
  var = plain.get();
  EXPECT_EQ(pss_load(&var, sizeof var), nullptr);
  EXPECT_EQ(rsa_load(&var, sizeof var), plain.get());
  EXPECT_EQ(var, nullptr);
}

// Selections without bit 1 or 2 yield null rather than an empty key. Bit 2 alone yields a copy
// without the private exponent, and 3 carries over the extra prime as well.
TEST(RsaKeymgmtTable, DupNeedsAKeyPairBit) {
  DupFn *dup = fn<DupFn>(krvn_rsa_keymgmt_functions, KRVN_FUNC_KEYMGMT_DUP);
  Rsa key = rsatest::key_from(rsatest::fixture("three-prime 3072"));
  EXPECT_EQ(dup(key.get(), 0x80), nullptr);
  EXPECT_EQ(dup(key.get(), 4), nullptr);
  Rsa pub(static_cast<RSA *>(dup(key.get(), 2)));
  ASSERT_NE(pub, nullptr);
  EXPECT_EQ(RSA_get0_private_exponent(pub.get()), nullptr);
  EXPECT_EQ(BN_cmp(RSA_get0_modulus(pub.get()), RSA_get0_modulus(key.get())), 0);
  Rsa all(static_cast<RSA *>(dup(key.get(), 3)));
  ASSERT_NE(all, nullptr);
  // The count is of primes beyond the first two, so a three-prime key reports 1.
  EXPECT_EQ(RSA_get_multi_prime_extra_count(all.get()), 1);
  EXPECT_EQ(fn<MatchFn>(krvn_rsa_keymgmt_functions, KRVN_FUNC_KEYMGMT_MATCH)(all.get(), key.get(), 3), 1);
}

// Records the names it is shown and answers 1 only if the first recorded one is "stop". A key
// export starts with "n", so for these tests the answer is a refusal.
int count_and_answer(const KRVN_PARAM params[], void *arg) {
  auto *seen = static_cast<std::vector<std::string> *>(arg);
  for (const KRVN_PARAM *p = params; p->key != nullptr; ++p) seen->push_back(p->key);
  return seen->empty() || seen->front() != "stop" ? 0 : 1;
}

TEST(RsaKeymgmtTable, ExportAnswersTheCallback) {
  ExportFn *exp = fn<ExportFn>(krvn_rsa_keymgmt_functions, KRVN_FUNC_KEYMGMT_EXPORT);
  Rsa key = rsatest::key_from(rsatest::fixture("two-prime 2048"));
  std::vector<std::string> seen;
  // The callback refuses: its 0 is export's, and the array it saw held
  // the public parts only.
  EXPECT_EQ(exp(key.get(), 2, count_and_answer, &seen), 0);
  EXPECT_EQ(seen, (std::vector<std::string>{"n", "e"}));
  // Names gathered by the first export must go, because the final check reads an empty list as
  // proof that the callback was not called for selection 4 or for a null key.
  seen.clear();
  EXPECT_EQ(exp(key.get(), 4, count_and_answer, &seen), 0);
  EXPECT_EQ(exp(nullptr, 3, count_and_answer, &seen), 0);
  EXPECT_TRUE(seen.empty());
}

TEST(RsaKeymgmtTable, RestrictionImportsOnlyIntoRsaPssKeys) {
  ProvCtx prov;
  // The RSA table's import is used for both keys below, so what decides whether a restriction is
  // accepted is the type stamped on the key, not the table it was called through.
  ImportFn *imp = fn<ImportFn>(krvn_rsa_keymgmt_functions, KRVN_FUNC_KEYMGMT_IMPORT);
  const qtest::KatCase &k = rsatest::fixture("two-prime 2048");
  Params p;
  rsakm::add_key(p, k, true);
  // Key parts and restriction travel in one array; the selection decides which of them are read.
  // 0x83 is the key pair (3) plus the other parameters (0x80).
  p.str("digest", "SHA256").num("saltlen", 32);

  // The key comes from the manager's own new entry because that is what stamps the type import
  // looks at.
  Rsa plain(static_cast<RSA *>(fn<NewFn>(krvn_rsa_keymgmt_functions, KRVN_FUNC_KEYMGMT_NEW)(prov.ctx)));
  EXPECT_EQ(imp(plain.get(), 0x83, p.get()), 0);
  // A refused import leaves the key without the restriction it refused.
  EXPECT_EQ(krvn_rsa_pss_params_30_is_default(krvn_rsa_pss_params_30(plain.get())), 1);
  // Without the other-parameters bit the restriction is not read at all.
  EXPECT_EQ(imp(plain.get(), 3, p.get()), 1);
  EXPECT_EQ(krvn_rsa_pss_params_30_is_default(krvn_rsa_pss_params_30(plain.get())), 1);

  Rsa pss(static_cast<RSA *>(fn<NewFn>(krvn_rsapss_keymgmt_functions, KRVN_FUNC_KEYMGMT_NEW)(prov.ctx)));
  EXPECT_EQ(imp(pss.get(), 0x83, p.get()), 1);
  const RSA_PSS_RESTRICTIONS *r = krvn_rsa_pss_params_30(pss.get());
  EXPECT_EQ(krvn_rsa_pss_params_30_digest_nid(r), 672);
  // The mask digest was not named, so it keeps its SHA-1 default.
  EXPECT_EQ(krvn_rsa_pss_params_30_mgf1_digest_nid(r), 64);
  EXPECT_EQ(krvn_rsa_pss_params_30_salt_length(r), 32);

  // Nothing in the key's bits is import's to take.
  Rsa empty(static_cast<RSA *>(fn<NewFn>(krvn_rsa_keymgmt_functions, KRVN_FUNC_KEYMGMT_NEW)(prov.ctx)));
  EXPECT_EQ(imp(empty.get(), 4, p.get()), 0);
  EXPECT_EQ(imp(nullptr, 3, p.get()), 0);
  // An unknown digest is a failed read.
  Params bad;
  bad.str("digest", "no-such-digest");
  EXPECT_EQ(imp(pss.get(), 0x80, bad.get()), 0);
  // The failed read must not disturb the restriction already on the key: it is still the SHA-256
  // one imported above.
  EXPECT_EQ(krvn_rsa_pss_params_30_digest_nid(krvn_rsa_pss_params_30(pss.get())), 672);
}

// A generation context of either manager, freed with this record.
class GenCtx {
 public:
  // A refused init leaves ctx_ null, which get() exposes, so tests can check for refusal on a
  // temporary. The parameters are handed over during construction and the pointer is not kept
  // here.
  GenCtx(const KRVN_DISPATCH *table, int selection, const KRVN_PARAM *params) : table_(table) {
    ctx_ = fn<GenInitFn>(table, KRVN_FUNC_KEYMGMT_GEN_INIT)(prov_.ctx, selection, params);
  }
  // Cleanup runs even if init was refused, so the tests rely on that entry accepting null.
  ~GenCtx() { fn<FreeFn>(table_, KRVN_FUNC_KEYMGMT_GEN_CLEANUP)(ctx_); }
  void *get() const { return ctx_; }
  int set(const KRVN_PARAM *params) { return fn<GenSetFn>(table_, KRVN_FUNC_KEYMGMT_GEN_SET_PARAMS)(ctx_, params); }
  // Wraps the result in an owner, which is empty when generation fails. The context stays usable,
  // so set and gen can be called again on it.
  Rsa gen(KRVN_CALLBACK *cb, void *arg) {
    return Rsa(static_cast<RSA *>(fn<GenFn>(table_, KRVN_FUNC_KEYMGMT_GEN)(ctx_, cb, arg)));
  }

 private:
  // Declared first, so the provider context exists before init uses it and is destroyed after the
  // destructor body has cleaned up the generation context.
  ProvCtx prov_;
  const KRVN_DISPATCH *table_;
  void *ctx_ = nullptr;
};

// What progress keeps between calls; passed to it as the callback argument.
struct Reports {
  int calls = 0;
  // The count is raised before it is compared, so it starts at 1 and -1 never matches: generation
  // runs to its end.
  int stop_after = -1;  // answer 0 at this call
  bool well_formed = true;
};

int progress(const KRVN_PARAM params[], void *arg) {
  auto *r = static_cast<Reports *>(arg);
  ++r->calls;
  int v = 0;
  // Once false it stays false, so one malformed report is remembered to the end. The values read
  // into v are ignored; what counts is that both records are integers, in this order, with nothing
  // after them.
  r->well_formed = r->well_formed && params[0].key != nullptr && std::string(params[0].key) == "potential" &&
                   KRVN_PARAM_get_int(&params[0], &v) == 1 && params[1].key != nullptr &&
                   std::string(params[1].key) == "iteration" && KRVN_PARAM_get_int(&params[1], &v) == 1 &&
                   params[2].key == nullptr;
  return r->calls == r->stop_after ? 0 : 1;
}

TEST(RsaKeymgmtTable, GenerationNeedsAKeyPairAndAtLeast512Bits) {
  // 4 and 0x84 name no half of a key pair, so init itself refuses and no context is made.
  EXPECT_EQ(GenCtx(krvn_rsa_keymgmt_functions, 4, nullptr).get(), nullptr);
  EXPECT_EQ(GenCtx(krvn_rsapss_keymgmt_functions, 0x84, nullptr).get(), nullptr);

  Params small;
  // One bit below the limit; 512 is accepted further down, which pins the boundary from both
  // sides.
  small.size("bits", 511);
  // Empties the queue so that the records drained below come from this init alone.
  ERR_clear_error();
  EXPECT_EQ(GenCtx(krvn_rsa_keymgmt_functions, 3, small.get()).get(), nullptr);
  const std::vector<qtest::ErrRecord> errs = qtest::drain_errors();
  ASSERT_FALSE(errs.empty());
  EXPECT_EQ(ERR_GET_LIB(errs.back().code), ERR_LIB_PROV);
  EXPECT_EQ(ERR_GET_REASON(errs.back().code), PROV_R_KEY_SIZE_TOO_SMALL);
  // The recorded function and file names are part of what is checked, so renaming the function or
  // moving it changes the result of this test.
  EXPECT_EQ(errs.back().func, "rsa_gen_set_params");
  EXPECT_EQ(errs.back().file, "providers/implementations/keymgmt/rsa_kmgmt");

  // A refused size leaves the one set before in place.
  Params ok;
  ok.size("bits", 512);
  GenCtx g(krvn_rsa_keymgmt_functions, 3, ok.get());
  ASSERT_NE(g.get(), nullptr);
  // The context holds 512 from init. The attempt to set 511 fails and the generated modulus below
  // is still 512 bits. A null array sets nothing and succeeds.
  EXPECT_EQ(g.set(small.get()), 0);
  EXPECT_EQ(g.set(nullptr), 1);
  Reports reports;
  Rsa key = g.gen(progress, &reports);
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(RSA_modulus_bits(key.get()), 512);
  EXPECT_EQ(RSA_test_flag_bits(key.get(), RSA_FLAG_TYPE_MASK), RSA_FLAG_TYPE_RSA);
  EXPECT_GT(reports.calls, 0);
  EXPECT_TRUE(reports.well_formed);
  EXPECT_EQ(krvn_rsa_validate_pairwise(key.get()), 1);
}

TEST(RsaKeymgmtTable, ProgressCallbackStopsGeneration) {
  Params p;
  p.size("bits", 512);
  GenCtx g(krvn_rsa_keymgmt_functions, 3, p.get());
  Reports reports;
  reports.stop_after = 1;
  EXPECT_EQ(g.gen(progress, &reports), nullptr);
  // Exactly one call: a 0 from the callback ends generation at once instead of leading to another
  // try.
  EXPECT_EQ(reports.calls, 1);
}

TEST(RsaKeymgmtTable, GenerationTakesPrimesAndExponent) {
  Params p;
  p.size("bits", 1024).size("primes", 3).bn("e", "3");
  GenCtx g(krvn_rsa_keymgmt_functions, 3, p.get());
  Reports reports;
  Rsa key = g.gen(progress, &reports);
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(RSA_modulus_bits(key.get()), 1024);
  EXPECT_EQ(RSA_get_multi_prime_extra_count(key.get()), 1);
  // The default exponent would not pass here, so this shows that the requested 3 was used.
  EXPECT_TRUE(BN_is_word(RSA_get0_public_exponent(key.get()), 3));
  EXPECT_EQ(krvn_rsa_validate_pairwise(key.get()), 1);
  // The generator's own limits: a 1024-bit modulus takes three primes at most.
  Params four;
  four.size("primes", 4);
  // Setting four primes succeeds because the count is not weighed against the size at that point;
  // the context still holds 1024 bits, and gen is where the combination is refused. The callback
  // never asks to stop, so it is not the cause.
  ASSERT_EQ(g.set(four.get()), 1);
  EXPECT_EQ(g.gen(progress, &reports), nullptr);
}

TEST(RsaKeymgmtTable, OnlyRsaPssGenerationReadsARestriction) {
  // Both managers get the same array. The RSA one ignores the digest and still generates, while
  // the RSA-PSS one turns it into a restriction on the new key.
  Params p;
  p.size("bits", 512).str("digest", "SHA256");
  using Row = std::pair<const KRVN_DISPATCH *, bool>;
  for (auto [table, restricted] : {Row{krvn_rsa_keymgmt_functions, false}, Row{krvn_rsapss_keymgmt_functions, true}}) {
    GenCtx g(table, 3, p.get());
    ASSERT_NE(g.get(), nullptr);
    Reports reports;
    Rsa key = g.gen(progress, &reports);
    ASSERT_NE(key, nullptr);
    const RSA_PSS_RESTRICTIONS *r = krvn_rsa_pss_params_30(key.get());
    EXPECT_EQ(krvn_rsa_pss_params_30_is_default(r), restricted ? 0 : 1);
    if (restricted) {
      EXPECT_EQ(RSA_test_flag_bits(key.get(), RSA_FLAG_TYPE_MASK), RSA_FLAG_TYPE_RSASSAPSS);
      EXPECT_EQ(krvn_rsa_pss_params_30_digest_nid(r), 672);
      // The rest of the restriction keeps the defaults it started from.
      EXPECT_EQ(krvn_rsa_pss_params_30_mgf1_digest_nid(r), 64);
      EXPECT_EQ(krvn_rsa_pss_params_30_salt_length(r), 20);
    }
  }
  Params bad;
  bad.str("mgf", "not-mgf1");
  // The RSA-PSS manager reads the mask function name at init and refuses an unknown one. The RSA
  // manager does not read it, so the same array gives it a context; no key needs to be generated
  // to show this.
  EXPECT_EQ(GenCtx(krvn_rsapss_keymgmt_functions, 3, bad.get()).get(), nullptr);
  EXPECT_NE(GenCtx(krvn_rsa_keymgmt_functions, 3, bad.get()).get(), nullptr);
}

TEST(RsaKeymgmtTable, GetParamsFailsOnlyForWhatItCannotAnswer) {
  ProvCtx prov;
  GetFn *get = fn<GetFn>(krvn_rsa_keymgmt_functions, KRVN_FUNC_KEYMGMT_GET_PARAMS);
  void *empty = fn<NewFn>(krvn_rsa_keymgmt_functions, KRVN_FUNC_KEYMGMT_NEW)(prov.ctx);
  // A marker value: it must still be -1 at the end, which shows that neither the refused size
  // query nor the unknown name wrote to it.
  int bits = -1;
  KRVN_PARAM ask_bits[] = {KRVN_PARAM_construct_int("bits", &bits), KRVN_PARAM_construct_end()};
  // A new key has no modulus, so its size cannot be answered and the call fails.
  EXPECT_EQ(get(empty, ask_bits), 0);
  char name[16] = "";
  KRVN_PARAM ask_digest[] = {KRVN_PARAM_construct_utf8_string("default-digest", name, sizeof name),
                             KRVN_PARAM_construct_int("unknown", &bits), KRVN_PARAM_construct_end()};
  // The default digest does not depend on key material, so even an empty key answers it, and a
  // name the manager does not know is passed over without failing the call.
  EXPECT_EQ(get(empty, ask_digest), 1);
  EXPECT_STREQ(name, "SHA256");
  EXPECT_EQ(bits, -1);
  // Too small a buffer for a known record fails the whole call.
  char tiny[3] = "";
  // "SHA256" takes six characters, more than the three bytes offered.
  KRVN_PARAM ask_tiny[] = {KRVN_PARAM_construct_utf8_string("default-digest", tiny, sizeof tiny),
                           KRVN_PARAM_construct_end()};
  EXPECT_EQ(get(empty, ask_tiny), 0);
  fn<FreeFn>(krvn_rsa_keymgmt_functions, KRVN_FUNC_KEYMGMT_FREE)(empty);
}

}  // namespace
