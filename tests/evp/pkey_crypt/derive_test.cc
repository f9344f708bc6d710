// Key exchange on a key context: the provider path with its peer checks,
// size queries and failed inits, the empty key of a key-less context, and
// the legacy path's derivation and peer control.
#include <gtest/gtest.h>

#include <vector>

#include "crypt_mock_support.h"
#include "include/internal/evp_pkey.h"
#include "include/internal/evp_pkey_ctx.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/evperr.h"
#include "tests/support/err_records.h"
#include "tests/support/pkey_mock.h"

namespace {

using Bytes = std::vector<unsigned char>;
using cryptmock::calls;
using cryptmock::kSecretLen;

// Computes the secret with the mock's own formula, so the tests compare which key values arrived
// and not a copied byte string.
Bytes expected_secret(int key, int peer) {
  Bytes out(kSecretLen);
  cryptmock::derived_secret(key, peer, out.data());
  return out;
}

class Derive : public cryptmock::OpTest {
 protected:
  // restart() calls this override too, so the peer is renewed between table rows along with the
  // rest. The pointer is cleared because TearDown will run again.
  void TearDown() override {
    EVP_PKEY_free(peer_);
    peer_ = nullptr;
    OpTest::TearDown();
  }
  // The fixture keeps ownership and frees the previous peer first, so a pointer from an earlier
  // call is dead after the next one.
  EVP_PKEY *peer(const char *type, int value) {
    EVP_PKEY_free(peer_);
    peer_ = cryptmock::make_key(type, value);
    EXPECT_NE(peer_, nullptr);
    return peer_;
  }
  // A legacy key of another type than every provider key here.
  EVP_PKEY *legacy_peer() {
    EVP_PKEY_free(peer_);
    peer_ = EVP_PKEY_new();
    EXPECT_EQ(EVP_PKEY_set_type(peer_, EVP_PKEY_DH), 1);
    return peer_;
  }
  EVP_PKEY *peer_ = nullptr;
};

TEST_F(Derive, ProviderDerivationWithPeerAndSizeQuery) {
  provider_ctx("CRYPT-KEY", 3);
  ASSERT_EQ(EVP_PKEY_derive_init(ctx_), 1);
  EXPECT_EQ(calls.init_key, 3);
  ASSERT_EQ(EVP_PKEY_derive_set_peer(ctx_, peer("CRYPT-KEY", 4)), 1);
  EXPECT_EQ(calls.peer, 4);
  // On the provider path the peer goes straight to the provider and the context stores none; only
  // the legacy path fills this field.
  EXPECT_EQ(ctx_->peerkey, nullptr);
  size_t len = 0;
  ASSERT_EQ(EVP_PKEY_derive(ctx_, nullptr, &len), 1);
  EXPECT_EQ(len, kSecretLen);
  EXPECT_EQ(calls.capacity, 0u);
  // Two bytes more than needed, so the capacity of 10 the provider sees differs from the 8 it
  // reports back.
  Bytes secret(len + 2);
  len = secret.size();
  ASSERT_EQ(EVP_PKEY_derive(ctx_, secret.data(), &len), 1);
  EXPECT_EQ(calls.capacity, kSecretLen + 2);
  secret.resize(len);
  EXPECT_EQ(secret, expected_secret(3, 4));
  EXPECT_EQ(qtest::drain_errors().size(), 0u);
}

// Only a positive answer of the provider's init starts the exchange.
TEST_F(Derive, ProviderInitAnswers) {
  struct Case {
    int answer;
    int result;
  };
  // Answers are reduced to 0 or 1: -1 becomes 0 and 5 becomes 1. The cipher init would return -1
  // as it is.
  for (const Case c : {Case{-1, 0}, Case{0, 0}, Case{5, 1}}) {
    SCOPED_TRACE(c.answer);
    provider_ctx("CRYPT-KEY", 3);
    calls.init_result = c.answer;
    EXPECT_EQ(EVP_PKEY_derive_init(ctx_), c.result);
    EXPECT_EQ(ctx_->operation, c.result == 1 ? EVP_PKEY_OP_DERIVE : EVP_PKEY_OP_UNDEFINED);
    EXPECT_EQ(ctx_->algctx != nullptr, c.result == 1);
    // Still 0 after a success, because the State lives on until restart() frees the context.
    EXPECT_EQ(calls.freectx, c.result == 1 ? 0 : 1);
    restart();
  }
}

TEST_F(Derive, PeerThatFailsItsCheckReachesTheProviderOnlyUnchecked) {
  provider_ctx("CRYPT-KEY", 3);
  ASSERT_EQ(EVP_PKEY_derive_init(ctx_), 1);
  // The value -5 is in the same group as 3, so the parameters match and only the check for
  // negative values can refuse it.
  EXPECT_EQ(EVP_PKEY_derive_set_peer(ctx_, peer("CRYPT-KEY", -5)), -1);
  // Here -1 is the default in calls, meaning that set_peer was never reached; -5 was chosen to
  // differ from it.
  EXPECT_EQ(calls.peer, -1);
  // The very same key passes once validation is switched off with 0, which shows that the refusal
  // came from the check and not from the provider.
  EXPECT_EQ(EVP_PKEY_derive_set_peer_ex(ctx_, peer_, 0), 1);
  EXPECT_EQ(calls.peer, -5);
}

TEST_F(Derive, KeylessContextGetsAnEmptyKey) {
  ctx_ = EVP_PKEY_CTX_new_from_name(nullptr, "CRYPT-KEY", cryptmock::kProps);
  ASSERT_NE(ctx_, nullptr);
  ASSERT_EQ(EVP_PKEY_derive_init(ctx_), 1);
  ASSERT_NE(ctx_->pkey, nullptr);
  EXPECT_EQ(ctx_->pkey->keymgmt, ctx_->keymgmt);
  // The key made for the context has value 0, and the same 0 then arrives in the provider's init
  // below.
  EXPECT_EQ(pkeymock::key_value(ctx_->pkey->keydata), 0);
  EXPECT_EQ(calls.init_key, 0);
  // A second init runs on the key the first made.
  EVP_PKEY *made = ctx_->pkey;
  ASSERT_EQ(EVP_PKEY_derive_init(ctx_), 1);
  EXPECT_EQ(ctx_->pkey, made);
}

TEST_F(Derive, FailedFetchesLeaveNoErrors) {
  provider_ctx("CRYPT-BARE", 3);
  EXPECT_EQ(EVP_PKEY_derive_init(ctx_), -2);
  const auto errors = qtest::drain_errors();
  // The failed lookups must leave nothing in the queue besides the final reason.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(ERR_GET_REASON(errors[0].code), EVP_R_OPERATION_NOT_SUPPORTED_FOR_THIS_KEYTYPE);
  EXPECT_EQ(errors[0].func, "EVP_PKEY_derive_init_ex");
}

TEST_F(Derive, NullArgumentsAndWrongOperation) {
  provider_ctx("CRYPT-KEY", 3);
  unsigned char out[kSecretLen];
  size_t len = sizeof out;
  EXPECT_EQ(EVP_PKEY_derive_init(nullptr), -2);
  EXPECT_EQ(EVP_PKEY_derive_init_ex(nullptr, nullptr), -2);
  EXPECT_EQ(EVP_PKEY_derive_set_peer(nullptr, peer("CRYPT-KEY", 4)), -1);
  EXPECT_EQ(EVP_PKEY_derive(nullptr, out, &len), -1);
  // No operation has been started on this context, yet the error is about the null length:
  // arguments are checked before the operation.
  EXPECT_EQ(EVP_PKEY_derive(ctx_, out, nullptr), -1);
  const auto errors = qtest::drain_errors();
  ASSERT_EQ(errors.size(), 5u);
  for (const auto &e : errors) EXPECT_EQ(ERR_GET_REASON(e.code), ERR_GET_REASON(ERR_R_PASSED_NULL_PARAMETER));

  // Set by hand to get an operation other than derivation without running an init. It is put back
  // below, so that TearDown does not free a context claiming a signature that was never set up.
  ctx_->operation = EVP_PKEY_OP_SIGN;
  EXPECT_EQ(EVP_PKEY_derive(ctx_, out, &len), -1);
  EXPECT_EQ(qtest::take_last_reason(), EVP_R_OPERATION_NOT_INITIALIZED);
  ctx_->operation = EVP_PKEY_OP_UNDEFINED;
}

// A missing peer is refused before either path looks at it, checked or
// not: the legacy path once read its type and crashed.
TEST_F(Derive, NullPeerRefusedOnBothPaths) {
  struct Case {
    const char *what;
    bool provider;
    int validate;
  };
  const Case cases[] = {
      {"provider, checked", true, 1},
      {"provider, unchecked", true, 0},
      {"legacy, checked", false, 1},
      {"legacy, unchecked", false, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    if (c.provider)
      provider_ctx("CRYPT-KEY", 3);
    else
      legacy_ctx({.derive = true, .ctrl = true}, 5);
    // The operation must be running, or the call could be refused for that reason and not for the
    // missing peer.
    ASSERT_EQ(EVP_PKEY_derive_init(ctx_), 1);
    EXPECT_EQ(c.validate != 0 ? EVP_PKEY_derive_set_peer(ctx_, nullptr) : EVP_PKEY_derive_set_peer_ex(ctx_, nullptr, 0),
              -1);
    const auto errors = qtest::drain_errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(ERR_GET_REASON(errors[0].code), ERR_GET_REASON(ERR_R_PASSED_NULL_PARAMETER));
    // Both entry points report under this name, as the plain one goes through the _ex function.
    EXPECT_EQ(errors[0].func, "EVP_PKEY_derive_set_peer_ex");
    // Neither the provider nor the legacy control may have been asked: both records still hold
    // their defaults.
    EXPECT_EQ(calls.peer, -1);
    EXPECT_EQ(calls.ctrl_calls, 0);
    EXPECT_EQ(ctx_->peerkey, nullptr);
    restart();
  }
}

// The legacy peer control: the method is offered the peer, then the
// context checks it against the key and stores it.
TEST_F(Derive, LegacyPeerControl) {
  enum Peer { kSameDomain, kOtherDomain, kOtherType };
  // ctrl_result is the method's scripted answer, ctrl_calls how often it is asked, and stored
  // whether the context ends up holding the peer. A reason of 0 means that no error is queued.
  struct Case {
    const char *what;
    int ctrl_result;
    Peer peer;
    int result;
    int reason;
    int ctrl_calls;
    bool stored;
  };
  // Answer 1 lets the context go on: it compares the keys, stores the peer and calls the control a
  // second time, hence 2 calls. Answer 2 means the method has dealt with the peer, so nothing is
  // stored; 0 stops with no error queued. When the comparison fails, the second call never comes.
  const Case cases[] = {
      {"stored", 1, kSameDomain, 1, 0, 2, true},
      {"taken by the method", 2, kSameDomain, 1, 0, 1, false},
      {"refused by the method", 0, kSameDomain, 0, 0, 1, false},
      {"other parameters", 1, kOtherDomain, -1, EVP_R_DIFFERENT_PARAMETERS, 1, false},
      {"other type", 1, kOtherType, -1, EVP_R_DIFFERENT_KEY_TYPES, 1, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    legacy_ctx({.derive = true, .ctrl = true}, 5);
    ASSERT_EQ(EVP_PKEY_derive_init(ctx_), 1);
    calls.ctrl_result = c.ctrl_result;
    // Against the context's key 5, peer 7 is in the same group (both give 0 when divided by 100)
    // and 250 is in group 2.
    EVP_PKEY *p = c.peer == kOtherType ? legacy_peer() : peer("RSA", c.peer == kSameDomain ? 7 : 250);
    EXPECT_EQ(EVP_PKEY_derive_set_peer(ctx_, p), c.result);
    const auto errors = qtest::drain_errors();
    EXPECT_EQ(errors.size(), c.reason != 0 ? 1u : 0u);
    for (const auto &e : errors) {
      EXPECT_EQ(ERR_GET_REASON(e.code), c.reason);
      EXPECT_EQ(e.func, "EVP_PKEY_derive_set_peer_ex");
    }
    EXPECT_EQ(calls.ctrl_calls, c.ctrl_calls);
    EXPECT_EQ(ctx_->peerkey, c.stored ? p : nullptr);
    // The offer is made with 0 and the call after storing with 1, so the last value shows how far
    // the exchange got.
    EXPECT_EQ(calls.ctrl_p1, c.stored ? 1 : 0);
    restart();
  }
}

TEST_F(Derive, LegacyPeerControlNeedsAnOperationAndAControl) {
  legacy_ctx({.derive = true}, 5);
  ASSERT_EQ(EVP_PKEY_derive_init(ctx_), 1);
  // The record has no control function, which gives -2 even though the derivation itself has
  // started.
  EXPECT_EQ(EVP_PKEY_derive_set_peer(ctx_, peer("RSA", 7)), -2);
  EXPECT_EQ(qtest::take_last_reason(), EVP_R_OPERATION_NOT_SUPPORTED_FOR_THIS_KEYTYPE);
  restart();
  legacy_ctx({.derive = true, .ctrl = true}, 5);
  // Here the control exists but no init was run, so the answer is -1 and the method is not asked.
  EXPECT_EQ(EVP_PKEY_derive_set_peer(ctx_, peer("RSA", 7)), -1);
  EXPECT_EQ(qtest::take_last_reason(), EVP_R_OPERATION_NOT_INITIALIZED);
  EXPECT_EQ(calls.ctrl_calls, 0);
}

TEST_F(Derive, LegacyDerivation) {
  legacy_ctx({.encrypt = true}, 5);
  // The record can only encrypt, so the derivation is refused before the init function is called.
  EXPECT_EQ(EVP_PKEY_derive_init(ctx_), -2);
  EXPECT_EQ(calls.legacy_inits, 0);
  restart();

  legacy_ctx({.derive = true}, 5);
  calls.legacy_init_result = 0;
  EXPECT_EQ(EVP_PKEY_derive_init(ctx_), 0);
  EXPECT_EQ(ctx_->operation, EVP_PKEY_OP_UNDEFINED);
  calls.legacy_init_result = 1;
  ASSERT_EQ(EVP_PKEY_derive_init(ctx_), 1);
  size_t len = 0;
  ASSERT_EQ(EVP_PKEY_derive(ctx_, nullptr, &len), 1);
  EXPECT_EQ(len, kSecretLen);
  Bytes secret(len);
  ASSERT_EQ(EVP_PKEY_derive(ctx_, secret.data(), &len), 1);
  EXPECT_EQ(secret, expected_secret(0, 0));
  // Without the automatic length flag the size query is a call to the method as well, so query and
  // derivation make two runs.
  EXPECT_EQ(calls.legacy_runs, 2);
  restart();

  // Sized by the key when the method leaves it to the caller.
  legacy_ctx({.derive = true, .flags = EVP_PKEY_FLAG_AUTOARGLEN}, 5);
  ASSERT_EQ(EVP_PKEY_derive_init(ctx_), 1);
  len = 0;
  ASSERT_EQ(EVP_PKEY_derive(ctx_, nullptr, &len), 1);
  // The answer is the key's size of 16, not the 8 bytes the method would produce, since the method
  // is not asked.
  EXPECT_EQ(len, static_cast<size_t>(cryptmock::kKeySize));
  len = cryptmock::kKeySize - 1;
  // A claimed length of 15 is below the key's 16, so the call ends before the method runs and
  // legacy_runs stays 0.
  EXPECT_EQ(EVP_PKEY_derive(ctx_, secret.data(), &len), 0);
  EXPECT_EQ(qtest::take_last_reason(), EVP_R_BUFFER_TOO_SMALL);
  EXPECT_EQ(calls.legacy_runs, 0);
}

}  // namespace
