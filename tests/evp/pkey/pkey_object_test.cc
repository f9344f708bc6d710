// The key object on its legacy side: typing, assignment, the EC/SM2
// choice, the size answers, duplicates and reference counts.
#include <gtest/gtest.h>

#include "include/internal/asn1_method.h"
#include "include/internal/evp_pkey.h"
#include "include/korvane/bio.h"
#include "include/korvane/ec.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/evperr.h"
#include "include/korvane/ex_data.h"
#include "include/korvane/params.h"
#include "include/korvane/x509.h"
#include "mock_keymgmt_support.h"

namespace {

constexpr int kNidP256 = 415;
constexpr int kNidSm2Curve = 1172;

int last_reason() { return ERR_GET_REASON(ERR_peek_last_error()); }

// This fixture keeps no list of keys, so each test frees the ones it makes before it ends.
class PkeyObject : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { mock::load(); }
  void SetUp() override { ERR_clear_error(); }
  void TearDown() override { ERR_clear_error(); }
};

// The EC key method does not free its keys yet; the test frees what the
// method leaves.
void free_ec_key(EVP_PKEY *pk) {
  // The EC key and the method must be read before EVP_PKEY_free, because pk holds the last
  // reference here and is gone afterwards.
  auto *ec = static_cast<EC_KEY *>(EVP_PKEY_get0(pk));
  const bool method_frees = EVP_PKEY_get0_asn1(pk) != nullptr && EVP_PKEY_get0_asn1(pk)->pkey_free != nullptr;
  EVP_PKEY_free(pk);
  // Freed here only if the method has no free function; otherwise the key would be freed twice.
  if (!method_frees) EC_KEY_free(ec);
}

TEST_F(PkeyObject, TheCurveDecidesBetweenEcAndSm2) {
  const struct {
    // The type asked for, the curve of the key assigned, and the type the key object ends up with.
    // Asking for EC with the SM2 curve gives SM2, and asking for SM2 with P-256 gives EC: the
    // curve overrides the request.
    int asked, curve, got;
  } cases[] = {{EVP_PKEY_EC, kNidSm2Curve, EVP_PKEY_SM2},
               {EVP_PKEY_SM2, kNidP256, EVP_PKEY_EC},
               {EVP_PKEY_EC, kNidP256, EVP_PKEY_EC},
               {EVP_PKEY_SM2, kNidSm2Curve, EVP_PKEY_SM2}};
  for (const auto &c : cases) {
    EC_KEY *ec = EC_KEY_new_by_curve_name(c.curve);
    ASSERT_NE(ec, nullptr);
    EVP_PKEY *pk = EVP_PKEY_new();
    ASSERT_EQ(EVP_PKEY_assign(pk, c.asked, ec), 1);
    EXPECT_EQ(EVP_PKEY_get_id(pk), c.got) << c.asked << " on curve " << c.curve;
    // SM2 is an alias of EC in the method table, so the base type is EC in all four rows even
    // where the id is SM2.
    EXPECT_EQ(EVP_PKEY_get_base_id(pk), EVP_PKEY_EC);
    // The assignment stores the caller's pointer itself, not a copy, which is why free_ec_key can
    // fetch it back and free it.
    EXPECT_EQ(EVP_PKEY_get0(pk), ec);
    free_ec_key(pk);
  }
}

TEST_F(PkeyObject, AssigningNothingLeavesATypedEmptyKey) {
  EVP_PKEY *pk = EVP_PKEY_new();
  // The return value reports that no key was stored, but the type is set before that, so a failed
  // call still changes pk.
  EXPECT_EQ(EVP_PKEY_assign(pk, EVP_PKEY_EC, nullptr), 0);
  EXPECT_EQ(EVP_PKEY_get_id(pk), EVP_PKEY_EC);
  EXPECT_EQ(EVP_PKEY_get0(pk), nullptr);
  EXPECT_EQ(EVP_PKEY_get0_description(pk), nullptr);  // not assigned
  EXPECT_EQ(EVP_PKEY_assign(nullptr, EVP_PKEY_EC, nullptr), 0);
  EVP_PKEY_free(pk);
}

