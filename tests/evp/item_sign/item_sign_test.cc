// Signing and verifying DER encodings through the three ways a key signs:
// a provider operation that names its own algorithm identifier, a legacy
// key whose key method may take over, and the digest-context wrappers the
// legacy encode-function forms run on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "include/internal/owned.h"
#include "include/korvane/asn1.h"
#include "include/korvane/asn1err.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509.h"
#include "mock_signer_support.h"
#include "tests/support/err_records.h"

namespace {

using signmock::Bytes;
using Key = krvn::Owned<EVP_PKEY, EVP_PKEY_free>;
using Algor = krvn::Owned<X509_ALGOR, X509_ALGOR_free>;
using BitString = krvn::Owned<ASN1_BIT_STRING, ASN1_BIT_STRING_free>;
using Octets = krvn::Owned<ASN1_OCTET_STRING, ASN1_OCTET_STRING_free>;
using MdCtx = krvn::Owned<EVP_MD_CTX, EVP_MD_CTX_free>;

constexpr int kNidSha256 = 672;
constexpr int kNidSha256WithRsa = 668;
constexpr int kNidRsassaPss = 912;
// This must differ from signmock::kNoAlgorithmId and signmock::kBadAlgorithmId, because the mock
// operation reads those key values as a request for a failing algorithm identifier.
constexpr int kKeyValue = 5;

// A failed encoding gives a length of zero or less, which is turned into an empty result, so a
// comparison fails on content instead of reading past a buffer.
Bytes der_of(const X509_ALGOR *a) {
  unsigned char *der = nullptr;
  const int len = i2d_X509_ALGOR(a, &der);
  Bytes out(der, der + (len > 0 ? len : 0));
  KRVN_free(der);
  return out;
}

Bytes bytes_of(const ASN1_STRING *s) { return Bytes(s->data, s->data + s->length); }

Bytes sha256(const Bytes &in) {
  Bytes md(32);
  unsigned int len = 0;
  EXPECT_EQ(EVP_Digest(in.data(), in.size(), md.data(), &len, EVP_sha256(), nullptr), 1);
  return md;
}

// The newest error as (library, reason, function); the queue is emptied.
struct Last {
  int lib, reason;
  std::string func, data;
};
// Draining means an error can be read once: a second call after the same failure returns zeros and
// empty strings. Streaming last_error() into an assertion is harmless, since gtest evaluates the
// streamed part when the assertion has failed.
Last last_error() {
  const std::vector<qtest::ErrRecord> all = qtest::drain_errors();
  if (all.empty()) return {0, 0, "", ""};
  const qtest::ErrRecord &e = all.back();
  return {ERR_GET_LIB(e.code), ERR_GET_REASON(e.code), e.func, e.data};
}
// The function name is compared too, so a case can tell which layer recorded the error.
// ASN1_item_sign, for example, is expected to report its failures under ASN1_item_sign_ctx.
void expect_last(int lib, int reason, const char *func) {
  const Last e = last_error();
  EXPECT_EQ(e.lib, lib);
  EXPECT_EQ(e.reason, reason);
  EXPECT_EQ(e.func, func);
}

class ItemSign : public ::testing::Test {
 protected:
  void SetUp() override {
    // The provider is loaded before the queue is cleared, so errors left over from loading cannot
    // be mistaken for those of a test.
    signid_ = signmock::load_provider();
    ERR_clear_error();
    // The hooks are global and tests overwrite them, so they are put back here. An answer of 2
    // lets the library do the identifiers and the signing itself.
    signmock::hooks = {2, 2, 0, 0};
    data_.reset(ASN1_OCTET_STRING_new());
    ASSERT_EQ(ASN1_STRING_set(data_.get(), "signed content", 14), 1);
    unsigned char *der = nullptr;
    const int len = i2d_ASN1_OCTET_STRING(data_.get(), &der);
    // der_ holds the whole encoding, header included: 14 content bytes plus one tag byte and one
    // length byte make 16. Signatures over the content alone would not match.
    der_.assign(der, der + len);
    KRVN_free(der);
  }
  void TearDown() override { ERR_clear_error(); }

