// Key checks: the key manager's validator with each check's selection and
// check type, and the legacy checks of the key-operation and key methods.
#include <gtest/gtest.h>

#include <memory>

#include "gen_mock_support.h"
#include "include/internal/asn1_method.h"
#include "include/korvane/asn1.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/evperr.h"
#include "tests/support/err_records.h"

namespace {

using genmock::Ctx;
using genmock::Pkey;
using genmock::rec;
using qtest::take_last_reason;


using Check = genmock::Fixture;

// One public check function with the selection and check type the validator should receive from
// it; checktype is 1 for the quick variants and 0 for the rest.
struct CheckRow {
  const char *name;
  int (*check)(EVP_PKEY_CTX *);
  int selection;
  int checktype;
};
// The pairwise check and the plain check expect the same values, so a validator cannot tell them
// apart. A row added here is also run by the tests for a missing key and a missing validator.
const CheckRow kChecks[] = {
    {"public", EVP_PKEY_public_check, KRVN_KEYMGMT_SELECT_PUBLIC_KEY, 0},
    {"public quick", EVP_PKEY_public_check_quick, KRVN_KEYMGMT_SELECT_PUBLIC_KEY, 1},
    {"param", EVP_PKEY_param_check, KRVN_KEYMGMT_SELECT_ALL_PARAMETERS, 0},
    {"param quick", EVP_PKEY_param_check_quick, KRVN_KEYMGMT_SELECT_ALL_PARAMETERS, 1},
    {"private", EVP_PKEY_private_check, KRVN_KEYMGMT_SELECT_PRIVATE_KEY, 0},
    {"pairwise", EVP_PKEY_pairwise_check, KRVN_KEYMGMT_SELECT_KEYPAIR, 0},
    {"check", EVP_PKEY_check, KRVN_KEYMGMT_SELECT_KEYPAIR, 0},
};

TEST_F(Check, EachCheckReachesTheValidatorWithItsSelectionAndType) {
  Pkey key(genmock::make_key("GEN-KEY", 1));
  Ctx ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr));
  ASSERT_TRUE(ctx);
  for (const CheckRow &row : kChecks) {
    SCOPED_TRACE(row.name);
    // rec is shared by all rows, so the answer and the count are set afresh; otherwise the 0 set
    // at the end of one row would fail the next.
    rec.validate_answer = 1;
    rec.validate_calls = 0;
    EXPECT_EQ(row.check(ctx.get()), 1);
    EXPECT_EQ(rec.validate_calls, 1);
    EXPECT_EQ(rec.validate_selection, row.selection);
    EXPECT_EQ(rec.validate_checktype, row.checktype);
    rec.validate_answer = 0;
    EXPECT_EQ(row.check(ctx.get()), 0) << "a failing validator fails the check";
  }
}

TEST_F(Check, NoKeyAndNoValidator) {
  // Made from a name, the context has a key manager but no key. Each check must refuse before it
  // gets to the validator, which the zero count below confirms.
  Ctx keyless(EVP_PKEY_CTX_new_from_name(nullptr, "GEN-KEY", nullptr));
  ASSERT_TRUE(keyless);
  for (const CheckRow &row : kChecks) {
    EXPECT_EQ(row.check(keyless.get()), 0) << row.name;
    EXPECT_EQ(take_last_reason(), EVP_R_NO_KEY_SET) << row.name;
  }
  EXPECT_EQ(rec.validate_calls, 0);
  // Without a validator nothing is checked and every check passes.
  Pkey key(genmock::make_key("NOVALIDATE", 1));
  Ctx ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr));
  for (const CheckRow &row : kChecks) EXPECT_EQ(row.check(ctx.get()), 1) << row.name;
}

// Each callback returns its own number, so a result names the one that ran: 11 and 13 come from
// the key-operation method, 21 to 23 from the key method. It also shows that the result is passed
// on unchanged, not turned into 1.
int legacy_public(EVP_PKEY *) { return 11; }
int legacy_pair(EVP_PKEY *) { return 13; }
int key_method_public(const EVP_PKEY *) { return 21; }
int key_method_param(const EVP_PKEY *) { return 22; }
int key_method_pair(const EVP_PKEY *) { return 23; }

TEST_F(Check, LegacyChecksPreferTheKeyOperationMethod) {
  EVP_PKEY_METHOD *m = genmock::siphash_method();
  m->public_check = legacy_public;
  m->check = legacy_pair;
  Pkey key(EVP_PKEY_new());
  ASN1_OCTET_STRING *os = ASN1_OCTET_STRING_new();
  // On success the key owns os, so it is not freed separately.
  ASSERT_EQ(EVP_PKEY_assign(key.get(), EVP_PKEY_SIPHASH, os), 1);
  Ctx ctx(EVP_PKEY_CTX_new(key.get(), nullptr));
  ASSERT_TRUE(ctx);
  ASSERT_EQ(ctx->keymgmt, nullptr);
  auto *ameth = const_cast<EVP_PKEY_ASN1_METHOD *>(key->ameth);
  // These stay in the method table until they are set back to null below. Keep to EXPECT in
  // between: a failing ASSERT would return early and leave them installed.
  ameth->pkey_public_check = key_method_public;
  ameth->pkey_param_check = key_method_param;
  ameth->pkey_check = key_method_pair;
  EXPECT_EQ(EVP_PKEY_public_check(ctx.get()), 11);
  // The legacy callbacks take no check type, so the quick variant runs the same function as the
  // full one.
  EXPECT_EQ(EVP_PKEY_public_check_quick(ctx.get()), 11);
  EXPECT_EQ(EVP_PKEY_param_check(ctx.get()), 22) << "the key method stands in";
  EXPECT_EQ(EVP_PKEY_check(ctx.get()), 13);
  EXPECT_EQ(EVP_PKEY_private_check(ctx.get()), -2) << "no legacy private check";
  EXPECT_EQ(take_last_reason(), EVP_R_OPERATION_NOT_SUPPORTED_FOR_THIS_KEYTYPE);
  ameth->pkey_public_check = nullptr;
  ameth->pkey_param_check = nullptr;
  ameth->pkey_check = nullptr;
  // With neither method offering a parameter check the answer is -2 and an error, unlike a key
  // manager without a validator, where the check passes.
  EXPECT_EQ(EVP_PKEY_param_check_quick(ctx.get()), -2);
  EXPECT_EQ(take_last_reason(), EVP_R_OPERATION_NOT_SUPPORTED_FOR_THIS_KEYTYPE);
  EXPECT_EQ(rec.validate_calls, 0);
}

}  // namespace
