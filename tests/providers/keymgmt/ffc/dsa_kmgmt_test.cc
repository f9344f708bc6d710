// The DSA key manager: parameter validation against published and altered
// parameter sets, the choice of the FIPS 186 revision, the generation
// types, what export and import carry, and the seeds' wiping.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crypto/dsa/dsa_local.h"
#include "include/internal/dsa.h"
#include "include/internal/ffc.h"
#include "include/korvane/dsa.h"
#include "include/korvane/err.h"
#include "tests/providers/keymgmt/ffc/ffc_kmgmt_support.h"
#include "tests/support/err_records.h"
#include "tests/support/freed_secrets.h"
#include "tests/support/fresh_opener.h"
#include "tests/support/kat_file.h"

namespace {

using ffckm::Entry;
using ffckm::fn;

// Drives the DSA key manager mostly through its dispatch table, where each operation is fetched by
// number and cast to a function type, so the number and the type named at a call must agree. The
// published parameter sets take the longer path through EVP, as keys imported from a parameter
// array. Generation contexts live in Gen, but the keys that come out are plain DSA pointers which
// the tests release themselves. The wiping test works through state shared in qtest::freed, so the
// moment at which its secret is set or cleared decides what is counted.
const KRVN_DISPATCH *const kDsa = krvn_dsa_keymgmt_functions;

// Answers 1 to every progress report, so a generation is never asked to stop.
int no_progress(const KRVN_PARAM *, void *) { return 1; }

// Ties a generation context to a scope: the constructor runs the manager's init and the destructor
// its cleanup.
struct Gen {
  void *ctx;
  explicit Gen(int selection, const std::vector<Entry> &settings = {}) {
    // The array is released when the constructor returns, so the context has to keep its own copy
    // of any setting that run needs later.
    ffckm::Params params = ffckm::build(settings);
    ctx = fn<KRVN_FUNC_keymgmt_gen_init_fn>(kDsa, 2)(nullptr, selection, params.get());
  }
  ~Gen() { fn<KRVN_FUNC_keymgmt_gen_cleanup_fn>(kDsa, 7)(ctx); }
  // The caller owns the key and frees it with DSA_free; cleaning up the context does not release
  // it.
  DSA *run() { return static_cast<DSA *>(fn<KRVN_FUNC_keymgmt_gen_fn>(kDsa, 6)(ctx, no_progress, nullptr)); }
};

// Reads the flag that generation left in the parameters, which shows the chosen rules without
// running a validation.
bool legacy(const DSA *dsa) { return (dsa->params.flags & FFC_PARAM_FLAG_VALIDATE_LEGACY) != 0; }

TEST(DsaKeymgmt, ParameterSetsValidateAsPublished) {
  const auto cases = qtest::read_kat(std::string(QUORIX_VECTORS_DIR) + "/ffc_keymgmt/dsa_pqg.txt");
  auto *validate = fn<KRVN_FUNC_keymgmt_validate_fn>(kDsa, 22);
  for (const qtest::KatCase &c : cases) {
    SCOPED_TRACE(c["name"]);
    std::vector<Entry> entries = {{Entry::kBn, "p", c["p"]},
                                  {Entry::kBn, "q", c["q"]},
                                  {Entry::kBn, "g", c["g"]},
                                  {Entry::kInt, "validate-legacy", c["legacy"]}};
    // In FIPS 186 the counter records how far the search from the seed went before p was found, so
    // the two are passed together or not at all.
    if (c.has("seed")) {
      entries.push_back({Entry::kOctets, "seed", c["seed"]});
      entries.push_back({Entry::kInt, "pcounter", c["pcounter"]});
    }
    // The selection is 4 for the domain parameters plus 0x80 for the other parameters, with no
    // key-pair bit.
    ffckm::Pkey pk = ffckm::from_data("DSA", 4 | 0x80, ffckm::build(entries).get());
    // Altered sets must import as well, since the refusal has to come from the check below and not
    // from the import.
    ASSERT_NE(pk, nullptr);
    ffckm::PkeyCtx ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, pk.get(), nullptr));
    EXPECT_EQ(EVP_PKEY_param_check(ctx.get()), c["result"] == "pass" ? 1 : 0);
    // A refused set may leave error records, which must not carry over into the next case.
    ERR_clear_error();
  }
  // The certtool keys, whole, once in the manager.
  for (const char *file : {"dsa/certtool_dsa1024_priv.der", "dsa/certtool_dsa2048_priv.der"}) {
    DSA *dsa = ffckeys::certtool_dsa(file);
    // 0x87 joins the domain parameters (4), the key pair (3) and the other parameters (0x80), so
    // the key values are checked along with p, q and g.
    EXPECT_EQ(validate(dsa, 0x87, KRVN_KEYMGMT_VALIDATE_FULL_CHECK), 1) << file;
    EXPECT_EQ(validate(dsa, 0x87, KRVN_KEYMGMT_VALIDATE_QUICK_CHECK), 1) << file;
    DSA_free(dsa);
  }
}

