// Numbered and text controls on the legacy path, and the distinguishing
// identifier a context keeps until an operation takes it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "ctx_mock_support.h"
#include "include/internal/evp_pkey_ctx.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/evperr.h"
#include "legacy_method_support.h"
#include "tests/support/err_records.h"

namespace {

using Bytes = std::vector<unsigned char>;

int last_reason() { return qtest::take_last_reason(); }

// The bytes exactly as cached, including a terminating zero when the text form stored one.
Bytes cached(const EVP_PKEY_CTX *ctx) { return Bytes(ctx->cached_id, ctx->cached_id + ctx->cached_id_len); }

// A context on the application's DH method, without operation.
class LegacyCtrl : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ctxmock::load(); }
  void SetUp() override {
    ERR_clear_error();
    ctx_ = EVP_PKEY_CTX_new_id(EVP_PKEY_DH, nullptr);
    ASSERT_NE(ctx_, nullptr);
  }
  void TearDown() override {
    EVP_PKEY_CTX_free(ctx_);
    ERR_clear_error();
  }
  // Operation inits belong to the operations; a code is all a legacy
  // context needs to take controls.
  void start(int op) { ctx_->operation = op; }

  // As a member it is registered before SetUp creates the context and removed only after TearDown
  // has freed it, so the context never outlives its method.
  legacy::Registered reg_{EVP_PKEY_DH, true, true};
  EVP_PKEY_CTX *ctx_ = nullptr;
};

// Follows one identifier from the cache into an operation, then replaces it while that operation
// runs.
TEST_F(LegacyCtrl, IdentifierBeforeAnyOperationIsCached) {
  const unsigned char id[] = {1, 2, 3};
  // The two -1 arguments stand for any key type and any operation, so nothing stops the identifier
  // from being kept.
  EXPECT_EQ(EVP_PKEY_CTX_ctrl(ctx_, -1, -1, EVP_PKEY_CTRL_SET1_ID, 3, const_cast<unsigned char *>(id)), 1);
  EXPECT_EQ(ERR_peek_error(), 0u);
  EXPECT_EQ(ctx_->cached_id_set, 1u);
  EXPECT_EQ(ctx_->cached_id_name, nullptr);
  EXPECT_EQ(cached(ctx_), Bytes({1, 2, 3}));
  // Still the initial 0: caching alone must not call the method.
  EXPECT_EQ(legacy::calls.last_cmd, 0);

  // The next operation takes it, and it stays for the one after.
  start(EVP_PKEY_OP_SIGN);
  EXPECT_EQ(evp_pkey_ctx_use_cached_data(ctx_), 1);
  EXPECT_EQ(legacy::calls.last_cmd, EVP_PKEY_CTRL_SET1_ID);
  EXPECT_EQ(legacy::calls.last_bytes, Bytes({1, 2, 3}));
  EXPECT_EQ(ctx_->cached_id_set, 1u);

  // Replaced, and passed on at once while an operation runs.
  EXPECT_EQ(EVP_PKEY_CTX_set1_id(ctx_, "xy", 2), 1);
  EXPECT_EQ(cached(ctx_), Bytes({'x', 'y'}));
  EXPECT_EQ(legacy::calls.last_bytes, Bytes({'x', 'y'}));
}

TEST_F(LegacyCtrl, IdentifierForAnotherOperationOrTypeIsRefused) {
  // No operation is running, so a control limited to signing cannot apply; it is refused and not
  // cached for later.
  EXPECT_EQ(EVP_PKEY_CTX_ctrl(ctx_, -1, EVP_PKEY_OP_SIGN, EVP_PKEY_CTRL_SET1_ID, 1, const_cast<char *>("a")), -1);
  EXPECT_EQ(last_reason(), EVP_R_INVALID_OPERATION);
  EXPECT_EQ(ctx_->cached_id_set, 0u);
  EXPECT_EQ(EVP_PKEY_CTX_ctrl(ctx_, EVP_PKEY_RSA, -1, EVP_PKEY_CTRL_SET1_ID, 1, const_cast<char *>("a")), -1);
  EXPECT_EQ(last_reason(), EVP_R_INVALID_OPERATION);
  // The same call passes once the type matches the DH method of the context, and leaves "a" in the
  // cache.
  EXPECT_EQ(EVP_PKEY_CTX_ctrl(ctx_, EVP_PKEY_DH, -1, EVP_PKEY_CTRL_SET1_ID, 1, const_cast<char *>("a")), 1);
  // A negative length is refused with 0, and the check below shows that the earlier identifier
  // survives the failed call.
  EXPECT_EQ(EVP_PKEY_CTX_set1_id(ctx_, "a", -1), 0);
  EXPECT_EQ(cached(ctx_), Bytes({'a'}));
}

