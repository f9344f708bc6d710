// RSA and RSA-PSS keys held by the default provider, reached through the
// public key API: keys made from parameters, keys made by an independent
// tool, generation, the checks, and keys crossing library contexts and
// coming over from key objects assigned by hand.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

#include "include/internal/evp_pkey.h"
#include "include/internal/rsa_gen.h"
#include "include/internal/rsa_padding.h"
#include "include/korvane/lib_ctx.h"
#include "include/korvane/provider.h"
#include "tests/providers/keymgmt/rsa/rsa_kmgmt_support.h"
#include "tests/support/default_context.h"

namespace {

using rsakm::fn;
using rsakm::Params;
using rsakm::Pkey;
using rsakm::PkeyCtx;
using rsakm::Rsa;

constexpr int kKeyPair = KRVN_KEYMGMT_SELECT_KEYPAIR;
constexpr int kAll = KRVN_KEYMGMT_SELECT_ALL;

// Makes a key from the array in the given library context. A failed step is recorded as a test
// failure and the returned Pkey is empty, so callers still assert on it before they use the key.
Pkey fromdata(KRVN_LIB_CTX *libctx, const char *type, int selection, KRVN_PARAM *params) {
  PkeyCtx ctx(EVP_PKEY_CTX_new_from_name(libctx, type, nullptr));
  EXPECT_NE(ctx, nullptr) << type;
  EVP_PKEY *pkey = nullptr;
  // The null test comes first, so the later calls never see a missing context.
  if (ctx == nullptr || EVP_PKEY_fromdata_init(ctx.get()) != 1 ||
      EVP_PKEY_fromdata(ctx.get(), &pkey, selection, params) != 1)
    ADD_FAILURE() << "fromdata " << type;
  return Pkey(pkey);
}

Pkey key_of(const std::string &name, const char *type = "RSA", bool with_private = true) {
  Params p;
  rsakm::add_key(p, rsatest::fixture(name), with_private);
  // The selection follows with_private, so a public-only array is never imported as a key pair.
  return fromdata(nullptr, type, with_private ? kKeyPair : KRVN_KEYMGMT_SELECT_PUBLIC_KEY, p.get());
}

// The four checks of the key API, in the order check, pairwise, public,
// private.
struct Checks {
  // Kept in one struct so that a test states all four expected results in a single comparison,
  // such as {0, 0, 1, 1}.
  int all, pairwise, pub, priv;
  bool operator==(const Checks &) const = default;
};

Checks checks_of(EVP_PKEY *pkey) {
  PkeyCtx c(EVP_PKEY_CTX_new_from_pkey(nullptr, pkey, nullptr));
  // Braced initialisers are evaluated from left to right, so the checks run on the one context in
  // the order of the fields.
  return {EVP_PKEY_check(c.get()), EVP_PKEY_pairwise_check(c.get()), EVP_PKEY_public_check(c.get()),
          EVP_PKEY_private_check(c.get())};
}

std::optional<std::string> string_param(EVP_PKEY *pkey, const char *key) {
  char buf[64] = "";
  size_t len = 0;
  // A parameter the key does not answer gives no value at all, which tests can tell from an answer
  // that is an empty string.
  if (EVP_PKEY_get_utf8_string_param(pkey, key, buf, sizeof buf, &len) != 1) return std::nullopt;
  return std::string(buf, len);
}

int int_param(EVP_PKEY *pkey, const char *key) {
  // If the read fails, the failure is recorded with the parameter's name and -1 is returned.
  int v = -1;
  EXPECT_EQ(EVP_PKEY_get_int_param(pkey, key, &v), 1) << key;
  return v;
}

// Exports the key and builds a new one from the array in another library context; a null context
// stands for the default one. The selection is used for both directions, so what the export leaves
// out the new key cannot have.
Pkey round_trip(EVP_PKEY *from, KRVN_LIB_CTX *to, const char *type, int selection) {
  KRVN_PARAM *params = nullptr;
  EXPECT_EQ(EVP_PKEY_todata(from, selection, &params), 1);
  Pkey out = fromdata(to, type, selection, params);
  // The array is freed before the caller sees the key, so the key must not point into it.
  KRVN_PARAM_free(params);
  return out;
}

TEST(RsaKeymgmtPkey, FixtureKeysFromParameters) {
  struct Case {
    const char *name;
    int security;  // -1: not asked
    Checks checks;
  } cases[] = {
      {"two-prime 2048", 112, {1, 1, 1, 1}},
      {"unbalanced 1536", -1, {1, 1, 1, 1}},
      {"three-prime 3072", 128, {1, 1, 1, 1}},
      {"four-prime 4096", -1, {1, 1, 1, 1}},
      // Five primes are more than a modulus of this size may have: the
      // key-pair check refuses them, the public and private checks do not
      // look at the primes.
      {"five-prime 2560", 0, {0, 0, 1, 1}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const qtest::KatCase &k = rsatest::fixture(c.name);
    BIGNUM *n = rsatest::bn(k["N"]);
    // The expected size is counted from the fixture's modulus and not read from the case name.
    const int bits = BN_num_bits(n);
    BN_free(n);
    Pkey pkey = key_of(c.name);
    ASSERT_NE(pkey, nullptr);
    EXPECT_NE(pkey->keymgmt, nullptr);  // held by the provider, not a key object
    EXPECT_EQ(int_param(pkey.get(), "bits"), bits);
    // Rounds up to whole bytes: 2048 bits give 2055 / 8 = 256.
    EXPECT_EQ(int_param(pkey.get(), "max-size"), (bits + 7) / 8);
    if (c.security >= 0) {
      EXPECT_EQ(int_param(pkey.get(), "security-bits"), c.security);
    }
    EXPECT_EQ(string_param(pkey.get(), "default-digest"), "SHA256");
    // A plain RSA key suggests a digest but does not insist on one, so the mandatory digest has no
    // answer.
    EXPECT_EQ(string_param(pkey.get(), "mandatory-digest"), std::nullopt);
    BIGNUM *d = nullptr;
    BIGNUM *want_d = rsatest::bn(k["D"]);
    // The call allocates d and the test frees it; as both numbers are private exponents, they are
    // cleared when freed.
    ASSERT_EQ(EVP_PKEY_get_bn_param(pkey.get(), "d", &d), 1);
    EXPECT_EQ(BN_cmp(d, want_d), 0);
    BN_clear_free(d);
    BN_clear_free(want_d);
    EXPECT_EQ(checks_of(pkey.get()), c.checks);
    // Runs for the five-prime key as well: export and import accept it even though its key-pair
    // check fails.
    Pkey again = round_trip(pkey.get(), nullptr, "RSA", kKeyPair);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(EVP_PKEY_eq(pkey.get(), again.get()), 1);
  }
}

TEST(RsaKeymgmtPkey, ChecksFindWhatIsWrong) {
  const qtest::KatCase &k = rsatest::fixture("two-prime 2048");
  Pkey pub = key_of("two-prime 2048", "RSA", false);
  ASSERT_NE(pub, nullptr);
  EXPECT_EQ(checks_of(pub.get()).pub, 1);
  // The pairwise check needs both halves, so a key with no private part fails it while its public
  // check passes.
  EXPECT_EQ(checks_of(pub.get()).pairwise, 0);

  // A private exponent that does not belong to the modulus.
  Params p;
  // Everything except d comes from one fixture, and d from another. The import below still
  // succeeds, because it does not test whether the numbers belong together; that is left to the
  // pairwise check.
  p.bn("n", k["N"]).bn("e", k["E"]).bn("d", rsatest::fixture("unbalanced 1536")["D"]);
  p.bn("rsa-factor1", k["P"]).bn("rsa-factor2", k["Q"]);
  p.bn("rsa-exponent1", k["DP"]).bn("rsa-exponent2", k["DQ"]).bn("rsa-coefficient1", k["QInv"]);
  Pkey wrong_d = fromdata(nullptr, "RSA", kKeyPair, p.get());
  ASSERT_NE(wrong_d, nullptr);
  EXPECT_EQ(checks_of(wrong_d.get()).pairwise, 0);
  // An even modulus is no public key.
  Params even;
  // The modulus is a hexadecimal text, so a further "0" digit multiplies it by 16 and makes it
  // even.
  even.bn("n", k["N"] + "0").bn("e", k["E"]);
  Pkey bad_n = fromdata(nullptr, "RSA", KRVN_KEYMGMT_SELECT_PUBLIC_KEY, even.get());
  ASSERT_NE(bad_n, nullptr);
  EXPECT_EQ(checks_of(bad_n.get()).pub, 0);
}

TEST(RsaKeymgmtPkey, CerttoolKeysPassTheFullCheckOnceLoaded) {
  using LoadFn = void *(const void *, size_t);
  using ValidateFn = int(const void *, int, int);
  using GetFn = int(void *, KRVN_PARAM[]);
  // The pkcs8 flag picks the decoder and also says whether the key may carry PSS restrictions to
  // read back.
  struct Source {
    const std::vector<qtest::KatCase> *keys;
    const KRVN_DISPATCH *table;
    bool pkcs8;
  } sources[] = {{&rsakm::certtool_rsa_keys(), krvn_rsa_keymgmt_functions, false},
                 {&rsakm::certtool_pss_keys(), krvn_rsapss_keymgmt_functions, true}};
  for (const Source &s : sources) {
    for (const qtest::KatCase &k : *s.keys) {
      SCOPED_TRACE(k["Name"]);
      Rsa decoded = s.pkcs8 ? rsakm::key_from_pkcs8(k["Pkcs8"]) : rsakm::key_from_pkcs1(k["Private"]);
      ASSERT_NE(decoded, nullptr);
      EXPECT_EQ(rsatest::hex_of(RSA_get0_modulus(decoded.get())), k["N"]);
      // Loading takes a reference to a pointer: it gets the address of var and the size of a
      // pointer, takes the object and sets var to null. Ownership therefore leaves decoded here
      // and comes back through loaded, so the key is freed once.
      RSA *var = decoded.release();
      Rsa loaded(static_cast<RSA *>(fn<LoadFn>(s.table, KRVN_FUNC_KEYMGMT_LOAD)(&var, sizeof var)));
      ASSERT_NE(loaded, nullptr);
      EXPECT_EQ(var, nullptr);
      EXPECT_EQ(fn<ValidateFn>(s.table, KRVN_FUNC_KEYMGMT_VALIDATE)(loaded.get(), kAll, 0), 1);
      // The remaining checks concern the digest and salt restrictions, which the plain RSA source
      // does not have.
      if (!s.pkcs8) continue;
      char mandatory[32] = "";
      char deflt[32] = "";
      KRVN_PARAM ask[] = {KRVN_PARAM_construct_utf8_string("mandatory-digest", mandatory, sizeof mandatory),
                          KRVN_PARAM_construct_utf8_string("default-digest", deflt, sizeof deflt),
                          KRVN_PARAM_construct_end()};
      ASSERT_EQ(fn<GetFn>(s.table, KRVN_FUNC_KEYMGMT_GET_PARAMS)(loaded.get(), ask), 1);
      // The two digest parameters exclude each other. An unrestricted key fills in the default one
      // and leaves the mandatory one unmodified; a restricted key does the opposite.
      if (k["Digest"] == "none") {
        EXPECT_STREQ(deflt, "SHA256");
        EXPECT_FALSE(KRVN_PARAM_modified(&ask[0]));
      } else {
        EXPECT_STREQ(mandatory, k["Digest"].c_str());
        EXPECT_FALSE(KRVN_PARAM_modified(&ask[1]));
        EXPECT_EQ(krvn_rsa_pss_params_30_salt_length(krvn_rsa_pss_params_30(loaded.get())),
                  std::stoi(k["Saltlen"]));
      }
    }
  }
}

// The progress callback gets no argument for the test's own data, so the count and the stopping
// point are kept in globals. A test that relies on them must set both before it generates.
int g_progress_calls = 0;
int g_stop_at = -1;

// Returning 0 asks the generation to stop. With g_stop_at at 2 the first call returns 1 and the
// second 0; with -1 the count never matches and nothing is stopped.
int count_progress(EVP_PKEY_CTX *ctx) {
  ++g_progress_calls;
  EXPECT_GE(EVP_PKEY_CTX_get_keygen_info(ctx, 0), 0);
  return g_progress_calls == g_stop_at ? 0 : 1;
}

Pkey generate(const char *type, Params &p, bool expect_ok = true) {
  PkeyCtx ctx(EVP_PKEY_CTX_new_from_name(nullptr, type, nullptr));
  EXPECT_NE(ctx, nullptr);
  EVP_PKEY *pkey = nullptr;
  EXPECT_EQ(EVP_PKEY_keygen_init(ctx.get()), 1);
  // Parameters are accepted only for an operation that has begun, so they are set after
  // EVP_PKEY_keygen_init and before the generation itself.
  EXPECT_EQ(EVP_PKEY_CTX_set_params(ctx.get(), p.get()), 1);
  EVP_PKEY_CTX_set_cb(ctx.get(), count_progress);
  // Comparing with 1 first makes 0 and negative results both count as failure. On a refused
  // generation pkey stays null and the caller gets an empty Pkey.
  EXPECT_EQ(EVP_PKEY_generate(ctx.get(), &pkey) == 1, expect_ok) << type;
  return Pkey(pkey);
}

TEST(RsaKeymgmtPkey, GeneratedKeysReportProgressAndPassTheirChecks) {
  g_progress_calls = 0;
  g_stop_at = -1;
  Params p;
  p.size("bits", 512);
  Pkey key = generate("RSA", p);
  ASSERT_NE(key, nullptr);
  EXPECT_GT(g_progress_calls, 0);
  EXPECT_EQ(EVP_PKEY_get_bits(key.get()), 512);
  EXPECT_TRUE(EVP_PKEY_is_a(key.get(), "RSA"));
  EXPECT_EQ(checks_of(key.get()), (Checks{1, 1, 1, 1}));

  g_progress_calls = 0;
  g_stop_at = 2;
  EXPECT_EQ(generate("RSA", p, false), nullptr);
  // Exactly two calls means that generation ended at the refusal and did not ask again.
  EXPECT_EQ(g_progress_calls, 2);
  // Later tests also install count_progress through generate() without setting the globals, so the
  // stopping point is put back to "never".
  g_stop_at = -1;
}

TEST(RsaKeymgmtPkey, RestrictedRsaPssKeyNamesItsOneDigest) {
  Params p;
  p.size("bits", 1024).str("digest", "SHA256").num("saltlen", 32);
  Pkey key = generate("RSA-PSS", p);
  ASSERT_NE(key, nullptr);
  EXPECT_TRUE(EVP_PKEY_is_a(key.get(), "RSA-PSS"));
  // The digest was set as "SHA256" and comes back as "SHA2-256": the key reports the provider's
  // name for it, not the caller's spelling. The default digest of a plain RSA key, by contrast,
  // reads "SHA256".
  EXPECT_EQ(string_param(key.get(), "mandatory-digest"), "SHA2-256");
  // Having a mandatory digest, the key offers no default one.
  EXPECT_EQ(string_param(key.get(), "default-digest"), std::nullopt);
  EXPECT_EQ(string_param(key.get(), "digest"), "SHA2-256");
  int saltlen = 0;
  EXPECT_EQ(EVP_PKEY_get_int_param(key.get(), "saltlen", &saltlen), 1);
  EXPECT_EQ(saltlen, 32);

  // The same parameters for RSA: the digest is not RSA's to read.
  Params q;
  // RSA generation accepts the array with the digest in it and ignores that entry, so the key
  // reports what an unrestricted one does.
  q.size("bits", 512).str("digest", "SHA256");
  Pkey plain = generate("RSA", q);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(string_param(plain.get(), "default-digest"), "SHA256");
  EXPECT_EQ(string_param(plain.get(), "mandatory-digest"), std::nullopt);
}

TEST(RsaKeymgmtPkey, KeysCrossLibraryContexts) {
  qtest::DefaultContext one, two;
  ASSERT_NE(one.ctx, nullptr);
  Params rsa;
  rsakm::add_key(rsa, rsatest::fixture("three-prime 3072"), true);
  Params pss;
  rsakm::add_key(pss, rsatest::fixture("two-prime 2048"), true);
  // The two digests differ on purpose, so mixing them up on the way would be seen in the last two
  // checks.
  pss.str("digest", "SHA384").str("mgf1-digest", "SHA256").num("saltlen", 48);
  struct Case {
    const char *type;
    Params *params;
  } cases[] = {{"RSA", &rsa}, {"RSA-PSS", &pss}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.type);
    // Uses kAll, so the PSS restrictions are selected along with the key numbers.
    Pkey first = fromdata(one.ctx, c.type, kAll, c.params->get());
    ASSERT_NE(first, nullptr);
    Pkey second = round_trip(first.get(), two.ctx, c.type, kAll);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(EVP_PKEY_eq(first.get(), second.get()), 1);
    // For RSA neither key has an answer, and two missing values compare equal; for RSA-PSS both
    // must name the same digest.
    EXPECT_EQ(string_param(second.get(), "mandatory-digest"), string_param(first.get(), "mandatory-digest"));
  }
  // The first key is a temporary that lives until the end of the statement, so its pointer stays
  // valid throughout the round trip.
  Pkey second_pss = round_trip(fromdata(one.ctx, "RSA-PSS", kAll, pss.get()).get(), two.ctx, "RSA-PSS", kAll);
  ASSERT_NE(second_pss, nullptr);
  EXPECT_EQ(string_param(second_pss.get(), "mandatory-digest"), "SHA2-384");
  EXPECT_EQ(string_param(second_pss.get(), "mgf1-digest"), "SHA2-256");
}

TEST(RsaKeymgmtPkey, AssignedKeyObjectsComeOverToTheProvider) {
  using MatchFn = int(const void *, const void *, int);
  struct Case {
    const char *name;
    int id;
  } cases[] = {{"two-prime 2048", EVP_PKEY_RSA}, {"four-prime 4096", EVP_PKEY_RSA}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Rsa rsa = rsatest::key_from(rsatest::fixture(c.name));
    Pkey legacy(EVP_PKEY_new());
    // The set1 call leaves the test its own reference, which is why rsa can still be used for the
    // match below.
    ASSERT_EQ(EVP_PKEY_set1_RSA(legacy.get(), rsa.get()), 1);
    EVP_KEYMGMT *keymgmt = nullptr;
    void *keydata = evp_pkey_export_to_provider(legacy.get(), nullptr, &keymgmt, nullptr);
    ASSERT_NE(keydata, nullptr);
    // The provider's key data is itself an RSA object, so the original can be passed straight to
    // the manager's match as the second key.
    EXPECT_EQ(fn<MatchFn>(krvn_rsa_keymgmt_functions, KRVN_FUNC_KEYMGMT_MATCH)(keydata, rsa.get(), kKeyPair), 1);
    Pkey provided = round_trip(legacy.get(), nullptr, "RSA", kKeyPair);
    ASSERT_NE(provided, nullptr);
    // One key began as an assigned object and the other lives in the provider, so both orders are
    // compared to cover either kind on the left.
    EXPECT_EQ(EVP_PKEY_eq(legacy.get(), provided.get()), 1);
    EXPECT_EQ(EVP_PKEY_eq(provided.get(), legacy.get()), 1);
  }
  // An RSA-PSS key object with its restriction, as a decoder makes it.
  const qtest::KatCase &k = rsakm::certtool_pss_keys().front();
  Rsa pss = rsakm::key_from_pkcs8(k["Pkcs8"]);
  ASSERT_NE(pss, nullptr);
  Pkey legacy(EVP_PKEY_new());
  // On success the key takes over the object, so pss gives up its ownership with release().
  ASSERT_EQ(EVP_PKEY_assign(legacy.get(), EVP_PKEY_RSA_PSS, pss.release()), 1);
  Pkey provided = round_trip(legacy.get(), nullptr, "RSA-PSS", kAll);
  ASSERT_NE(provided, nullptr);
  EXPECT_EQ(EVP_PKEY_eq(legacy.get(), provided.get()), 1);
  // This relies on the first key of the list being a restricted one. If its digest were "none", no
  // mandatory digest would be reported and the comparison would fail.
  EXPECT_EQ(string_param(provided.get(), "mandatory-digest"), k["Digest"]);
}

}  // namespace
