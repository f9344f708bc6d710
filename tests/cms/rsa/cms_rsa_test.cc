// RSA and RSA-PSS signers: the signature identifier PKCS #1 v1.5 and PSS
// write, what a verifying key context takes from an identifier, and our
// signatures checked by an independent PKCS #1 check and by certtool.
#include <gtest/gtest.h>

#include <string>

#include "include/korvane/evp.h"
#include "include/korvane/objects.h"
#include "include/korvane/rsa.h"
#include "include/korvane/x509.h"
#include "tests/cms/cms_fixture.h"
#include "tests/support/pkey_owners.h"

namespace {

using qtest::Bytes;
using qtest::CiPtr;

// The expected identifiers are written as plain numbers, so want_nid in the table does not depend
// on the name lookup of the library under test.
constexpr int kNidRsaEncryption = 6;
constexpr int kNidRsassaPss = 912;

using qtest::Signer;
using qtest::signer;

Bytes content() { return qtest::read_vector("cms/signing/content.txt"); }

CMS_SignerInfo *first_si(CMS_ContentInfo *ci) { return sk_CMS_SignerInfo_value(CMS_get0_SignerInfos(ci), 0); }

// A signer and how its key context is set before it signs.
struct SignCase {
  // Used as the trace label, so a failure inside a loop over the table names its case.
  const char *what;
  // Names the key pair to load and also begins the certificate file names given to the outside
  // tools, so "rsapss" leads to rsapss_cert.der and rsapss_cert.pem.
  const char *signer;
  // Adds CMS_KEY_PARAM, which gives the signer a key context that can be set before signing. It
  // has to be true wherever padding is non-zero, because the padding is set through that context.
  bool key_param;
  int padding;  // 0: as the key context starts
  int saltlen;  // with PSS padding
  int want_nid;
  const char *check;  // what the independent check says of the signature
};

// VerifyingTakesTheIdentifier picks entries by index: 0 has to stay a PKCS #1 v1.5 message and 2 a
// PSS message by the plain RSA key with a 32-byte salt. Add new cases at the end.
const SignCase kSignCases[] = {
    {"RSA, PKCS #1 v1.5", "rsa", false, 0, 0, kNidRsaEncryption, "rsa=ok"},
    {"RSA, context left as it is", "rsa", true, 0, 0, kNidRsaEncryption, "rsa=ok"},
    {"RSA, PSS with a 32-byte salt", "rsa", true, RSA_PKCS1_PSS_PADDING, 32, kNidRsassaPss, "pss=ok"},
    {"RSA, PSS with a 20-byte salt", "rsa", true, RSA_PKCS1_PSS_PADDING, 20, kNidRsassaPss, "pss=ok"},
    {"RSA-PSS key", "rsapss", true, RSA_PKCS1_PSS_PADDING, 32, kNidRsassaPss, "pss=ok"},
};

// Adds the signer, adjusts its key context if the case asks for it, passes the content through and
// returns the message after a round trip through DER. A failed step before that gives null, which
// callers must check.
CiPtr signed_message(const SignCase &c, unsigned int flags = 0) {
  const Signer s = signer(c.signer);
  CiPtr ci(CMS_ContentInfo_new());
  CMS_SignerInfo *si =
      CMS_add1_signer(ci.get(), s.cert.get(), s.key.get(), EVP_sha256(), flags | (c.key_param ? CMS_KEY_PARAM : 0));
  if (si == nullptr) return nullptr;
  // The context has to be changed between adding the signer and writing the content, since the
  // signature is made as the content is finished. Padding goes first because the salt length is a
  // setting of PSS.
  if (c.padding != 0) {
    EVP_PKEY_CTX *pctx = CMS_SignerInfo_get0_pkey_ctx(si);
    if (EVP_PKEY_CTX_set_rsa_pad_mode(pctx, c.padding) <= 0 || EVP_PKEY_CTX_set_rsa_pss_saltlen(pctx, c.saltlen) <= 0)
      return nullptr;
  }
  if (CMS_set_detached(ci.get(), 0) != 1 || !qtest::write_through(ci.get(), content())) return nullptr;
  // Decoding the encoded message means that callers inspect what was really written, not the
  // structures the signer left in memory.
  return qtest::decode_ci(qtest::message_der(ci.get()));
}

TEST(CmsRsaSign, EachPaddingWritesItsIdentifier) {
  for (const SignCase &c : kSignCases) {
    SCOPED_TRACE(c.what);
    CiPtr ci = signed_message(c);
    ASSERT_NE(ci, nullptr);
    const X509_ALGOR *alg = first_si(ci.get())->signatureAlgorithm;
    ASSERT_EQ(OBJ_obj2nid(alg->algorithm), c.want_nid);
    ASSERT_NE(alg->parameter, nullptr);
    if (c.want_nid == kNidRsaEncryption) {
      // PKCS #1 v1.5 carries an explicit NULL parameter, so a missing parameter fails at the
      // assertion above and another type fails here.
      EXPECT_EQ(alg->parameter->type, V_ASN1_NULL);
      continue;
    }
    ASSERT_EQ(alg->parameter->type, V_ASN1_SEQUENCE);
    // Unpacking decodes the SEQUENCE into a new structure, which the test owns and must free; alg
    // itself stays with the message.
    std::unique_ptr<RSA_PSS_PARAMS, decltype(&RSA_PSS_PARAMS_free)> pss(
        static_cast<RSA_PSS_PARAMS *>(ASN1_TYPE_unpack_sequence(RSA_PSS_PARAMS_it(), alg->parameter)),
        RSA_PSS_PARAMS_free);
    ASSERT_NE(pss, nullptr);
    ASSERT_NE(pss->hashAlgorithm, nullptr);
    EXPECT_EQ(OBJ_obj2nid(pss->hashAlgorithm->algorithm), EVP_MD_get_type(EVP_sha256()));
    // Twenty bytes is the default the encoding leaves out.
    if (c.saltlen == 20) {
      EXPECT_EQ(pss->saltLength, nullptr);
    } else {
      ASSERT_NE(pss->saltLength, nullptr);
      EXPECT_EQ(ASN1_INTEGER_get(pss->saltLength), c.saltlen);
    }
  }
}

// A verifying key context for key, with the signature digest set, put in
// the SignerInfo in place of its own.
void verify_context(CMS_SignerInfo *si, EVP_PKEY *key, const EVP_MD *md) {
  // Made void because the ASSERT macros return from the function they stand in. A failed one
  // therefore ends this helper and not the test that called it.
  EVP_PKEY_CTX *pctx = EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr);
  ASSERT_NE(pctx, nullptr);
  ASSERT_EQ(EVP_PKEY_verify_init(pctx), 1);
  ASSERT_GT(EVP_PKEY_CTX_set_signature_md(pctx, md), 0);
  // The previous context is freed before its pointer is overwritten. The new one is not freed
  // here, because it belongs to the SignerInfo from then on.
  EVP_PKEY_CTX_free(si->pctx);
  si->pctx = pctx;
}