TEST_F(LegacyCtrl, TextIdentifierKeepsItsTerminatingZero) {
  EXPECT_EQ(EVP_PKEY_CTX_ctrl_str(ctx_, "distid", "alice"), 1);
  EXPECT_STREQ(ctx_->cached_id_name, "distid");
  // Five letters and the zero make 6. The zero lets the cached bytes be handed on as a C string to
  // the text control, which is what the operation below does.
  EXPECT_EQ(ctx_->cached_id_len, 6u);
  EXPECT_EQ(cached(ctx_), Bytes({'a', 'l', 'i', 'c', 'e', 0}));

  start(EVP_PKEY_OP_VERIFY);
  EXPECT_EQ(evp_pkey_ctx_use_cached_data(ctx_), 1);
  EXPECT_EQ(legacy::calls.last_name, "distid");
  EXPECT_EQ(legacy::calls.last_value, "alice");
}

// A copy made before the operation signs under the same identifier, in
// either form; the copies are its own.
TEST_F(LegacyCtrl, CopyKeepsTheCachedIdentifier) {
  // First the numbered form, which caches bytes without a name.
  EXPECT_EQ(EVP_PKEY_CTX_set1_id(ctx_, "bob", 3), 1);
  EVP_PKEY_CTX *copy = EVP_PKEY_CTX_dup(ctx_);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->cached_id_set, 1u);
  EXPECT_EQ(copy->cached_id_name, nullptr);
  // Distinct buffers matter because each context is freed on its own; a shared one would be
  // released twice.
  EXPECT_NE(copy->cached_id, ctx_->cached_id);
  EXPECT_EQ(cached(copy), Bytes({'b', 'o', 'b'}));
  copy->operation = EVP_PKEY_OP_SIGN;
  EXPECT_EQ(evp_pkey_ctx_use_cached_data(copy), 1);
  EXPECT_EQ(legacy::calls.last_bytes, Bytes({'b', 'o', 'b'}));
  EVP_PKEY_CTX_free(copy);

  // Now the text form, where the control name is a second allocation that the copy must not share
  // either.
  EXPECT_EQ(EVP_PKEY_CTX_ctrl_str(ctx_, "hexdistid", "0102"), 1);
  copy = EVP_PKEY_CTX_dup(ctx_);
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy->cached_id_name, "hexdistid");
  EXPECT_NE(copy->cached_id_name, ctx_->cached_id_name);
  EXPECT_EQ(cached(copy), cached(ctx_));
  EVP_PKEY_CTX_free(copy);
}

TEST_F(LegacyCtrl, ControlsBeforeAnOperationOrForAnotherOne) {
  // Without an operation an ordinary control has nowhere to go and, unlike an identifier, is not
  // kept.
  EXPECT_EQ(EVP_PKEY_CTX_ctrl(ctx_, -1, -1, 3, 0, nullptr), -1);
  // The cache's refusal of control 3 leaves nothing on the queue.
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_error()), EVP_R_NO_OPERATION_SET);
  EXPECT_EQ(last_reason(), EVP_R_NO_OPERATION_SET);
  start(EVP_PKEY_OP_SIGN);
  // Signing is running but the control is limited to derivation, so it stops with a recorded
  // reason.
  EXPECT_EQ(EVP_PKEY_CTX_ctrl(ctx_, -1, EVP_PKEY_OP_DERIVE, 3, 0, nullptr), -1);
  EXPECT_EQ(last_reason(), EVP_R_INVALID_OPERATION);
  // A key type that does not match the method also gives -1, but silently, so callers cannot count
  // on finding a reason.
  EXPECT_EQ(EVP_PKEY_CTX_ctrl(ctx_, EVP_PKEY_RSA, -1, 3, 0, nullptr), -1);
  EXPECT_EQ(ERR_peek_error(), 0u);
  // None of the refusals so far reached the method.
  EXPECT_EQ(legacy::calls.last_cmd, 0);
  EXPECT_EQ(EVP_PKEY_CTX_ctrl(nullptr, -1, -1, 3, 0, nullptr), -2);
  EXPECT_EQ(last_reason(), EVP_R_COMMAND_NOT_SUPPORTED);
}