TEST_F(PkeyObject, TypingByTypeAndByName) {
  EVP_PKEY *pk = EVP_PKEY_new();
  ASSERT_EQ(EVP_PKEY_set_type(pk, EVP_PKEY_RSA), 1);
  const EVP_PKEY_ASN1_METHOD *rsa = EVP_PKEY_get0_asn1(pk);
  ASSERT_NE(rsa, nullptr);
  // Setting the type a key already has succeeds and leaves the same method in place.
  EXPECT_EQ(EVP_PKEY_set_type(pk, EVP_PKEY_RSA), 1);
  EXPECT_EQ(EVP_PKEY_get0_asn1(pk), rsa);
  // The name is compared without regard to case.
  EXPECT_EQ(EVP_PKEY_is_a(pk, "rsa"), 1);
  EXPECT_EQ(EVP_PKEY_is_a(pk, "EC"), 0);
  EXPECT_EQ(EVP_PKEY_is_a(nullptr, "RSA"), 0);
  // By name: a type of 0 asked for becomes the method's own.
  ASSERT_EQ(EVP_PKEY_set_type_str(pk, "X9.42 DH", -1), 1);
  // A length of -1 means the name is measured as a terminated string.
  EXPECT_EQ(EVP_PKEY_get_id(pk), EVP_PKEY_DHX);
  // Another name after a typing by name is another type, not the same.
  EXPECT_EQ(EVP_PKEY_set_type_str(pk, "RSAX", 3), 1);
  // The length of 3 cut "RSAX" down to "RSA", so finding the RSA type shows that the count bounds
  // the name.
  EXPECT_EQ(EVP_PKEY_get_id(pk), EVP_PKEY_RSA);
  EXPECT_EQ(EVP_PKEY_set_type_str(pk, "NOT-A-KEY", -1), 0);
  EXPECT_EQ(EVP_PKEY_set_type(pk, 99999), 0);
  EXPECT_EQ(last_reason(), EVP_R_UNSUPPORTED_ALGORITHM);
  // EVP_PKEY_type maps an alias to its base type and answers 0 for a number no method has.
  EXPECT_EQ(EVP_PKEY_type(EVP_PKEY_SM2), EVP_PKEY_EC);
  EXPECT_EQ(EVP_PKEY_type(99999), 0);
  const char *seen = nullptr;
  ASSERT_EQ(EVP_PKEY_set_type(pk, EVP_PKEY_DSA), 1);
  // A lambda without captures converts to the plain callback pointer, so its result travels
  // through the void argument. It stores the name's pointer, not its text, so seen must be read
  // before the key is freed.
  EXPECT_EQ(EVP_PKEY_type_names_do_all(pk, [](const char *n, void *v) { *static_cast<const char **>(v) = n; },
                                       &seen),
            1);
  EXPECT_STREQ(seen, "DSA");
  EVP_PKEY_free(pk);
}

TEST_F(PkeyObject, BlankKeysAnswerNothing) {
  EVP_PKEY *pk = EVP_PKEY_new();
  // The three size queries share one signature, so a table can run them through a function
  // pointer.
  const struct {
    int (*get)(const EVP_PKEY *);
    int reason;
  } sizes[] = {{EVP_PKEY_get_bits, EVP_R_UNKNOWN_BITS},
               {EVP_PKEY_get_security_bits, EVP_R_UNKNOWN_SECURITY_BITS},
               {EVP_PKEY_get_size, EVP_R_UNKNOWN_MAX_SIZE}};
  for (const auto &s : sizes) {
    ERR_clear_error();
    // A size of 0 stands for "unknown"; the reason in the error queue tells which query failed.
    EXPECT_EQ(s.get(pk), 0);
    EXPECT_EQ(last_reason(), s.reason);
    EXPECT_EQ(s.get(nullptr), 0);
  }
  EXPECT_EQ(EVP_PKEY_type_names_do_all(pk, [](const char *, void *) {}, nullptr), 0);
  EXPECT_EQ(EVP_PKEY_export(pk, KRVN_KEYMGMT_SELECT_ALL, [](const KRVN_PARAM *, void *) { return 1; }, nullptr), 0);
  KRVN_PARAM *out = nullptr;
  EXPECT_EQ(EVP_PKEY_todata(pk, KRVN_KEYMGMT_SELECT_ALL, &out), 0);
  // A failed todata leaves the caller's pointer null, so there is no array to free.
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(EVP_PKEY_todata(pk, KRVN_KEYMGMT_SELECT_ALL, nullptr), 0);
  ERR_clear_error();
  EXPECT_EQ(EVP_PKEY_export(nullptr, KRVN_KEYMGMT_SELECT_ALL, nullptr, nullptr), 0);
  EXPECT_EQ(last_reason(), ERR_GET_REASON(ERR_R_PASSED_NULL_PARAMETER));
  // A blank key can still be duplicated; the copy is another blank key with no type.
  EVP_PKEY *copy = EVP_PKEY_dup(pk);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(EVP_PKEY_get_id(copy), EVP_PKEY_NONE);
  EVP_PKEY_free(copy);
  EVP_PKEY_free(pk);
}

