// Signing and verifying what a digest context has taken in: the context
// goes on after each signature, and a key type without signatures is a
// set-up failure, not a bad signature.
#include <gtest/gtest.h>

#include <string>

#include "include/internal/owned.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "mock_signer_support.h"

namespace {

using signmock::Bytes;
using Key = krvn::Owned<EVP_PKEY, EVP_PKEY_free>;
using MdCtx = krvn::Owned<EVP_MD_CTX, EVP_MD_CTX_free>;

// The provider key signs a digest, not the text, so the expected signatures are built from this
// one-shot SHA-256 of everything fed so far.
Bytes sha256_of(const std::string &text) {
  Bytes md(32);
  unsigned int len = 0;
  EXPECT_EQ(EVP_Digest(text.data(), text.size(), md.data(), &len, EVP_sha256(), nullptr), 1);
  return md;
}

class SignFinal : public ::testing::Test {
 protected:
  // A fresh digest starts for every test, and the error queue is emptied first so that nothing
  // from loading the provider lingers.
  void SetUp() override {
    signmock::load_provider();
    ERR_clear_error();
    ASSERT_EQ(EVP_DigestInit_ex(ctx_.get(), EVP_sha256(), nullptr), 1);
  }
  void TearDown() override { ERR_clear_error(); }
  void feed(const std::string &text) { ASSERT_EQ(EVP_DigestUpdate(ctx_.get(), text.data(), text.size()), 1); }

  MdCtx ctx_{EVP_MD_CTX_new()};
  Key key_{signmock::provider_key(signmock::kKeyName, 11)};
};

TEST_F(SignFinal, EachSignatureCoversAllInputSoFar) {
  unsigned char sig[signmock::kSigLen];
  // The odd start value shows that the call itself writes the length.
  unsigned int len = 99;
  feed("abc");
  ASSERT_EQ(EVP_SignFinal(ctx_.get(), sig, &len, key_.get()), 1);
  ASSERT_EQ(len, signmock::kSigLen);
  const Bytes md = sha256_of("abc");
  EXPECT_EQ(Bytes(sig, sig + len), signmock::signature_of(11, md.data(), md.size()));
  // Only "256" is looked for, so SHA256 and SHA2-256 would both pass as the digest's name.
  EXPECT_NE(signmock::seen.digest.find("256"), std::string::npos) << signmock::seen.digest;

  // No new init comes between the two signatures: the second must cover "abcdef", which holds only
  // if the first left the running digest open.
  feed("def");
  ASSERT_EQ(EVP_SignFinal(ctx_.get(), sig, &len, key_.get()), 1);
  const Bytes md2 = sha256_of("abcdef");
  EXPECT_EQ(Bytes(sig, sig + len), signmock::signature_of(11, md2.data(), md2.size()));
  EXPECT_EQ(EVP_VerifyFinal(ctx_.get(), sig, len, key_.get()), 1);
  sig[0] ^= 1;
  EXPECT_EQ(EVP_VerifyFinal(ctx_.get(), sig, len, key_.get()), 0);
  feed("g");
  // Undoing the flipped bit leaves the extra "g" as the only reason for the mismatch.
  sig[0] ^= 1;
  EXPECT_EQ(EVP_VerifyFinal(ctx_.get(), sig, len, key_.get()), 0);
}

TEST_F(SignFinal, ContextAskedToFinishInPlaceIsFinished) {
  // With this flag the context itself is finished instead of staying open for more input, so it
  // has to be set before the first signature.
  EVP_MD_CTX_set_flags(ctx_.get(), EVP_MD_CTX_FLAG_FINALISE);
  feed("abc");
  unsigned char sig[signmock::kSigLen];
  unsigned int len = 0;
  ASSERT_EQ(EVP_SignFinal(ctx_.get(), sig, &len, key_.get()), 1);
  const Bytes md = sha256_of("abc");
  EXPECT_EQ(Bytes(sig, sig + len), signmock::signature_of(11, md.data(), md.size()));
  // Nothing is left to finish a second time.
  EXPECT_EQ(EVP_SignFinal(ctx_.get(), sig, &len, key_.get()), 0);
  EXPECT_EQ(len, 0u);
}

TEST_F(SignFinal, KeyTypeWithoutSignaturesFailsTheSetUp) {
  Key bare(signmock::provider_key(signmock::kBareKeyName, 11));
  ASSERT_TRUE(bare);
  feed("abc");
  unsigned char sig[signmock::kSigLen] = {};
  // Starting from 99 proves that a failed call clears the length.
  unsigned int len = 99;
  EXPECT_EQ(EVP_SignFinal(ctx_.get(), sig, &len, bare.get()), 0);
  EXPECT_EQ(len, 0u);
  // Verification answers -1 here and 0 for a wrong signature, so callers must not treat the result
  // as a plain true or false.
  EXPECT_EQ(EVP_VerifyFinal(ctx_.get(), sig, sizeof sig, bare.get()), -1);
}

}  // namespace