TEST(CmsRsaSign, VerifyingTakesTheIdentifier) {
  const Signer rsa = signer("rsa"), pss = signer("rsapss");
  // Entry 2 supplies a genuine PSS identifier, naming SHA-256 and a 32-byte salt. pss_alg points
  // into this message, so the message must outlive the loop.
  CiPtr pss_signed = signed_message(kSignCases[2]);
  ASSERT_NE(pss_signed, nullptr);
  const X509_ALGOR *pss_alg = first_si(pss_signed.get())->signatureAlgorithm;
  const struct {
    const char *what;
    const char *object;  // null: the PSS identifier written above
    const Signer *key;
    const EVP_MD *(*md)();
    int want;
    // Zero means that no RSA error is looked for, which holds for accepted cases and also for
    // refusals that come without a checked RSA reason.
    int rsa_reason;
  } kCases[] = {
      {"rsaEncryption, RSA key", "rsaEncryption", &rsa, EVP_sha256, 1, 0},
      {"sha256WithRSAEncryption, RSA key", "sha256WithRSAEncryption", &rsa, EVP_sha256, 1, 0},
      {"sha256WithRSAEncryption, RSA-PSS key", "sha256WithRSAEncryption", &pss, EVP_sha256, 0,
       RSA_R_ILLEGAL_OR_UNSUPPORTED_PADDING_MODE},
      {"rsaEncryption, RSA-PSS key", "rsaEncryption", &pss, EVP_sha256, 0, RSA_R_ILLEGAL_OR_UNSUPPORTED_PADDING_MODE},
      {"ecdsa-with-SHA256, RSA key", "ecdsa-with-SHA256", &rsa, EVP_sha256, 0, 0},
      {"RSASSA-PSS, RSA key", nullptr, &rsa, EVP_sha256, 1, 0},
      {"RSASSA-PSS, RSA-PSS key", nullptr, &pss, EVP_sha256, 1, 0},
      {"RSASSA-PSS over another digest", nullptr, &rsa, EVP_sha384, 0, 0},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.what);
    // Every round needs a fresh message, since the body replaces both the signature identifier and
    // the key context. The signature itself is never checked here, so it does not matter that it
    // was made with PKCS #1 v1.5.
    CiPtr ci = signed_message(kSignCases[0]);
    ASSERT_NE(ci, nullptr);
    CMS_SignerInfo *si = first_si(ci.get());
    if (c.object != nullptr) {
      // The new object passes into the identifier, so it is not freed here. V_ASN1_UNDEF leaves
      // the parameter out altogether, unlike the NULL our signer writes.
      X509_ALGOR_set0(si->signatureAlgorithm, OBJ_txt2obj(c.object, 0), V_ASN1_UNDEF, nullptr);
    } else {
      ASSERT_EQ(X509_ALGOR_copy(si->signatureAlgorithm, pss_alg), 1);
    }
    // The digest set here is what the PSS identifier is compared with: in the last case the
    // context holds SHA-384 while the identifier names SHA-256, and 0 is expected.
    verify_context(si, c.key->key.get(), c.md());
    ERR_clear_error();
    // Command 1 prepares the context for verifying from the identifier; the result tells whether
    // key, digest and identifier agree.
    EXPECT_EQ(krvn_cms_rsa_sign(si, 1), c.want);
    if (c.rsa_reason != 0) {
      EXPECT_EQ(qtest::last_reason_of(ERR_LIB_RSA), c.rsa_reason);
    }
    if (c.want == 1 && c.object == nullptr) {
      // The context now verifies what the identifier names.
      int mode = 0, saltlen = 0;
      EXPECT_GT(EVP_PKEY_CTX_get_rsa_pad_mode(si->pctx, &mode), 0);
      EXPECT_EQ(mode, RSA_PKCS1_PSS_PADDING);
      EXPECT_GT(EVP_PKEY_CTX_get_rsa_pss_saltlen(si->pctx, &saltlen), 0);
      EXPECT_EQ(saltlen, 32);
    }
  }
}