  int signid_ = 0;
  Octets data_;
  Bytes der_;  // the DER the signatures are made over
  Algor a1_{X509_ALGOR_new()}, a2_{X509_ALGOR_new()};
  BitString sig_{ASN1_BIT_STRING_new()};
};

TEST_F(ItemSign, ProviderKeyFillsBothIdentifiersFromItsOperation) {
  Key key(signmock::provider_key(signmock::kKeyName, kKeyValue));
  ASSERT_TRUE(key);
  const int len = ASN1_item_sign(ASN1_OCTET_STRING_it(), a1_.get(), a2_.get(), sig_.get(), data_.get(), key.get(),
                                 EVP_sha256());
  ASSERT_EQ(len, static_cast<int>(signmock::kSigLen)) << last_error().reason;
  EXPECT_EQ(der_of(a1_.get()), signmock::kSigAlgorDer);
  EXPECT_EQ(der_of(a2_.get()), signmock::kSigAlgorDer);
  EXPECT_EQ(bytes_of(sig_.get()), signmock::signature_of(kKeyValue, der_.data(), der_.size()));
  // Whole bytes, recorded as such.
  EXPECT_EQ(sig_->flags & 0x0f, static_cast<uint32_t>(ASN1_STRING_FLAG_BITS_LEFT));
  // The name is searched for "256" rather than compared whole, so the test does not depend on
  // which spelling of the digest name reaches the provider.
  EXPECT_EQ(signmock::seen.digest.find("256") != std::string::npos, true) << signmock::seen.digest;
}

TEST_F(ItemSign, SignCtxNeedsAKeyAndASignatureOperation) {
  MdCtx bare(EVP_MD_CTX_new());
  EXPECT_EQ(ASN1_item_sign_ctx(ASN1_OCTET_STRING_it(), a1_.get(), nullptr, sig_.get(), data_.get(), bare.get()), 0);
  expect_last(ERR_LIB_ASN1, ASN1_R_CONTEXT_NOT_INITIALISED, "ASN1_item_sign_ctx");

  // A provider key whose key context runs no signature operation.
  Key key(signmock::provider_key(signmock::kKeyName, kKeyValue));
  MdCtx ctx(EVP_MD_CTX_new());
  // The key context is created but no sign or verify initialisation is run on it, which is the
  // state the call has to refuse. It differs from the bare context above, which has no key context
  // whatsoever.
  krvn::Owned<EVP_PKEY_CTX, EVP_PKEY_CTX_free> pctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr));
  ASSERT_TRUE(pctx);
  EVP_MD_CTX_set_pkey_ctx(ctx.get(), pctx.get());
  EXPECT_EQ(ASN1_item_sign_ctx(ASN1_OCTET_STRING_it(), a1_.get(), nullptr, sig_.get(), data_.get(), ctx.get()), 0);
  expect_last(ERR_LIB_ASN1, ASN1_R_CONTEXT_NOT_INITIALISED, "ASN1_item_sign_ctx");
  // pctx was declared after ctx and so is destroyed first. Detaching it here keeps ctx from
  // holding a pointer to a freed key context when its own turn comes.
  EVP_MD_CTX_set_pkey_ctx(ctx.get(), nullptr);
}

// An operation's answer that names no algorithm fails the signing and
// leaves the caller's identifiers whole: they are the caller's to free,
// which the sanitizers watch.
TEST_F(ItemSign, AlgorithmIdAnswersThatNameNothing) {
  // The key value picks the answer: one makes the operation return an identifier of length zero,
  // the other three bytes that do not parse. The two are told apart by the reason code.
  const struct {
    int key_value;
    int reason;
  } cases[] = {{signmock::kNoAlgorithmId, ASN1_R_DIGEST_AND_KEY_TYPE_NOT_SUPPORTED},
               {signmock::kBadAlgorithmId, ERR_R_INTERNAL_ERROR}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.key_value);
    Key key(signmock::provider_key(signmock::kKeyName, c.key_value));
    // Both identifiers get a known value first, so that an unchanged one can be told from one that
    // was emptied or half written. They are set alike, which is why one saved encoding serves for
    // both comparisons below.
    for (X509_ALGOR *a : {a1_.get(), a2_.get()})
      ASSERT_EQ(X509_ALGOR_set0(a, OBJ_nid2obj(kNidSha256WithRsa), V_ASN1_NULL, nullptr), 1);
    const Bytes before = der_of(a1_.get());
    EXPECT_EQ(ASN1_item_sign(ASN1_OCTET_STRING_it(), a1_.get(), a2_.get(), sig_.get(), data_.get(), key.get(),
                             EVP_sha256()),
              0);
    expect_last(ERR_LIB_ASN1, c.reason, "ASN1_item_sign_ctx");
    EXPECT_EQ(sig_->length, 0);
    EXPECT_EQ(der_of(a1_.get()), before);
    EXPECT_EQ(der_of(a2_.get()), before);
  }
}

