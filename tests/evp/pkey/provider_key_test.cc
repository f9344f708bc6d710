// The provider key layer over the mock key managers: keys holding key
// data, the export cache, the legacy cache, comparison, copies and the
// default digest.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "include/internal/asn1_method.h"
#include "include/internal/evp_pkey.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/evperr.h"
#include "include/korvane/params.h"
#include "mock_keymgmt_support.h"

namespace {

int last_reason() { return ERR_GET_REASON(ERR_peek_last_error()); }
// A key without exports may have no stack yet, which counts as an empty cache.
int cache_size(const EVP_PKEY *pk) { return pk->operation_cache == nullptr ? 0 : sk_KRVN_PKEY_EXPORT_num(pk->operation_cache); }

// Besides owning keys and key managers, this fixture checks for leaks: the mock counts live key
// data, SetUp notes the count, and TearDown expects it back once the keys are gone. A key made in
// a test must therefore be put in keys_ or freed, even if the test expects an operation on it to
// fail.
class ProviderKey : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { mock::load(); }
  void SetUp() override {
    ERR_clear_error();
    // A starting point rather than zero, so the check does not depend on what earlier tests left
    // alive.
    live_ = mock::counters.live;
  }
  void TearDown() override {
    // The keys must go before the live count is compared, since each holds its own key data and
    // the exports in its cache.
    for (EVP_PKEY *pk : keys_) EVP_PKEY_free(pk);
    for (EVP_KEYMGMT *km : keymgmts_) EVP_KEYMGMT_free(km);
    // Every key data made during the test went with its key.
    EXPECT_EQ(mock::counters.live, live_);
    mock::default_digest = mock::mandatory_digest = nullptr;
    ERR_clear_error();
  }
  EVP_PKEY *key(const char *type, const char *provider, int value) {
    EVP_PKEY *pk = mock::make_key(type, provider, value);
    EXPECT_NE(pk, nullptr);
    keys_.push_back(pk);
    return pk;
  }
  EVP_PKEY *legacy_hmac(int value) {
    EVP_PKEY *pk = EVP_PKEY_new();
    EXPECT_EQ(EVP_PKEY_assign(pk, EVP_PKEY_HMAC, mock::new_legacy_hmac(value)), 1);
    keys_.push_back(pk);
    return pk;
  }
  // The fixture takes over the fetched reference, so tests may use the result inside a larger
  // expression.
  EVP_KEYMGMT *keymgmt(const char *type, const char *provider) {
    EVP_KEYMGMT *km = mock::fetch(type, provider);
    EXPECT_NE(km, nullptr);
    keymgmts_.push_back(km);
    return km;
  }
  // Gives a key with a key manager but no key data, a fit target for copies and a test of
  // comparisons with nothing inside.
  EVP_PKEY *typed(EVP_KEYMGMT *km) {
    EVP_PKEY *pk = EVP_PKEY_new();
    EXPECT_EQ(EVP_PKEY_set_type_by_keymgmt(pk, km), 1);
    keys_.push_back(pk);
    return pk;
  }
  int live_ = 0;
  std::vector<EVP_PKEY *> keys_;
  std::vector<EVP_KEYMGMT *> keymgmts_;
};