// An RSA-PSS key signs PSS only; without a context to name its parameters
// it would be written down as PKCS #1 v1.5, which no verifier could take.
TEST(CmsRsaSign, PssKeyNeedsItsContext) {
  const Signer pss = signer("rsapss");
  CiPtr ci(CMS_ContentInfo_new());
  ERR_clear_error();
  EXPECT_EQ(CMS_add1_signer(ci.get(), pss.cert.get(), pss.key.get(), EVP_sha256(), 0), nullptr);
  // The last reason is read before the loop below, because ERR_get_error removes entries from the
  // queue as it walks through them.
  EXPECT_EQ(qtest::last_reason_of(ERR_LIB_CMS), CMS_R_UNSUPPORTED_SIGNATURE_ALGORITHM);
  bool padding_reason = false;
  for (unsigned long e; (e = ERR_get_error()) != 0;)
    padding_reason |= ERR_GET_LIB(e) == ERR_LIB_RSA && ERR_GET_REASON(e) == RSA_R_ILLEGAL_OR_UNSUPPORTED_PADDING_MODE;
  EXPECT_TRUE(padding_reason);
}

TEST(CmsRsa, OtherCommandsAreRefused) {
  CiPtr ci = signed_message(kSignCases[0]);
  ASSERT_NE(ci, nullptr);
  ERR_clear_error();
  // Command 2 is not one the signing hook handles; verifying, tested above, uses 1.
  EXPECT_EQ(krvn_cms_rsa_sign(first_si(ci.get()), 2), 0);
  EXPECT_EQ(qtest::last_reason_of(ERR_LIB_CMS), CMS_R_NOT_SUPPORTED_FOR_THIS_KEY_TYPE);
  CiPtr env(CMS_EnvelopedData_create(EVP_aes_128_cbc()));
  const Signer rsa = signer("rsa");
  CMS_RecipientInfo *ri = CMS_add1_recipient_cert(env.get(), rsa.cert.get(), 0);
  ASSERT_NE(ri, nullptr);
  ERR_clear_error();
  EXPECT_EQ(krvn_cms_rsa_envelope(ri, 2), 0);
  EXPECT_EQ(qtest::last_reason_of(ERR_LIB_CMS), CMS_R_NOT_SUPPORTED_FOR_THIS_KEY_TYPE);
  // Opening needs the key context of an operation.
  EXPECT_EQ(krvn_cms_rsa_envelope(ri, 1), 0);
}