TEST_F(ItemSign, ProviderSignatureVerifiesAndChangesAreCaught) {
  Key key(signmock::provider_key(signmock::kKeyName, kKeyValue));
  ASSERT_GT(ASN1_item_sign(ASN1_OCTET_STRING_it(), a1_.get(), nullptr, sig_.get(), data_.get(), key.get(),
                           EVP_sha256()),
            0);
  EXPECT_EQ(ASN1_item_verify(ASN1_OCTET_STRING_it(), a1_.get(), sig_.get(), data_.get(), key.get()), 1);
  EXPECT_EQ(signmock::seen.signed_input, der_);

  // Flipping one bit makes the byte comparison in the mock fail. The expected result is 0, a
  // signature that does not match, as opposed to the -1 used for input that is refused before
  // checking. The same XOR afterwards restores the signature.
  sig_->data[3] ^= 0x01;
  EXPECT_EQ(ASN1_item_verify(ASN1_OCTET_STRING_it(), a1_.get(), sig_.get(), data_.get(), key.get()), 0);
  expect_last(ERR_LIB_ASN1, ERR_R_EVP_LIB, "ASN1_item_verify_ctx");
  sig_->data[3] ^= 0x01;

  // The length stays 14 and just the last letter changes, so the mismatch has to come from the
  // content and not from a different encoding length.
  ASSERT_EQ(ASN1_STRING_set(data_.get(), "signed contenT", 14), 1);
  EXPECT_EQ(ASN1_item_verify(ASN1_OCTET_STRING_it(), a1_.get(), sig_.get(), data_.get(), key.get()), 0);
  ERR_clear_error();

  // Another key of the same type does not verify it either.
  Key other(signmock::provider_key(signmock::kKeyName, kKeyValue + 1));
  // The original content is put back so that the key is the one difference left. With values 5 and
  // 6 the mock's signature bytes start from 185 and 222, and the mixing that follows keeps them
  // apart.
  ASSERT_EQ(ASN1_STRING_set(data_.get(), "signed content", 14), 1);
  EXPECT_EQ(ASN1_item_verify(ASN1_OCTET_STRING_it(), a1_.get(), sig_.get(), data_.get(), other.get()), 0);
}

// What either verification form refuses before any digest is made.
TEST_F(ItemSign, VerificationRefusals) {
  Key key(signmock::provider_key(signmock::kKeyName, kKeyValue));
  ASSERT_GT(ASN1_item_sign(ASN1_OCTET_STRING_it(), a1_.get(), nullptr, sig_.get(), data_.get(), key.get(),
                           EVP_sha256()),
            0);
  struct Case {
    const char *what;
    int alg_nid;      // 0: the signed identifier
    int bits_left;
    int reason;
  } cases[] = {
      {"one unused bit", 0, 1, ASN1_R_INVALID_BIT_STRING_BITS_LEFT},
      {"a digest is no signature algorithm", kNidSha256, 0, ASN1_R_UNKNOWN_SIGNATURE_ALGORITHM},
      {"an RSA signature for another key type", kNidSha256WithRsa, 0, ASN1_R_WRONG_PUBLIC_KEY_TYPE},
      {"RSASSA-PSS for another key type", kNidRsassaPss, 0, ASN1_R_WRONG_PUBLIC_KEY_TYPE},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Each case works on copies, so an altered identifier or flag does not leak into the next
    // case, and a1_ and sig_ are still intact for the bare context check at the end.
    Algor alg(X509_ALGOR_dup(a1_.get()));
    if (c.alg_nid != 0) X509_ALGOR_set0(alg.get(), OBJ_nid2obj(c.alg_nid), V_ASN1_UNDEF, nullptr);
    BitString sig(ASN1_STRING_dup(sig_.get()));
    // The low three bits of the flags hold the number of unused bits, and the flag beside them
    // says that this number is to be used. For the first case the count is 1; the others keep 0,
    // so they fail on the identifier alone.
    sig->flags = ASN1_STRING_FLAG_BITS_LEFT | static_cast<uint32_t>(c.bits_left);
    // Signing has already filled this record. It is emptied so that finding it still empty after
    // the call proves that the mock's verify function was never reached.
    signmock::seen.signed_input.clear();
    EXPECT_EQ(ASN1_item_verify(ASN1_OCTET_STRING_it(), alg.get(), sig.get(), data_.get(), key.get()), -1);
    expect_last(ERR_LIB_ASN1, c.reason, "ASN1_item_verify_ctx");
    EXPECT_TRUE(signmock::seen.signed_input.empty());
  }

  MdCtx bare(EVP_MD_CTX_new());
  EXPECT_EQ(ASN1_item_verify_ctx(ASN1_OCTET_STRING_it(), a1_.get(), sig_.get(), data_.get(), bare.get()), -1);
  expect_last(ERR_LIB_ASN1, ERR_R_PASSED_NULL_PARAMETER, "ASN1_item_verify_ctx");
}

