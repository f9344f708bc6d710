// RSA keys moved between the legacy key object and a key manager through
// the records' export and import: a test key manager in a library context
// of its own keeps every parameter array it is given, hands it back on
// export, and counts its imports.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "crypto/rsa/rsa_local.h"
#include "include/internal/dispatch_fn.h"
#include "include/internal/evp_pkey.h"
#include "include/internal/rsa_padding.h"
#include "include/korvane/bn.h"
#include "include/korvane/core.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/lib_ctx.h"
#include "include/korvane/objects.h"
#include "include/korvane/params.h"
#include "include/korvane/provider.h"
#include "tests/rsa/key_method/key_method_support.h"
#include "tests/support/pkey_mock.h"

namespace {

using kmtest::Pkey;
using kmtest::key_object;
using kmtest::rsa_of;

// Puts a recording key manager behind a provider and checks that legacy RSA keys keep their
// numbers and PSS restriction on the way out and back. The fixture loads that provider and the
// default one into one library context shared by the suite. exported() makes the library fill a
// Recorded through km_import, and the tests read it with names_of(). imported() goes the other
// way: it wraps a duplicate in a provided key and downgrades it, which runs km_export. The imports
// counter tells a fresh export from a reused one.
struct Recorded {
  int selection = 0;
  // Owned duplicate of the imported array; null until the first import, replaced by the next one
  // and released by km_free.
  KRVN_PARAM *params = nullptr;
};

// Shared by the tests and never reset, so a test must compare differences, not absolute counts.
int imports = 0;

void *km_new(void *) { return new Recorded; }
void km_free(void *k) {
  auto *r = static_cast<Recorded *>(k);
  if (r == nullptr) return;
  KRVN_PARAM_free(r->params);
  delete r;
}
// Drops the earlier array before duplicating the new one, so a second import into the same object
// does not leak. The caller's array need not outlive the call. If the duplication fails, params is
// null and the import reports 0.
int km_import(void *k, int selection, const KRVN_PARAM params[]) {
  ++imports;
  auto *r = static_cast<Recorded *>(k);
  KRVN_PARAM_free(r->params);
  r->params = KRVN_PARAM_dup(params);
  r->selection = selection;
  return r->params != nullptr ? 1 : 0;
}
// Ignores the selection asked for and passes the recorded array itself, so the callback sees what
// was imported; its answer becomes the export's answer.
int km_export(void *k, int, KRVN_CALLBACK *cb, void *cbarg) { return cb(static_cast<Recorded *>(k)->params, cbarg); }

const KRVN_DISPATCH kKeymgmt[] = {KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_NEW, km_new),
                                  KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_FREE, km_free),
                                  KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_HAS, pkeymock::km_has),
                                  KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_IMPORT, km_import),
                                  KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_IMPORT_TYPES, pkeymock::km_types),
                                  KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_EXPORT, km_export),
                                  KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_EXPORT_TYPES, pkeymock::km_types),
                                  KRVN_DISPATCH_END};
// The names the key object looks a legacy key's manager up by.
const KRVN_ALGORITHM kRows[] = {{"RSA:rsaEncryption", "provider=rsarec", kKeymgmt, nullptr},
                                {"RSA-PSS:RSASSA-PSS", "provider=rsarec", kKeymgmt, nullptr},
                                {nullptr, nullptr, nullptr, nullptr}};
const pkeymock::OperationRows kOps[] = {{KRVN_OP_KEYMGMT, kRows}, {0, nullptr}};

int rsarec_init(const KRVN_CORE_HANDLE *, const KRVN_DISPATCH *, const KRVN_DISPATCH **out, void **provctx) {
  return pkeymock::provider_init(kOps, out, provctx);
}

