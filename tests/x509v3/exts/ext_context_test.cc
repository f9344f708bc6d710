// The conversions that read the context: subject key identifiers hashed
// from the subject's key, authority key identifiers taken from the issuer,
// e-mail addresses copied or moved out of the subject name, issuer names
// copied from the issuer's alternative names.
#include <gtest/gtest.h>

#include <string>

#include "include/internal/x509_cert.h"
#include "include/korvane/asn1.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509v3.h"
#include "tests/support/err_records.h"
#include "tests/support/kat_file.h"
#include "tests/support/pkey_owners.h"
#include "tests/x509v3/exts/cert_file.h"
#include "tests/x509v3/ext_text.h"

namespace {

constexpr int kNidSubjectKeyId = 82;
constexpr int kNidSubjectAltName = 85;
constexpr int kNidIssuerAltName = 86;
constexpr int kNidAuthorityKeyId = 90;
constexpr int kNidInfoAccess = 177;

// The DER of what the method of nid builds from text in ctx, or the reason
// it refused with.
std::string build_hex(int nid, X509V3_CTX *ctx, const char *text) {
  const X509V3_EXT_METHOD *m = X509V3_EXT_get_nid(nid);
  void *v = nullptr;
  if (m->v2i != nullptr) {
    qtest::ConfList values(X509V3_parse_list(text));
    v = m->v2i(m, ctx, values.get());
  } else {
    v = m->s2i(m, ctx, text);
  }
  if (v == nullptr) return "reason " + std::to_string(qtest::take_last_reason());
  unsigned char *der = nullptr;
  const int n = ASN1_item_i2d(static_cast<ASN1_VALUE *>(v), &der, m->item());
  std::string h = qtest::hex(der, static_cast<size_t>(n));
  KRVN_free(der);
  ASN1_item_free(static_cast<ASN1_VALUE *>(v), m->item());
  return h;
}

X509V3_CTX context(X509 *issuer, X509 *subject, int flags = 0) {
  X509V3_CTX ctx;
  X509V3_set_ctx(&ctx, issuer, subject, nullptr, nullptr, flags);
  return ctx;
}

TEST(SubjectKeyId, HashIsTheSha1OfTheKeyBits) {
  for (const auto &c : qtest::read_kat(qtest::kExtVectors + "key_hashes.txt")) {
    SCOPED_TRACE(c.where());
    auto cert = qtest::load_cert(c["Cert"]);
    ASSERT_TRUE(cert);
    X509V3_CTX ctx = context(nullptr, cert.get());
    EXPECT_EQ(build_hex(kNidSubjectKeyId, &ctx, "hash"), "0414" + c["Hash"]);
  }
  X509V3_CTX test = context(nullptr, nullptr, X509V3_CTX_TEST);
  EXPECT_EQ(build_hex(kNidSubjectKeyId, &test, "hash"), "0400");
  X509V3_CTX none = context(nullptr, nullptr);
  EXPECT_EQ(build_hex(kNidSubjectKeyId, &none, "hash"),
            "reason " + std::to_string(X509V3_R_NO_SUBJECT_DETAILS));
}

TEST(AuthorityKeyId, FromTheIssuerOrItsNameAndSerial) {
  auto ca = qtest::load_cert("ca.der");
  auto leaf = qtest::load_cert("leaf.der");
  auto v1 = qtest::load_cert("rsa_v1.der", std::string(QUORIX_VECTORS_DIR) + "/x509_cert/");
  ASSERT_TRUE(ca && leaf && v1);
  const std::string ca_keyid = "80143f6c17ef87653980b7536d26e674e62c84fa902a";

  X509V3_CTX signing = context(ca.get(), leaf.get());
  EXPECT_EQ(build_hex(kNidAuthorityKeyId, &signing, "keyid"), "3016" + ca_keyid);
  EXPECT_EQ(build_hex(kNidAuthorityKeyId, &signing, "keyid:always"), "3016" + ca_keyid);
  // Issuer and serial only when no key identifier was found, unless always.
  EXPECT_EQ(build_hex(kNidAuthorityKeyId, &signing, "keyid, issuer"), "3016" + ca_keyid);
  // With always, the CA's own issuer name and serial 1 follow the key id.
  const std::string both = build_hex(kNidAuthorityKeyId, &signing, "keyid, issuer:always");
  EXPECT_EQ(both.substr(4, ca_keyid.size()), ca_keyid);
  EXPECT_EQ(both.substr(4 + ca_keyid.size(), 2), "a1");
  EXPECT_EQ(both.substr(both.size() - 6), "820101");

  // Self-signed without an issuing key: nothing unless always.
  X509V3_CTX self = context(ca.get(), ca.get());
  EXPECT_EQ(build_hex(kNidAuthorityKeyId, &self, "keyid, issuer"), "3000");
  EXPECT_EQ(build_hex(kNidAuthorityKeyId, &self, "keyid:always"), "3016" + ca_keyid);

  // An issuer without a subject key identifier.
  X509V3_CTX old = context(v1.get(), leaf.get());
  EXPECT_EQ(build_hex(kNidAuthorityKeyId, &old, "keyid:always"),
            "reason " + std::to_string(X509V3_R_UNABLE_TO_GET_ISSUER_KEYID));
  // Issuer names and serial stand in for the missing key id.
  EXPECT_EQ(build_hex(kNidAuthorityKeyId, &old, "keyid, issuer").substr(4, 2), "a1");

  X509V3_CTX no_issuer = context(nullptr, leaf.get());
  EXPECT_EQ(build_hex(kNidAuthorityKeyId, &no_issuer, "keyid"),
            "reason " + std::to_string(X509V3_R_NO_ISSUER_CERTIFICATE));
  X509V3_CTX test = context(nullptr, nullptr, X509V3_CTX_TEST);
  EXPECT_EQ(build_hex(kNidAuthorityKeyId, &test, "keyid:always"), "3000");
}

TEST(AuthorityKeyId, WithTheIssuingKeyAtHand) {
  qtest::Pkey key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"));
  qtest::Pkey other(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"));
  ASSERT_TRUE(key && other);
  qtest::Cert self(X509_new());
  ASSERT_EQ(X509_set_public_key(self.get(), key.get()), 1);
  X509V3_CTX ctx = context(self.get(), self.get());
  ASSERT_EQ(X509V3_set_issuer_pkey(&ctx, key.get()), 1);
  // Signed by its own key: self-signed, so a key id only when always, and
  // then the hash of that key, as the subject key identifier has it.
  const std::string skid = build_hex(kNidSubjectKeyId, &ctx, "hash");
  ASSERT_EQ(skid.size(), 44u);
  EXPECT_EQ(build_hex(kNidAuthorityKeyId, &ctx, "keyid"), "3000");
  EXPECT_EQ(build_hex(kNidAuthorityKeyId, &ctx, "keyid:always"), "301680" + skid.substr(2));
  // Another issuing key: not self-signed, and the key id is that key's.
  ASSERT_EQ(X509V3_set_issuer_pkey(&ctx, other.get()), 1);
  const std::string akid = build_hex(kNidAuthorityKeyId, &ctx, "keyid");
  ASSERT_EQ(akid.size(), 48u);
  EXPECT_NE(akid.substr(8), skid.substr(4));
  EXPECT_EQ(ERR_peek_error(), 0u);
}

qtest::Cert cert_with_subject(const char *const *fields) {
  qtest::Cert x(X509_new());
  X509_NAME *nm = X509_NAME_new();
  for (const char *const *f = fields; *f != nullptr; f += 2)
    X509_NAME_add_entry_by_txt(nm, f[0], MBSTRING_ASC, reinterpret_cast<const unsigned char *>(f[1]),
                               -1, -1, 0);
  X509_set_subject_name(x.get(), nm);
  X509_NAME_free(nm);
  return x;
}

std::string subject_text(const X509 *x) {
  char buf[128];
  return X509_NAME_oneline(x->cert_info.subject, buf, sizeof buf);
}

TEST(AltNames, EmailCopyAndMoveTakeEveryAddress) {
  const char *const fields[] = {"CN", "Ops", "emailAddress", "a@example.org", "emailAddress",
                                "b@example.org", "O", "Acme", nullptr};
  auto copied = cert_with_subject(fields);
  X509V3_CTX ctx = context(nullptr, copied.get());
  // Two adjacent addresses: a walk that deletes must not skip the second.
  EXPECT_EQ(build_hex(kNidSubjectAltName, &ctx, "email:copy, DNS:x"),
            "3021810d61406578616d706c652e6f7267810d62406578616d706c652e6f72678201" "78");
  auto moved = cert_with_subject(fields);
  ctx = context(nullptr, moved.get());
  EXPECT_EQ(build_hex(kNidSubjectAltName, &ctx, "email.1:move"),
            "301e810d61406578616d706c652e6f7267810d62406578616d706c652e6f7267");
  EXPECT_EQ(subject_text(copied.get()), "/CN=Ops/emailAddress=a@example.org/emailAddress=b@example.org/O=Acme");
  EXPECT_EQ(subject_text(moved.get()), "/CN=Ops/O=Acme");

  // A certificate read from DER keeps its bytes until a field changes;
  // moving addresses out of its subject is such a change.
  auto read = qtest::load_cert("leaf.der");
  ASSERT_TRUE(read);
  X509_NAME_add_entry_by_txt(read->cert_info.subject, "emailAddress", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char *>("c@example.org"), -1, -1, 0);
  read->cert_info.enc.modified = 0;
  ctx = context(nullptr, read.get());
  EXPECT_EQ(build_hex(kNidSubjectAltName, &ctx, "email:move"), "300f810d63406578616d706c652e6f7267");
  EXPECT_EQ(read->cert_info.enc.modified, 1);

  X509V3_CTX test = context(nullptr, nullptr, X509V3_CTX_TEST);
  EXPECT_EQ(build_hex(kNidSubjectAltName, &test, "email:copy"), "3000");
}

// A request read from DER writes its own bytes again until its body
// changes; moving the address out of its subject changes it, so the
// request written afterwards has the subject without it.
TEST(AltNames, EmailMoveFromARequestReencodesItsBody) {
  X509_REQ *made = X509_REQ_new();
  ASSERT_NE(made, nullptr);
  X509_NAME *nm = X509_NAME_new();
  X509_NAME_add_entry_by_txt(nm, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>("Ops"), -1, -1, 0);
  X509_NAME_add_entry_by_txt(nm, "emailAddress", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char *>("d@example.org"), -1, -1, 0);
  ASSERT_EQ(X509_REQ_set_subject_name(made, nm), 1);
  X509_NAME_free(nm);
  const unsigned char seed[32] = {7};
  qtest::Pkey key(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, seed, sizeof seed));
  ASSERT_NE(key, nullptr);
  ASSERT_EQ(X509_REQ_set_pubkey(made, key.get()), 1);
  ASSERT_GT(X509_REQ_sign(made, key.get(), nullptr), 0);
  unsigned char *der = nullptr;
  const int n = i2d_X509_REQ(made, &der);
  X509_REQ_free(made);
  ASSERT_GT(n, 0);
  const unsigned char *in = der;
  X509_REQ *req = d2i_X509_REQ(nullptr, &in, n);
  KRVN_free(der);
  ASSERT_NE(req, nullptr);

  X509V3_CTX ctx;
  X509V3_set_ctx(&ctx, nullptr, nullptr, req, nullptr, 0);
  EXPECT_EQ(build_hex(kNidSubjectAltName, &ctx, "email:move"), "300f810d64406578616d706c652e6f7267");
  der = nullptr;
  const int m = i2d_X509_REQ(req, &der);
  X509_REQ_free(req);
  ASSERT_GT(m, 0);
  in = der;
  X509_REQ *again = d2i_X509_REQ(nullptr, &in, m);
  KRVN_free(der);
  ASSERT_NE(again, nullptr);
  char buf[128];
  EXPECT_STREQ(X509_NAME_oneline(X509_REQ_get0_subject_name(again), buf, sizeof buf), "/CN=Ops");
  X509_REQ_free(again);
}

TEST(AltNames, IssuerCopyTakesTheIssuersNames) {
  auto ca = qtest::load_cert("ca.der");
  auto leaf = qtest::load_cert("leaf.der");
  ASSERT_TRUE(ca && leaf);
  X509V3_CTX from_leaf = context(leaf.get(), nullptr);
  EXPECT_EQ(build_hex(kNidIssuerAltName, &from_leaf, "issuer:copy"),
            "305582106c6561662e6578616d706c652e6f7267820f7777772e6578616d706c652e6f7267861868747470733a2f2f6578616d706c652e6f72672f6c6561668704c0000207871020010db8000000000000000000000001");
  // No alternative names at the issuer: nothing to copy, no failure.
  X509V3_CTX from_ca = context(ca.get(), nullptr);
  EXPECT_EQ(build_hex(kNidIssuerAltName, &from_ca, "issuer:copy, DNS:x"), "3003820178");
}

TEST(InfoAccess, PairsAppendedToACallersListRenameOnlyTheirOwn) {
  const X509V3_EXT_METHOD *m = X509V3_EXT_get_nid(kNidInfoAccess);
  qtest::ConfList values(X509V3_parse_list("OCSP;URI:http://o/, caIssuers;DNS:c"));
  void *aia = m->v2i(m, nullptr, values.get());
  ASSERT_NE(aia, nullptr);
  KORVANE_STACK_OF(CONF_VALUE) *list = nullptr;
  X509V3_add_value("mine", "kept", &list);
  qtest::ConfList out(m->i2v(m, aia, list));
  EXPECT_EQ(qtest::pairs_text(out.get()), "mine=kept | OCSP - URI=http://o/ | CA Issuers - DNS=c");
  ASN1_item_free(static_cast<ASN1_VALUE *>(aia), m->item());
}

}  // namespace
