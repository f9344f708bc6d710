// An RSASSA-PSS signature algorithm identifier set up on a verifying key
// context: the identifiers refused before anything starts, the settings a
// digest-verify operation started for a key receives and the signatures it
// then accepts, and the digest check on a context the caller set up.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "include/internal/rsa_backend.h"
#include "include/korvane/asn1.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/objects.h"
#include "include/korvane/rsa.h"
#include "include/korvane/rsaerr.h"
#include "include/korvane/x509.h"
#include "rsa_legacy_support.h"
#include "tests/support/kat_file.h"
#include "tests/support/pkey_owners.h"

namespace {

using Bytes = std::vector<unsigned char>;

constexpr int kNidRsaEncryption = 6;
constexpr int kNidSha256WithRsa = 668;
constexpr int kNidRsassaPss = 912;

struct AlgorFree {
  void operator()(X509_ALGOR *a) const { X509_ALGOR_free(a); }
};
using Algor = std::unique_ptr<X509_ALGOR, AlgorFree>;
using qtest::MdCtx;
using PkeyCtx = qtest::PkeyCtx;

// An identifier of nid whose parameter is the DER of a SEQUENCE (without
// bytes: a NULL parameter).
Algor algor(int nid, const Bytes &sequence = {}) {
  Algor alg(X509_ALGOR_new());
  if (sequence.empty()) {
    EXPECT_EQ(X509_ALGOR_set0(alg.get(), OBJ_nid2obj(nid), V_ASN1_NULL, nullptr), 1);
    return alg;
  }
  ASN1_STRING *s = ASN1_STRING_type_new(V_ASN1_SEQUENCE);
  EXPECT_EQ(ASN1_STRING_set(s, sequence.data(), static_cast<int>(sequence.size())), 1);
  EXPECT_EQ(X509_ALGOR_set0(alg.get(), OBJ_nid2obj(nid), V_ASN1_SEQUENCE, s), 1);
  return alg;
}

std::vector<qtest::KatCase> pss_cases(bool refused) {
  std::vector<qtest::KatCase> out;
  for (const qtest::KatCase &c : qtest::read_kat(std::string(QUORIX_VECTORS_DIR) + "/rsa_enc/pss_params.txt"))
    if (c.has("Params") && c.has("Refused") == refused) out.push_back(c);
  EXPECT_FALSE(out.empty());
  return out;
}

int nid_of(const std::string &digest) { return EVP_MD_get_type(EVP_get_digestbyname(digest.c_str())); }

class RsaPssToCtx : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { wraptest::register_rsa_methods(); }
  void SetUp() override {
    ERR_clear_error();
    key_ = wraptest::rsa_key("two-prime 2048");
  }
  void TearDown() override { ERR_clear_error(); }

  // The newest error is (RSA, reason); the queue is emptied.
  static void expect_rsa_error(int reason) {
    const uint32_t e = ERR_peek_last_error();
    EXPECT_EQ(ERR_GET_LIB(e), ERR_LIB_RSA);
    EXPECT_EQ(ERR_GET_REASON(e), reason);
    ERR_clear_error();
  }

  wraptest::Pkey key_;
};

TEST_F(RsaPssToCtx, OtherAlgorithmsAreUnsupported) {
  for (int nid : {kNidSha256WithRsa, kNidRsaEncryption}) {
    SCOPED_TRACE(nid);
    MdCtx mctx(EVP_MD_CTX_new());
    EXPECT_EQ(krvn_rsa_pss_to_ctx(mctx.get(), nullptr, algor(nid).get(), key_.get()), -1);
    expect_rsa_error(RSA_R_UNSUPPORTED_SIGNATURE_TYPE);
    EXPECT_EQ(EVP_MD_CTX_get_pkey_ctx(mctx.get()), nullptr);
  }
}

// Parameters that do not decode or do not verify stop the call before a
// verification starts.
TEST_F(RsaPssToCtx, BadParametersAreInvalid) {
  std::vector<std::pair<std::string, Algor>> algs;
  for (const qtest::KatCase &c : pss_cases(true)) algs.emplace_back(c["Name"], algor(kNidRsassaPss, qtest::unhex(c["Params"])));
  algs.emplace_back("NULL parameter", algor(kNidRsassaPss));
  for (const auto &[name, alg] : algs) {
    SCOPED_TRACE(name);
    MdCtx mctx(EVP_MD_CTX_new());
    EXPECT_EQ(krvn_rsa_pss_to_ctx(mctx.get(), nullptr, alg.get(), key_.get()), -1);
    expect_rsa_error(RSA_R_INVALID_PSS_PARAMETERS);
    EXPECT_EQ(EVP_MD_CTX_get_pkey_ctx(mctx.get()), nullptr);
  }
}