// The recorded parameters by name: numbers in hexadecimal, strings and
// integers as text.
std::map<std::string, std::string> names_of(const KRVN_PARAM *params) {
  // A null array gives an empty map. A type not handled below gives an empty string, and a
  // repeated name keeps its last value.
  std::map<std::string, std::string> out;
  for (const KRVN_PARAM *p = params; p != nullptr && p->key != nullptr; ++p) {
    std::string value;
    if (p->data_type == KRVN_PARAM_UNSIGNED_INTEGER) {
      // Starts null so that KRVN_PARAM_get_BN allocates the number, which is then freed here.
      BIGNUM *bn = nullptr;
      EXPECT_EQ(KRVN_PARAM_get_BN(p, &bn), 1);
      value = rsatest::hex_of(bn);
      BN_clear_free(bn);
    } else if (p->data_type == KRVN_PARAM_UTF8_STRING) {
      value = static_cast<const char *>(p->data);
    } else if (p->data_type == KRVN_PARAM_INTEGER) {
      int v = 0;
      EXPECT_EQ(KRVN_PARAM_get_int(p, &v), 1);
      value = std::to_string(v);
    }
    out[p->key] = value;
  }
  return out;
}

class RsaKeyTransfer : public ::testing::Test {
 protected:
  // Runs once for the suite, so the provider and its context outlive the single tests.
  static void SetUpTestSuite() {
    libctx_ = KRVN_LIB_CTX_new();
    ASSERT_NE(libctx_, nullptr);
    ASSERT_EQ(KRVN_PROVIDER_add_builtin(libctx_, "rsarec", rsarec_init), 1);
    ASSERT_NE(recorder_ = KRVN_PROVIDER_load(libctx_, "rsarec"), nullptr);
    // The import fetches the restriction's digests here.
    ASSERT_NE(digests_ = KRVN_PROVIDER_load(libctx_, "default"), nullptr);
  }
  static void TearDownTestSuite() {
    // The providers are unloaded while the context they were loaded into still exists.
    KRVN_PROVIDER_unload(recorder_);
    KRVN_PROVIDER_unload(digests_);
    KRVN_LIB_CTX_free(libctx_);
    libctx_ = nullptr;
  }
  void SetUp() override { ERR_clear_error(); }
  void TearDown() override { ERR_clear_error(); }

  // The key data the key's manager holds after the export.
  static Recorded *exported(EVP_PKEY *pk) {
    // Starts null and receives the manager used for the export. That reference is dropped below,
    // while the key data is returned without a transfer of ownership: the tests never free it.
    EVP_KEYMGMT *km = nullptr;
    void *kd = evp_pkey_export_to_provider(pk, libctx_, &km, nullptr);
    EXPECT_NE(kd, nullptr);
    EVP_KEYMGMT_free(km);
    return static_cast<Recorded *>(kd);
  }

  // A key of the key manager holding a copy of rec, downgraded to a
  // legacy key object through the record's import.
  static Pkey imported(const Recorded &rec, const char *keymgmt_name) {
    EVP_KEYMGMT *km = EVP_KEYMGMT_fetch(libctx_, keymgmt_name, nullptr);
    EXPECT_NE(km, nullptr);
    // The provided key will release its key data through km_free, so it needs an array of its own;
    // rec stays with its present owner.
    auto *copy = new Recorded{rec.selection, KRVN_PARAM_dup(rec.params)};
    Pkey provided(evp_keymgmt_util_make_pkey(km, copy));
    EVP_KEYMGMT_free(km);
    // The downgrade builds a separate legacy object here, and the provided key is released on
    // return.
    EVP_PKEY *legacy = nullptr;
    EXPECT_EQ(evp_pkey_copy_downgraded(&legacy, provided.get()), 1);
    return Pkey(legacy);
  }

  static KRVN_LIB_CTX *libctx_;
  static KRVN_PROVIDER *recorder_;
  static KRVN_PROVIDER *digests_;
};

KRVN_LIB_CTX *RsaKeyTransfer::libctx_ = nullptr;
KRVN_PROVIDER *RsaKeyTransfer::recorder_ = nullptr;
KRVN_PROVIDER *RsaKeyTransfer::digests_ = nullptr;

