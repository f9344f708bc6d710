// Key encapsulation on a key context: plain and authenticated inits, the
// length answers, the argument checks of the run calls, and the operation
// name a provider is given.
#include <gtest/gtest.h>

#include <vector>

#include "crypt_mock_support.h"
#include "include/internal/evp_pkey_ctx.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/evperr.h"
#include "tests/support/err_records.h"

namespace {

using Bytes = std::vector<unsigned char>;
using cryptmock::calls;
using cryptmock::kSecretLen;
using cryptmock::kWrappedLen;

// Keeps the second key of the authenticated inits beside the context of OpTest. The tests store it
// here rather than in a local, so a failing ASSERT that leaves a test body early still gets it
// freed.
class Kem : public cryptmock::OpTest {
 protected:
  void TearDown() override {
    // Reached by tests that never made a second key too, so auth_ may still be null here.
    EVP_PKEY_free(auth_);
    auth_ = nullptr;
    OpTest::TearDown();
  }
  EVP_PKEY *auth_ = nullptr;
};

// Runs the whole round trip on one context: ask for the lengths, encapsulate, switch to
// decapsulation and compare the two secrets.
TEST_F(Kem, EncapsulatedSecretIsRecovered) {
  provider_ctx("CRYPT-KEY", 3);
  ASSERT_EQ(EVP_PKEY_encapsulate_init(ctx_, nullptr), 1);
  size_t wrapped_len = 0, secret_len = 0;
  // With both output buffers null the call only reports lengths; the vectors below are sized from
  // them.
  ASSERT_EQ(EVP_PKEY_encapsulate(ctx_, nullptr, &wrapped_len, nullptr, &secret_len), 1);
  EXPECT_EQ(wrapped_len, kWrappedLen);
  EXPECT_EQ(secret_len, kSecretLen);
  Bytes wrapped(wrapped_len), secret(secret_len);
  ASSERT_EQ(EVP_PKEY_encapsulate(ctx_, wrapped.data(), &wrapped_len, secret.data(), &secret_len), 1);
  // The first wrapped byte carries the tag of key 3, which shows the provider worked with the key
  // of the context.
  EXPECT_EQ(wrapped[0], cryptmock::key_tag(3));

  // Starting the second operation needs no reset of the context; the new init replaces the running
  // encapsulation.
  ASSERT_EQ(EVP_PKEY_decapsulate_init(ctx_, nullptr), 1);
  size_t len = 0;
  ASSERT_EQ(EVP_PKEY_decapsulate(ctx_, nullptr, &len, wrapped.data(), wrapped.size()), 1);
  EXPECT_EQ(len, kSecretLen);
  Bytes recovered(len);
  ASSERT_EQ(EVP_PKEY_decapsulate(ctx_, recovered.data(), &len, wrapped.data(), wrapped.size()), 1);
  EXPECT_EQ(recovered, secret);
  EXPECT_EQ(qtest::drain_errors().size(), 0u);
}

// The key values 9 and 3 differ so that the counters can tell the authentication key from the key
// of the context; swapped arguments would show at once.
TEST_F(Kem, AuthenticationKey) {
  provider_ctx("CRYPT-KEY", 3);
  auth_ = cryptmock::make_key("CRYPT-KEY", 9);
  ASSERT_EQ(EVP_PKEY_auth_encapsulate_init(ctx_, auth_, nullptr), 1);
  EXPECT_EQ(calls.auth_key, 9);
  EXPECT_EQ(calls.init_key, 3);
  ASSERT_EQ(EVP_PKEY_auth_decapsulate_init(ctx_, auth_, nullptr), 1);

  // A missing authentication key is refused with 0 and leaves no error record, which is why the
  // queue is checked before the next case adds one.
  EXPECT_EQ(EVP_PKEY_auth_encapsulate_init(ctx_, nullptr, nullptr), 0);
  EXPECT_EQ(EVP_PKEY_auth_decapsulate_init(ctx_, nullptr, nullptr), 0);
  EXPECT_EQ(qtest::drain_errors().size(), 0u);

  // The fixture frees a single pointer, so the first key has to go before auth_ is reused. The new
  // key has a type but no key material, and the type alone is enough for the refusal.
  EVP_PKEY_free(auth_);
  auth_ = EVP_PKEY_new();
  ASSERT_EQ(EVP_PKEY_set_type(auth_, EVP_PKEY_DH), 1);
  EXPECT_EQ(EVP_PKEY_auth_encapsulate_init(ctx_, auth_, nullptr), 0);
  EXPECT_EQ(qtest::take_last_reason(), EVP_R_DIFFERENT_KEY_TYPES);
}

// Every check that answers without asking the provider.
TEST_F(Kem, RunCallChecks) {
  provider_ctx("CRYPT-KEY", 3);
  unsigned char wrapped[kWrappedLen] = {1, 2, 3, 4}, secret[kSecretLen];
  size_t wrapped_len = sizeof wrapped, secret_len = sizeof secret;
  ASSERT_EQ(EVP_PKEY_encapsulate_init(ctx_, nullptr), 1);
  // Asking for the wrapped key without a place for the secret is refused, although both lengths
  // are given.
  EXPECT_EQ(EVP_PKEY_encapsulate(ctx_, wrapped, &wrapped_len, nullptr, &secret_len), 0);
  EXPECT_EQ(EVP_PKEY_encapsulate(nullptr, wrapped, &wrapped_len, secret, &secret_len), 0);
  EXPECT_EQ(EVP_PKEY_decapsulate(nullptr, secret, &secret_len, wrapped, sizeof wrapped), 0);
  // The context is set up for encapsulation here, yet the answer is 0 and not -1: missing input is
  // noticed before the operation is compared.
  EXPECT_EQ(EVP_PKEY_decapsulate(ctx_, secret, &secret_len, wrapped, 0), 0);
  EXPECT_EQ(EVP_PKEY_decapsulate(ctx_, secret, &secret_len, nullptr, sizeof wrapped), 0);
  EXPECT_EQ(EVP_PKEY_decapsulate(ctx_, nullptr, nullptr, wrapped, sizeof wrapped), 0);
  EXPECT_EQ(qtest::drain_errors().size(), 0u);

  // With complete arguments the operation check is reached, so the same context now answers -1 and
  // records a reason.
  EXPECT_EQ(EVP_PKEY_decapsulate(ctx_, secret, &secret_len, wrapped, sizeof wrapped), -1);
  EXPECT_EQ(qtest::take_last_reason(), EVP_R_OPERATION_NOT_INITIALIZED);
  ASSERT_EQ(EVP_PKEY_decapsulate_init(ctx_, nullptr), 1);
  EXPECT_EQ(EVP_PKEY_encapsulate(ctx_, wrapped, &wrapped_len, secret, &secret_len), -1);
  EXPECT_EQ(qtest::take_last_reason(), EVP_R_OPERATION_NOT_INITIALIZED);
}

// This key type has no plain decapsulate init but does have the authenticated one, so the first
// call fails with -2 and the second works on the same context.
TEST_F(Kem, MissingPlainInitIsNotSupported) {
  provider_ctx("CRYPT-AUTHONLY", 3);
  EXPECT_EQ(EVP_PKEY_decapsulate_init(ctx_, nullptr), -2);
  EXPECT_EQ(qtest::take_last_reason(), EVP_R_OPERATION_NOT_SUPPORTED_FOR_THIS_KEYTYPE);
  EXPECT_EQ(ctx_->operation, EVP_PKEY_OP_UNDEFINED);
  // The operation state had already been made when the init turned out to be absent, and must be
  // released exactly once.
  EXPECT_EQ(calls.freectx, 1);
  auth_ = cryptmock::make_key("CRYPT-AUTHONLY", 4);
  EXPECT_EQ(EVP_PKEY_auth_decapsulate_init(ctx_, auth_, nullptr), 1);
  EXPECT_EQ(calls.auth_key, 4);
}

// The provider's own answer comes back unchanged, 0 as 0 and -1 as -1, and the context returns to
// having no operation.
TEST_F(Kem, FailedInits) {
  for (int answer : {0, -1}) {
    SCOPED_TRACE(answer);
    provider_ctx("CRYPT-KEY", 3);
    calls.init_result = answer;
    EXPECT_EQ(EVP_PKEY_encapsulate_init(ctx_, nullptr), answer);
    EXPECT_EQ(ctx_->operation, EVP_PKEY_OP_UNDEFINED);
    EXPECT_EQ(calls.freectx, 1);
    // Each round expects a freectx count of 1, so the counters and the context have to start
    // afresh.
    restart();
  }
  // A context made from a name alone holds no key, which the init reports before anything else can
  // run.
  ctx_ = EVP_PKEY_CTX_new_from_name(nullptr, "CRYPT-KEY", cryptmock::kProps);
  ASSERT_NE(ctx_, nullptr);
  EXPECT_EQ(EVP_PKEY_encapsulate_init(ctx_, nullptr), 0);
  EXPECT_EQ(qtest::take_last_reason(), EVP_R_NO_KEY_SET);
  EXPECT_EQ(EVP_PKEY_encapsulate_init(nullptr, nullptr), 0);
  EXPECT_EQ(qtest::take_last_reason(), EVP_R_INITIALIZATION_ERROR);
}

// With no legacy form to fall back on, the errors of the fetches that
// found nothing stay to say why.
TEST_F(Kem, FailedFetchesLeaveTheirErrors) {
  provider_ctx("CRYPT-BARE", 3);
  EXPECT_EQ(EVP_PKEY_encapsulate_init(ctx_, nullptr), -2);
  EXPECT_EQ(ctx_->operation, EVP_PKEY_OP_UNDEFINED);
  const auto errors = qtest::drain_errors();
  // More than one record is required: the last belongs to the init itself, the ones before it to
  // the fetches. The check also guards the back() calls below.
  ASSERT_GT(errors.size(), 1u);
  EXPECT_EQ(ERR_GET_REASON(errors.back().code), EVP_R_OPERATION_NOT_SUPPORTED_FOR_THIS_KEYTYPE);
  EXPECT_EQ(errors.back().func, "evp_kem_init");
}

TEST_F(Kem, OperationName) {
  provider_ctx("CRYPT-KEY", 3);
  EXPECT_EQ(EVP_PKEY_CTX_set_kem_op(nullptr, "DHKEM"), 0);
  EXPECT_EQ(qtest::take_last_reason(), EVP_R_INVALID_VALUE);
  EXPECT_EQ(EVP_PKEY_CTX_set_kem_op(ctx_, nullptr), 0);
  EXPECT_EQ(qtest::take_last_reason(), EVP_R_INVALID_VALUE);
  // Writes the code directly, without an init, because only a running operation outside key
  // encapsulation matters for this refusal.
  ctx_->operation = EVP_PKEY_OP_SIGN;
  EXPECT_EQ(EVP_PKEY_CTX_set_kem_op(ctx_, "DHKEM"), -2);
  EXPECT_EQ(qtest::take_last_reason(), EVP_R_COMMAND_NOT_SUPPORTED);
  // Undone before the real init, so that the context does not claim a signing operation it has no
  // state for.
  ctx_->operation = EVP_PKEY_OP_UNDEFINED;
  ASSERT_EQ(EVP_PKEY_decapsulate_init(ctx_, nullptr), 1);
  EXPECT_EQ(EVP_PKEY_CTX_set_kem_op(ctx_, "DHKEM"), 1);
  EXPECT_EQ(calls.kem_op, "DHKEM");
}

}  // namespace