// Below 2048 bits the default is FIPS 186-2, whose parameters then
// validate by the older rules; from 2048 on FIPS 186-4 (shown on a
// template, which needs no generation).
TEST(DsaKeymgmt, DefaultTypeFollowsTheSize) {
  // Selection 7 asks for parameters (4) and a key pair (3). No "type" entry is given, so the size
  // alone decides.
  Gen small(7, {{Entry::kInt, "pbits", "1024"}, {Entry::kInt, "qbits", "160"}});
  DSA *dsa = small.run();
  ASSERT_NE(dsa, nullptr);
  EXPECT_TRUE(legacy(dsa));
  EXPECT_EQ(DSA_bits(dsa), 1024);
  EXPECT_EQ(BN_num_bits(DSA_get0_subprime(dsa)), 160);
  EXPECT_NE(dsa->params.seed, nullptr);
  EXPECT_EQ(fn<KRVN_FUNC_keymgmt_validate_fn>(kDsa, 22)(dsa, 0x87, KRVN_KEYMGMT_VALIDATE_FULL_CHECK), 1);

  DSA *templ = ffckeys::certtool_dsa("dsa/certtool_dsa2048_priv.der");
  // The template has 2048 bits both times and only the pbits setting changes. With "1024" the key
  // is marked legacy although its p is the template's, so the choice follows the setting and not
  // the prime in use.
  for (const char *pbits : {"2048", "1024"}) {
    Gen keygen(3, {{Entry::kInt, "pbits", pbits}});
    ASSERT_EQ(fn<KRVN_FUNC_keymgmt_gen_set_template_fn>(kDsa, 3)(keygen.ctx, templ), 1);
    DSA *key = keygen.run();
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(legacy(key), std::string(pbits) == "1024") << pbits;
    EXPECT_EQ(BN_cmp(DSA_get0_prime(key), DSA_get0_prime(templ)), 0);
    EXPECT_NE(DSA_get0_private_key(key), nullptr);
    DSA_free(key);
  }
  // Without a template or parameter generation there is nothing to make a
  // key over.
  EXPECT_EQ(Gen(3).run(), nullptr);
  DSA_free(templ);
  DSA_free(dsa);
  ERR_clear_error();
}

TEST(DsaKeymgmt, GenerationTypesIgnoreCase) {
  struct Case {
    const char *type;
    bool ok;
  } cases[] = {{"FIPS186_4", true}, {"fips186_2", true}, {"Default", true}, {"group", false}, {"generator", false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.type);
    // Old records would upset the count below, which expects none for an accepted type and exactly
    // one for a refused type.
    ERR_clear_error();
    // Each type gets a new context, so one accepted earlier cannot influence the next answer.
    Gen g(4);
    ffckm::Params params = ffckm::build({{Entry::kText, "type", c.type}});
    EXPECT_EQ(fn<KRVN_FUNC_keymgmt_gen_set_params_fn>(kDsa, 4)(g.ctx, params.get()), c.ok ? 1 : 0);
    const auto errors = qtest::drain_errors();
    ASSERT_EQ(errors.size(), c.ok ? 0u : 1u);
    if (c.ok) continue;
    EXPECT_EQ(ERR_GET_REASON(errors[0].code), ERR_GET_REASON(ERR_R_PASSED_INVALID_ARGUMENT));
    EXPECT_EQ(errors[0].func, "dsa_gen_set_params");
    EXPECT_EQ(errors[0].file, "providers/implementations/keymgmt/dsa_kmgmt");
  }
  // An array holding only the terminator asks for nothing. That succeeds on a real context, but a
  // null context is refused even then.
  KRVN_PARAM q[] = {KRVN_PARAM_construct_end()};
  Gen g(4);
  EXPECT_EQ(fn<KRVN_FUNC_keymgmt_gen_get_params_fn>(kDsa, 15)(g.ctx, q), 1);
  EXPECT_EQ(fn<KRVN_FUNC_keymgmt_gen_get_params_fn>(kDsa, 15)(nullptr, q), 0);
}

// Copies the names into strings, so the list stays valid after the exporter has released its
// array. The array must not be null.
std::vector<std::string> keys_in(const KRVN_PARAM *p) {
  std::vector<std::string> out;
  for (; p->key != nullptr; ++p) out.emplace_back(p->key);
  return out;
}

// Replaces the whole list instead of adding to it, so one vector can serve several exports in a
// row.
int record_keys(const KRVN_PARAM params[], void *arg) {
  *static_cast<std::vector<std::string> *>(arg) = keys_in(params);
  return 1;
}

bool contains(const std::vector<std::string> &v, const char *key) {
  for (const auto &k : v)
    if (k == key) return true;
  return false;
}