TEST_F(RsaKeyTransfer, ThreePrimeKeyOutAndBack) {
  Pkey pk = key_object("three-prime 3072");
  Recorded *rec = exported(pk.get());
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->selection, KRVN_KEYMGMT_SELECT_KEYPAIR);
  const std::map<std::string, std::string> got = names_of(rec->params);
  const qtest::KatCase &k = rsatest::fixture("three-prime 3072");
  const std::map<std::string, std::string> want = {
      {"n", k["N"]},           {"e", k["E"]},           {"d", k["D"]},
      {"rsa-factor1", k["P"]}, {"rsa-factor2", k["Q"]}, {"rsa-factor3", k["R3"]},
      {"rsa-exponent1", k["DP"]}, {"rsa-exponent2", k["DQ"]}, {"rsa-exponent3", k["D3"]},
      {"rsa-coefficient1", k["QInv"]}, {"rsa-coefficient2", k["T3"]}};
  // Equal sizes together with the lookups below rule out extra parameters as well as missing ones.
  ASSERT_EQ(got.size(), want.size());
  for (const auto &[name, hex] : want) {
    ASSERT_EQ(got.count(name), 1u) << name;
    // Leading zeros are stripped before comparing, so 010001 would match 10001. The value must not
    // be zero: find_first_not_of would then return npos and substr would throw.
    EXPECT_EQ(got.at(name).substr(got.at(name).find_first_not_of('0')), hex) << name;
  }

  Pkey back = imported(*rec, "RSA");
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(EVP_PKEY_get_id(back.get()), EVP_PKEY_RSA);
  EXPECT_EQ(EVP_PKEY_eq(back.get(), pk.get()), 1);
  // Compares the numbers themselves, since EVP_PKEY_eq is about the public key and would not show
  // a lost prime or exponent.
  kmtest::expect_same_numbers(rsa_of(pk.get()), rsa_of(back.get()));
  EXPECT_EQ(RSA_check_key(rsa_of(back.get())), 1);
}

TEST_F(RsaKeyTransfer, PssRestrictionOutAndBack) {
  Pkey pk = key_object("two-prime 2048", EVP_PKEY_RSA_PSS, EVP_sha256(), 32);
  Recorded *rec = exported(pk.get());
  ASSERT_NE(rec, nullptr);
  // The restriction adds the other-parameters bit; the unrestricted key further down must come
  // without it.
  EXPECT_EQ(rec->selection, KRVN_KEYMGMT_SELECT_KEYPAIR | KRVN_KEYMGMT_SELECT_OTHER_PARAMETERS);
  const std::map<std::string, std::string> got = names_of(rec->params);
  EXPECT_EQ(got.at("digest"), "SHA2-256");
  EXPECT_EQ(got.at("mgf1-digest"), "SHA2-256");
  EXPECT_EQ(got.at("saltlen"), "32");
  // The mask function is not named in the export; just its digest is sent.
  EXPECT_EQ(got.count("mgf"), 0u);

  Pkey back = imported(*rec, "RSA-PSS");
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(EVP_PKEY_get_id(back.get()), EVP_PKEY_RSA_PSS);
  EXPECT_EQ(EVP_PKEY_eq(back.get(), pk.get()), 1);
  const RSA *rsa = rsa_of(back.get());
  EXPECT_EQ(RSA_test_flag_bits(rsa, RSA_FLAG_TYPE_MASK), RSA_FLAG_TYPE_RSASSAPSS);
  ASSERT_NE(rsa->pss, nullptr);
  int nid = 0;
  // The answer 2, unlike 1, says that the digest is mandatory and not merely a default.
  EXPECT_EQ(EVP_PKEY_get_default_digest_nid(back.get(), &nid), 2);
  EXPECT_EQ(nid, EVP_MD_get_type(EVP_sha256()));

  // An unrestricted RSA-PSS key leaves without restriction parameters and
  // comes back without a restriction.
  Pkey open = key_object("two-prime 2048", EVP_PKEY_RSA_PSS);
  Recorded *open_rec = exported(open.get());
  ASSERT_NE(open_rec, nullptr);
  EXPECT_EQ(open_rec->selection, KRVN_KEYMGMT_SELECT_KEYPAIR);
  EXPECT_EQ(names_of(open_rec->params).count("saltlen"), 0u);
  Pkey open_back = imported(*open_rec, "RSA-PSS");
  ASSERT_NE(open_back, nullptr);
  EXPECT_EQ(rsa_of(open_back.get())->pss, nullptr);

  // Restrictions do not make an RSA key: importing them as one fails.
  EVP_PKEY *refused = nullptr;
  EVP_KEYMGMT *km = EVP_KEYMGMT_fetch(libctx_, "RSA", nullptr);
  // Repeats the steps of imported() by hand, because that helper expects the downgrade to succeed.
  // The array still carries the digest and salt length, but the manager is now the one for plain
  // RSA.
  Pkey provided(evp_keymgmt_util_make_pkey(km, new Recorded{rec->selection, KRVN_PARAM_dup(rec->params)}));
  EVP_KEYMGMT_free(km);
  EXPECT_EQ(evp_pkey_copy_downgraded(&refused, provided.get()), 0);
  EXPECT_EQ(refused, nullptr);
}

