// RSA keys to and from parameter arrays, the restrictions of RSA-PSS keys
// with them, and copies by selection.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "crypto/rsa/rsa_local.h"
#include "include/internal/rsa.h"
#include "include/internal/rsa_backend.h"
#include "include/internal/rsa_padding.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/objects.h"
#include "include/korvane/params.h"
#include "include/korvane/rsa.h"
#include "tests/rsa/rsa_support.h"
#include "enc_support.h"
#include "tests/support/err_records.h"

namespace {

using rsatest::Bytes;
using rsatest::Params;
using rsatest::Rsa;

// Moves RSA keys out to parameter arrays and back, and compares the result with the fixture
// numbers or with the DER of the source key. The small readers below turn an array into names, hex
// or text, so that a missing entry shows up as a readable mismatch. PSS restrictions are tested
// first on their own record, then as part of a typed import and export. The last test copies keys
// by selection bits and looks at which parts arrive. Refusals are read from the error queue, which
// is therefore cleared before the call under test.
constexpr int kNidSha1 = 64;
constexpr int kNidSha256 = 672;

// The array has no length; an entry with a null key ends it, so each array passed here must carry
// that terminator.
std::vector<std::string> names_of(const KRVN_PARAM *p) {
  std::vector<std::string> out;
  for (; p->key != nullptr; ++p) out.emplace_back(p->key);
  return out;
}

// The words returned for failure are not hex, so they cannot equal a fixture value. The number is
// allocated by the getter, because v starts as null, and is freed here once it has been turned
// into text.
std::string hex_at(const KRVN_PARAM *params, const char *key) {
  const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, key);
  if (p == nullptr) return "absent";
  BIGNUM *v = nullptr;
  if (KRVN_PARAM_get_BN(p, &v) == 0) return "unreadable";
  std::string h = rsaenc::hex_of(v);
  BN_free(v);
  return h;
}

// One comparison of this encoding covers the version, all the key's numbers and the order of its
// extra primes.
Bytes private_der(const RSA *r) { return rsaenc::der_of(i2d_RSAPrivateKey, r); }

// Draining empties the queue, so a reason code has to be peeked at before this is called.
std::string last_error_data() {
  const auto errs = qtest::drain_errors();
  return errs.empty() ? "" : errs.back().data;
}

TEST(RsaTransfer, ExportWritesEveryNumberAndImportKeepsTheOrder) {
  for (const auto &k : rsatest::fixture_keys()) {
    SCOPED_TRACE(k["Name"]);
    Rsa key = rsatest::key_from(k);
    const int primes = 2 + RSA_get_multi_prime_extra_count(key.get());
    Params out;
    ASSERT_EQ(krvn_rsa_todata(key.get(), out.builder(), nullptr, 1), 1);
    std::vector<std::string> want = {"n", "e", "d"};
    // Each prime has a factor and an exponent, but the first has no coefficient. Three primes thus
    // give 3 + 3 + 3 + 2 = 11 names.
    for (int i = 1; i <= primes; ++i) want.push_back("rsa-factor" + std::to_string(i));
    for (int i = 1; i <= primes; ++i) want.push_back("rsa-exponent" + std::to_string(i));
    for (int i = 1; i < primes; ++i) want.push_back("rsa-coefficient" + std::to_string(i));
    std::vector<std::string> got = names_of(out.get());
    // Only the set of names is compared here. That the values sit under the right numbers is shown
    // by the two lookups below and by the DER after the import.
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);
    EXPECT_EQ(hex_at(out.get(), "rsa-factor2"), k["Q"]);
    EXPECT_EQ(hex_at(out.get(), "rsa-coefficient1"), k["QInv"]);

    Rsa back(RSA_new());
    ASSERT_EQ(krvn_rsa_fromdata(back.get(), out.get(), 1), 1);
    EXPECT_EQ(private_der(back.get()), private_der(key.get()));

    // With 0 as the last argument the private numbers stay out, although the key holds them.
    Params pub;
    ASSERT_EQ(krvn_rsa_todata(key.get(), pub.builder(), nullptr, 0), 1);
    EXPECT_EQ(names_of(pub.get()), (std::vector<std::string>{"n", "e"}));
  }
}

