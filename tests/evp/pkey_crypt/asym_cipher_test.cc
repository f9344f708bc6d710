// Encryption and decryption on a key context: the provider path with its
// size queries and failed inits, decryption into a fresh buffer, and the
// legacy path with its size checks.
#include <gtest/gtest.h>

#include <vector>

#include "crypt_mock_support.h"
#include "include/internal/evp_pkey_ctx.h"
#include "include/internal/evp_pkey_ops.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/evperr.h"
#include "include/korvane/provider.h"
#include "tests/support/err_records.h"
#include "tests/support/freed_secrets.h"
#include "tests/support/fresh_opener.h"

namespace {

using Bytes = std::vector<unsigned char>;
using cryptmock::calls;

// Adds nothing to OpTest; the subclass gives these tests a suite name of their own, while ctx_,
// restart() and the reset of calls come from the base.
class AsymCipher : public cryptmock::OpTest {};

TEST_F(AsymCipher, ProviderRoundTripWithSizeQueries) {
  provider_ctx("CRYPT-KEY", 3);
  const Bytes msg = {1, 2, 3, 4, 5};
  ASSERT_EQ(EVP_PKEY_encrypt_init(ctx_), 1);
  EXPECT_EQ(calls.init_key, 3);
  // Starts at a value no answer here can equal, so the check below proves that the query wrote the
  // length.
  size_t len = 99;
  ASSERT_EQ(EVP_PKEY_encrypt(ctx_, nullptr, &len, msg.data(), msg.size()), 1);
  EXPECT_EQ(len, msg.size() + 1);
  // A null output reaches the provider as capacity 0, not as the 99 in len. The field starts at
  // SIZE_MAX, so 0 also shows that the provider was asked.
  EXPECT_EQ(calls.capacity, 0u);
  // Three spare bytes keep capacity and result apart: the provider must see 9, while the run must
  // bring len down to 6.
  Bytes ct(len + 3);
  len = ct.size();
  ASSERT_EQ(EVP_PKEY_encrypt(ctx_, ct.data(), &len, msg.data(), msg.size()), 1);
  EXPECT_EQ(calls.capacity, ct.size());
  ct.resize(len);
  EXPECT_EQ(ct, Bytes({cryptmock::key_tag(3), 1, 2, 3, 4, 5}));

  // One init serves many runs; a new init replaces the operation.
  ASSERT_EQ(EVP_PKEY_decrypt_init_ex(ctx_, nullptr), 1);
  // The second init has to release the encryption's State before it makes one for decryption;
  // otherwise the count would still be 0.
  EXPECT_EQ(calls.freectx, 1);
  Bytes pt(ct.size());
  len = pt.size();
  ASSERT_EQ(EVP_PKEY_decrypt(ctx_, pt.data(), &len, ct.data(), ct.size()), 1);
  pt.resize(len);
  EXPECT_EQ(pt, msg);
  EXPECT_EQ(EVP_PKEY_decrypt(ctx_, nullptr, &len, ct.data(), ct.size()), 1);
  EXPECT_EQ(calls.capacity, 0u);
  EXPECT_EQ(qtest::drain_errors().size(), 0u);
}

TEST_F(AsymCipher, WrongOperationAndNullContext) {
  provider_ctx("CRYPT-KEY", 3);
  const unsigned char in[4] = {};
  unsigned char out[8];
  size_t len = sizeof out;
  ASSERT_EQ(EVP_PKEY_encrypt_init_ex(ctx_, nullptr), 1);
  // The context is set up for encryption, so a decryption fails with -1. The null contexts further
  // down give -2 instead.
  EXPECT_EQ(EVP_PKEY_decrypt(ctx_, out, &len, in, sizeof in), -1);
  EXPECT_EQ(qtest::take_last_reason(), EVP_R_OPERATION_NOT_INITIALIZED);
  ASSERT_EQ(EVP_PKEY_decrypt_init(ctx_), 1);
  EXPECT_EQ(EVP_PKEY_encrypt(ctx_, out, &len, in, sizeof in), -1);
  EXPECT_EQ(qtest::take_last_reason(), EVP_R_OPERATION_NOT_INITIALIZED);

  // A braced list is evaluated from left to right, so the six errors queue up in this order. The
  // checks on errors[4] and errors[5] depend on it.
  const int results[] = {EVP_PKEY_encrypt_init(nullptr),
                         EVP_PKEY_decrypt_init(nullptr),
                         EVP_PKEY_encrypt_init_ex(nullptr, nullptr),
                         EVP_PKEY_decrypt_init_ex(nullptr, nullptr),
                         EVP_PKEY_encrypt(nullptr, out, &len, in, sizeof in),
                         EVP_PKEY_decrypt(nullptr, out, &len, in, sizeof in)};
  for (int r : results) EXPECT_EQ(r, -2);
  const auto errors = qtest::drain_errors();
  ASSERT_EQ(errors.size(), 6u);
  for (const auto &e : errors) EXPECT_EQ(ERR_GET_REASON(e.code), EVP_R_OPERATION_NOT_SUPPORTED_FOR_THIS_KEYTYPE);
  EXPECT_EQ(errors[4].func, "EVP_PKEY_encrypt");
  EXPECT_EQ(errors[5].func, "EVP_PKEY_decrypt");
}

TEST_F(AsymCipher, FailedProviderInitLeavesNoOperation) {
  for (int answer : {0, -1}) {
    SCOPED_TRACE(answer);
    provider_ctx("CRYPT-KEY", 3);
    // Set within the loop because restart() puts calls back to its defaults, where init_result is
    // 1.
    calls.init_result = answer;
    // The cipher init passes the provider's answer through as it is, so -1 stays -1; the key
    // exchange init turns it into 0.
    EXPECT_EQ(EVP_PKEY_encrypt_init(ctx_), answer);
    EXPECT_EQ(ctx_->operation, EVP_PKEY_OP_UNDEFINED);
    EXPECT_EQ(ctx_->algctx, nullptr);
    // The State made for the failed init is freed at once, not when the context goes. restart()
    // clears the count, so 1 holds for each round.
    EXPECT_EQ(calls.freectx, 1);
    restart();
  }
}

TEST_F(AsymCipher, KeyProblemsFailTheInit) {
  // A context made by name has no key.
  ctx_ = EVP_PKEY_CTX_new_from_name(nullptr, "CRYPT-KEY", cryptmock::kProps);
  ASSERT_NE(ctx_, nullptr);
  // A missing key gives 0 with a reason of its own, as opposed to the -2 for a key type without
  // the operation.
  EXPECT_EQ(EVP_PKEY_encrypt_init(ctx_), 0);
  EXPECT_EQ(ctx_->operation, EVP_PKEY_OP_UNDEFINED);
  EXPECT_EQ(qtest::take_last_reason(), EVP_R_NO_KEY_SET);
}

TEST_F(AsymCipher, FailedFetchesLeaveNoErrors) {
  // No provider offers a cipher for the key, and the context has no
  // legacy method to fall back on.
  provider_ctx("CRYPT-BARE", 3);
  EXPECT_EQ(EVP_PKEY_decrypt_init(ctx_), -2);
  EXPECT_EQ(ctx_->operation, EVP_PKEY_OP_UNDEFINED);
  const auto errors = qtest::drain_errors();
  // Exactly one record may remain: whatever the failed lookups queued must be gone, leaving just
  // the final reason.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(ERR_GET_REASON(errors[0].code), EVP_R_OPERATION_NOT_SUPPORTED_FOR_THIS_KEYTYPE);
  EXPECT_EQ(errors[0].func, "evp_pkey_asym_cipher_init");
}

// Decryption into a buffer of the size the decryption asks for: the mock
// answers a query with the input's length and decrypts one byte less.
struct AllocCase {
  // inlen counts the tag byte, so the plaintext has inlen - 1 bytes. expected is the plaintext
  // length the caller insists on, with 0 accepting any length but an empty result.
  size_t inlen;
  size_t expected;
  int result;
};

TEST_F(AsymCipher, DecryptIntoANewBuffer) {
  provider_ctx("CRYPT-KEY", 3);
  // Traced: 32 bytes decrypt to 31, which is not the 32 asked for, so the call is refused; 33 give
  // 32 and pass; 32 with no expectation pass with 31. A lone tag byte decrypts to nothing: the
  // mock succeeds with length 0, yet the call still fails.
  const AllocCase cases[] = {{32, 32, 0}, {33, 32, 1}, {32, 0, 1}, {1, 0, 0}};
  ASSERT_EQ(EVP_PKEY_decrypt_init(ctx_), 1);
  for (const AllocCase &c : cases) {
    SCOPED_TRACE(c.inlen);
    Bytes in(c.inlen, 0x11);
    // The mock refuses input whose first byte is not the tag of key 3, and then every row would
    // fail for the wrong reason.
    in[0] = cryptmock::key_tag(3);
    unsigned char *out = reinterpret_cast<unsigned char *>(&in);  // must be overwritten
    size_t outlen = 0;
    EXPECT_EQ(evp_pkey_decrypt_alloc(ctx_, &out, &outlen, c.expected, in.data(), in.size()), c.result);
    if (c.result == 1) {
      ASSERT_NE(out, nullptr);
      EXPECT_EQ(outlen, c.inlen - 1);
      EXPECT_EQ(Bytes(out, out + outlen), Bytes(in.begin() + 1, in.end()));
      // On success the buffer belongs to the caller, who has to release it with KRVN_free.
      KRVN_free(out);
      EXPECT_EQ(qtest::drain_errors().size(), 0u);
    } else {
      EXPECT_EQ(out, nullptr);
      // Peeking leaves the record in the queue, so the next line can still read its reason.
      EXPECT_EQ(ERR_GET_LIB(ERR_peek_last_error()), ERR_LIB_EVP);
      EXPECT_EQ(qtest::take_last_reason(), ERR_GET_REASON(ERR_R_EVP_LIB));
    }
  }
  // Without an operation the length is never learnt.
  ASSERT_EQ(EVP_PKEY_encrypt_init(ctx_), 1);
  unsigned char *out = nullptr;
  size_t outlen = 0;
  const unsigned char in[4] = {};
  // The context now holds an encryption, so the size query itself fails and its -1 comes back, not
  // the 0 of a refused plaintext.
  EXPECT_EQ(evp_pkey_decrypt_alloc(ctx_, &out, &outlen, 0, in, sizeof in), -1);
  EXPECT_EQ(out, nullptr);
}

// A plain TEST without the fixture: it loads the provider into an opener of its own, and therefore
// makes and frees the key, context and provider by hand.
TEST(AsymCipherWipe, RefusedDecryptionIsWipedBeforeItIsFreed) {
  qtest::FreshOpener opener;
  ASSERT_EQ(qtest::freed::install(), 1);
  KRVN_PROVIDER *prov = cryptmock::load_afresh();
  ASSERT_NE(prov, nullptr);
  EVP_PKEY *key = cryptmock::make_key("CRYPT-KEY", 3);
  ASSERT_NE(key, nullptr);
  EVP_PKEY_CTX *ctx = cryptmock::new_ctx(key);
  ASSERT_NE(ctx, nullptr);
  ASSERT_EQ(EVP_PKEY_decrypt_init(ctx), 1);
  const char text[] = "a secret of thirty-one bytes...";
  // The text is 31 characters long; giving the length leaves out the terminating zero.
  qtest::freed::secret.assign(text, text + 31);
  Bytes in;
  // With all 32 bytes reserved, the two appends never move the buffer, so building the input frees
  // no block along the way.
  in.reserve(1 + qtest::freed::secret.size());
  in.push_back(cryptmock::key_tag(3));
  in.insert(in.end(), qtest::freed::secret.begin(), qtest::freed::secret.end());
  unsigned char *out = nullptr;
  size_t outlen = 0;
  // The input decrypts to 31 bytes but 32 are demanded, so the refusal comes after the plaintext
  // was already written to the new buffer. That is the buffer whose content matters here.
  EXPECT_EQ(evp_pkey_decrypt_alloc(ctx, &out, &outlen, 32, in.data(), in.size()), 0);
  EXPECT_EQ(out, nullptr);
  // Read while the vector in is still alive, since it holds the same text and is only destroyed at
  // the end of the test.
  EXPECT_EQ(qtest::freed::leaks, 0) << "the refused plaintext was left in freed memory";
  qtest::freed::secret.clear();
  // The context and the key go before the provider is unloaded, because both rest on its
  // functions.
  EVP_PKEY_CTX_free(ctx);
  EVP_PKEY_free(key);
  EXPECT_EQ(KRVN_PROVIDER_unload(prov), 1);
  ERR_clear_error();
}

// A legacy method serves the direction it can run, whichever the other.
TEST_F(AsymCipher, LegacyMethodNeedsTheRequestedRunFunction) {
  // encrypt and decrypt say which run functions the record has; op is the direction then asked
  // for, and result what its init must answer.
  struct Case {
    bool encrypt, decrypt;
    int op;
    int result;
  };
  const Case cases[] = {{false, true, EVP_PKEY_OP_DECRYPT, 1},
                        {false, true, EVP_PKEY_OP_ENCRYPT, -2},
                        {true, false, EVP_PKEY_OP_ENCRYPT, 1},
                        {true, false, EVP_PKEY_OP_DECRYPT, -2}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.encrypt << c.decrypt << c.op);
    legacy_ctx({.encrypt = c.encrypt, .decrypt = c.decrypt}, 5);
    const int r = c.op == EVP_PKEY_OP_ENCRYPT ? EVP_PKEY_encrypt_init(ctx_) : EVP_PKEY_decrypt_init(ctx_);
    EXPECT_EQ(r, c.result);
    EXPECT_EQ(ctx_->operation, c.result == 1 ? c.op : EVP_PKEY_OP_UNDEFINED);
    // A refused direction must be noticed before the method's init is called, so the count stays 0
    // for the -2 rows.
    EXPECT_EQ(calls.legacy_inits, c.result == 1 ? 1 : 0);
    EXPECT_EQ(qtest::take_last_reason(), c.result == -2 ? EVP_R_OPERATION_NOT_SUPPORTED_FOR_THIS_KEYTYPE : 0);
    restart();
  }
}