TEST_F(ProviderKey, AKeyOfAKeyManagerAnswersThroughIt) {
  EVP_PKEY *pk = key("MOCK-KEY", "mockprov-a", 2048);
  EXPECT_EQ(EVP_PKEY_get_id(pk), -1);  // no legacy type
  EXPECT_EQ(EVP_PKEY_get0_asn1(pk), nullptr);
  EXPECT_EQ(EVP_PKEY_get0(pk), nullptr);
  // The mock derives its sizes from the value: 2048 bits, a quarter of that as security bits (512)
  // and an eighth as the size in bytes (256).
  EXPECT_EQ(EVP_PKEY_get_bits(pk), 2048);
  EXPECT_EQ(EVP_PKEY_get_security_bits(pk), 512);
  EXPECT_EQ(EVP_PKEY_get_size(pk), 256);
  // A key manager can have several names, and the key answers to each of them; the walk below
  // reports both in order.
  EXPECT_EQ(EVP_PKEY_is_a(pk, "MOCK-ALIAS"), 1);
  EXPECT_EQ(EVP_PKEY_is_a(pk, "OTHER-KEY"), 0);
  EXPECT_STREQ(EVP_PKEY_get0_description(pk), "a mock key");
  std::vector<std::string> names;
  EXPECT_EQ(EVP_PKEY_type_names_do_all(
                pk, [](const char *n, void *v) { static_cast<std::vector<std::string> *>(v)->push_back(n); }, &names),
            1);
  EXPECT_EQ(names, (std::vector<std::string>{"MOCK-KEY", "MOCK-ALIAS"}));
  EXPECT_EQ(evp_keymgmt_util_has(pk, KRVN_KEYMGMT_SELECT_KEYPAIR), 1);
  // A key manager named like a legacy key type gives its type.
  EXPECT_EQ(EVP_PKEY_get_id(key("HMAC", "mockprov-a", 1)), EVP_PKEY_HMAC);

  KRVN_PARAM *out = nullptr;
  ASSERT_EQ(EVP_PKEY_todata(pk, KRVN_KEYMGMT_SELECT_ALL, &out), 1);
  int value = 0;
  EXPECT_EQ(KRVN_PARAM_get_int(KRVN_PARAM_locate(out, "value"), &value), 1);
  EXPECT_EQ(value, 2048);
  KRVN_PARAM_free(out);
}

TEST_F(ProviderKey, KeysFromParameters) {
  EVP_KEYMGMT *km = keymgmt("MOCK-KEY", "mockprov-a");
  // The parameter refers to this variable rather than holding the number, so it must live until
  // the import is done.
  int value = 96;
  KRVN_PARAM params[] = {KRVN_PARAM_construct_int("value", &value), KRVN_PARAM_construct_end()};
  EVP_PKEY *pk = EVP_PKEY_new();
  // Registered before the import, so the key is freed even if a check below ends the test.
  keys_.push_back(pk);
  void *keydata = evp_keymgmt_util_fromdata(pk, km, KRVN_KEYMGMT_SELECT_ALL, params);
  ASSERT_NE(keydata, nullptr);
  EXPECT_EQ(mock::value_of(keydata), 96);
  EXPECT_EQ(EVP_PKEY_get_bits(pk), 96);
  // An import that fails leaves no key data behind.
  KRVN_PARAM none[] = {KRVN_PARAM_construct_end()};
  EVP_PKEY *failed = EVP_PKEY_new();
  keys_.push_back(failed);
  // Without "value" the import fails. That the half-made key data was freed is shown by the live
  // count in TearDown.
  EXPECT_EQ(evp_keymgmt_util_fromdata(failed, km, KRVN_KEYMGMT_SELECT_ALL, none), nullptr);
  // Null key data cannot be assigned to a key; it is refused as an internal error.
  EXPECT_EQ(evp_keymgmt_util_assign_pkey(failed, km, nullptr), 0);
  EXPECT_EQ(last_reason(), ERR_GET_REASON(ERR_R_INTERNAL_ERROR));
}

TEST_F(ProviderKey, ExportToItsOwnKeyManagerAddsNoCacheElement) {
  EVP_PKEY *pk = key("MOCK-KEY", "mockprov-a", 3);
  // The key's own key manager gets the key data itself, with no copy made.
  EXPECT_EQ(evp_keymgmt_util_export_to_provider(pk, pk->keymgmt, KRVN_KEYMGMT_SELECT_ALL), pk->keydata);
  // Another record of the same name and provider (as a refetch after the
  // fetch cache was flushed makes) counts as the same.
  EVP_KEYMGMT again = *pk->keymgmt;
  // The record has another address, so only a comparison by name and provider can match it. It is
  // a plain copy on the stack that took no reference, so it must not be freed.
  EXPECT_EQ(evp_keymgmt_util_export_to_provider(pk, &again, KRVN_KEYMGMT_SELECT_ALL), pk->keydata);
  EXPECT_EQ(cache_size(pk), 0);
  EXPECT_EQ(evp_keymgmt_util_export_to_provider(pk, nullptr, KRVN_KEYMGMT_SELECT_ALL), nullptr);
}