TEST(DsaKeymgmt, ExportImportAndSizes) {
  DSA *dsa = ffckeys::certtool_dsa("dsa/certtool_dsa2048_priv.der");
  auto *xport = fn<KRVN_FUNC_keymgmt_export_fn>(kDsa, 42);
  std::vector<std::string> keys;
  ASSERT_EQ(xport(dsa, 4, record_keys, &keys), 1);
  EXPECT_TRUE(contains(keys, "p") && contains(keys, "q") && contains(keys, "g"));
  EXPECT_FALSE(contains(keys, "pub") || contains(keys, "priv"));
  // Selection 3 lists the private value before the public one and, without bit 4, no domain
  // parameters; selection 2 must not let the private value out.
  ASSERT_EQ(xport(dsa, 3, record_keys, &keys), 1);
  EXPECT_EQ(keys, (std::vector<std::string>{"priv", "pub"}));
  ASSERT_EQ(xport(dsa, 2, record_keys, &keys), 1);
  EXPECT_EQ(keys, (std::vector<std::string>{"pub"}));

  int bits = 0, sec = 0, max = 0;
  char digest[16] = {};
  KRVN_PARAM q[] = {KRVN_PARAM_construct_int("bits", &bits), KRVN_PARAM_construct_int("security-bits", &sec),
                    KRVN_PARAM_construct_int("max-size", &max),
                    KRVN_PARAM_construct_utf8_string("default-digest", digest, sizeof digest),
                    KRVN_PARAM_construct_end()};
  auto *get = fn<KRVN_FUNC_keymgmt_get_params_fn>(kDsa, 11);
  ASSERT_EQ(get(dsa, q), 1);
  EXPECT_EQ(bits, 2048);
  EXPECT_EQ(sec, 112);
  EXPECT_EQ(max, DSA_size(dsa));
  EXPECT_STREQ(digest, "SHA256");
  void *empty = fn<KRVN_FUNC_keymgmt_new_fn>(kDsa, 1)(nullptr);
  // The same array is used again, so max still holds the first key's size. Reading 0 afterwards
  // proves that an empty key writes the value and does not just skip it.
  ASSERT_EQ(get(empty, q), 1);
  EXPECT_EQ(max, 0);

  // Domain parameters alone under a key-pair selection: accepted, no values.
  const BIGNUM *p = nullptr, *qq = nullptr, *g = nullptr;
  // These pointers are borrowed from dsa and must not be freed; the array is built from their
  // hexadecimal text.
  DSA_get0_pqg(dsa, &p, &qq, &g);
  ffckm::Params domain = ffckm::build(
      {{Entry::kBn, "p", qtest::hex_of(p)}, {Entry::kBn, "q", qtest::hex_of(qq)}, {Entry::kBn, "g", qtest::hex_of(g)}});
  EXPECT_EQ(fn<KRVN_FUNC_keymgmt_import_fn>(kDsa, 40)(empty, 3, domain.get()), 1);
  EXPECT_EQ(DSA_get0_public_key(static_cast<DSA *>(empty)), nullptr);
  EXPECT_EQ(DSA_get0_private_key(static_cast<DSA *>(empty)), nullptr);
  // The match on selection 4 shows that p, q and g were taken in although the import asked only
  // for 3. Selection 2 then fails, because only one of the two keys has a public value.
  EXPECT_EQ(fn<KRVN_FUNC_keymgmt_match_fn>(kDsa, 23)(empty, dsa, 4), 1);
  EXPECT_EQ(fn<KRVN_FUNC_keymgmt_match_fn>(kDsa, 23)(empty, dsa, 2), 0);
  DSA_free(static_cast<DSA *>(empty));
  DSA_free(dsa);
}

// A seed leaves no copy in freed memory, neither when replaced nor when
// the generation context goes.
TEST(DsaKeymgmtWipe, SeedsAreWipedWhenReplacedAndFreed) {
  qtest::FreshOpener opener;
  ASSERT_EQ(qtest::freed::install(), 1);
  const std::string first = "5EED5EED0123456789ABCDEF0123456789ABCDEF";
  const std::string second = "C0FFEEC0FFEE0123456789ABCDEF0123456789AB";
  for (const KRVN_DISPATCH *table : {kDsa, krvn_dhx_keymgmt_functions}) {
    ffckm::Params one = ffckm::build({{Entry::kOctets, "seed", first}});
    ffckm::Params two = ffckm::build({{Entry::kOctets, "seed", second}});
    void *ctx = fn<KRVN_FUNC_keymgmt_gen_init_fn>(table, 2)(nullptr, 4, one.get());
    ASSERT_NE(ctx, nullptr);
    // Set only now, because building the arrays has already freed working copies of both seeds,
    // which would otherwise be counted against the manager.
    qtest::freed::secret = ffckm::unhex(first);
    ASSERT_EQ(fn<KRVN_FUNC_keymgmt_gen_set_params_fn>(table, 4)(ctx, two.get()), 1);
    // Nothing here resets the count between checks, so a copy left by the first table fails the
    // later checks too.
    EXPECT_EQ(qtest::freed::leaks, 0) << "the replaced seed was left in freed memory";
    qtest::freed::secret = ffckm::unhex(second);
    fn<KRVN_FUNC_keymgmt_gen_cleanup_fn>(table, 7)(ctx);
    EXPECT_EQ(qtest::freed::leaks, 0) << "the seed was left in freed memory";
    // The arrays one and two still hold both seeds and are freed at the end of this pass. Clearing
    // the secret first keeps their release out of the count.
    qtest::freed::secret.clear();
  }
}

}  // namespace
