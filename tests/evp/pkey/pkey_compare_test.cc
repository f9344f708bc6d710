// Comparing keys and their parameters, copying parameters and the key
// queries, over legacy keys and the mock key managers.
#include <gtest/gtest.h>

#include <vector>

#include "include/internal/evp_pkey.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/evperr.h"
#include "include/korvane/objects.h"
#include "mock_keymgmt_support.h"

namespace {

// Peeks at the newest queue entry without removing it, so an error left from an earlier call would
// be read as the new one unless the queue is cleared first.
int last_reason() { return ERR_GET_REASON(ERR_peek_last_error()); }

// The fixture owns what its helpers make: keys go into keys_, fetched key managers into keymgmts_,
// and TearDown releases both, so a test can use a helper's result directly in a call or a table
// row.
class PkeyCompare : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { mock::load(); }
  void SetUp() override { ERR_clear_error(); }
  void TearDown() override {
    for (EVP_PKEY *pk : keys_) EVP_PKEY_free(pk);
    for (EVP_KEYMGMT *km : keymgmts_) EVP_KEYMGMT_free(km);
    // These names are globals of the mock; one left set would change the digest answers in the
    // next test.
    mock::default_digest = mock::mandatory_digest = nullptr;
    ERR_clear_error();
  }
  // A null key is recorded as a failure but still stored; that does no harm, because EVP_PKEY_free
  // accepts null.
  EVP_PKEY *keep(EVP_PKEY *pk) {
    EXPECT_NE(pk, nullptr);
    keys_.push_back(pk);
    return pk;
  }
  // The group stands for the parameters and the value for the key itself. Keys made without a
  // group share group 1 and so have equal parameters; group 0 means the key has none.
  EVP_PKEY *key(const char *type, const char *provider, int value, int group = 1) {
    return keep(mock::make_key(type, provider, value, group));
  }
  EVP_PKEY *legacy_hmac(int value) {
    EVP_PKEY *pk = keep(EVP_PKEY_new());
    EXPECT_EQ(EVP_PKEY_assign(pk, EVP_PKEY_HMAC, mock::new_legacy_hmac(value)), 1);
    return pk;
  }
  // Gives a legacy key that has a type but no key inside.
  EVP_PKEY *typed_as(int type) {
    EVP_PKEY *pk = keep(EVP_PKEY_new());
    EXPECT_EQ(EVP_PKEY_set_type(pk, type), 1);
    return pk;
  }
  // Gives a key with a key manager but no key data. The fetched reference stays with the fixture,
  // which releases it after the keys.
  EVP_PKEY *typed_by(const char *type, const char *provider) {
    EVP_KEYMGMT *km = mock::fetch(type, provider);
    keymgmts_.push_back(km);
    EVP_PKEY *pk = keep(EVP_PKEY_new());
    EXPECT_EQ(EVP_PKEY_set_type_by_keymgmt(pk, km), 1);
    return pk;
  }
  std::vector<EVP_PKEY *> keys_;
  std::vector<EVP_KEYMGMT *> keymgmts_;
};