TEST_F(ProviderKey, ExportToAnotherProviderIsCachedUntilTheKeyChanges) {
  EVP_PKEY *pk = key("MOCK-KEY", "mockprov-a", 11);
  EVP_KEYMGMT *b = keymgmt("MOCK-KEY", "mockprov-b");
  // Counted from here, as earlier tests have imported keys too.
  const int imports = mock::counters.imports;
  void *first = evp_keymgmt_util_export_to_provider(pk, b, KRVN_KEYMGMT_SELECT_ALL);
  ASSERT_NE(first, nullptr);
  EXPECT_NE(first, pk->keydata);
  EXPECT_EQ(mock::value_of(first), 11);
  EXPECT_EQ(cache_size(pk), 1);
  // A hit, also for a selection the cached export covers.
  EXPECT_EQ(evp_keymgmt_util_export_to_provider(pk, b, KRVN_KEYMGMT_SELECT_ALL), first);
  // The cached export was made for the full selection, so a request for the public key alone is
  // covered by it.
  EXPECT_EQ(evp_keymgmt_util_export_to_provider(pk, b, KRVN_KEYMGMT_SELECT_PUBLIC_KEY), first);
  // Three requests, one import: the second and third came from the cache.
  EXPECT_EQ(mock::counters.imports, imports + 1);

  // A change made through the key object moves its dirty count: the next
  // export clears the cache and exports again.
  static_cast<mock::Key *>(pk->keydata)->value = 12;
  // The line above writes the key data directly, past the functions that would record a change, so
  // the test moves the count itself. Without this the cache would go on answering 11.
  ++pk->dirty_cnt;
  // The copy behind first is released here, so that pointer must not be read again.
  void *second = evp_keymgmt_util_export_to_provider(pk, b, KRVN_KEYMGMT_SELECT_ALL);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(mock::value_of(second), 12);
  EXPECT_EQ(cache_size(pk), 1);
  EXPECT_EQ(mock::counters.imports, imports + 2);
  // Keeping the outdated copy would make this live_ + 3.
  EXPECT_EQ(mock::counters.live, live_ + 2);  // the key's own data and one copy

  // A key manager of another type takes nothing.
  EXPECT_EQ(evp_keymgmt_util_export_to_provider(pk, keymgmt("OTHER-KEY", "mockprov-b"), KRVN_KEYMGMT_SELECT_ALL),
            nullptr);
  // The refused export neither adds an element nor drops the good one.
  EXPECT_EQ(cache_size(pk), 1);
}