TEST_F(LegacyCtrl, ControlsReachTheMethod) {
  start(EVP_PKEY_OP_SIGN);
  int x = 0;
  // The operation argument is a mask: signing is running and is one of the two bits, so the
  // control passes, with p1 and p2 handed over unchanged.
  EXPECT_EQ(EVP_PKEY_CTX_ctrl(ctx_, EVP_PKEY_DH, EVP_PKEY_OP_SIGN | EVP_PKEY_OP_VERIFY, 3, 4, &x), 1);
  EXPECT_EQ(legacy::calls.last_cmd, 3);
  EXPECT_EQ(legacy::calls.last_p1, 4);
  EXPECT_EQ(legacy::calls.last_p2, &x);

  // The number travels behind the pointer argument while p1 stays 0, so the method has to know
  // from the command how much to read.
  EXPECT_EQ(EVP_PKEY_CTX_ctrl_uint64(ctx_, -1, -1, legacy::kUint64Cmd, UINT64_C(0x0102030405060708)), 1);
  EXPECT_EQ(legacy::calls.last_p1, 0);
  EXPECT_EQ(legacy::calls.last_u64, UINT64_C(0x0102030405060708));

  // The length passed on is that of the text without its zero, here 4 bytes.
  EXPECT_EQ(EVP_PKEY_CTX_str2ctrl(ctx_, 6, "text"), 1);
  EXPECT_EQ(legacy::calls.last_bytes, Bytes({'t', 'e', 'x', 't'}));
  // Two hex digits make one byte, so "0a0b" arrives as 0x0a and 0x0b.
  EXPECT_EQ(EVP_PKEY_CTX_hex2ctrl(ctx_, 7, "0a0b"), 1);
  EXPECT_EQ(legacy::calls.last_cmd, 7);
  EXPECT_EQ(legacy::calls.last_bytes, Bytes({0x0a, 0x0b}));
  // Cleared because the previous call also used command 7; otherwise a wrong call with the bad
  // text would go unnoticed.
  legacy::calls.last_cmd = 0;
  EXPECT_EQ(EVP_PKEY_CTX_hex2ctrl(ctx_, 7, "0g"), 0);
  EXPECT_EQ(legacy::calls.last_cmd, 0);
  ERR_clear_error();

  // The test method writes nothing to these outputs; what is checked is that each getter becomes
  // its control and passes the caller's pointer through.
  size_t len = 0;
  EXPECT_EQ(EVP_PKEY_CTX_get1_id_len(ctx_, &len), 1);
  EXPECT_EQ(legacy::calls.last_cmd, EVP_PKEY_CTRL_GET1_ID_LEN);
  EXPECT_EQ(legacy::calls.last_p2, &len);
  EXPECT_EQ(EVP_PKEY_CTX_get1_id(ctx_, &x), 1);
  EXPECT_EQ(legacy::calls.last_cmd, EVP_PKEY_CTRL_GET1_ID);

  // The method's own "not supported" is recorded for it.
  legacy::calls.ctrl_result = -2;
  EXPECT_EQ(EVP_PKEY_CTX_ctrl(ctx_, -1, -1, 3, 0, nullptr), -2);
  EXPECT_EQ(last_reason(), EVP_R_COMMAND_NOT_SUPPORTED);
}

