// Signers of received messages checked one step at a time: the certificate
// each is given, the signature over its attributes as received, the
// content digest the chain saw, and the signing-certificate attributes
// against a chain.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "include/korvane/evp.h"
#include "include/korvane/objects.h"
#include "include/korvane/rsa.h"
#include "tests/cms/cms_fixture.h"
#include "tests/support/pkey_owners.h"

namespace {

using qtest::Bytes;
using qtest::ChainPtr;
using qtest::CiPtr;
using qtest::CertList;

using qtest::Signer;
using qtest::signer;


CertList list_of(std::initializer_list<X509 *> certs) {
  // The pointers are pushed without taking references. The certificates stay with their owners and
  // must outlive the list.
  CertList l(sk_X509_new_null());
  for (X509 *x : certs) sk_X509_push(l.get(), x);
  return l;
}

// The result points into the message, so it is valid only as long as ci is.
CMS_SignerInfo *signer_at(CMS_ContentInfo *ci, int i) { return sk_CMS_SignerInfo_value(CMS_get0_SignerInfos(ci), i); }

// The message signed by s over content, as DER, read back as a receiver
// sees it; CMS_KEY_PARAM asks for PSS with a 32-byte salt.
CiPtr signed_message(const Signer &s, const EVP_MD *md, unsigned int flags, const Bytes &content, bool detached) {
  CiPtr ci(CMS_ContentInfo_new());
  CMS_SignerInfo *si = CMS_add1_signer(ci.get(), s.cert.get(), s.key.get(), md, flags);
  if (si == nullptr) return nullptr;
  if ((flags & CMS_KEY_PARAM) != 0) {
    // Padding and salt length are set before any content is written, because the signature is made
    // with what the context holds when the message is finished.
    EVP_PKEY_CTX *pctx = CMS_SignerInfo_get0_pkey_ctx(si);
    if (EVP_PKEY_CTX_set_rsa_pad_mode(pctx, RSA_PKCS1_PSS_PADDING) <= 0 || EVP_PKEY_CTX_set_rsa_pss_saltlen(pctx, 32) <= 0)
      return nullptr;
  }
  // A new message carries no content until it is told to, so only the embedded case has to act.
  if (!detached && CMS_set_detached(ci.get(), 0) != 1) return nullptr;
  if (!qtest::write_through(ci.get(), content)) return nullptr;
  // Reading the message back from its bytes drops what signing left in the structure, such as the
  // signer's certificate pointer, so the checks start from what a receiver has.
  return qtest::decode_ci(qtest::message_der(ci.get()));
}

// The chain with the content passed through it (the detached content when
// given, else the message's own).
ChainPtr content_chain(CMS_ContentInfo *ci, const Bytes *detached) {
  // The buffer is read in place and not copied, so the detached bytes must live as long as the
  // chain. A null in means the message supplies its own content.
  BIO *in = detached != nullptr ? BIO_new_mem_buf(detached->data(), static_cast<int>(detached->size())) : nullptr;
  ChainPtr chain(CMS_dataInit(ci, in));
  if (chain == nullptr) {
    // The chain takes over in only on success; after a failure it is still this function's to
    // free.
    BIO_free(in);
    return nullptr;
  }
  unsigned char buf[256];
  // The bytes read are thrown away. Reading is what drives the content through the digests in the
  // chain, and the content step later takes its hash from there, so the chain must be read to its
  // end first.
  while (BIO_read(chain.get(), buf, sizeof buf) > 0) {
  }
  return chain;
}

// Every step of checking signer 0 of the message: 1 when all pass, else
// the value of the first that does not.
int check_signer(CMS_ContentInfo *ci, X509 *cert, const Bytes *detached) {
  CertList given = list_of({cert});
  // CMS_NOINTERN keeps the message's own certificates out, so the signer can only match cert. The
  // call returns how many signers it assigned, and a signer that already has a certificate is not
  // counted, so a second check of the same message ends in -100. The tests therefore make a fresh
  // message for each check.
  if (CMS_set1_signers_certs(ci, given.get(), CMS_NOINTERN) != 1) return -100;
  CMS_SignerInfo *si = signer_at(ci, 0);
  // The count is -1 without signed attributes. The signature then covers the content directly, and
  // the content step alone checks it.
  if (CMS_signed_get_attr_count(si) >= 0) {
    const int r = CMS_SignerInfo_verify(si);
    if (r != 1) return r;
  }
  ChainPtr chain = content_chain(ci, detached);
  // The values -100 and -101 mark trouble in the setup and cannot be mistaken for the 0 and -1
  // that the verifying calls return.
  if (chain == nullptr) return -101;
  return CMS_SignerInfo_verify_content(si, chain.get());
}

TEST(CmsVerify, CerttoolMessagesVerify) {
  const qtest::CertPtr cert = qtest::load_cert("pkcs7/signer_cert.der");
  const Bytes content = qtest::read_vector("pkcs7/content.txt");
  CiPtr attached = qtest::decode_ci(qtest::read_vector("pkcs7/certtool_attached.der"));
  ASSERT_NE(attached, nullptr);
  EXPECT_EQ(check_signer(attached.get(), cert.get(), nullptr), 1);
  CiPtr detached = qtest::decode_ci(qtest::read_vector("pkcs7/certtool_detached.der"));
  ASSERT_NE(detached, nullptr);
  // This message must have no signed attributes, so that the changed byte below is caught by the
  // signature itself and not by comparing digests.
  ASSERT_LT(CMS_signed_get_attr_count(signer_at(detached.get(), 0)), 0);
  EXPECT_EQ(check_signer(detached.get(), cert.get(), &content), 1);
  Bytes changed = content;
  changed[3] ^= 1;
  ERR_clear_error();
  CiPtr again = qtest::decode_ci(qtest::read_vector("pkcs7/certtool_detached.der"));
  // 0 means the check ran and did not match; a negative value would mean that it could not be
  // carried out.
  EXPECT_EQ(check_signer(again.get(), cert.get(), &changed), 0);
  EXPECT_EQ(qtest::last_reason_of(ERR_LIB_CMS), CMS_R_VERIFICATION_FAILURE);
}

// Each key type, with and without signed attributes, embedded and
// detached; then one content byte changed.
TEST(CmsVerify, OurMessagesVerifyAndAChangedContentByteDoesNot) {
  const Bytes content = qtest::read_vector("cms/signing/content.txt");
  Bytes changed = content;
  // One bit of the last byte changes and the length stays the same, so only a hash that covers the
  // content to its end notices.
  changed.back() ^= 0x20;
  const struct {
    const char *name;
    const EVP_MD *md;
    // CMS_NOATTR signs the content directly, CMS_CADES adds a signing-certificate attribute, and
    // CMS_KEY_PARAM makes signed_message choose PSS.
    unsigned int flags;
  } kRows[] = {
      {"rsa", EVP_sha256(), 0}, {"rsa", EVP_sha256(), CMS_NOATTR}, {"p256", EVP_sha256(), 0},
      {"p256", EVP_sha384(), CMS_NOATTR}, {"dsa", EVP_sha256(), 0},
      {"p256", EVP_sha256(), CMS_CADES}, {"rsa", EVP_sha256(), CMS_KEY_PARAM},
      {"rsa", EVP_sha256(), CMS_KEY_PARAM | CMS_NOATTR}, {"rsapss", EVP_sha256(), CMS_KEY_PARAM},
  };
  for (const auto &row : kRows) {
    for (const bool detached : {false, true}) {
      SCOPED_TRACE(std::string(row.name) + " flags " + std::to_string(row.flags) + (detached ? " detached" : ""));
      const Signer s = signer(row.name);
      CiPtr ci = signed_message(s, row.md, row.flags, content, detached);
      ASSERT_NE(ci, nullptr);
      EXPECT_EQ(check_signer(ci.get(), s.cert.get(), detached ? &content : nullptr), 1);
      // Only detached content is handed in separately, so only there can it be changed without
      // touching the message.
      if (!detached) continue;
      ERR_clear_error();
      CiPtr again = signed_message(s, row.md, row.flags, content, true);
      EXPECT_EQ(check_signer(again.get(), s.cert.get(), &changed), 0);
      EXPECT_EQ(qtest::last_reason_of(ERR_LIB_CMS), CMS_R_VERIFICATION_FAILURE);
    }
  }
}

// With signed attributes the content step compares digests only: a
// signature spoilt after signing still passes it, and fails the attribute
// step.
TEST(CmsVerify, ChangedAttributeOrSignatureFailsTheAttributeStepOnly) {
  const Bytes content = qtest::read_vector("cms/signing/content.txt");
  const Signer s = signer("p256");
  CiPtr ci = signed_message(s, EVP_sha256(), 0, content, false);
  ASSERT_NE(ci, nullptr);
  CertList given = list_of({s.cert.get()});
  ASSERT_EQ(CMS_set1_signers_certs(ci.get(), given.get(), 0), 1);
  CMS_SignerInfo *si = signer_at(ci.get(), 0);
  ASN1_OCTET_STRING *sig = CMS_SignerInfo_get0_signature(si);
  // The byte in the middle of an ECDSA signature may belong to its DER framing or to one of its
  // numbers. The check can thus end in an error or in a mismatch, which is why the next line
  // accepts anything up to 0.
  sig->data[sig->length / 2] ^= 1;
  EXPECT_LE(CMS_SignerInfo_verify(si), 0);
  ChainPtr chain = content_chain(ci.get(), nullptr);
  EXPECT_EQ(CMS_SignerInfo_verify_content(si, chain.get()), 1);
  // The same XOR a second time restores the byte.
  sig->data[sig->length / 2] ^= 1;
  EXPECT_EQ(CMS_SignerInfo_verify(si), 1);
  // The signing time's last digit.
  ASN1_TYPE *t = X509_ATTRIBUTE_get0_type(
      CMS_signed_get_attr(si, CMS_signed_get_attr_by_NID(si, OBJ_sn2nid("signingTime"), -1)), 0);
  ASSERT_NE(t, nullptr);
  // The text ends in Z, so the last digit is at length - 2. Flipping its lowest bit keeps it a
  // digit, '0' becoming '1' and '9' becoming '8', so the attribute stays well formed and only the
  // hash changes.
  t->value.asn1_string->data[t->value.asn1_string->length - 2] ^= 1;
  ERR_clear_error();
  EXPECT_LE(CMS_SignerInfo_verify(si), 0);
  EXPECT_EQ(qtest::last_reason_of(ERR_LIB_CMS), CMS_R_VERIFICATION_FAILURE);
  // A failed check leaves the signer usable.
  t->value.asn1_string->data[t->value.asn1_string->length - 2] ^= 1;
  EXPECT_EQ(CMS_SignerInfo_verify(si), 1);
}

// Bytes of whole replaced by the same number of bytes of with.
bool splice(Bytes *whole, const Bytes &what, const Bytes &with) {
  auto at = std::search(whole->begin(), whole->end(), what.begin(), what.end());
  // The lengths must be equal because the DER lengths around the replaced part are not recomputed.
  // On a failure whole is left as it was, and only the first match is replaced.
  if (at == whole->end() || what.size() != with.size()) return false;
  std::copy(with.begin(), with.end(), at);
  return true;
}

// A sender that does not sort: the attributes reversed from DER order in
// the message's bytes and signed as they then stand still verify.
TEST(CmsVerify, ReceivedAttributeOrderIsWhatIsHashed) {
  const Bytes content = qtest::read_vector("cms/signing/content.txt");
  // An RSA signature has the same length for every message under one key, which the splice of the
  // new signature below relies on. The length of a DER-coded ECDSA signature can vary.
  const Signer s = signer("rsa");
  CiPtr ci = signed_message(s, EVP_sha256(), 0, content, false);
  ASSERT_NE(ci, nullptr);
  Bytes der = qtest::message_der(ci.get());
  CMS_SignerInfo *si = signer_at(ci.get(), 0);
  // The sorted form is taken before the reversal, since encoding the sign form also sorts the list
  // and would undo it.
  const Bytes sorted = qtest::item_der(si->signedAttrs, CMS_Attributes_Sign_it());
  const Bytes old_sig = qtest::octets(CMS_SignerInfo_get0_signature(si));
  const int n = sk_X509_ATTRIBUTE_num(si->signedAttrs);
  // The pointers are copied out first because the next loop overwrites the list in place. With
  // three attributes, position 0 receives attrs[2] and position 2 receives attrs[0].
  std::vector<X509_ATTRIBUTE *> attrs;
  for (int i = 0; i < n; ++i) attrs.push_back(sk_X509_ATTRIBUTE_value(si->signedAttrs, i));
  for (int i = 0; i < n; ++i) sk_X509_ATTRIBUTE_set(si->signedAttrs, i, attrs[static_cast<size_t>(n - 1 - i)]);
  const Bytes held = qtest::item_der(si->signedAttrs, CMS_Attributes_Verify_it());
  // If reversing changed nothing, as with a single attribute, the rest of the test would prove
  // nothing.
  ASSERT_NE(held, sorted);
  qtest::MdCtx mctx(EVP_MD_CTX_new());
  ASSERT_EQ(EVP_DigestSignInit(mctx.get(), nullptr, EVP_sha256(), nullptr, s.key.get()), 1);
  size_t siglen = 0;
  // The first call only asks for the length; the second signs. The bytes signed are the verify
  // form, with its SET tag and in the reversed order.
  ASSERT_EQ(EVP_DigestSign(mctx.get(), nullptr, &siglen, held.data(), held.size()), 1);
  Bytes sig(siglen);
  ASSERT_EQ(EVP_DigestSign(mctx.get(), sig.data(), &siglen, held.data(), held.size()), 1);
  // Past the SET tag, the [0] field holds the same bytes.
  ASSERT_TRUE(splice(&der, Bytes(sorted.begin() + 1, sorted.end()), Bytes(held.begin() + 1, held.end())));
  // The signature is replaced as well, because the old one covers the sorted order and would fail
  // against the attributes now in the message.
  ASSERT_TRUE(splice(&der, old_sig, sig));
  CiPtr received = qtest::decode_ci(der);
  ASSERT_NE(received, nullptr);
  EXPECT_EQ(check_signer(received.get(), s.cert.get(), nullptr), 1);
}

TEST(CmsVerify, ContentStepFailures) {
  const Bytes content = qtest::read_vector("cms/signing/content.txt");
  const Signer s = signer("p256");
  const int md_nid = OBJ_sn2nid("messageDigest");
  // A SHA-1-sized messageDigest under SHA-256 is malformed, not a mismatch.
  CiPtr short_md = signed_message(s, EVP_sha256(), 0, content, false);
  ASSERT_NE(short_md, nullptr);
  CMS_SignerInfo *si = signer_at(short_md.get(), 0);
  // The old digest is removed first, since adding appends and would leave two. The deleted
  // attribute is handed to the caller, hence the free around the call.
  X509_ATTRIBUTE_free(CMS_signed_delete_attr(si, CMS_signed_get_attr_by_NID(si, md_nid, -1)));
  const Bytes twenty(20, 0xab);
  ASSERT_EQ(CMS_signed_add1_attr_by_NID(si, md_nid, V_ASN1_OCTET_STRING, twenty.data(), 20), 1);
  // No certificate has been assigned to the signer. With signed attributes present the content
  // step needs no public key, so both failures below come from the attribute alone.
  ChainPtr chain = content_chain(short_md.get(), nullptr);
  ERR_clear_error();
  // SHA-256 gives 32 bytes, so a 20-byte value can never match. It is reported as -1, an error,
  // and not as the 0 of a wrong digest.
  EXPECT_EQ(CMS_SignerInfo_verify_content(si, chain.get()), -1);
  EXPECT_EQ(qtest::last_reason_of(ERR_LIB_CMS), CMS_R_MESSAGEDIGEST_ATTRIBUTE_WRONG_LENGTH);
  // Without messageDigest in a signed set.
  X509_ATTRIBUTE_free(CMS_signed_delete_attr(si, CMS_signed_get_attr_by_NID(si, md_nid, -1)));
  ERR_clear_error();
  EXPECT_EQ(CMS_SignerInfo_verify_content(si, chain.get()), -1);
  EXPECT_EQ(qtest::last_reason_of(ERR_LIB_CMS), CMS_R_ERROR_READING_MESSAGEDIGEST_ATTRIBUTE);
}

TEST(CmsVerify, AttributeStepFailures) {
  const Bytes content = qtest::read_vector("cms/signing/content.txt");
  const Signer s = signer("p256");
  CiPtr ci = signed_message(s, EVP_sha256(), 0, content, false);
  ASSERT_NE(ci, nullptr);
  CMS_SignerInfo *si = signer_at(ci.get(), 0);
  ERR_clear_error();
  // The signer has no certificate yet, so there is no key to verify with, and the attribute step
  // reports that instead of a bad signature.
  EXPECT_EQ(CMS_SignerInfo_verify(si), -1);
  EXPECT_EQ(qtest::last_reason_of(ERR_LIB_CMS), CMS_R_NO_PUBLIC_KEY);
  CertList given = list_of({s.cert.get()});
  // A certificate has to be in place before the next case, or the missing key would again be the
  // reported reason.
  ASSERT_EQ(CMS_set1_signers_certs(ci.get(), given.get(), 0), 1);
  // An identifier no digest has.
  ASSERT_EQ(X509_ALGOR_set0(si->digestAlgorithm, OBJ_txt2obj("1.2.3.4.5", 1), V_ASN1_UNDEF, nullptr), 1);
  ERR_clear_error();
  EXPECT_EQ(CMS_SignerInfo_verify(si), -1);
  EXPECT_EQ(qtest::last_reason_of(ERR_LIB_CMS), CMS_R_UNKNOWN_DIGEST_ALGORITHM);
}

TEST(CmsVerify, SignerCertificatesAreAssignedOnce) {
  const Bytes content = qtest::read_vector("cms/signing/content.txt");
  const Signer p256 = signer("p256"), rsa = signer("rsa");
  CiPtr ci(CMS_ContentInfo_new());
  ASSERT_NE(CMS_add1_signer(ci.get(), p256.cert.get(), p256.key.get(), EVP_sha256(), 0), nullptr);
  // This signer is named by key identifier and the first by issuer and serial number, so the
  // matching below goes through both kinds.
  ASSERT_NE(CMS_add1_signer(ci.get(), rsa.cert.get(), rsa.key.get(), EVP_sha256(), CMS_USE_KEYID), nullptr);
  ASSERT_EQ(CMS_set_detached(ci.get(), 0), 1);
  ASSERT_TRUE(qtest::write_through(ci.get(), content));
  const Bytes der = qtest::message_der(ci.get());

  CiPtr got = qtest::decode_ci(der);
  // With no signer assigned the result is null and not an empty list.
  EXPECT_EQ(CMS_get0_signers(got.get()), nullptr);
  // Only the message holds the certificates: none without searching it.
  EXPECT_EQ(CMS_set1_signers_certs(got.get(), nullptr, CMS_NOINTERN), 0);
  // The failed search must leave nothing half assigned.
  EXPECT_EQ(CMS_get0_signers(got.get()), nullptr);
  // An equal certificate given wins over the message's own.
  qtest::CertPtr own_p256 = qtest::load_cert("cms/signing/p256_cert.der");
  CertList given = list_of({own_p256.get()});
  // The count covers both sources: the first signer takes the certificate given, the second the
  // one carried in the message.
  EXPECT_EQ(CMS_set1_signers_certs(got.get(), given.get(), 0), 2);
  // Comparing pointers shows that this very object was taken; comparing contents could not tell it
  // from the equal certificate in the message.
  EXPECT_EQ(signer_at(got.get(), 0)->signer, own_p256.get());
  EXPECT_NE(signer_at(got.get(), 1)->signer, nullptr);
  // Signers that already have a certificate are passed over, so a repeated call assigns none and
  // returns 0, which is not an error.
  EXPECT_EQ(CMS_set1_signers_certs(got.get(), given.get(), 0), 0);
  CertList signers(CMS_get0_signers(got.get()));
  ASSERT_EQ(sk_X509_num(signers.get()), 2);
  EXPECT_EQ(sk_X509_value(signers.get(), 0), own_p256.get());
  // The second certificate is the message's own object, so it is compared by content and not by
  // address.
  EXPECT_EQ(X509_compare_certs(sk_X509_value(signers.get(), 1), rsa.cert.get()), 0);

  CiPtr data(krvn_cms_Data_create(nullptr, nullptr));
  ERR_clear_error();
  // A message that is not signed data gives -1, which keeps it apart from the 0 of a signed
  // message in which nothing matched.
  EXPECT_EQ(CMS_set1_signers_certs(data.get(), given.get(), 0), -1);
  EXPECT_EQ(qtest::last_reason_of(ERR_LIB_CMS), CMS_R_CONTENT_TYPE_NOT_SIGNED_DATA);
}

TEST(CmsVerify, SigningCertificateAttributesAgainstTheChain) {
  const Bytes content = qtest::read_vector("cms/signing/content.txt");
  const Signer s = signer("p256"), other = signer("rsa");
  // The ESS standard has one attribute form tied to SHA-1 and a later one that names its hash, so
  // a digest of each kind is tried.
  for (const EVP_MD *md : {EVP_sha1(), EVP_sha256()}) {
    CiPtr cades = signed_message(s, md, CMS_CADES, content, false);
    ASSERT_NE(cades, nullptr);
    CMS_SignerInfo *si = signer_at(cades.get(), 0);
    // The third list does hold the signer's certificate, but in second place. It must be refused,
    // because the signing certificate has to be the first of the chain.
    CertList right = list_of({s.cert.get()}), wrong = list_of({other.cert.get()}),
             later = list_of({other.cert.get(), s.cert.get()});
    EXPECT_EQ(krvn_cms_check_signing_certs(si, right.get()), 1);
    EXPECT_EQ(krvn_cms_check_signing_certs(si, wrong.get()), 0);
    EXPECT_EQ(krvn_cms_check_signing_certs(si, later.get()), 0);
  }
  CiPtr plain = signed_message(s, EVP_sha256(), 0, content, false);
  CertList right = list_of({s.cert.get()});
  ERR_clear_error();
  // A missing attribute is a failure here and not a pass, and the reason is filed under the ESS
  // library instead of CMS.
  EXPECT_EQ(krvn_cms_check_signing_certs(signer_at(plain.get(), 0), right.get()), 0);
  EXPECT_EQ(qtest::last_reason_of(ERR_LIB_ESS), ESS_R_MISSING_SIGNING_CERTIFICATE_ATTRIBUTE);
}

}  // namespace