TEST(RsaTransfer, ExportFillsTheNamesAnArrayAsksFor) {
  const qtest::KatCase &k = rsatest::fixture("three-prime 3072");
  Rsa key = rsatest::key_from(k);
  unsigned char n[512], r3[512];
  // Without a builder the caller's array is filled in place. Each buffer must hold its number: the
  // 3072-bit modulus takes 384 of the 512 bytes.
  KRVN_PARAM params[] = {KRVN_PARAM_construct_BN("n", n, sizeof n),
                         KRVN_PARAM_construct_BN("rsa-factor3", r3, sizeof r3), KRVN_PARAM_construct_end()};
  ASSERT_EQ(krvn_rsa_todata(key.get(), nullptr, params, 1), 1);
  EXPECT_EQ(hex_at(params, "n"), k["N"]);
  EXPECT_EQ(hex_at(params, "rsa-factor3"), k["R3"]);
}

TEST(RsaTransfer, ImportDerivesFromTheFactors) {
  // Two primes with d: the CRT values come from p, q and d.
  const qtest::KatCase &k2 = rsatest::fixture("two-prime 2048");
  Params two;
  two.bn("n", k2["N"]).bn("e", k2["E"]).bn("d", k2["D"]).bn("rsa-factor1", k2["P"]).bn("rsa-factor2", k2["Q"]);
  // No exponent or coefficient is in the array, so equality with the fixture's DER shows that all
  // three CRT values were computed.
  two.num("rsa-derive-from-pq", 1);
  Rsa r2(RSA_new());
  ASSERT_EQ(krvn_rsa_fromdata(r2.get(), two.get(), 1), 1);
  EXPECT_EQ(private_der(r2.get()), private_der(rsatest::key_from(k2).get()));

  // Three primes: the extra prime's exponent and coefficient as well.
  const qtest::KatCase &k3 = rsatest::fixture("three-prime 3072");
  Params three;
  three.bn("n", k3["N"]).bn("e", k3["E"]).bn("d", k3["D"]).bn("rsa-factor1", k3["P"]);
  three.bn("rsa-factor2", k3["Q"]).bn("rsa-factor3", k3["R3"]).num("rsa-derive-from-pq", 1);
  Rsa r3(RSA_new());
  ASSERT_EQ(krvn_rsa_fromdata(r3.get(), three.get(), 1), 1);
  EXPECT_EQ(private_der(r3.get()), private_der(rsatest::key_from(k3).get()));

  // Without d the factors are still required, and the key stays public.
  Params no_d;
  no_d.bn("n", k2["N"]).bn("e", k2["E"]).bn("rsa-factor1", k2["P"]).bn("rsa-factor2", k2["Q"]);
  no_d.num("rsa-derive-from-pq", 1);
  Rsa pub(RSA_new());
  ASSERT_EQ(krvn_rsa_fromdata(pub.get(), no_d.get(), 1), 1);
  // The import succeeds, yet the factors must not be kept in a key that has no private exponent.
  EXPECT_EQ(pub->d, nullptr);
  EXPECT_EQ(pub->p, nullptr);
  Params one_factor;
  one_factor.bn("n", k2["N"]).bn("e", k2["E"]).bn("rsa-factor1", k2["P"]).num("rsa-derive-from-pq", 1);
  Rsa none(RSA_new());
  // An older entry in the queue could otherwise be mistaken for the reason of this refusal.
  ERR_clear_error();
  EXPECT_EQ(krvn_rsa_fromdata(none.get(), one_factor.get(), 1), 0);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), ERR_GET_REASON(ERR_R_PASSED_NULL_PARAMETER));
  ERR_clear_error();
}

