// Store results and search criteria: the types and their texts, what the
// typed getters answer for a record of another type, names with and
// without a description, and the fingerprint criterion's size check.
#include <gtest/gtest.h>

#include <string>

#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/krvn_storeerr.h"
#include "include/korvane/store.h"
#include "tests/support/err_records.h"

namespace {

// The record takes over the texts given to it: the tests never free what they pass to
// KRVN_STORE_INFO_new_NAME or to a successful set0 call, only the record. Each therefore needs its
// own heap copy, since a string literal could not be handed over and later freed.
char *copy(const char *s) { return KRVN_strdup(s); }

TEST(StoreInfo, TypeTexts) {
  // Types are numbered from 1, so the text for a type stands at index type - 1: type 6 reads
  // names[5], "CRL". The two calls after the loop take the numbers just outside the range, 0 and
  // 7, which have no text.
  const char *const names[] = {"Name", "Parameters", "Public key", "Pkey", "Certificate", "CRL"};
  for (int type = 1; type <= 6; ++type) EXPECT_STREQ(KRVN_STORE_INFO_type_string(type), names[type - 1]);
  EXPECT_EQ(KRVN_STORE_INFO_type_string(0), nullptr);
  EXPECT_EQ(KRVN_STORE_INFO_type_string(7), nullptr);
}

TEST(StoreInfo, NameAndDescription) {
  KRVN_STORE_INFO *info = KRVN_STORE_INFO_new_NAME(copy("file:///Work/certs/a.pem"));
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(KRVN_STORE_INFO_get_type(info), KRVN_STORE_INFO_NAME);
  EXPECT_STREQ(KRVN_STORE_INFO_get0_NAME(info), "file:///Work/certs/a.pem");
  // The borrowing getter tells "none set" apart as null. The copying one below does not, but its
  // result is still an allocation that the caller has to free.
  EXPECT_EQ(KRVN_STORE_INFO_get0_NAME_description(info), nullptr);
  // No description reads as an empty text, not as none.
  char *desc = KRVN_STORE_INFO_get1_NAME_description(info);
  ASSERT_NE(desc, nullptr);
  EXPECT_STREQ(desc, "");
  KRVN_free(desc);
  ASSERT_EQ(KRVN_STORE_INFO_set0_NAME_description(info, copy("the CA")), 1);
  EXPECT_STREQ(KRVN_STORE_INFO_get0_NAME_description(info), "the CA");
  char *name = KRVN_STORE_INFO_get1_NAME(info);
  EXPECT_STREQ(name, "file:///Work/certs/a.pem");
  KRVN_free(name);
  // The first argument is the type the caller expects. The data comes back only if the record has
  // that type, and it is the very pointer the typed getter lends, so addresses are compared here
  // and not texts.
  EXPECT_EQ(KRVN_STORE_INFO_get0_data(KRVN_STORE_INFO_NAME, info), KRVN_STORE_INFO_get0_NAME(info));
  EXPECT_EQ(KRVN_STORE_INFO_get0_data(KRVN_STORE_INFO_CERT, info), nullptr);
  KRVN_STORE_INFO_free(info);
  KRVN_STORE_INFO_free(nullptr);
}

// Every typed getter of a record of another type: the borrowing ones
// answer null silently, the copying ones record their reason.
TEST(StoreInfo, WrongTypeReasons) {
  // A CRL record fits because none of the getters below asks for that type. Its data is null, so
  // the answers and reasons must follow from the type alone.
  KRVN_STORE_INFO *info = KRVN_STORE_INFO_new(KRVN_STORE_INFO_CRL, nullptr);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(KRVN_STORE_INFO_get0_NAME(info), nullptr);
  EXPECT_EQ(KRVN_STORE_INFO_get0_PKEY(info), nullptr);
  EXPECT_EQ(KRVN_STORE_INFO_get0_CERT(info), nullptr);
  // This has to come before the table, whose getters do record errors: an empty queue here shows
  // that the three borrowing calls left nothing.
  EXPECT_EQ(ERR_peek_error(), 0u);
  struct Case {
    // The getters return different pointer types. Captureless lambdas bring them to this one
    // signature, so a single loop can check them.
    void *(*get1)(const KRVN_STORE_INFO *);
    int reason;
  };
  const Case cases[] = {
      {[](const KRVN_STORE_INFO *i) -> void * { return KRVN_STORE_INFO_get1_NAME(i); }, KRVN_STORE_R_NOT_A_NAME},
      {[](const KRVN_STORE_INFO *i) -> void * { return KRVN_STORE_INFO_get1_NAME_description(i); },
       KRVN_STORE_R_NOT_A_NAME},
      {[](const KRVN_STORE_INFO *i) -> void * { return KRVN_STORE_INFO_get1_PARAMS(i); },
       KRVN_STORE_R_NOT_PARAMETERS},
      {[](const KRVN_STORE_INFO *i) -> void * { return KRVN_STORE_INFO_get1_PUBKEY(i); },
       KRVN_STORE_R_NOT_A_PUBLIC_KEY},
      {[](const KRVN_STORE_INFO *i) -> void * { return KRVN_STORE_INFO_get1_PKEY(i); },
       KRVN_STORE_R_NOT_A_PRIVATE_KEY},
      {[](const KRVN_STORE_INFO *i) -> void * { return KRVN_STORE_INFO_get1_CERT(i); },
       KRVN_STORE_R_NOT_A_CERTIFICATE},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(c.get1(info), nullptr);
    EXPECT_EQ(qtest::one_error(), (qtest::OneError{ERR_LIB_KRVN_STORE, c.reason, ""}));
  }
  // The setter refuses a record that is not a name with the general argument reason, not with
  // KRVN_STORE_R_NOT_A_NAME as the copying getters do. Passing null means that no text needs
  // freeing after the refusal.
  EXPECT_EQ(KRVN_STORE_INFO_set0_NAME_description(info, nullptr), 0);
  EXPECT_EQ(qtest::one_error(), (qtest::OneError{ERR_LIB_KRVN_STORE, ERR_R_PASSED_INVALID_ARGUMENT, ""}));
  KRVN_STORE_INFO_free(info);
}

TEST(StoreSearch, Criteria) {
  KRVN_STORE_SEARCH *alias = KRVN_STORE_SEARCH_by_alias("server key");
  ASSERT_NE(alias, nullptr);
  EXPECT_EQ(KRVN_STORE_SEARCH_get_type(alias), KRVN_STORE_SEARCH_BY_ALIAS);
  size_t len = 0;
  EXPECT_STREQ(reinterpret_cast<const char *>(KRVN_STORE_SEARCH_get0_bytes(alias, &len)), "server key");
  // The length leaves out the terminator: "server key" is 6 + 1 + 3 = 10 characters. The bytes
  // still read as a C string.
  EXPECT_EQ(len, 10u);
  EXPECT_STREQ(KRVN_STORE_SEARCH_get0_string(alias), "server key");
  KRVN_STORE_SEARCH_free(alias);

  // The 20 bytes match the size of a SHA-1 digest, which the criterion demands. Those not listed
  // are zero.
  const unsigned char fp[20] = {1, 2, 3};
  KRVN_STORE_SEARCH *byfp = KRVN_STORE_SEARCH_by_key_fingerprint(EVP_sha1(), fp, sizeof fp);
  ASSERT_NE(byfp, nullptr);
  EXPECT_EQ(KRVN_STORE_SEARCH_get_type(byfp), KRVN_STORE_SEARCH_BY_KEY_FINGERPRINT);
  EXPECT_EQ(KRVN_STORE_SEARCH_get0_digest(byfp), EVP_sha1());
  // This compares addresses: the criterion keeps the caller's pointer and makes no copy, so the
  // fingerprint must outlive it.
  EXPECT_EQ(KRVN_STORE_SEARCH_get0_bytes(byfp, &len), fp);
  EXPECT_EQ(len, 20u);
  KRVN_STORE_SEARCH_free(byfp);
}

TEST(StoreSearch, FingerprintSizeMustMatchDigest) {
  const unsigned char fp[20] = {};
  // The array does hold 20 bytes. Only the size passed, 16, is wrong, and both numbers appear in
  // the error's text.
  EXPECT_EQ(KRVN_STORE_SEARCH_by_key_fingerprint(EVP_sha1(), fp, 16), nullptr);
  EXPECT_EQ(qtest::one_error(), (qtest::OneError{ERR_LIB_KRVN_STORE, KRVN_STORE_R_FINGERPRINT_SIZE_DOES_NOT_MATCH_DIGEST,
                                                 "SHA1 size is 20, fingerprint size is 16"}));
  // Without a digest there is nothing to hold the bytes against.
  EXPECT_EQ(KRVN_STORE_SEARCH_by_key_fingerprint(nullptr, fp, 20), nullptr);
  EXPECT_EQ(ERR_peek_error(), 0u);
}

TEST(StoreDelete, NameWithoutSchemeIsRefusedQuietly) {
  // A plain file name is answered with 0 alone, so a caller cannot learn the cause from the error
  // queue.
  EXPECT_EQ(KRVN_STORE_delete("key.pem", nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(ERR_peek_error(), 0u);
}

}  // namespace
