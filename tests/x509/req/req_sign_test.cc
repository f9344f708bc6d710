// Requests made and signed here: their bytes are what certtool read and
// accepted (README of the vectors), they verify, and a changed body does
// not; and the conversions between requests and certificates.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>

#include "include/internal/x509_cert.h"
#include "include/korvane/asn1.h"
#include "include/korvane/err.h"
#include "include/korvane/objects.h"
#include "tests/support/err_records.h"
#include "tests/support/kat_file.h"
#include "tests/x509/req/req_fixture.h"

namespace {

using qtest::Bytes;
using qtest::CertPtr;
using qtest::ReqPtr;

constexpr int kNidChallengePassword = 54;
constexpr int kNidBasicConstraints = 87;
constexpr int kNidSha256WithRsa = 668;
constexpr int kNidEd25519 = 1087;

// A request for a fixed subject with a challenge password and one
// requested extension, over key; unsigned.
ReqPtr fixed_request(EVP_PKEY *key) {
  ReqPtr req(X509_REQ_new());
  X509_NAME *name = X509_NAME_new();
  X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char *>("Quorix Tests"), -1,
                             -1, 0);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>("Made Here"), -1,
                             -1, 0);
  const bool ok = X509_REQ_set_version(req.get(), 0) == 1 && X509_REQ_set_subject_name(req.get(), name) == 1 &&
                  X509_REQ_set_pubkey(req.get(), key) == 1;
  X509_NAME_free(name);
  EXPECT_TRUE(ok);
  EXPECT_EQ(X509_REQ_add1_attr_by_NID(req.get(), kNidChallengePassword, MBSTRING_ASC,
                                      reinterpret_cast<const unsigned char *>("made-pw"), -1),
            1);
  // basicConstraints: an empty SEQUENCE (not a CA).
  static const unsigned char kNotCa[] = {0x30, 0x00};
  ASN1_OCTET_STRING *value = ASN1_OCTET_STRING_new();
  ASN1_OCTET_STRING_set(value, kNotCa, sizeof kNotCa);
  X509_EXTENSION *ext = X509_EXTENSION_create_by_NID(nullptr, kNidBasicConstraints, 1, value);
  ASN1_OCTET_STRING_free(value);
  X509_EXTENSIONS *exts = sk_X509_EXTENSION_new_null();
  sk_X509_EXTENSION_push(exts, ext);
  EXPECT_EQ(X509_REQ_add_extensions(req.get(), exts), 1);
  sk_X509_EXTENSION_pop_free(exts, X509_EXTENSION_free);
  return req;
}

struct MadeCase {
  const char *key;
  const EVP_MD *(*md)();  // null: the key's scheme hashes itself
  const char *made;
  int signature_nid;
};

const MadeCase kMade[] = {
    {"rsa_key.der", EVP_sha256, "ours_rsa.der", kNidSha256WithRsa},
    {"ed25519_key.der", nullptr, "ours_ed25519.der", kNidEd25519},
};

TEST(MadeRequest, IsWhatCerttoolAcceptedAndVerifies) {
  for (const MadeCase &c : kMade) {
    SCOPED_TRACE(c.made);
    qtest::Pkey key = qtest::load_key(c.key);
    ASSERT_NE(key, nullptr);
    ReqPtr req = fixed_request(key.get());
    ASSERT_GT(X509_REQ_sign(req.get(), key.get(), c.md != nullptr ? c.md() : nullptr), 0);
    EXPECT_EQ(X509_REQ_get_signature_nid(req.get()), c.signature_nid);
    EXPECT_EQ(X509_REQ_verify(req.get(), key.get()), 1);
    const Bytes der = qtest::req_der(req.get());
    // Making the vectors: QUORIX_REQ_VECTOR_OUT names the folder to write to.
    if (const char *dir = std::getenv("QUORIX_REQ_VECTOR_OUT"); dir != nullptr) {
      std::ofstream(std::string(dir) + "/" + c.made, std::ios::binary)
          .write(reinterpret_cast<const char *>(der.data()), static_cast<std::streamsize>(der.size()));
    }
    EXPECT_EQ(qtest::hex(der.data(), der.size()),
              qtest::hex(qtest::read_vector(std::string("x509_req/") + c.made).data(),
                         qtest::read_vector(std::string("x509_req/") + c.made).size()));

    // Read back, it verifies; with one subject byte changed it does not.
    ReqPtr back = qtest::decode_req(der);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(X509_REQ_verify(back.get(), key.get()), 1);
    Bytes changed = der;
    const std::string made_here = "Made Here";
    auto at = std::search(changed.begin(), changed.end(), made_here.begin(), made_here.end());
    ASSERT_NE(at, changed.end());
    *at = 'm';
    ReqPtr bad = qtest::decode_req(changed);
    ASSERT_NE(bad, nullptr);
    EXPECT_EQ(X509_REQ_verify(bad.get(), key.get()), 0);
    ERR_clear_error();
  }
}