TEST(RsaTransfer, ImportRefusals) {
  const qtest::KatCase &k = rsatest::fixture("two-prime 2048");
  struct Case {
    const char *what;
    Params *params;
    int reason;
    const char *data;
  };
  Params leftover;
  leftover.bn("n", k["N"]).bn("e", k["E"]).bn("d", k["D"]).bn("rsa-factor1", k["P"]).bn("rsa-factor2", k["Q"]);
  // One exponent stands beside two factors, with no coefficient and no request to derive. The
  // expected text counts what remains on the three stacks, here the exponent alone.
  leftover.bn("rsa-exponent1", k["DP"]);
  Params too_big;
  // The modulus ff has 8 bits and d, ffff, has 16.
  too_big.bn("n", "ff").bn("e", "3").bn("d", "ffff");
  Params no_e;
  no_e.bn("n", k["N"]).bn("d", k["D"]);
  const Case cases[] = {
      {"an exponent left over", &leftover, ERR_GET_REASON(ERR_R_INTERNAL_ERROR),
       "There are 0, 1, 0 elements left on our factors, exps, coeffs stacks\n"},
      {"d longer than n", &too_big, RSA_R_INVALID_KEYPAIR, "RSA factors/exponents are too big for for n-modulus\n"},
      {"no e", &no_e, ERR_GET_REASON(ERR_R_PASSED_NULL_PARAMETER), ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Rsa r(RSA_new());
    ERR_clear_error();
    EXPECT_EQ(krvn_rsa_fromdata(r.get(), c.params->get(), 1), 0);
    // The reason is peeked at first because last_error_data removes the entries.
    EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), c.reason);
    EXPECT_EQ(last_error_data(), c.data);
  }
}

// The record is zeroed before the defaults and the three values go in, so that a later memcmp
// against another zeroed record also holds for any padding.
RSA_PSS_RESTRICTIONS restricted(int md, int mgf1md, int salt) {
  RSA_PSS_RESTRICTIONS r{};
  EXPECT_EQ(krvn_rsa_pss_params_30_set_defaults(&r), 1);
  krvn_rsa_pss_params_30_set_digest_nid(&r, md);
  krvn_rsa_pss_params_30_set_mgf1_digest_nid(&r, mgf1md);
  krvn_rsa_pss_params_30_set_salt_length(&r, salt);
  return r;
}

std::string str_at(const KRVN_PARAM *params, const char *key) {
  const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, key);
  const char *s = nullptr;
  if (p == nullptr) return "absent";
  // The getter yields a pointer, and the return value is a copy of the text, so it stays usable
  // after the array is gone.
  return KRVN_PARAM_get_utf8_string_ptr(p, &s) != 0 ? s : "unreadable";
}

TEST(RsaTransfer, RestrictionsLeaveAsTheFewestNames) {
  // A record of zeros means no restriction at all and must write no name.
  const RSA_PSS_RESTRICTIONS none{};
  Params empty;
  ASSERT_EQ(krvn_rsa_pss_params_30_todata(&none, empty.builder(), nullptr), 1);
  EXPECT_TRUE(names_of(empty.get()).empty());

  const RSA_PSS_RESTRICTIONS sha1 = restricted(kNidSha1, kNidSha1, 20);
  Params defaults;
  ASSERT_EQ(krvn_rsa_pss_params_30_todata(&sha1, defaults.builder(), nullptr), 1);
  // SHA-1 is the default for both digests and is left out, while the salt length is written even
  // at 20.
  EXPECT_EQ(names_of(defaults.get()), std::vector<std::string>{"saltlen"});

  const RSA_PSS_RESTRICTIONS sha256 = restricted(kNidSha256, kNidSha256, 32);
  Params out;
  ASSERT_EQ(krvn_rsa_pss_params_30_todata(&sha256, out.builder(), nullptr), 1);
  EXPECT_EQ(str_at(out.get(), "digest"), "SHA2-256");
  EXPECT_EQ(str_at(out.get(), "mgf1-digest"), "SHA2-256");
  RSA_PSS_RESTRICTIONS back{};
  int defaults_set = 0;
  ASSERT_EQ(krvn_rsa_pss_params_30_fromdata(&back, &defaults_set, out.get(), nullptr), 1);
  // The flag starts at 0 and is raised by the import, which sets the defaults once before it
  // applies the names it finds.
  EXPECT_EQ(defaults_set, 1);
  EXPECT_EQ(std::memcmp(&back, &sha256, sizeof back), 0);

  // A digest outside the names the restriction knows fails rather than
  // coming back as SHA-1.
  const RSA_PSS_RESTRICTIONS sha3 = restricted(EVP_MD_get_type(EVP_get_digestbyname("SHA3-256")), kNidSha1, 32);
  Params refused;
  ERR_clear_error();
  EXPECT_EQ(krvn_rsa_pss_params_30_todata(&sha3, refused.builder(), nullptr), 0);
  ERR_clear_error();
}