TEST_F(PkeyCompare, KeysOfEitherOrigin) {
  EVP_PKEY *blank = keep(EVP_PKEY_new());
  EVP_PKEY *hmac7 = key("HMAC", "mockprov-a", 7);
  const struct {
    const char *what;
    EVP_PKEY *a, *b;
    // The expected answer: 1 for equal, 0 for different, -1 for different types, -2 when the
    // comparison is not supported.
    int eq;
  } cases[] = {
      {"a blank key with itself", blank, blank, 1},
      {"a key and null", hmac7, nullptr, 0},
      {"legacy keys of different types", typed_as(EVP_PKEY_RSA), typed_as(EVP_PKEY_DSA), -1},
      {"legacy keys whose method cannot compare", legacy_hmac(7), legacy_hmac(7), -2},
      {"provider keys alike", hmac7, key("HMAC", "mockprov-b", 7), 1},
      {"provider keys in other groups", hmac7, key("HMAC", "mockprov-a", 7, 2), 0},
      {"a legacy and a provider key alike", legacy_hmac(7), hmac7, 1},
      {"a provider and a legacy key alike", hmac7, legacy_hmac(7), 1},
      {"a legacy and a provider key apart", legacy_hmac(8), hmac7, 0},
      {"a legacy key and a key manager of another type", legacy_hmac(7), key("MOCK-KEY", "mockprov-a", 7), -1},
  };
  // Two legacy HMAC keys of value 7 give -2, yet one of them against hmac7 gives 1, since a
  // provider key in the pair lets its key manager compare. The mixed pair stands in both orders
  // because the answer must not depend on which argument is the legacy one.
  for (const auto &c : cases) {
    EXPECT_EQ(EVP_PKEY_eq(c.a, c.b), c.eq) << c.what;
    EXPECT_EQ(EVP_PKEY_cmp(c.a, c.b), c.eq) << c.what;
  }
  EXPECT_EQ(EVP_PKEY_parameters_eq(legacy_hmac(1), legacy_hmac(2)), -2);
  // Values 7 and 8 differ, but a parameter comparison looks at the group alone. The next line is
  // the reverse: equal values, groups 1 and 3, answer 0.
  EXPECT_EQ(EVP_PKEY_parameters_eq(hmac7, key("HMAC", "mockprov-a", 8)), 1);  // same group
  EXPECT_EQ(EVP_PKEY_cmp_parameters(hmac7, key("HMAC", "mockprov-a", 7, 3)), 0);
  EXPECT_EQ(EVP_PKEY_parameters_eq(typed_as(EVP_PKEY_RSA), typed_as(EVP_PKEY_DSA)), -1);
}

TEST_F(PkeyCompare, CopyingParameters) {
  // Into a blank key: typed by the source's key manager, given the group.
  EVP_PKEY *from = key("MOCK-KEY", "mockprov-a", 5, 7);
  EVP_PKEY *blank = keep(EVP_PKEY_new());
  ASSERT_EQ(EVP_PKEY_copy_parameters(blank, from), 1);
  ASSERT_NE(blank->keymgmt, nullptr);
  EXPECT_STREQ(EVP_KEYMGMT_get0_name(blank->keymgmt), "MOCK-KEY");
  EXPECT_EQ(mock::group_of(blank->keydata), 7);
  EXPECT_EQ(mock::value_of(blank->keydata), 0);  // parameters only

  // Equal parameters already there: nothing is copied.
  const int imports = mock::counters.imports, dups = mock::counters.dups;
  // Values 9 and 5 differ but both groups are 7, so the call succeeds without moving anything. The
  // target is made after the counters were read, so making it must not count as an import or a
  // duplicate either.
  EXPECT_EQ(EVP_PKEY_copy_parameters(key("MOCK-KEY", "mockprov-a", 9, 7), from), 1);
  EXPECT_EQ(mock::counters.imports, imports);
  EXPECT_EQ(mock::counters.dups, dups);

  const struct {
    const char *what;
    EVP_PKEY *to, *from;
    // Each refusal has its own reason: group 8 against group 7, a source with group 0, and DSA
    // against HMAC.
    int reason;
  } refused[] = {
      {"different parameters", key("MOCK-KEY", "mockprov-a", 9, 8), from, EVP_R_DIFFERENT_PARAMETERS},
      {"no parameters to copy", typed_by("MOCK-KEY", "mockprov-a"), key("MOCK-KEY", "mockprov-a", 1, 0),
       EVP_R_MISSING_PARAMETERS},
      {"a legacy key of another type", typed_as(EVP_PKEY_DSA), legacy_hmac(1), EVP_R_DIFFERENT_KEY_TYPES},
  };
  for (const auto &r : refused) {
    ERR_clear_error();
    EXPECT_EQ(EVP_PKEY_copy_parameters(r.to, r.from), 0) << r.what;
    EXPECT_EQ(last_reason(), r.reason) << r.what;
  }
}