TEST(MadeRequest, SignsThroughACallersDigestContext) {
  qtest::Pkey key = qtest::load_key("ed25519_key.der");
  ASSERT_NE(key, nullptr);
  ReqPtr req = fixed_request(key.get());
  qtest::MdCtx ctx(EVP_MD_CTX_new());
  ASSERT_EQ(EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()), 1);
  ASSERT_GT(X509_REQ_sign_ctx(req.get(), ctx.get()), 0);
  // The same bytes as signing with the key itself: Ed25519 is deterministic.
  EXPECT_EQ(qtest::req_der(req.get()), qtest::read_vector("x509_req/ours_ed25519.der"));
  EXPECT_EQ(X509_REQ_verify_ex(req.get(), key.get(), nullptr, nullptr), 1);
  EXPECT_EQ(X509_REQ_sign(nullptr, key.get(), nullptr), 0);
  EXPECT_EQ(qtest::one_error(), (qtest::OneError{ERR_LIB_X509, ERR_GET_REASON(ERR_R_PASSED_NULL_PARAMETER), ""}));
}

// The certificate's signature over its body, checked with key.
int cert_verifies(X509 *x, EVP_PKEY *key) {
  return ASN1_item_verify(X509_CINF_it(), &x->sig_alg, &x->signature, &x->cert_info, key);
}

TEST(RequestToCertificate, SignsWithSha256OrTheKeysOwnScheme) {
  for (const MadeCase &c : kMade) {
    SCOPED_TRACE(c.key);
    qtest::Pkey key = qtest::load_key(c.key);
    ASSERT_NE(key, nullptr);
    ReqPtr req = fixed_request(key.get());
    CertPtr cert(X509_REQ_to_X509(req.get(), 30, key.get()));
    ASSERT_NE(cert, nullptr);
    EXPECT_EQ(X509_get_signature_nid(cert.get()), c.signature_nid);
    EXPECT_EQ(OBJ_cmp(cert->sig_alg.algorithm, cert->cert_info.signature.algorithm), 0);
    EXPECT_EQ(cert_verifies(cert.get(), key.get()), 1);
    // Attributes make it a version 3 certificate.
    EXPECT_EQ(X509_get_version(cert.get()), 2);
    EXPECT_EQ(qtest::name_der(cert->cert_info.subject), qtest::name_der(X509_REQ_get0_subject_name(req.get())));
    EXPECT_EQ(qtest::name_der(cert->cert_info.issuer), qtest::name_der(X509_REQ_get0_subject_name(req.get())));
    // It reads back as a certificate of the same bytes.
    const Bytes der = qtest::der_of(cert.get());
    CertPtr back = qtest::decode_cert(der);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(qtest::der_of(back.get()), der);

    // And back again into a request for the same subject and key.
    ReqPtr again(X509_to_X509_REQ(cert.get(), key.get(), c.md != nullptr ? c.md() : nullptr));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(X509_REQ_verify(again.get(), key.get()), 1);
    EXPECT_EQ(qtest::name_der(X509_REQ_get0_subject_name(again.get())),
              qtest::name_der(X509_REQ_get0_subject_name(req.get())));
    EXPECT_EQ(X509_REQ_get_attr_count(again.get()), 0);
    EXPECT_EQ(ERR_peek_error(), 0u);
  }
}

TEST(RequestToCertificate, WithoutAttributesIsVersionOneValidForDays) {
  qtest::Pkey key = qtest::load_key("ed25519_key.der");
  ASSERT_NE(key, nullptr);
  ReqPtr req(X509_REQ_new());
  ASSERT_EQ(X509_REQ_set_pubkey(req.get(), key.get()), 1);
  CertPtr cert(X509_REQ_to_X509(req.get(), 7, key.get()));
  ASSERT_NE(cert, nullptr);
  EXPECT_EQ(X509_get_version(cert.get()), 0);
  int days = -1, secs = -1;
  ASSERT_EQ(ASN1_TIME_diff(&days, &secs, X509_get0_notBefore(cert.get()), X509_get0_notAfter(cert.get())), 1);
  EXPECT_EQ(days, 7);
  EXPECT_EQ(secs, 0);
  // notBefore is now, to the test's own clock within a minute.
  EXPECT_EQ(ASN1_TIME_diff(&days, &secs, nullptr, X509_get0_notBefore(cert.get())), 1);
  EXPECT_EQ(days, 0);
  EXPECT_LE(std::abs(secs), 60);
}

TEST(RequestToCertificate, NeedsTheRequestsKey) {
  qtest::Pkey key = qtest::load_key("ed25519_key.der");
  ASSERT_NE(key, nullptr);
  ReqPtr req(X509_REQ_new());
  EXPECT_EQ(X509_REQ_to_X509(req.get(), 1, key.get()), nullptr);
  ERR_clear_error();
}

}  // namespace