TEST(RsaTransfer, RestrictionsReadBack) {
  // A null mgf or digest is not put into the array, and want_md counts only where ok is 1.
  struct Case {
    const char *what;
    const char *mgf;
    const char *digest;
    int ok, want_md;
  };
  const Case cases[] = {
      {"mgf1 in lower case", "mgf1", nullptr, 1, kNidSha1},
      {"another mask", "MGF2", nullptr, 0, 0},
      {"digest by its other name", nullptr, "SHA256", 1, kNidSha256},
      {"no such digest", nullptr, "NO-SUCH-DIGEST", 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Params in;
    if (c.mgf != nullptr) in.str("mgf", c.mgf);
    if (c.digest != nullptr) in.str("digest", c.digest);
    // 24 differs from the salt length of 20 used with the defaults above, so reading it back shows
    // that the entry was used.
    in.num("saltlen", 24);
    RSA_PSS_RESTRICTIONS r{};
    int defaults_set = 0;
    ERR_clear_error();
    EXPECT_EQ(krvn_rsa_pss_params_30_fromdata(&r, &defaults_set, in.get(), nullptr), c.ok);
    ERR_clear_error();
    // After a refusal the contents of r are not examined.
    if (c.ok == 0) continue;
    EXPECT_EQ(krvn_rsa_pss_params_30_digest_nid(&r), c.want_md);
    // Naming a digest does not change the mask's digest, which stays SHA-1 even in the SHA256
    // case.
    EXPECT_EQ(krvn_rsa_pss_params_30_mgf1_digest_nid(&r), kNidSha1);
    EXPECT_EQ(krvn_rsa_pss_params_30_salt_length(&r), 24);
  }
}

TEST(RsaTransfer, TypedImportAndExport) {
  const qtest::KatCase &k = rsatest::fixture("two-prime 2048");
  Params in;
  in.bn("n", k["N"]).bn("e", k["E"]).str("digest", "SHA2-256").num("saltlen", 32);
  // Restrictions belong to PSS keys, so a plain RSA type refuses an array that carries them. The
  // salt length alone is enough for that.
  EXPECT_EQ(krvn_rsa_import_params(in.get(), nullptr, RSA_FLAG_TYPE_RSA), nullptr);
  Params salt_only;
  salt_only.bn("n", k["N"]).bn("e", k["E"]).num("saltlen", 20);
  EXPECT_EQ(krvn_rsa_import_params(salt_only.get(), nullptr, RSA_FLAG_TYPE_RSA), nullptr);
  EXPECT_EQ(krvn_rsa_import_params(salt_only.get(), nullptr, 0x2000), nullptr);

  Rsa pss(krvn_rsa_import_params(in.get(), nullptr, RSA_FLAG_TYPE_RSASSAPSS));
  ASSERT_TRUE(pss);
  EXPECT_EQ(RSA_test_flag_bits(pss.get(), RSA_FLAG_TYPE_MASK), RSA_FLAG_TYPE_RSASSAPSS);
  const EVP_MD *md = nullptr;
  const EVP_MD *mgf1md = nullptr;
  int salt = 0;
  // The imported restrictions must also be readable through the key's PSS parameters. The mask
  // digest was not named, so it comes back as SHA-1 beside SHA-256.
  ASSERT_EQ(krvn_rsa_pss_get_param(RSA_get0_pss_params(pss.get()), &md, &mgf1md, &salt), 1);
  EXPECT_EQ(EVP_MD_get_type(md), kNidSha256);
  EXPECT_EQ(EVP_MD_get_type(mgf1md), kNidSha1);
  EXPECT_EQ(salt, 32);

  Params out;
  int selection = 0;
  ASSERT_EQ(krvn_rsa_export_params(pss.get(), out.builder(), &selection), 1);
  // The selection reports what was written: the public numbers and the restrictions, with no
  // private bit because the key has no d.
  EXPECT_EQ(selection, KRVN_RSA_SELECT_PUBLIC | KRVN_RSA_SELECT_OTHER);
  EXPECT_EQ(str_at(out.get(), "digest"), "SHA2-256");
  // The default is omitted on the way out, so the array again holds only the digest that was asked
  // for.
  EXPECT_EQ(str_at(out.get(), "mgf1-digest"), "absent");
  EXPECT_EQ(hex_at(out.get(), "n"), k["N"]);

  Params plain;
  plain.bn("n", k["N"]).bn("e", k["E"]);
  Rsa unrestricted(krvn_rsa_import_params(plain.get(), nullptr, RSA_FLAG_TYPE_RSASSAPSS));
  ASSERT_TRUE(unrestricted);
  // Null parameters mark an unrestricted PSS key; filling in defaults here would turn it into a
  // restricted one.
  EXPECT_EQ(RSA_get0_pss_params(unrestricted.get()), nullptr);
  Rsa priv = rsatest::key_from(k);
  Params priv_out;
  ASSERT_EQ(krvn_rsa_export_params(priv.get(), priv_out.builder(), &selection), 1);
  EXPECT_EQ(selection, KRVN_RSA_SELECT_PUBLIC | KRVN_RSA_SELECT_PRIVATE);
  EXPECT_EQ(str_at(priv_out.get(), "saltlen"), "absent");

  // A key whose parameters name a digest the restrictions cannot carry.
  krvn_rsa_set0_pss_params(priv.get(), krvn_rsa_pss_params_create(EVP_get_digestbyname("SHA3-256"), nullptr, 32));
  Params refused;
  ERR_clear_error();
  EXPECT_EQ(krvn_rsa_export_params(priv.get(), refused.builder(), &selection), 0);
  ERR_clear_error();
}

TEST(RsaDup, SelectionDecidesWhatIsCopied) {
  Rsa key = rsatest::key_from(rsatest::fixture("three-prime 3072"));
  // The key carries its restrictions twice, as PSS parameters and as the plain record set on the
  // next line. A copy has to bring both.
  krvn_rsa_set0_pss_params(key.get(), krvn_rsa_pss_params_create(EVP_sha256(), nullptr, 32));
  *krvn_rsa_pss_params_30(key.get()) = restricted(kNidSha256, kNidSha256, 32);

  Rsa pub(krvn_rsa_dup(key.get(), KRVN_RSA_SELECT_PUBLIC));
  ASSERT_TRUE(pub);
  EXPECT_EQ(BN_cmp(pub->n, key->n), 0);
  EXPECT_EQ(pub->d, nullptr);
  EXPECT_EQ(RSA_get_multi_prime_extra_count(pub.get()), 0);
  // Without its extra primes the copy is an ordinary key of its size.
  EXPECT_EQ(RSA_get_version(pub.get()), 0);
  EXPECT_EQ(RSA_security_bits(pub.get()), RSA_security_bits(key.get()));
  // Rules out that the two sides above agree only because both are zero.
  EXPECT_GT(RSA_security_bits(pub.get()), 0);
  EXPECT_EQ(std::memcmp(krvn_rsa_pss_params_30(pub.get()), krvn_rsa_pss_params_30(key.get()),
                        sizeof(RSA_PSS_RESTRICTIONS)),
            0);
  ASSERT_NE(RSA_get0_pss_params(pub.get()), nullptr);
  // The copied parameters must include the decoded mask digest as well as the encoded fields.
  EXPECT_NE(RSA_get0_pss_params(pub.get())->maskHash, nullptr);

  Rsa whole(krvn_rsa_dup(key.get(), KRVN_RSA_SELECT_PRIVATE | KRVN_RSA_SELECT_PUBLIC));
  ASSERT_TRUE(whole);
  EXPECT_EQ(RSA_get_version(whole.get()), 1);
  EXPECT_EQ(private_der(whole.get()), private_der(key.get()));
  // The flag is not part of the DER, so the comparison above would not notice its loss.
  EXPECT_NE(BN_get_flags(whole->d, BN_FLG_CONSTTIME), 0);
  EXPECT_EQ(RSA_check_key(whole.get()), 1);

  // An empty selection is no error: the result is a key without numbers, not null.
  Rsa nothing(krvn_rsa_dup(key.get(), 0));
  ASSERT_TRUE(nothing);
  EXPECT_EQ(nothing->n, nullptr);

  RSA_METHOD *other = RSA_meth_dup(RSA_get_method(key.get()));
  RSA_set_method(key.get(), other);
  EXPECT_EQ(krvn_rsa_is_foreign(key.get()), 1);
  EXPECT_EQ(krvn_rsa_dup(key.get(), KRVN_RSA_SELECT_PUBLIC), nullptr);
  // The original method goes back before the duplicate is freed, since the key is still alive and
  // is released through its method at the end of the test.
  RSA_set_method(key.get(), RSA_PKCS1_Korvane());
  RSA_meth_free(other);
}

}  // namespace