// The encode-function forms: the digest names the signature algorithm and
// the key signs the digest.
TEST_F(ItemSign, EncodeFunctionFormsSignTheDigest) {
  Key key(signmock::provider_key(signmock::kKeyName, kKeyValue));
  // The encode-function forms take an untyped encoder and a char pointer, so both the function and
  // the object are cast to fit. The two casts have to name the same ASN.1 type, as the compiler
  // can no longer check it.
  auto *i2d = reinterpret_cast<i2d_of_void *>(i2d_ASN1_OCTET_STRING);
  char *data = reinterpret_cast<char *>(data_.get());
  ASSERT_EQ(ASN1_sign(i2d, a1_.get(), a2_.get(), sig_.get(), data, key.get(), EVP_sha256()),
            static_cast<int>(signmock::kSigLen));
  for (const X509_ALGOR *a : {a1_.get(), a2_.get()}) {
    // The identifier comes from the digest alone, so it names RSA although the mock key is of
    // another type. ASN1_item_sign, by contrast, takes it from the key's operation.
    EXPECT_EQ(OBJ_obj2nid(a->algorithm), kNidSha256WithRsa);
    ASSERT_NE(a->parameter, nullptr);
    EXPECT_EQ(a->parameter->type, V_ASN1_NULL);
  }
  // Here the provider receives the 32 digest bytes as its input, while the item forms hand it the
  // DER itself. The expected value is therefore computed over sha256(der_).
  EXPECT_EQ(bytes_of(sig_.get()), signmock::signature_of(kKeyValue, sha256(der_).data(), 32));
  EXPECT_EQ(ASN1_verify(i2d, a1_.get(), sig_.get(), data, key.get()), 1);

  sig_->data[0] ^= 0x80;
  EXPECT_EQ(ASN1_verify(i2d, a1_.get(), sig_.get(), data, key.get()), 0);
  expect_last(ERR_LIB_ASN1, ERR_R_EVP_LIB, "ASN1_verify");
  sig_->data[0] ^= 0x80;

  // This sets a count of two unused bits. The signature bytes are right again by now, so the
  // refusal with -1 comes from the count. Clearing with 0x07 below removes the count and leaves
  // the flag beside it.
  sig_->flags |= 0x02;
  EXPECT_EQ(ASN1_verify(i2d, a1_.get(), sig_.get(), data, key.get()), -1);
  expect_last(ERR_LIB_ASN1, ASN1_R_INVALID_BIT_STRING_BITS_LEFT, "ASN1_verify");
  sig_->flags &= ~0x07u;

  // An identifier whose name is no digest's.
  X509_ALGOR_set0(a1_.get(), OBJ_nid2obj(signid_), V_ASN1_UNDEF, nullptr);
  EXPECT_EQ(ASN1_verify(i2d, a1_.get(), sig_.get(), data, key.get()), -1);
  expect_last(ERR_LIB_ASN1, ASN1_R_UNKNOWN_MESSAGE_DIGEST_ALGORITHM, "ASN1_verify");
}