TEST_F(PkeyObject, ReferencesAndExtraData) {
  EVP_PKEY *pk = EVP_PKEY_new();
  ASSERT_NE(pk, nullptr);
  EXPECT_EQ(pk->references, 1);
  EXPECT_EQ(pk->save_parameters, 1);
  // The count goes from 1 to 2, and the free that follows only takes it back to 1, which is why pk
  // can still be read and used after it.
  EXPECT_EQ(EVP_PKEY_up_ref(pk), 1);
  EXPECT_EQ(pk->references, 2);
  EVP_PKEY_free(pk);
  EXPECT_EQ(pk->references, 1);
  int marker = 0;
  // The index is registered without callbacks, so a duplicate gets the plain pointer and both keys
  // see the same marker. Nothing frees it through the index, so a local variable will do.
  const int idx = CRYPTO_get_ex_new_index(CRYPTO_EX_INDEX_EVP_PKEY, 0, nullptr, nullptr, nullptr, nullptr);
  ASSERT_GE(idx, 0);
  EXPECT_EQ(EVP_PKEY_set_ex_data(pk, idx, &marker), 1);
  EXPECT_EQ(EVP_PKEY_get_ex_data(pk, idx), &marker);
  EVP_PKEY *copy = EVP_PKEY_dup(pk);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(EVP_PKEY_get_ex_data(copy, idx), &marker);
  EVP_PKEY_free(copy);
  EVP_PKEY_free(pk);
  EVP_PKEY_free(nullptr);
}

TEST_F(PkeyObject, DuplicatesOfLegacyKeys) {
  // Typed but empty, with a method that cannot copy: a typed empty copy.
  EVP_PKEY *typed = EVP_PKEY_new();
  ASSERT_EQ(EVP_PKEY_set_type(typed, EVP_PKEY_DSA), 1);
  EVP_PKEY *copy = EVP_PKEY_dup(typed);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(EVP_PKEY_get_id(copy), EVP_PKEY_DSA);
  // The lack of a copy function does not matter here, since there is no key inside to copy.
  EXPECT_EQ(EVP_PKEY_get0(copy), nullptr);
  EVP_PKEY_free(copy);
  EVP_PKEY_free(typed);

  // A key held by such a method cannot be duplicated.
  EVP_PKEY *hmac = EVP_PKEY_new();
  // The same lack matters once a key is held: a duplicate would either lose the key or share it,
  // so the call fails with an error instead.
  ASSERT_EQ(EVP_PKEY_assign(hmac, EVP_PKEY_HMAC, mock::new_legacy_hmac(5)), 1);
  ERR_clear_error();
  EXPECT_EQ(EVP_PKEY_dup(hmac), nullptr);
  EXPECT_EQ(last_reason(), EVP_R_UNSUPPORTED_KEY_TYPE);
  ERR_clear_error();
  EXPECT_EQ(EVP_PKEY_dup(nullptr), nullptr);
  EXPECT_EQ(last_reason(), ERR_GET_REASON(ERR_R_PASSED_NULL_PARAMETER));
  EVP_PKEY_free(hmac);
}

TEST_F(PkeyObject, DuplicateCarriesAttributesOverEvenWhenEmpty) {
  EVP_PKEY *pk = EVP_PKEY_new();
  // The test sets the field directly; from here the stack goes with the key, and nothing below
  // frees it separately.
  pk->attributes = sk_X509_ATTRIBUTE_new_null();
  ASSERT_NE(pk->attributes, nullptr);
  EVP_PKEY *copy = EVP_PKEY_dup(pk);
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy->attributes, nullptr);
  // The copy needs a stack of its own, as each key is freed separately below. An empty stack must
  // also stay an empty stack and not turn into null.
  EXPECT_NE(copy->attributes, pk->attributes);
  EXPECT_EQ(sk_X509_ATTRIBUTE_num(copy->attributes), 0);
  EVP_PKEY_free(copy);
  EVP_PKEY_free(pk);
}

