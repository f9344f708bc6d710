// The parts every content type shares, found through the dispatch; the
// certificate set; the chain the content passes and what finishing makes
// of it; the search for a digest filter in a chain.
#include <gtest/gtest.h>

#include "include/korvane/evp.h"
#include "include/korvane/objects.h"
#include "tests/cms/cms_fixture.h"

namespace {

using qtest::Bytes;
using qtest::ChainPtr;
using qtest::CiPtr;

// A message of the given type with an empty body, as a reader would leave
// it before the fields are filled.
CiPtr typed(int nid, const ASN1_ITEM *body) {
  CiPtr ci(CMS_ContentInfo_new());
  ci->contentType = OBJ_nid2obj(nid);
  // d is a union of pointers, so a body stored through otherData is what the member for this
  // content type reads. The item must be the one that belongs to nid, because encoding and freeing
  // pick their template by contentType.
  ci->d.otherData = body != nullptr ? ASN1_item_new(body) : nullptr;
  return ci;
}

// A type of no member of its own, carrying an OCTET STRING or an INTEGER.
CiPtr other(bool octets) {
  CiPtr ci(CMS_ContentInfo_new());
  // The second argument 1 makes the text parse as a dotted number only, not as a name. No member
  // of d belongs to this number, so its value goes in d.other.
  ci->contentType = OBJ_txt2obj("1.2.3.4.5", 1);
  ci->d.other = ASN1_TYPE_new();
  if (octets) {
    // ASN1_TYPE_set takes over the string, so it is freed with the message; the same holds for the
    // integer below.
    ASN1_TYPE_set(ci->d.other, V_ASN1_OCTET_STRING, ASN1_OCTET_STRING_new());
  } else {
    ASN1_INTEGER *i = ASN1_INTEGER_new();
    ASN1_INTEGER_set(i, 7);
    ASN1_TYPE_set(ci->d.other, V_ASN1_INTEGER, i);
  }
  return ci;
}

// Each row gives the answers the shared accessors owe for a freshly made body: whether there is a
// content slot, an inner type to set, a certificate set to add to, and the CMS_is_detached result.
// Data gives 0 because its body is the octet string itself; the other bodies start with their
// optional content absent and give 1.
TEST(CmsCore, DispatchGivesEachTypeItsParts) {
  struct Row {
    const char *name;
    int nid;
    const ASN1_ITEM *body;
    bool content, inner, sets;
    int detached;
  } rows[] = {
      {"data", 21, ASN1_OCTET_STRING_it(), true, false, false, 0},
      {"signed", 22, CMS_SignedData_it(), true, true, true, 1},
      {"enveloped", 23, CMS_EnvelopedData_it(), true, true, false, 1},
      {"authEnveloped", 1059, CMS_AuthEnvelopedData_it(), true, true, false, 1},
      {"digested", 25, CMS_DigestedData_it(), true, true, false, 1},
      {"encrypted", 26, CMS_EncryptedData_it(), true, true, false, 1},
      {"authenticated", 205, CMS_AuthenticatedData_it(), true, true, false, 1},
      {"compressed", 786, CMS_CompressedData_it(), true, true, false, 1},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    CiPtr ci = typed(r.nid, r.body);
    // Cleared first so that the peek below covers both getters: neither may leave an error for
    // these types.
    ERR_clear_error();
    EXPECT_EQ(CMS_get0_content(ci.get()) != nullptr, r.content);
    EXPECT_EQ(CMS_is_detached(ci.get()), r.detached);
    EXPECT_EQ(ERR_peek_error(), 0u);
    // Plain data has no inner type to set, so the call fails there; the queue is cleared again
    // before the next group of checks.
    EXPECT_EQ(CMS_set1_eContentType(ci.get(), OBJ_nid2obj(21)), r.inner ? 1 : 0);
    if (r.inner) {
      EXPECT_EQ(OBJ_obj2nid(CMS_get0_eContentType(ci.get())), 21);
    }
    ERR_clear_error();
    // On signed data this adds a choice that the message owns and that holds no certificate yet,
    // so the listing below still finds none.
    EXPECT_EQ(CMS_add0_CertificateChoices(ci.get()) != nullptr, r.sets);
    // An empty set, and the sets of a message without originatorInfo,
    // give no list; only a type without sets says so.
    EXPECT_EQ(CMS_get1_certs(ci.get()), nullptr);
    const bool optional = r.nid == 23 || r.nid == 1059;
    // Errors from both calls since the last clear count here. Enveloped data (23) has sets false
    // but optional true, so 0 is expected; digested data (25) has both false, so the
    // unsupported-type reason is.
    EXPECT_EQ(qtest::last_reason_of(ERR_LIB_CMS), r.sets || optional ? 0 : CMS_R_UNSUPPORTED_CONTENT_TYPE);
  }
  CiPtr with_octets = other(true);
  // An unregistered type counts as having content when its value is an OCTET STRING. The INTEGER
  // below offers no content slot, so the answer is -1 with an error, not 0 or 1.
  EXPECT_EQ(CMS_is_detached(with_octets.get()), 0);
  CiPtr with_int = other(false);
  ERR_clear_error();
  EXPECT_EQ(CMS_is_detached(with_int.get()), -1);
  EXPECT_EQ(qtest::last_reason_of(ERR_LIB_CMS), CMS_R_UNSUPPORTED_CONTENT_TYPE);
  EXPECT_EQ(CMS_get0_eContentType(with_int.get()), nullptr);
}

TEST(CmsCore, DetachingAndEmbeddingData) {
  CiPtr ci(krvn_cms_Data_create(nullptr, nullptr));
  ASSERT_NE(ci, nullptr);
  EXPECT_EQ(CMS_is_detached(ci.get()), 0);
  // Bit 0x20 is set on content that has yet to be written; WrittenDataBecomesEmbeddedContent finds
  // it clear once the message is finished.
  EXPECT_EQ((*CMS_get0_content(ci.get()))->flags & 0x20, 0x20u);
  ASSERT_EQ(CMS_set_detached(ci.get(), 1), 1);
  EXPECT_EQ(CMS_is_detached(ci.get()), 1);
  ASSERT_EQ(CMS_set_detached(ci.get(), 0), 1);
  EXPECT_EQ(CMS_is_detached(ci.get()), 0);
}

TEST(CmsCore, EqualCertificateIsHeldOnce) {
  CiPtr ci(CMS_ContentInfo_new());
  ASSERT_EQ(CMS_SignedData_init(ci.get()), 1);
  qtest::CertPtr a = qtest::load_cert("cms/signing/p256_cert.der");
  // Loaded a second time to get a separate object with the same contents, so the match has to come
  // from comparing certificates, not pointers.
  qtest::CertPtr b = qtest::load_cert("cms/signing/p256_cert.der");
  qtest::CertPtr c = qtest::load_cert("cms/signing/dsa_cert.der");
  ASSERT_TRUE(a && b && c);
  ASSERT_EQ(CMS_add0_cert(ci.get(), a.release()), 1);
  // Ownership passes even though the equal copy is dropped.
  ASSERT_EQ(CMS_add0_cert(ci.get(), b.release()), 1);
  // add1 takes its own reference, so c stays with its owner and can be compared below, whereas the
  // add0 calls needed release().
  ASSERT_EQ(CMS_add1_cert(ci.get(), c.get()), 1);
  KORVANE_STACK_OF(X509) *certs = CMS_get1_certs(ci.get());
  ASSERT_NE(certs, nullptr);
  // Three adds leave two certificates: p256 at index 0, its copy dropped, and dsa at index 1.
  EXPECT_EQ(sk_X509_num(certs), 2);
  EXPECT_EQ(X509_compare_certs(sk_X509_value(certs, 1), c.get()), 0);
  // The list carries a reference to each certificate, so the elements are released along with the
  // stack.
  sk_X509_pop_free(certs, X509_free);
}

TEST(CmsCore, CrlsAreListedWithTheirReferences) {
  CiPtr ci(CMS_ContentInfo_new());
  ASSERT_EQ(CMS_SignedData_init(ci.get()), 1);
  // With no revocation entries the result is null, not an empty list.
  EXPECT_EQ(CMS_get1_crls(ci.get()), nullptr);
  const Bytes der = qtest::read_vector("x509_crl/crl.der");
  const unsigned char *p = der.data();
  X509_CRL *crl = d2i_X509_CRL(nullptr, &p, static_cast<long>(der.size()));
  ASSERT_NE(crl, nullptr);
  ASSERT_EQ(CMS_add1_crl(ci.get(), crl), 1);
  // An other-format choice is not listed.
  CMS_RevocationInfoChoice *other = CMS_add0_RevocationInfoChoice(ci.get());
  ASSERT_NE(other, nullptr);
  other->type = CMS_REVCHOICE_OTHER;
  // type selects the member of d that encoding and freeing use, so it is set together with the
  // matching body.
  other->d.other = reinterpret_cast<CMS_OtherRevocationInfoFormat *>(ASN1_item_new(CMS_OtherRevocationInfoFormat_it()));
  KORVANE_STACK_OF(X509_CRL) *crls = CMS_get1_crls(ci.get());
  ASSERT_NE(crls, nullptr);
  ASSERT_EQ(sk_X509_CRL_num(crls), 1);
  // The same pointer comes back, so the listing hands out references, not copies. Two are dropped
  // here, the list's and the one from d2i_X509_CRL; the message drops its own.
  EXPECT_EQ(sk_X509_CRL_value(crls, 0), crl);
  sk_X509_CRL_pop_free(crls, X509_CRL_free);
  X509_CRL_free(crl);
}

TEST(CmsCore, ChainsOfTypesWithoutProcessing) {
  for (int nid : {786, 205}) {
    SCOPED_TRACE(nid);
    CiPtr ci = typed(nid, nid == 786 ? CMS_CompressedData_it() : CMS_AuthenticatedData_it());
    BIO *given = BIO_new(BIO_s_mem());
    ERR_clear_error();
    // A refused set-up must neither free nor keep the caller's BIO, or the write and the BIO_free
    // below would touch released memory.
    EXPECT_EQ(CMS_dataInit(ci.get(), given), nullptr);
    EXPECT_EQ(qtest::last_reason_of(ERR_LIB_CMS), CMS_R_UNSUPPORTED_TYPE);
    // Still the caller's: usable, and freed here once.
    EXPECT_EQ(BIO_write(given, "x", 1), 1);
    BIO_free(given);
    EXPECT_EQ(CMS_dataInit(ci.get(), nullptr), nullptr);
  }
  CiPtr compressed = typed(786, CMS_CompressedData_it());
  ChainPtr sink(BIO_new(BIO_s_null()));
  // Neither type gets a chain, yet finishing treats them differently: compressed data reports
  // success and authenticated data is refused.
  EXPECT_EQ(CMS_dataFinal(compressed.get(), sink.get()), 1);
  CiPtr authenticated = typed(205, CMS_AuthenticatedData_it());
  EXPECT_EQ(CMS_dataFinal(authenticated.get(), sink.get()), 0);
  // Signed data without signers has no digests and so no chain.
  CiPtr no_signers(CMS_ContentInfo_new());
  ASSERT_EQ(CMS_SignedData_init(no_signers.get()), 1);
  EXPECT_EQ(CMS_dataInit(no_signers.get(), nullptr), nullptr);
}

TEST(CmsCore, WrittenDataBecomesEmbeddedContent) {
  CiPtr ci(krvn_cms_Data_create(nullptr, nullptr));
  const Bytes content = qtest::read_vector("cms/signing/content.txt");
  // No output BIO is passed in, so the chain collects the bytes itself and CMS_dataFinal puts them
  // into the octet string. That is why the string is read only afterwards.
  ASSERT_TRUE(qtest::write_through(ci.get(), content));
  const ASN1_OCTET_STRING *os = *CMS_get0_content(ci.get());
  EXPECT_EQ(qtest::octets(os), content);
  EXPECT_EQ(os->flags & 0x20, 0u);
  // Encoded, it is an ordinary data message with those bytes.
  const Bytes der = qtest::item_der(ci.get(), CMS_ContentInfo_it());
  qtest::Value back = qtest::decode_item(der, CMS_ContentInfo_it());
  ASSERT_TRUE(back);
  EXPECT_EQ(qtest::octets(back.as<CMS_ContentInfo>()->d.data), content);
}

// SHA-256 of "abc" (FIPS 180-2, appendix B.1).
const char kSha256Abc[] = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

X509_ALGOR *algor_for(const EVP_MD *md) {
  X509_ALGOR *a = X509_ALGOR_new();
  X509_ALGOR_set_md(a, md);
  return a;
}

TEST(CmsCore, DigestFilterIsFoundByAlgorithm) {
  CMS_CTX ctx{nullptr, nullptr};
  std::unique_ptr<X509_ALGOR, void (*)(X509_ALGOR *)> sha1(algor_for(EVP_sha1()), X509_ALGOR_free);
  std::unique_ptr<X509_ALGOR, void (*)(X509_ALGOR *)> sha256(algor_for(EVP_sha256()), X509_ALGOR_free);
  std::unique_ptr<X509_ALGOR, void (*)(X509_ALGOR *)> sha512(algor_for(EVP_sha512()), X509_ALGOR_free);
  // The SHA-1 filter goes first so that the search for SHA-256 has to step past one that does not
  // match. Pushed filters belong to the chain and are freed with it, and the null sink at the end
  // accepts the bytes, which lets the write report all 3.
  ChainPtr chain(krvn_cms_DigestAlgorithm_init_bio(sha1.get(), &ctx));
  ASSERT_NE(chain, nullptr);
  BIO_push(chain.get(), krvn_cms_DigestAlgorithm_init_bio(sha256.get(), &ctx));
  BIO_push(chain.get(), BIO_new(BIO_s_null()));
  ASSERT_EQ(BIO_write(chain.get(), "abc", 3), 3);
  EVP_MD_CTX *mctx = EVP_MD_CTX_new();
  // mctx is the test's own context, filled with the state of the matching filter, so it is
  // finished and freed here apart from the chain.
  ASSERT_EQ(krvn_cms_DigestAlgorithm_find_ctx(mctx, chain.get(), sha256.get()), 1);
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  ASSERT_EQ(EVP_DigestFinal_ex(mctx, md, &len), 1);
  EXPECT_EQ(Bytes(md, md + len), qtest::unhex(kSha256Abc));
  ERR_clear_error();
  EXPECT_EQ(krvn_cms_DigestAlgorithm_find_ctx(mctx, chain.get(), sha512.get()), 0);
  EXPECT_EQ(qtest::last_reason_of(ERR_LIB_CMS), CMS_R_NO_MATCHING_DIGEST);
  EVP_MD_CTX_free(mctx);
  // An object no digest answers to.
  std::unique_ptr<X509_ALGOR, void (*)(X509_ALGOR *)> unknown(X509_ALGOR_new(), X509_ALGOR_free);
  // The set0 call takes over the new object, which is then freed with the identifier.
  X509_ALGOR_set0(unknown.get(), OBJ_txt2obj("1.2.3.4.5.6", 1), V_ASN1_UNDEF, nullptr);
  ERR_clear_error();
  EXPECT_EQ(krvn_cms_DigestAlgorithm_init_bio(unknown.get(), &ctx), nullptr);
  EXPECT_EQ(qtest::last_reason_of(ERR_LIB_CMS), CMS_R_UNKNOWN_DIGEST_ALGORITHM);
}

TEST(CmsCore, IdentifiersNameTheirCertificate) {
  qtest::CertPtr p256 = qtest::load_cert("cms/signing/p256_cert.der");
  qtest::CertPtr dsa = qtest::load_cert("cms/signing/dsa_cert.der");
  qtest::CertPtr bare = qtest::load_cert("cms/signing/nokeyid_cert.der");
  CMS_IssuerAndSerialNumber *ias = nullptr;
  // A null pointer is filled with a new identifier. The second call on the same pointer replaces
  // the p256 value with the dsa one, so a single free is enough. Comparisons give 0 for a match
  // and nonzero otherwise.
  ASSERT_EQ(krvn_cms_set1_ias(&ias, p256.get()), 1);
  EXPECT_EQ(krvn_cms_ias_cert_cmp(ias, p256.get()), 0);
  EXPECT_NE(krvn_cms_ias_cert_cmp(ias, dsa.get()), 0);
  ASSERT_EQ(krvn_cms_set1_ias(&ias, dsa.get()), 1);
  EXPECT_EQ(krvn_cms_ias_cert_cmp(ias, dsa.get()), 0);
  ASN1_item_free(reinterpret_cast<ASN1_VALUE *>(ias), CMS_IssuerAndSerialNumber_it());
  ASN1_OCTET_STRING *keyid = nullptr;
  ASSERT_EQ(krvn_cms_set1_keyid(&keyid, p256.get()), 1);
  EXPECT_EQ(krvn_cms_keyid_cert_cmp(keyid, p256.get()), 0);
  EXPECT_NE(krvn_cms_keyid_cert_cmp(keyid, dsa.get()), 0);
  // A certificate without a key identifier cannot match, which is reported as -1, and there is
  // none to take from it either, so the set below fails.
  EXPECT_EQ(krvn_cms_keyid_cert_cmp(keyid, bare.get()), -1);
  ERR_clear_error();
  EXPECT_EQ(krvn_cms_set1_keyid(&keyid, bare.get()), 0);
  EXPECT_EQ(qtest::last_reason_of(ERR_LIB_CMS), CMS_R_CERTIFICATE_HAS_NO_KEYID);
  ASN1_OCTET_STRING_free(keyid);
}

}  // namespace