TEST_F(ProviderKey, LegacyKeyExportsIntoAProvider) {
  EVP_PKEY *pk = legacy_hmac(21);
  // Used both ways: null asks the call to fetch a key manager and hand it back, while a set
  // pointer names the one to use.
  EVP_KEYMGMT *used = nullptr;
  void *keydata = evp_pkey_export_to_provider(pk, nullptr, &used, "provider=mockprov-b");
  ASSERT_NE(keydata, nullptr);
  ASSERT_NE(used, nullptr);
  keymgmts_.push_back(used);  // the caller owns the fetched reference
  EXPECT_EQ(mock::value_of(keydata), 21);
  EXPECT_EQ(EVP_KEYMGMT_get0_provider(used), EVP_KEYMGMT_get0_provider(keymgmt("HMAC", "mockprov-b")));
  EVP_KEYMGMT *given = used;
  // With the key manager given, no query is needed, and the earlier export is found in the cache.
  EXPECT_EQ(evp_pkey_export_to_provider(pk, nullptr, &given, nullptr), keydata);
  EXPECT_EQ(given, used);
  // Without a place to return the key manager the caller has nothing to release and still gets the
  // cached key data.
  EXPECT_EQ(evp_pkey_export_to_provider(pk, nullptr, nullptr, "provider=mockprov-b"), keydata);
  EXPECT_EQ(cache_size(pk), 1);

  // The legacy module's own change count invalidates the cache.
  mock::touch_legacy_hmac(EVP_PKEY_get0(pk));
  // The touch raised the legacy key's change count, so this exports again. The result is not
  // compared with the old pointer, since a new allocation may reuse the address; the counts below
  // show the replacement instead.
  void *again = evp_pkey_export_to_provider(pk, nullptr, &given, nullptr);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(cache_size(pk), 1);
  // One export is alive. The legacy key is not part of this count, which covers the key managers'
  // key data.
  EXPECT_EQ(mock::counters.live, live_ + 1);

  // Nothing to export, or no method that can.
  EVP_PKEY *empty = EVP_PKEY_new();
  keys_.push_back(empty);
  EXPECT_EQ(evp_pkey_export_to_provider(empty, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(evp_pkey_export_to_provider(nullptr, nullptr, nullptr, nullptr), nullptr);
}

TEST_F(ProviderKey, LegacyViewIsMadeOnceAndKept) {
  EVP_PKEY *pk = key("HMAC", "mockprov-a", 9);
  // Makes a legacy HMAC key from the provider key and keeps it in pk, so the caller gets a
  // borrowed pointer and frees nothing.
  void *legacy = evp_pkey_get_legacy(pk);
  ASSERT_NE(legacy, nullptr);
  EXPECT_EQ(mock::legacy_hmac_value(legacy), 9);
  // Later changes of the provider key leave the cached legacy key alone.
  static_cast<mock::Key *>(pk->keydata)->value = 10;
  ++pk->dirty_cnt;
  // The dirty count clears the export cache but not this view: the provider key now holds 10 and
  // the legacy key still 9. Callers may hold the pointer, so it has to stay valid as long as the
  // key.
  EXPECT_EQ(evp_pkey_get_legacy(pk), legacy);
  EXPECT_EQ(mock::legacy_hmac_value(legacy), 9);
  // A legacy key is its own legacy view.
  EVP_PKEY *old = legacy_hmac(4);
  EXPECT_EQ(evp_pkey_get_legacy(old), EVP_PKEY_get0(old));

  // A provider-only type has no legacy form.
  EVP_PKEY *mock_key = key("MOCK-KEY", "mockprov-a", 1);
  // Starts out null and must still be null after the failure, so the caller has no half-made key
  // to free.
  EVP_PKEY *dest = nullptr;
  ERR_clear_error();
  EXPECT_EQ(evp_pkey_copy_downgraded(&dest, mock_key), 0);
  EXPECT_EQ(dest, nullptr);
  EXPECT_EQ(last_reason(), EVP_R_KEYMGMT_EXPORT_FAILURE);
  const char *data = nullptr;
  // Reads the extra text of the error, which names the key type that could not be converted.
  ERR_peek_last_error_data(&data, nullptr);
  EXPECT_STREQ(data, "key type = MOCK-KEY");
  EXPECT_EQ(evp_pkey_get_legacy(mock_key), nullptr);
}

TEST_F(ProviderKey, Matching) {
  EVP_PKEY *a7 = key("MOCK-KEY", "mockprov-a", 7);
  const struct {
    EVP_PKEY *other;
    int result;
  } cases[] = {
      {key("MOCK-KEY", "mockprov-a", 7), 1},
      {key("MOCK-KEY", "mockprov-a", 8), 0},
      {key("MOCK-KEY", "mockprov-b", 7), 1},  // exported to compare
      {key("MOCK-KEY", "mockprov-b", 8), 0},
      {typed(keymgmt("MOCK-KEY", "mockprov-a")), 0},
      {nullptr, 0},
  };
  // A result of 0 covers a different value, a key without key data and a null key alike; keys of
  // two providers are compared after an export.
  for (const auto &c : cases) EXPECT_EQ(evp_keymgmt_util_match(a7, c.other, KRVN_KEYMGMT_SELECT_ALL), c.result);
  ERR_clear_error();
  // Different types give -1 with an error, which keeps "cannot be compared" apart from "not
  // equal".
  EXPECT_EQ(evp_keymgmt_util_match(a7, key("OTHER-KEY", "mockprov-a", 7), KRVN_KEYMGMT_SELECT_ALL), -1);
  EXPECT_STREQ(ERR_reason_error_string(ERR_peek_last_error()), "different key types");
  EVP_KEYMGMT *km = keymgmt("MOCK-KEY", "mockprov-a");
  // Two keys that both lack key data count as equal, and so do two null keys, while the table
  // above gives 0 when only one side has something.
  EXPECT_EQ(evp_keymgmt_util_match(typed(km), typed(km), KRVN_KEYMGMT_SELECT_ALL), 1);
  EXPECT_EQ(evp_keymgmt_util_match(nullptr, nullptr, KRVN_KEYMGMT_SELECT_ALL), 1);
}

TEST_F(ProviderKey, DuplicatesAndCopies) {
  EVP_PKEY *pk = key("MOCK-KEY", "mockprov-a", 5);
  const int dups = mock::counters.dups;
  EVP_PKEY *dup = EVP_PKEY_dup(pk);
  ASSERT_NE(dup, nullptr);
  keys_.push_back(dup);
  // Within one key manager the key data is duplicated directly, in a single call.
  EXPECT_EQ(mock::counters.dups, dups + 1);
  EXPECT_NE(dup->keydata, pk->keydata);
  EXPECT_EQ(dup->keymgmt, pk->keymgmt);
  EXPECT_EQ(mock::value_of(dup->keydata), 5);
  EXPECT_EQ(EVP_PKEY_get_bits(dup), 5);

  // Into a key of another provider: exported and imported there.
  EVP_PKEY *to = typed(keymgmt("MOCK-KEY", "mockprov-b"));
  // The target has a key manager but no key data yet, so the copy is imported under the target's
  // provider and not the source's.
  ASSERT_EQ(evp_keymgmt_util_copy(to, pk, KRVN_KEYMGMT_SELECT_ALL), 1);
  EXPECT_EQ(mock::value_of(to->keydata), 5);
  EXPECT_STREQ(EVP_KEYMGMT_get0_name(to->keymgmt), "MOCK-KEY");
  // Into existing key data: updated in place, its exports left behind.
  void *kept = to->keydata;
  // Noted to show that the copy below marks the target as changed.
  const uint32_t dirty = to->dirty_cnt;
  ASSERT_EQ(evp_keymgmt_util_copy(to, key("MOCK-KEY", "mockprov-a", 6), KRVN_KEYMGMT_SELECT_ALL), 1);
  EXPECT_EQ(to->keydata, kept);
  EXPECT_EQ(mock::value_of(kept), 6);
  // The pointer stays the same while the value goes from 5 to 6, so only the dirty count can tell
  // that exports made before are out of date.
  EXPECT_NE(to->dirty_cnt, dirty);

  ERR_clear_error();
  // The target already has a key manager of another type, and a copy does not change it.
  EXPECT_EQ(evp_keymgmt_util_copy(typed(keymgmt("OTHER-KEY", "mockprov-a")), pk, KRVN_KEYMGMT_SELECT_ALL), 0);
  EXPECT_EQ(last_reason(), EVP_R_DIFFERENT_KEY_TYPES);
  EXPECT_EQ(evp_keymgmt_util_copy(to, nullptr, KRVN_KEYMGMT_SELECT_ALL), 0);
}

TEST_F(ProviderKey, DefaultDigestName) {
  // A mandatory name wins over a default one: with "SHA2-256" and "SM3" both set the result is 2
  // and the name "SM3". The default alone gives 1, and with neither set the result is -2.
  const struct {
    const char *deflt, *mandatory;
    int result;
    const char *name;
  } cases[] = {{nullptr, "", 2, "UNDEF"},
               {"SHA2-256", nullptr, 1, "SHA2-256"},
               {"SHA2-256", "SM3", 2, "SM3"},
               {"", nullptr, 1, "UNDEF"},
               {nullptr, nullptr, -2, "untouched"}};
  EVP_PKEY *pk = key("MOCK-KEY", "mockprov-a", 1);
  for (const auto &c : cases) {
    mock::default_digest = c.deflt;
    mock::mandatory_digest = c.mandatory;
    // Filled anew for each row, so the last one can show that a failed query leaves the buffer
    // alone.
    char name[16] = "untouched";
    EXPECT_EQ(evp_keymgmt_util_get_deflt_digest_name(pk->keymgmt, pk->keydata, name, sizeof name), c.result);
    EXPECT_STREQ(name, c.name);
  }
  // The caller's buffer bounds the copy.
  mock::default_digest = "SHA2-512/256";
  // Five bytes hold "SHA2" and the terminator; the longer name is cut and the call still succeeds.
  // The last table row left the mandatory name null, hence a result of 1 and not 2.
  char small[5];
  EXPECT_EQ(evp_keymgmt_util_get_deflt_digest_name(pk->keymgmt, pk->keydata, small, sizeof small), 1);
  EXPECT_STREQ(small, "SHA2");
}

}  // namespace