TEST_F(AsymCipher, LegacyInitResults) {
  legacy_ctx({.encrypt = true, .decrypt = true}, 5);
  calls.legacy_init_result = 0;
  EXPECT_EQ(EVP_PKEY_decrypt_init(ctx_), 0);
  EXPECT_EQ(ctx_->operation, EVP_PKEY_OP_UNDEFINED);
  calls.legacy_init_result = 7;
  // Any positive answer counts as success and is handed on unchanged. The same context can be
  // initialised again after the failure above.
  EXPECT_EQ(EVP_PKEY_decrypt_init(ctx_), 7);
  EXPECT_EQ(ctx_->operation, EVP_PKEY_OP_DECRYPT);
}

TEST_F(AsymCipher, LegacyMethodWithoutInitFunctions) {
  // The record has a run function but null init functions. A missing init is no error: the
  // operation starts and the run works as usual.
  legacy_ctx({.encrypt = true, .inits = false}, 5);
  EXPECT_EQ(EVP_PKEY_encrypt_init(ctx_), 1);
  const unsigned char in[3] = {7, 8, 9};
  unsigned char out[3];
  size_t len = sizeof out;
  EXPECT_EQ(EVP_PKEY_encrypt(ctx_, out, &len, in, sizeof in), 1);
  EXPECT_EQ(Bytes(out, out + len), Bytes(in, in + 3));
}