TEST_F(LegacyCtrl, TextControls) {
  start(EVP_PKEY_OP_SIGN);
  // A name without special handling goes to the text control of the method as it is, name and
  // value unchanged.
  EXPECT_EQ(EVP_PKEY_CTX_ctrl_str(ctx_, "mode", "fast"), 1);
  EXPECT_EQ(legacy::calls.last_name, "mode");
  EXPECT_EQ(legacy::calls.last_value, "fast");

  // "digest" becomes the digest control with the digest object.
  EXPECT_EQ(EVP_PKEY_CTX_ctrl_str(ctx_, "digest", "SHA256"), 1);
  EXPECT_EQ(legacy::calls.last_cmd, EVP_PKEY_CTRL_MD);
  EXPECT_EQ(legacy::calls.last_p2, EVP_get_digestbyname("SHA256"));
  // An unknown digest name fails with 0 before the method is asked; a missing name below counts as
  // the same error.
  EXPECT_EQ(EVP_PKEY_CTX_ctrl_str(ctx_, "digest", "NO-SUCH-DIGEST"), 0);
  EXPECT_EQ(last_reason(), EVP_R_INVALID_DIGEST);
  EXPECT_EQ(EVP_PKEY_CTX_md(ctx_, -1, EVP_PKEY_CTRL_MD, nullptr), 0);
  EXPECT_EQ(last_reason(), EVP_R_INVALID_DIGEST);

  // A null value is refused with 0, while a null context gives -2 like the numbered control does.
  EXPECT_EQ(EVP_PKEY_CTX_ctrl_str(ctx_, "mode", nullptr), 0);
  EXPECT_EQ(EVP_PKEY_CTX_ctrl_str(nullptr, "mode", "fast"), -2);
  ERR_clear_error();
}

// The record has no control slots, numbered or text, so every route to them must answer -2,
// including the two helpers that convert text and hex first.
TEST(LegacyCtrlWithoutControl, IsNotSupported) {
  ERR_clear_error();
  legacy::Registered reg(EVP_PKEY_DH, true, false);
  EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_DH, nullptr);
  ASSERT_NE(ctx, nullptr);
  ctx->operation = EVP_PKEY_OP_SIGN;
  EXPECT_EQ(EVP_PKEY_CTX_ctrl(ctx, -1, -1, 3, 0, nullptr), -2);
  EXPECT_EQ(last_reason(), EVP_R_COMMAND_NOT_SUPPORTED);
  EXPECT_EQ(EVP_PKEY_CTX_ctrl_str(ctx, "mode", "fast"), -2);
  EXPECT_EQ(last_reason(), EVP_R_COMMAND_NOT_SUPPORTED);
  EXPECT_EQ(EVP_PKEY_CTX_str2ctrl(ctx, 6, "text"), -2);
  EXPECT_EQ(EVP_PKEY_CTX_hex2ctrl(ctx, 6, "00"), -2);
  ERR_clear_error();
  EVP_PKEY_CTX_free(ctx);
}

// On the provider path the cache checks the key type against the key
// manager.
TEST(ProviderCache, KeyTypeIsCheckedAgainstTheKeyManager) {
  ctxmock::load();
  ERR_clear_error();
  EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", "provider=ctxprov");
  ASSERT_NE(ctx, nullptr);
  // With a provider method installed there is no legacy method to compare types with, so the check
  // has to use the key manager of the context.
  ctxmock::start_provider_op(ctx, EVP_PKEY_OP_SIGN);
  // Calls the cache directly, in the numbered form: a command, no name, and two bytes of data.
  EXPECT_EQ(evp_pkey_ctx_store_cached_data(ctx, EVP_PKEY_RSA, -1, EVP_PKEY_CTRL_SET1_ID, nullptr, "id", 2), 1);
  // The key manager is for RSA, so an identifier meant for a DH key is refused.
  EXPECT_EQ(evp_pkey_ctx_store_cached_data(ctx, EVP_PKEY_DH, -1, EVP_PKEY_CTRL_SET1_ID, nullptr, "id", 2), -1);
  EXPECT_EQ(last_reason(), EVP_R_INVALID_OPERATION);
  // Command 3 is not an identifier control. The cache itself answers -2 and records a reason,
  // which shows here because nothing above it discards the record.
  EXPECT_EQ(evp_pkey_ctx_store_cached_data(ctx, -1, -1, 3, nullptr, "id", 2), -2);
  EXPECT_EQ(last_reason(), EVP_R_COMMAND_NOT_SUPPORTED);
  // The text form passes -1 as the command and the name instead; the length 3 is "0a" with its
  // zero.
  EXPECT_EQ(evp_pkey_ctx_store_cached_data(ctx, -1, -1, -1, "hexdistid", "0a", 3), 1);
  EXPECT_STREQ(ctx->cached_id_name, "hexdistid");
  EVP_PKEY_CTX_free(ctx);
}

}  // namespace