// ---- independent checks ----

#ifdef QUORIX_SYSTEM_PYTHON3
TEST(CmsRsaSign, IndependentCheckVerifies) {
  for (const SignCase &c : kSignCases) {
    SCOPED_TRACE(c.what);
    CiPtr ci = signed_message(c);
    ASSERT_NE(ci, nullptr);
    qtest::TempFolder dir("cms_rsa");
    const std::string v = std::string(QUORIX_VECTORS_DIR) + "/cms/signing/";
    const qtest::Run r = qtest::run(std::string(QUORIX_SYSTEM_PYTHON3) + " " + v + "check_signed.py " +
                                    qtest::write_file(dir, "msg.der", qtest::message_der(ci.get())) + " " + v +
                                    "content.txt " + v + c.signer + "_cert.der");
    // Skipping returns from the whole test, so a machine without the Python modules stops at the
    // first case instead of failing.
    if (r.out.find("No module named") != std::string::npos) GTEST_SKIP() << "python3-asn1crypto or ecdsa missing";
    EXPECT_EQ(r.rc, 0) << r.out;
    // The closing newline is part of the match, so the verdict has to end the line: for the first
    // case the text sought is "md=ok;rsa=ok" and then the line end.
    EXPECT_NE(r.out.find(std::string("md=ok;") + c.check + "\n"), std::string::npos) << r.out;
  }
}
#endif

#ifdef QUORIX_CERTTOOL
TEST(CmsRsaSign, CerttoolVerifies) {
  for (const SignCase &c : kSignCases) {
    // certtool fails a PSS signature whose salt is the 20-byte default
    // (left out of the identifier), which the independent check above
    // takes; the peer is asked only about the salts it verifies.
    if (c.padding == RSA_PKCS1_PSS_PADDING && c.saltlen == 20) continue;
    // The message is built here and not by signed_message, which embeds the content in every
    // message; this test needs both forms.
    for (const bool detached : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (detached ? ", detached" : ""));
      const Signer s = signer(c.signer);
      CiPtr ci(CMS_ContentInfo_new());
      CMS_SignerInfo *si = CMS_add1_signer(ci.get(), s.cert.get(), s.key.get(), EVP_sha256(),
                                           c.key_param ? CMS_KEY_PARAM : 0);
      ASSERT_NE(si, nullptr);
      if (c.padding != 0) {
        ASSERT_GT(EVP_PKEY_CTX_set_rsa_pad_mode(CMS_SignerInfo_get0_pkey_ctx(si), c.padding), 0);
        ASSERT_GT(EVP_PKEY_CTX_set_rsa_pss_saltlen(CMS_SignerInfo_get0_pkey_ctx(si), c.saltlen), 0);
      }
      ASSERT_EQ(CMS_set_detached(ci.get(), detached ? 1 : 0), 1);
      ASSERT_TRUE(qtest::write_through(ci.get(), content()));
      // Held in a named variable because the detached check takes a pointer to it, which must stay
      // valid through the call.
      const Bytes data = content();
      EXPECT_EQ(qtest::certtool_good_signatures(QUORIX_CERTTOOL, qtest::message_der(ci.get()),
                                                std::string("cms/signing/") + c.signer + "_cert.pem",
                                                detached ? &data : nullptr),
                1);
    }
  }
}
#endif

}  // namespace