// With the automatic output length flag the key's size is checked before
// the method runs; without it the method answers for itself.
TEST_F(AsymCipher, LegacySizeChecks) {
  // out tells whether a buffer is passed, len is the length claimed for it, len_after the length
  // left behind, and runs how often the method was called.
  struct Case {
    int flags;
    int key;
    bool out;
    size_t len;
    int result;
    size_t len_after;
    int runs;
    int reason;
  };
  // With the flag, a query is answered with 16 from the key alone, 15 is refused with len
  // untouched, and 16 lets the method run and report its 3 bytes. Key 0 has size 0, which makes it
  // invalid. Without the flag even that key's query goes to the method, which answers 3 and counts
  // as a run.
  const Case cases[] = {
      {EVP_PKEY_FLAG_AUTOARGLEN, 5, false, 0, 1, cryptmock::kKeySize, 0, 0},
      {EVP_PKEY_FLAG_AUTOARGLEN, 5, true, cryptmock::kKeySize - 1, 0, cryptmock::kKeySize - 1, 0,
       EVP_R_BUFFER_TOO_SMALL},
      {EVP_PKEY_FLAG_AUTOARGLEN, 5, true, cryptmock::kKeySize, 1, 3, 1, 0},
      {EVP_PKEY_FLAG_AUTOARGLEN, 0, false, 0, 0, 0, 0, EVP_R_INVALID_KEY},
      {0, 0, false, 0, 1, 3, 1, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.flags << "/" << c.key << "/" << c.len);
    legacy_ctx({.encrypt = true, .decrypt = true, .flags = c.flags}, c.key);
    ASSERT_EQ(EVP_PKEY_decrypt_init(ctx_), 1);
    const unsigned char in[3] = {1, 2, 3};
    // Always the full 16 bytes; in the row that is too small, only the length claimed in len is
    // short.
    unsigned char out[cryptmock::kKeySize];
    size_t len = c.len;
    EXPECT_EQ(EVP_PKEY_decrypt(ctx_, c.out ? out : nullptr, &len, in, sizeof in), c.result);
    EXPECT_EQ(len, c.len_after);
    EXPECT_EQ(calls.legacy_runs, c.runs);
    EXPECT_EQ(qtest::take_last_reason(), c.reason);
    restart();
  }
}

}  // namespace