TEST_F(PkeyObject, LegacyExportHandsArraysToTheCaller) {
  EVP_PKEY *pk = EVP_PKEY_new();
  ASSERT_EQ(EVP_PKEY_assign(pk, EVP_PKEY_HMAC, mock::new_legacy_hmac(41)), 1);
  KRVN_PARAM *out = nullptr;
  // The legacy key is exported by its method, and the parameters are gathered into one array that
  // belongs to the caller, hence the KRVN_PARAM_free below.
  ASSERT_EQ(EVP_PKEY_todata(pk, KRVN_KEYMGMT_SELECT_ALL, &out), 1);
  int value = 0;
  ASSERT_NE(KRVN_PARAM_locate(out, "value"), nullptr);
  EXPECT_EQ(KRVN_PARAM_get_int(KRVN_PARAM_locate(out, "value"), &value), 1);
  EXPECT_EQ(value, 41);
  KRVN_PARAM_free(out);
  // For a legacy key that holds a key, the description is the method's own info text.
  EXPECT_STREQ(EVP_PKEY_get0_description(pk), "test HMAC method");
  EVP_PKEY_free(pk);
}

}  // namespace

namespace {

// The entries that work with a key the caller hands in refuse a missing one
// with an error and their failure value, where they used to read it.
TEST_F(PkeyObject, EntriesRefuseAMissingKey) {
  EVP_PKEY *key = EVP_PKEY_new();
  ASSERT_NE(key, nullptr);
  // Given a type so that the two copy_parameters rows have one usable key, leaving the null
  // argument as what they test.
  ASSERT_EQ(EVP_PKEY_set_type(key, EVP_PKEY_RSA), 1);
  BIO *out = BIO_new(BIO_s_mem());
  ASSERT_NE(out, nullptr);
  unsigned char buf[64] = {0};
  // Shared by the getters below and checked at the end: a refused call must leave the length at
  // 64.
  size_t len = sizeof buf;
  // The fields are long so that one table can hold plain int results and the pointer getters,
  // which are reduced to whether they returned something.
  struct Case {
    const char *what;
    long result;
    long failed;
  };
  // The calls run while the array is being filled, and a braced list is evaluated from left to
  // right, so the errors enter the queue in row order. Rows may be added anywhere, but a call that
  // queues no error, or two, shifts the match for every row after it. The failure value is 0
  // except for EVP_PKEY_decrypt_old, which answers -1.
  const Case cases[] = {
      {"EVP_PKEY_encrypt_old", EVP_PKEY_encrypt_old(buf, buf, 16, nullptr), 0},
      {"EVP_PKEY_decrypt_old", EVP_PKEY_decrypt_old(buf, buf, 16, nullptr), -1},
      {"EVP_PKEY_print_public", EVP_PKEY_print_public(out, nullptr, 0, nullptr), 0},
      {"EVP_PKEY_print_private", EVP_PKEY_print_private(out, nullptr, 4, nullptr), 0},
      {"EVP_PKEY_print_params", EVP_PKEY_print_params(out, nullptr, 0, nullptr), 0},
      {"EVP_PKEY_copy_parameters to", EVP_PKEY_copy_parameters(nullptr, key), 0},
      {"EVP_PKEY_copy_parameters from", EVP_PKEY_copy_parameters(key, nullptr), 0},
      {"EVP_PKEY_get_raw_private_key", EVP_PKEY_get_raw_private_key(nullptr, buf, &len), 0},
      {"EVP_PKEY_get_raw_public_key", EVP_PKEY_get_raw_public_key(nullptr, buf, &len), 0},
      {"EVP_PKEY_get0_hmac", EVP_PKEY_get0_hmac(nullptr, &len) != nullptr, 0},
      {"EVP_PKEY_get0_poly1305", EVP_PKEY_get0_poly1305(nullptr, &len) != nullptr, 0},
      {"EVP_PKEY_get0_siphash", EVP_PKEY_get0_siphash(nullptr, &len) != nullptr, 0},
  };
  // Each call above queued its own error, in order.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.result, c.failed);
    // Takes the oldest entry off the queue, so each turn of the loop sees the error of its own
    // row.
    const unsigned long e = ERR_get_error();
    EXPECT_EQ(ERR_GET_LIB(e), ERR_LIB_EVP);
    EXPECT_EQ(ERR_GET_REASON(e), ERR_GET_REASON(ERR_R_PASSED_NULL_PARAMETER));
  }
  // An empty queue here shows that no call added a second error.
  EXPECT_EQ(ERR_get_error(), 0u);
  EXPECT_EQ(len, sizeof buf);
  BIO_free(out);
  EVP_PKEY_free(key);
}

}  // namespace