// A legacy key's identifiers follow from the digest and the key type; its
// key method decides whether they carry a NULL parameter.
TEST_F(ItemSign, LegacyKeyIdentifiersFollowTheKeyMethod) {
  for (const bool null_param : {true, false}) {
    SCOPED_TRACE(null_param ? "ASN1_PKEY_SIGPARAM_NULL" : "no parameter");
    const signmock::Legacy &type = signmock::legacy_type(null_param);
    // The key stores a pointer to this int, not a copy. It is declared before the key so that it
    // outlives it.
    int value = 9;
    Key key(signmock::legacy_key(type, &value));
    ASSERT_TRUE(key);
    Algor a1(X509_ALGOR_new()), a2(X509_ALGOR_new());
    BitString sig(ASN1_BIT_STRING_new());
    ASSERT_EQ(ASN1_item_sign(ASN1_OCTET_STRING_it(), a1.get(), a2.get(), sig.get(), data_.get(), key.get(),
                             EVP_sha256()),
              static_cast<int>(signmock::kSigLen))
        << last_error().reason;
    EXPECT_EQ(signmock::hooks.sign_calls, 1);
    // The identifier is found through the pairing of SHA-256 and this key type that add_legacy
    // registered.
    EXPECT_EQ(OBJ_obj2nid(a1->algorithm), type.signid);
    EXPECT_EQ(der_of(a1.get()), der_of(a2.get()));
    if (null_param) {
      ASSERT_NE(a1->parameter, nullptr);
      EXPECT_EQ(a1->parameter->type, V_ASN1_NULL);
    } else {
      EXPECT_EQ(a1->parameter, nullptr);
    }
    EXPECT_EQ(bytes_of(sig.get()), signmock::signature_of(value, der_.data(), der_.size()));
    EXPECT_EQ(ASN1_item_verify(ASN1_OCTET_STRING_it(), a1.get(), sig.get(), data_.get(), key.get()), 1);
    // The count is global and SetUp does not run between passes, so without this reset the second
    // pass would see 2 calls.
    signmock::hooks.sign_calls = 0;
  }
}

// What the key method's item_sign answers decides what is left to do.
TEST_F(ItemSign, LegacyItemSignAnswers) {
  const signmock::Legacy &type = signmock::legacy_type(true);
  int value = 3;
  Key key(signmock::legacy_key(type, &value));
  // With 1 the method's own four bytes stand as the signature and the result is their length, 4,
  // with a1 left untouched. With 3 the method has named the algorithm and the library still signs.
  // With 0 the signing fails and no signature is left.
  struct Case {
    int answer;
    int result;
    int algor_nid;  // what a1 names afterwards
    Bytes signature;
  } cases[] = {
      {1, 4, 0, Bytes{'d', 'o', 'n', 'e'}},
      {3, static_cast<int>(signmock::kSigLen), kNidSha256, signmock::signature_of(value, der_.data(), der_.size())},
      {0, 0, 0, Bytes{}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.answer);
    signmock::hooks.sign_result = c.answer;
    Algor a1(X509_ALGOR_new());
    BitString sig(ASN1_BIT_STRING_new());
    EXPECT_EQ(ASN1_item_sign(ASN1_OCTET_STRING_it(), a1.get(), nullptr, sig.get(), data_.get(), key.get(),
                             EVP_sha256()),
              c.result);
    // An identifier that was never filled in may have no object or one that names nothing; both
    // count as 0 here.
    EXPECT_EQ(a1->algorithm != nullptr ? OBJ_obj2nid(a1->algorithm) : 0, c.algor_nid);
    EXPECT_EQ(bytes_of(sig.get()), c.signature);
    if (c.result == 0) expect_last(ERR_LIB_ASN1, ERR_R_EVP_LIB, "ASN1_item_sign_ctx");
  }
}

// A signature algorithm that names no digest is the key method's to read.
TEST_F(ItemSign, LegacyItemVerifyAnswers) {
  const signmock::Legacy &type = signmock::legacy_type(false);
  int value = 4;
  Key key(signmock::legacy_key(type, &value));
  Algor alg(X509_ALGOR_new());
  X509_ALGOR_set0(alg.get(), OBJ_nid2obj(type.nodigest_signid), V_ASN1_UNDEF, nullptr);
  const Bytes good = signmock::signature_of(value, der_.data(), der_.size());
  // Signatures and answers are crossed on purpose. A wrong signature passes with answer 1, since
  // the library does not check again, and a good one fails with 0 or -1. Only answer 2 makes the
  // outcome depend on the bytes.
  struct Case {
    int answer;
    Bytes signature;
    int result;
  } cases[] = {
      {1, Bytes{1, 2}, 1},  // verified by the method itself
      {2, good, 1},         // set up by the method, verified here
      {2, Bytes{1, 2}, 0},
      {0, good, 0},
      {-1, good, -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.answer << " with " << c.signature.size() << " bytes");
    signmock::hooks.verify_result = c.answer;
    BitString sig(ASN1_BIT_STRING_new());
    ASN1_STRING_set(sig.get(), c.signature.data(), static_cast<int>(c.signature.size()));
    EXPECT_EQ(ASN1_item_verify(ASN1_OCTET_STRING_it(), alg.get(), sig.get(), data_.get(), key.get()), c.result);
    if (c.result <= 0) expect_last(ERR_LIB_ASN1, ERR_R_EVP_LIB, "ASN1_item_verify_ctx");
    ERR_clear_error();
  }
}

}  // namespace