TEST_F(RsaPssToCtx, WithAKeyVerificationStartsWithTheParameters) {
  for (const qtest::KatCase &c : pss_cases(false)) {
    SCOPED_TRACE(c["Name"]);
    MdCtx mctx(EVP_MD_CTX_new());
    ASSERT_EQ(krvn_rsa_pss_to_ctx(mctx.get(), nullptr, algor(kNidRsassaPss, qtest::unhex(c["Params"])).get(), key_.get()), 1);
    const wraptest::Controls *got = wraptest::controls_of(EVP_MD_CTX_get_pkey_ctx(mctx.get()));
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->padding, RSA_PKCS1_PSS_PADDING);
    EXPECT_EQ(got->saltlen, std::stoi(c["SaltLength"]));
    ASSERT_NE(got->md, nullptr);
    EXPECT_EQ(EVP_MD_get_type(got->md), nid_of(c["Digest"]));
    ASSERT_NE(got->mgf1md, nullptr);
    EXPECT_EQ(EVP_MD_get_type(got->mgf1md), nid_of(c["Mgf1Digest"]));
  }
}

// A PSS signature over a message, salt of saltlen, made with the raw
// private operation.
Bytes pss_sign(RSA *rsa, const Bytes &msg, const EVP_MD *md, int saltlen) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int dlen = 0;
  EXPECT_EQ(EVP_Digest(msg.data(), msg.size(), digest, &dlen, md, nullptr), 1);
  const int k = RSA_modulus_bytes(rsa);
  Bytes em(static_cast<size_t>(k)), sig(static_cast<size_t>(k));
  EXPECT_EQ(RSA_padding_add_PKCS1_PSS_mgf1(rsa, em.data(), digest, md, md, saltlen), 1);
  EXPECT_EQ(RSA_encrypt_with_private_key(k, em.data(), sig.data(), rsa, RSA_NO_PADDING), k);
  return sig;
}

// The context it sets up goes on to verify what the identifier describes,
// and only that: a signature with another salt length fails.
TEST_F(RsaPssToCtx, TheContextVerifiesSignaturesOfTheIdentifier) {
  const Bytes sha256_salt32 = qtest::unhex(
      "3030a00d300b0609608648016503040201a11a301806092a864886f70d010108300b0609608648016503040201a203020120");
  RSA *rsa = const_cast<RSA *>(EVP_PKEY_get0_RSA(key_.get()));
  const Bytes msg = {'s', 'e', 'a', 'l', 'e', 'd'};
  for (const auto &[saltlen, valid] : {std::pair{32, 1}, std::pair{20, 0}}) {
    SCOPED_TRACE(saltlen);
    const Bytes sig = pss_sign(rsa, msg, EVP_sha256(), saltlen);
    MdCtx mctx(EVP_MD_CTX_new());
    ASSERT_EQ(krvn_rsa_pss_to_ctx(mctx.get(), nullptr, algor(kNidRsassaPss, sha256_salt32).get(), key_.get()), 1);
    ASSERT_EQ(EVP_DigestVerifyUpdate(mctx.get(), msg.data(), msg.size()), 1);
    EXPECT_EQ(EVP_DigestVerifyFinal(mctx.get(), sig.data(), sig.size()), valid);
    ERR_clear_error();
  }
}

// Without a key the caller's context must already verify with the
// identifier's digest; one with another digest, or none, is refused.
TEST_F(RsaPssToCtx, WithoutAKeyTheContextsDigestMustMatch) {
  const Bytes sha256_salt32 = qtest::unhex(
      "3030a00d300b0609608648016503040201a11a301806092a864886f70d010108300b0609608648016503040201a203020120");
  const struct {
    const char *name;
    const EVP_MD *set;
    int result;
  } cases[] = {{"same digest", EVP_sha256(), 1}, {"other digest", EVP_sha1(), -1}, {"no digest", nullptr, -1}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    PkeyCtx pctx(EVP_PKEY_CTX_new(key_.get(), nullptr));
    ASSERT_NE(pctx, nullptr);
    ASSERT_EQ(EVP_PKEY_verify_init(pctx.get()), 1);
    if (c.set != nullptr) {
      ASSERT_EQ(EVP_PKEY_CTX_set_signature_md(pctx.get(), c.set), 1);
    }
    MdCtx mctx(EVP_MD_CTX_new());
    EXPECT_EQ(krvn_rsa_pss_to_ctx(mctx.get(), pctx.get(), algor(kNidRsassaPss, sha256_salt32).get(), nullptr), c.result);
    const wraptest::Controls *got = wraptest::controls_of(pctx.get());
    ASSERT_NE(got, nullptr);
    if (c.result == 1) {
      EXPECT_EQ(got->padding, RSA_PKCS1_PSS_PADDING);
      EXPECT_EQ(got->saltlen, 32);
      ASSERT_NE(got->mgf1md, nullptr);
      EXPECT_EQ(EVP_MD_get_type(got->mgf1md), EVP_MD_get_type(EVP_sha256()));
    } else {
      expect_rsa_error(RSA_R_DIGEST_DOES_NOT_MATCH);
      EXPECT_EQ(got->padding, 0);
    }
  }
}

}  // namespace