TEST_F(PkeyCompare, LegacyParametersIntoProviderKeyData) {
  // A key manager's key without key data takes a duplicate of the export.
  EVP_PKEY *empty = typed_by("HMAC", "mockprov-a");
  // The legacy key's export carries group 1, which arrives, while its value 3 stays behind and the
  // new key data reads 0.
  ASSERT_EQ(EVP_PKEY_copy_parameters(empty, legacy_hmac(3)), 1);
  EXPECT_EQ(mock::group_of(empty->keydata), 1);
  EXPECT_EQ(mock::value_of(empty->keydata), 0);

  // One with key data but no parameters keeps its data and its key
  // manager and gets the group: no legacy key beside the key data.
  EVP_PKEY *to = key("HMAC", "mockprov-a", 42, 0);
  // Remembered so that the check below can tell an update in place from a replacement of the key
  // data.
  void *keydata = to->keydata;
  ASSERT_EQ(EVP_PKEY_copy_parameters(to, legacy_hmac(3)), 1);
  EXPECT_EQ(to->keydata, keydata);
  EXPECT_EQ(to->pkey, nullptr);
  EXPECT_EQ(mock::group_of(keydata), 1);
  EXPECT_EQ(mock::value_of(keydata), 42);
  // The group went from 0 to 1, so the key no longer counts as lacking parameters.
  EXPECT_EQ(EVP_PKEY_missing_parameters(to), 0);
}

TEST_F(PkeyCompare, MissingAndSavedParameters) {
  EXPECT_EQ(EVP_PKEY_missing_parameters(nullptr), 0);
  EXPECT_EQ(EVP_PKEY_missing_parameters(key("MOCK-KEY", "mockprov-a", 1)), 0);
  EXPECT_EQ(EVP_PKEY_missing_parameters(key("MOCK-KEY", "mockprov-a", 1, 0)), 1);
  // A key manager without key data also counts as missing its parameters.
  EXPECT_EQ(EVP_PKEY_missing_parameters(typed_by("MOCK-KEY", "mockprov-a")), 1);
  EXPECT_EQ(EVP_PKEY_missing_parameters(legacy_hmac(1)), 0);  // a method that cannot tell

  // For RSA the call is refused with 0 and the flag keeps its starting value of 1.
  EVP_PKEY *rsa = typed_as(EVP_PKEY_RSA);
  EXPECT_EQ(EVP_PKEY_save_parameters(rsa, 0), 0);
  EXPECT_EQ(rsa->save_parameters, 1);
  EVP_PKEY *dsa = typed_as(EVP_PKEY_DSA);
  // For DSA a mode of -1 only reads the flag, while 0 or more stores it and returns the old one:
  // read 1, store 0 and get 1 back, read 0.
  EXPECT_EQ(EVP_PKEY_save_parameters(dsa, -1), 1);
  EXPECT_EQ(EVP_PKEY_save_parameters(dsa, 0), 1);
  EXPECT_EQ(EVP_PKEY_save_parameters(dsa, -1), 0);
}

TEST_F(PkeyCompare, DefaultDigest) {
  EVP_PKEY *pk = key("MOCK-KEY", "mockprov-a", 1);
  mock::default_digest = "SHA256";
  char name[32] = "";
  EXPECT_EQ(EVP_PKEY_get_default_digest_name(pk, name, sizeof name), 1);
  EXPECT_STREQ(name, "SHA256");
  // Starts at -1 so that a call answering 1 without writing the nid would show.
  int nid = -1;
  EXPECT_EQ(EVP_PKEY_get_default_digest_nid(pk, &nid), 1);
  EXPECT_EQ(nid, OBJ_sn2nid("SHA256"));
  // With neither a default nor a mandatory name set, the key manager has nothing to report and the
  // answer becomes -2, distinct from the 0 given for a null key.
  mock::default_digest = nullptr;
  EXPECT_EQ(EVP_PKEY_get_default_digest_nid(pk, &nid), -2);
  EXPECT_EQ(EVP_PKEY_get_default_digest_nid(nullptr, &nid), 0);
  // A key method without a control answers -2.
  EXPECT_EQ(EVP_PKEY_get_default_digest_nid(legacy_hmac(1), &nid), -2);
  EXPECT_EQ(EVP_PKEY_get_default_digest_name(keep(EVP_PKEY_new()), name, sizeof name), 0);
}

}  // namespace
