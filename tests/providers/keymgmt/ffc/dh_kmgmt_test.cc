// The DH and DHX key managers: named groups without generation, the
// generation settings each accepts or refuses, safe-prime generation with
// its progress reports, import rules, the encoded public value and the
// checks.
#include <gtest/gtest.h>

#include <string>

#include "include/internal/dh.h"
#include "include/korvane/dh.h"
#include "include/korvane/err.h"
#include "tests/providers/keymgmt/ffc/ffc_kmgmt_support.h"
#include "tests/support/err_records.h"
#include "tests/support/kat_file.h"

namespace {

using ffckm::Entry;
using ffckm::fn;

const qtest::KatCase &ffdhe2048() {
  // Read on first use and kept for the rest of the run, so the returned reference stays valid.
  // at(0) throws if the file holds no case.
  static const std::vector<qtest::KatCase> cases =
      qtest::read_kat(std::string(QUORIX_VECTORS_DIR) + "/ffc_keymgmt/ffdhe.txt");
  return cases.at(0);
}

// Owns a generation context and cleans it up on each way out of a scope, including after a failed
// gen-init, when ctx is null. A copy would clean up the same context twice.
struct GenCtx {
  const KRVN_DISPATCH *table;
  void *ctx;
  ~GenCtx() { fn<KRVN_FUNC_keymgmt_gen_cleanup_fn>(table, 7)(ctx); }
};

// Progress callback that checks each report carries both integers and adds one to the counter
// behind arg. Returning 1 lets generation go on.
int count_progress(const KRVN_PARAM params[], void *arg) {
  int potential = -1, iteration = -1;
  EXPECT_EQ(KRVN_PARAM_get_int(KRVN_PARAM_locate_const(params, "potential"), &potential), 1);
  EXPECT_EQ(KRVN_PARAM_get_int(KRVN_PARAM_locate_const(params, "iteration"), &iteration), 1);
  *static_cast<int *>(arg) += 1;
  return 1;
}
int stop_progress(const KRVN_PARAM *, void *) { return 0; }

// Runs gen-init with the settings, then gen. Null means that either step failed. On success the
// caller owns the key and must release it with DH_free. The context is cleaned up on return,
// before params, which was declared first.
DH *generate(const KRVN_DISPATCH *table, int selection, const std::vector<Entry> &settings,
             KRVN_CALLBACK *cb = count_progress, int *reports = nullptr) {
  ffckm::Params params = ffckm::build(settings);
  GenCtx g{table, fn<KRVN_FUNC_keymgmt_gen_init_fn>(table, 2)(nullptr, selection, params.get())};
  if (g.ctx == nullptr) return nullptr;
  // count_progress writes through its argument unconditionally, so a caller that wants no count
  // still needs a real integer behind it.
  int ignored = 0;
  return static_cast<DH *>(fn<KRVN_FUNC_keymgmt_gen_fn>(table, 6)(g.ctx, cb, reports != nullptr ? reports : &ignored));
}

TEST(DhKeymgmt, NamedGroupKeyWithoutParameterGeneration) {
  ffckm::PkeyCtx ctx(EVP_PKEY_CTX_new_from_name(nullptr, "DH", nullptr));
  ASSERT_NE(ctx, nullptr);
  // Key generation is started directly, with no parameter generation before it; the group name set
  // below supplies the parameters.
  ASSERT_EQ(EVP_PKEY_keygen_init(ctx.get()), 1);
  char group[] = "ffdhe2048";
  KRVN_PARAM set[] = {KRVN_PARAM_construct_utf8_string("group", group, 0), KRVN_PARAM_construct_end()};
  ASSERT_EQ(EVP_PKEY_CTX_set_params(ctx.get(), set), 1);
  EVP_PKEY *raw = nullptr;
  ASSERT_EQ(EVP_PKEY_generate(ctx.get(), &raw), 1);
  ffckm::Pkey pk(raw);
  BIGNUM *p = nullptr;
  ASSERT_EQ(EVP_PKEY_get_bn_param(pk.get(), "p", &p), 1);
  // The prime must be the published one for the group, which shows that it was looked up and not
  // generated.
  EXPECT_EQ(qtest::hex_of(p), ffdhe2048()["p"]);
  // The getter allocated this number because p was null, so the test frees it.
  BN_free(p);
  char name[32] = {};
  EXPECT_EQ(EVP_PKEY_get_utf8_string_param(pk.get(), "group", name, sizeof name, nullptr), 1);
  EXPECT_STREQ(name, "ffdhe2048");
  ffckm::PkeyCtx check(EVP_PKEY_CTX_new_from_pkey(nullptr, pk.get(), nullptr));
  EXPECT_EQ(EVP_PKEY_check(check.get()), 1);

  // The size alone picks a group; a size with none fails, and so does a
  // key on a group whose private length cannot fit.
  DH *by_size = generate(krvn_dh_keymgmt_functions, 3, {{Entry::kText, "type", "group"}});
  ASSERT_NE(by_size, nullptr);
  EXPECT_EQ(DH_get_nid(by_size), 1126);
  DH_free(by_size);
  // 1024 bits has no named group to pick. In the next call a private length of 4096 bits cannot
  // fit a 2048-bit group.
  EXPECT_EQ(generate(krvn_dh_keymgmt_functions, 3, {{Entry::kText, "type", "group"}, {Entry::kInt, "pbits", "1024"}}),
            nullptr);
  EXPECT_EQ(
      generate(krvn_dh_keymgmt_functions, 7, {{Entry::kText, "group", "ffdhe2048"}, {Entry::kInt, "priv_len", "4096"}}),
      nullptr);
  // generate() returns the same null for both failures. Their error records are dropped so that
  // they do not reach a later test.
  ERR_clear_error();
}

// Each refused setting is recorded against the function that refuses it.
TEST(DhKeymgmt, GenerationSettingsEachManagerRefuses) {
  // One setting tried on one manager, with the reason and the function expected in the error
  // record. Accepted settings have neither.
  struct Case {
    const KRVN_DISPATCH *table;
    Entry setting;
    int reason;  // 0: accepted
    const char *func;
  };
  // Settings known to both managers, type and group, are refused in the common function. qbits and
  // seed are refused by the DH manager's own function, and safeprime-generator by the DHX one.
  // Several of the refused settings also appear with the other manager, where they are accepted.
  const Case cases[] = {
      {krvn_dh_keymgmt_functions,
       {Entry::kText, "type", "fips186_4"},
       ERR_R_PASSED_INVALID_ARGUMENT,
       "dh_gen_common_set_params"},
      {krvn_dhx_keymgmt_functions, {Entry::kText, "type", "fips186_4"}, 0, nullptr},
      {krvn_dhx_keymgmt_functions,
       {Entry::kText, "type", "generator"},
       ERR_R_PASSED_INVALID_ARGUMENT,
       "dh_gen_common_set_params"},
      {krvn_dh_keymgmt_functions, {Entry::kText, "type", "default"}, 0, nullptr},
      {krvn_dh_keymgmt_functions,
       {Entry::kText, "group", "ffdhe1000"},
       ERR_R_PASSED_INVALID_ARGUMENT,
       "dh_gen_common_set_params"},
      {krvn_dh_keymgmt_functions, {Entry::kInt, "qbits", "224"}, ERR_R_PASSED_INVALID_ARGUMENT, "dh_gen_set_params"},
      {krvn_dh_keymgmt_functions, {Entry::kOctets, "seed", "0102"}, ERR_R_PASSED_INVALID_ARGUMENT, "dh_gen_set_params"},
      {krvn_dhx_keymgmt_functions, {Entry::kInt, "qbits", "224"}, 0, nullptr},
      {krvn_dhx_keymgmt_functions, {Entry::kInt, "safeprime-generator", "5"}, ERR_R_UNSUPPORTED, "dhx_gen_set_params"},
      {krvn_dh_keymgmt_functions, {Entry::kInt, "safeprime-generator", "5"}, 0, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.setting.key + "=" + c.setting.value);
    ERR_clear_error();
    ffckm::Params params = ffckm::build({c.setting});
    // A new context for each row, so no setting carries over to the next. It starts without
    // parameters, which leaves set-params as the first place to see the setting.
    GenCtx g{c.table, fn<KRVN_FUNC_keymgmt_gen_init_fn>(c.table, 2)(nullptr, 4, nullptr)};
    ASSERT_NE(g.ctx, nullptr);
    EXPECT_EQ(fn<KRVN_FUNC_keymgmt_gen_set_params_fn>(c.table, 4)(g.ctx, params.get()), c.reason == 0 ? 1 : 0);
    const auto errors = qtest::drain_errors();
    if (c.reason == 0) {
      // An accepted setting must not leave a stray record behind.
      EXPECT_TRUE(errors.empty());
      continue;
    }
    // Fatal, because the lines below index the first record.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(ERR_GET_LIB(errors[0].code), ERR_LIB_PROV);
    EXPECT_EQ(ERR_GET_REASON(errors[0].code), ERR_GET_REASON(c.reason));
    EXPECT_EQ(errors[0].func, c.func);
    EXPECT_EQ(errors[0].file, "providers/implementations/keymgmt/dh_kmgmt");
    // gen-init with the same setting fails and frees its context.
    EXPECT_EQ(fn<KRVN_FUNC_keymgmt_gen_init_fn>(c.table, 2)(nullptr, 4, params.get()), nullptr);
    ERR_clear_error();
  }
}

// A small safe-prime generation reports its progress, and a callback that
// answers 0 stops it.
TEST(DhKeymgmt, SafePrimeGenerationRelaysProgress) {
  int reports = 0;
  DH *dh =
      generate(krvn_dh_keymgmt_functions, 7, {{Entry::kInt, "pbits", "512"}, {Entry::kInt, "safeprime-generator", "2"}},
               count_progress, &reports);
  ASSERT_NE(dh, nullptr);
  // The search is random, so the number of reports varies; only that there were some can be
  // checked.
  EXPECT_GT(reports, 0);
  EXPECT_EQ(BN_num_bits(DH_get0_prime(dh)), 512);
  // The generator is the one asked for by safeprime-generator.
  EXPECT_TRUE(BN_is_word(DH_get0_generator(dh), 2));
  EXPECT_EQ(DH_test_flags(dh, DH_FLAG_TYPE_MASK), DH_FLAG_TYPE_DH);
  auto *validate = fn<KRVN_FUNC_keymgmt_validate_fn>(krvn_dh_keymgmt_functions, 22);
  // 0x87 is 0x80 + 4 + 2 + 1: other parameters, domain parameters, public and private key
  // together.
  EXPECT_EQ(validate(dh, 0x87, KRVN_KEYMGMT_VALIDATE_FULL_CHECK), 1);
  DH_free(dh);
  // Selection 4 asks for parameters alone. The callback answers 0 to its first report, and the
  // abandoned search yields null.
  EXPECT_EQ(generate(krvn_dh_keymgmt_functions, 4, {{Entry::kInt, "pbits", "512"}}, stop_progress), nullptr);
  ERR_clear_error();
}

// X9.42 parameters derived from a seed by FIPS 186-4 validate as such; a
// key made over them as a template keeps the group but, as the context
// holds no seed of its own, not the template's seed.
TEST(DhKeymgmt, DerivedParametersAndTemplates) {
  DH *params =
      generate(krvn_dhx_keymgmt_functions, 4,
               {{Entry::kText, "type", "fips186_4"}, {Entry::kInt, "pbits", "1024"}, {Entry::kInt, "qbits", "160"}});
  ASSERT_NE(params, nullptr);
  EXPECT_EQ(DH_test_flags(params, DH_FLAG_TYPE_MASK), DH_FLAG_TYPE_DHX);
  EXPECT_EQ(BN_num_bits(DH_get0_subprime(params)), 160);
  // Derivation keeps its seed with the parameters, which is what makes the missing seed on the key
  // below meaningful.
  ASSERT_NE(krvn_dh_ffc_params(params)->seed, nullptr);
  auto *validate = fn<KRVN_FUNC_keymgmt_validate_fn>(krvn_dhx_keymgmt_functions, 22);
  EXPECT_EQ(validate(params, 4, KRVN_KEYMGMT_VALIDATE_FULL_CHECK), 1);

  // No settings at all: with selection 3, a key pair only, the group has to come from the
  // template.
  ffckm::Params none = ffckm::build({});
  GenCtx g{krvn_dhx_keymgmt_functions,
           fn<KRVN_FUNC_keymgmt_gen_init_fn>(krvn_dhx_keymgmt_functions, 2)(nullptr, 3, none.get())};
  ASSERT_NE(g.ctx, nullptr);
  // The template must be in place before gen runs, since nothing else in this context names a
  // group.
  ASSERT_EQ(fn<KRVN_FUNC_keymgmt_gen_set_template_fn>(krvn_dhx_keymgmt_functions, 3)(g.ctx, params), 1);
  int reports = 0;
  DH *key =
      static_cast<DH *>(fn<KRVN_FUNC_keymgmt_gen_fn>(krvn_dhx_keymgmt_functions, 6)(g.ctx, count_progress, &reports));
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(BN_cmp(DH_get0_prime(key), DH_get0_prime(params)), 0);
  EXPECT_EQ(krvn_dh_ffc_params(key)->seed, nullptr);
  EXPECT_EQ(validate(key, 3, KRVN_KEYMGMT_VALIDATE_FULL_CHECK), 1);
  // Matching on the domain parameters succeeds although only one side has a seed, so the seed is
  // not part of the comparison.
  EXPECT_EQ(fn<KRVN_FUNC_keymgmt_match_fn>(krvn_dhx_keymgmt_functions, 23)(key, params, 4), 1);
  DH_free(key);
  // g is cleaned up at the end of the scope, after this, so its cleanup cannot rely on the
  // template still being alive.
  DH_free(params);
}

TEST(DhKeymgmt, ImportNeedsTheGroupAndMatchIgnoresQ) {
  const qtest::KatCase &group = ffdhe2048();
  // Both arrays carry a generator and a private value; only the second has the prime.
  ffckm::Params no_p = ffckm::build({{Entry::kBn, "g", "02"}, {Entry::kBn, "priv", "1234567890ABCDEF"}});
  ffckm::Params with_p =
      ffckm::build({{Entry::kBn, "p", group["p"]}, {Entry::kBn, "g", "02"}, {Entry::kBn, "priv", "1234567890ABCDEF"}});
  auto *make = fn<KRVN_FUNC_keymgmt_new_fn>(krvn_dh_keymgmt_functions, 1);
  auto *import = fn<KRVN_FUNC_keymgmt_import_fn>(krvn_dh_keymgmt_functions, 40);
  auto *release = fn<KRVN_FUNC_keymgmt_free_fn>(krvn_dh_keymgmt_functions, 10);
  auto *match = fn<KRVN_FUNC_keymgmt_match_fn>(krvn_dh_keymgmt_functions, 23);
  void *a = make(nullptr);
  void *b = make(nullptr);
  // Only the private half is selected, yet the import fails without p, because a private value
  // means nothing without its group. The same object then accepts a complete import.
  EXPECT_EQ(import(a, 1, no_p.get()), 0);
  EXPECT_EQ(import(a, 1, with_p.get()), 1);
  EXPECT_NE(DH_get0_private_key(static_cast<DH *>(a)), nullptr);
  // Importing a private value alone does not compute the public one.
  EXPECT_EQ(DH_get0_public_key(static_cast<DH *>(a)), nullptr);
  // q = 0x0B is given to b alone, so the match on domain parameters below succeeds only if q is
  // left out of the comparison.
  ffckm::Params with_q =
      ffckm::build({{Entry::kBn, "p", group["p"]}, {Entry::kBn, "g", "02"}, {Entry::kBn, "q", "0B"}});
  EXPECT_EQ(import(b, 4, with_q.get()), 1);
  EXPECT_EQ(match(a, b, 4), 1);
  EXPECT_EQ(match(a, b, 3), 0);  // b has no key values
  release(a);
  release(b);
}

TEST(DhKeymgmt, EncodedPublicValueAndChecks) {
  ffckm::Pkey owner = ffckeys::dh_key();
  // Returns a reference of its own, released by DH_free at the end; owner releases the key object
  // separately.
  DH *dh = EVP_PKEY_get1_DH(owner.get());
  ASSERT_NE(dh, nullptr);
  auto *get = fn<KRVN_FUNC_keymgmt_get_params_fn>(krvn_dh_keymgmt_functions, 11);
  auto *set = fn<KRVN_FUNC_keymgmt_set_params_fn>(krvn_dh_keymgmt_functions, 13);
  auto *validate = fn<KRVN_FUNC_keymgmt_validate_fn>(krvn_dh_keymgmt_functions, 22);
  // 2048 bits / 8 = 256 bytes, the full width of the prime, which is also the expected max-size.
  unsigned char buf[256];
  int bits = 0, max = 0;
  KRVN_PARAM q[] = {KRVN_PARAM_construct_octet_string("encoded-pub-key", buf, sizeof buf),
                    KRVN_PARAM_construct_int("bits", &bits), KRVN_PARAM_construct_int("max-size", &max),
                    KRVN_PARAM_construct_end()};
  ASSERT_EQ(get(dh, q), 1);
  EXPECT_EQ(q[0].return_size, 256u);
  EXPECT_EQ(bits, 2048);
  EXPECT_EQ(max, 256);
  KRVN_PARAM small[] = {KRVN_PARAM_construct_octet_string("encoded-pub-key", buf, 255), KRVN_PARAM_construct_end()};
  // One byte too few fails outright instead of giving a shortened value. buf still holds the value
  // from the first call, and the peer is set from it below.
  EXPECT_EQ(get(dh, small), 0);
  ERR_clear_error();

  // The value goes into a key of the same group; out-of-range values are
  // refused there, and validation follows the partial check of the group.
  DH *peer = ffckeys::dh_on_ffdhe2048(false);
  KRVN_PARAM enc[] = {KRVN_PARAM_construct_octet_string("encoded-pub-key", buf, sizeof buf),
                      KRVN_PARAM_construct_end()};
  ASSERT_EQ(set(peer, enc), 1);
  EXPECT_EQ(BN_cmp(DH_get0_public_key(peer), DH_get0_public_key(dh)), 0);
  EXPECT_EQ(validate(peer, 2, 1), 1);
  // The value is big-endian, so setting the last byte makes it 1. It has the full 256 bytes, so
  // the refusal is about its range and not its length.
  unsigned char one[256] = {};
  one[255] = 1;
  KRVN_PARAM bad[] = {KRVN_PARAM_construct_octet_string("encoded-pub-key", one, sizeof one),
                      KRVN_PARAM_construct_end()};
  EXPECT_EQ(set(peer, bad), 0);
  ERR_clear_error();
  EXPECT_EQ(validate(dh, 0x87, KRVN_KEYMGMT_VALIDATE_FULL_CHECK), 1);
  // A public value of p - 1 fails the public check of a named group.
  BIGNUM *pm1 = BN_dup(DH_get0_prime(dh));
  // Modulo p this is -1, whose square is 1, so it generates a subgroup of just two elements.
  BN_sub_word(pm1, 1);
  // Stores the value directly, past the range check of set-params, so that validation has to catch
  // it. The key takes ownership of pm1, which is why it is not freed here.
  DH_set0_key_pair(peer, pm1, nullptr);
  EXPECT_EQ(validate(peer, 2, 1), 0);
  EXPECT_EQ(validate(peer, 1, 1), 0);  // no private value
  ERR_clear_error();
  DH_free(peer);
  DH_free(dh);
}

}  // namespace