TEST_F(RsaKeyTransfer, AChangedKeyIsExportedAgain) {
  Pkey pk = key_object("two-prime 2048");
  ASSERT_NE(exported(pk.get()), nullptr);
  // Taken after the first export, so imports made by earlier tests do not matter.
  const int first = imports;
  // Unchanged: the key manager's copy is used again.
  ASSERT_NE(exported(pk.get()), nullptr);
  EXPECT_EQ(imports, first);
  // A new public exponent (and so a new d) is a changed key.
  const qtest::KatCase &k = rsatest::fixture("two-prime 496");
  // Replaces n, e and d together with those of the 496-bit fixture; the key takes ownership of the
  // three new numbers.
  ASSERT_EQ(RSA_set0_key(rsa_of(pk.get()), rsatest::bn(k["N"]), rsatest::bn(k["E"]), rsatest::bn(k["D"])), 1);
  // The pointer is asked for again, as the key data from before the change may no longer be the
  // current one.
  Recorded *rec = exported(pk.get());
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(imports, first + 1);
  EXPECT_EQ(names_of(rec->params).at("n"), k["N"]);
}

// What the importer answers is what the export answers; a key without a
// modulus is not exported at all.
TEST_F(RsaKeyTransfer, ExportEntryDirectly) {
  Pkey pk = key_object("two-prime 496");
  const EVP_PKEY_ASN1_METHOD *m = EVP_PKEY_get0_asn1(pk.get());
  // Lives on the stack and so must not go through km_free, which deletes; its array is freed by
  // hand below.
  Recorded rec;
  auto *importer = reinterpret_cast<void *>(km_import);
  EXPECT_EQ(m->export_to(pk.get(), &rec, importer, nullptr, nullptr), 1);
  EXPECT_EQ(rec.selection, KRVN_KEYMGMT_SELECT_KEYPAIR);
  // The unary plus turns the lambda into a plain function pointer, which the cast needs. It leaves
  // rec untouched, so the array from the first import is still there to free.
  auto *refusing = reinterpret_cast<void *>(+[](void *, int, const KRVN_PARAM *) { return 0; });
  EXPECT_EQ(m->export_to(pk.get(), &rec, refusing, nullptr, nullptr), 0);
  KRVN_PARAM_free(rec.params);

  Pkey empty(EVP_PKEY_new());
  ASSERT_EQ(EVP_PKEY_assign(empty.get(), EVP_PKEY_RSA, RSA_new()), 1);
  Recorded none;
  EXPECT_EQ(m->export_to(empty.get(), &none, importer, nullptr, nullptr), 0);
  // Still null, which shows that the importer was not reached.
  EXPECT_EQ(none.params, nullptr);
}

}  // namespace
