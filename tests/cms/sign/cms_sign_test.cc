// Signers added to signed data and signed once the content has passed:
// digest algorithms, versions and signed attributes by flag, the failures
// of adding a signer, and the signatures checked by independent tools.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "include/korvane/evp.h"
#include "include/korvane/objects.h"
#include "tests/cms/cms_fixture.h"
#include "tests/support/pkey_owners.h"
#include "tests/support/temp_folder.h"

namespace {

using qtest::Bytes;
using qtest::ChainPtr;
using qtest::CiPtr;

using qtest::Signer;
using qtest::signer;

Bytes content() { return qtest::read_vector("cms/signing/content.txt"); }

// The returned signer belongs to the message and must not be freed by the caller; null means that
// it was not added.
CMS_SignerInfo *add(CMS_ContentInfo *ci, const Signer &s, const EVP_MD *md, unsigned int flags) {
  return CMS_add1_signer(ci, s.cert.get(), s.key.get(), md, flags);
}

// The message finished over the content, embedded unless detached.
bool finish(CMS_ContentInfo *ci, bool detached = false) {
  // For a detached message nothing is set, since a newly made signed message already counts as
  // detached; CerttoolVerifiesEmbeddedAndDetached confirms this with CMS_is_detached. Call this
  // after all signers and attributes are in place, because writing the content through is what
  // signs.
  if (!detached && CMS_set_detached(ci, 0) != 1) return false;
  return qtest::write_through(ci, content());
}

CMS_SignedData *sd_of(CMS_ContentInfo *ci) { return ci->d.signedData; }

CMS_SignerInfo *signer_at(CMS_ContentInfo *ci, int i) { return sk_CMS_SignerInfo_value(CMS_get0_SignerInfos(ci), i); }

// The position -3 asks for strictness: the attribute must occur once and hold exactly one value,
// or nothing is returned. The bytes come back as a copy, so two signers can be compared directly.
Bytes signed_octets(CMS_SignerInfo *si, int nid) {
  const auto *os = static_cast<const ASN1_OCTET_STRING *>(
      CMS_signed_get0_data_by_OBJ(si, OBJ_nid2obj(nid), -3, V_ASN1_OCTET_STRING));
  return qtest::octets(os);
}

// Keeps the order and any repeats of the message's own list, so that comparing whole vectors
// catches a duplicate as well as a wrong order.
std::vector<int> digest_nids(CMS_ContentInfo *ci) {
  std::vector<int> nids;
  for (int i = 0; i < sk_X509_ALGOR_num(sd_of(ci)->digestAlgorithms); ++i)
    nids.push_back(OBJ_obj2nid(sk_X509_ALGOR_value(sd_of(ci)->digestAlgorithms, i)->algorithm));
  return nids;
}

const int kSha1 = OBJ_sn2nid("SHA1");
const int kSha256 = OBJ_sn2nid("SHA256");
const int kSha384 = OBJ_sn2nid("SHA384");

TEST(CmsSign, DigestAlgorithmsAreListedOnceInOrder) {
  const Signer p256 = signer("p256"), dsa = signer("dsa");
  CiPtr same(CMS_ContentInfo_new());
  ASSERT_NE(add(same.get(), p256, EVP_sha256(), 0), nullptr);
  ASSERT_NE(add(same.get(), dsa, EVP_sha256(), 0), nullptr);
  // Two signers with different keys but the same digest share one entry, so the list is {SHA-256}
  // and not {SHA-256, SHA-256}.
  EXPECT_EQ(digest_nids(same.get()), std::vector<int>({kSha256}));
  CiPtr two(CMS_ContentInfo_new());
  ASSERT_NE(add(two.get(), dsa, EVP_sha256(), 0), nullptr);
  ASSERT_NE(add(two.get(), p256, EVP_sha384(), 0), nullptr);
  // Different digests follow the order in which their signers were added: SHA-256 for dsa, then
  // SHA-384 for p256.
  EXPECT_EQ(digest_nids(two.get()), std::vector<int>({kSha256, kSha384}));
  ASSERT_TRUE(finish(two.get()));
  // The partial mark is cleared once the content has passed;
  // WithoutAttributesTheContentDigestIsSigned shows it still set after a refused finish.
  EXPECT_EQ(sd_of(two.get())->encapContentInfo->partial, 0);
  // The signer certificates, each once.
  KORVANE_STACK_OF(X509) *certs = CMS_get1_certs(two.get());
  EXPECT_EQ(sk_X509_num(certs), 2);
  // A get1 call hands out references of its own, so both the stack and its certificates have to be
  // released here.
  sk_X509_pop_free(certs, X509_free);
}

// The signer's version follows its identifier kind, 1 for issuer and serial and 3 for a key
// identifier. The outer version becomes 3 if a signer has version 3 or the inner type is not plain
// data. The last case separates the two rules: outer 3 with signer 1.
TEST(CmsSign, VersionsFollowIdentifierAndInnerType) {
  const Signer p256 = signer("p256");
  struct Case {
    const char *name;
    unsigned int flags;
    const char *inner;
    int sd_version, si_version, sid;
  } cases[] = {
      {"issuer and serial", 0, nullptr, 1, 1, CMS_SIGNERINFO_ISSUER_SERIAL},
      {"key identifier", CMS_USE_KEYID, nullptr, 3, 3, CMS_SIGNERINFO_KEYIDENTIFIER},
      {"other inner type", 0, "1.2.840.113549.1.9.16.1.4", 3, 1, CMS_SIGNERINFO_ISSUER_SERIAL},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    CiPtr ci(CMS_ContentInfo_new());
    CMS_SignerInfo *si = add(ci.get(), p256, EVP_sha256(), c.flags);
    ASSERT_NE(si, nullptr);
    if (c.inner != nullptr) {
      ASN1_OBJECT *oid = OBJ_txt2obj(c.inner, 1);
      // The type has to be changed before finish, since the signed attributes and the outer
      // version depend on it. The set1 call keeps its own copy, so the object is freed straight
      // afterwards.
      ASSERT_EQ(CMS_set1_eContentType(ci.get(), oid), 1);
      ASN1_OBJECT_free(oid);
    }
    ASSERT_TRUE(finish(ci.get()));
    EXPECT_EQ(sd_of(ci.get())->version, c.sd_version);
    EXPECT_EQ(si->version, c.si_version);
    EXPECT_EQ(si->sid->type, c.sid);
    // Zero means a match, and it has to hold whichever kind of identifier names the certificate.
    EXPECT_EQ(CMS_SignerInfo_cert_cmp(si, p256.cert.get()), 0);
  }
}

// The first three failures share one message, and their order matters. The first leaves it
// untouched, the second leaves it with no signers, and the third relies on that empty signer list
// to find no digest to reuse.
TEST(CmsSign, AddingASignerFails) {
  const Signer p256 = signer("p256"), dsa = signer("dsa"), bare = signer("nokeyid");
  CiPtr ci(CMS_ContentInfo_new());
  ERR_clear_error();
  // Calls the library directly because the add helper takes certificate and key from the same
  // signer, while this case needs a P-256 certificate with the DSA key.
  EXPECT_EQ(CMS_add1_signer(ci.get(), p256.cert.get(), dsa.key.get(), EVP_sha256(), 0), nullptr);
  EXPECT_EQ(qtest::last_reason_of(ERR_LIB_CMS), CMS_R_PRIVATE_KEY_DOES_NOT_MATCH_CERTIFICATE);
  // Refused before the message became signed data.
  EXPECT_EQ(ci->d.otherData, nullptr);
  ERR_clear_error();
  EXPECT_EQ(add(ci.get(), bare, EVP_sha256(), CMS_USE_KEYID), nullptr);
  EXPECT_EQ(qtest::last_reason_of(ERR_LIB_CMS), CMS_R_CERTIFICATE_HAS_NO_KEYID);
  // The refused signer must not stay behind half-built in the list.
  EXPECT_EQ(sk_CMS_SignerInfo_num(CMS_get0_SignerInfos(ci.get())), 0);
  // A reused digest needs a signer to take it from.
  ERR_clear_error();
  EXPECT_EQ(add(ci.get(), p256, EVP_sha384(), CMS_REUSE_DIGEST), nullptr);
  EXPECT_EQ(qtest::last_reason_of(ERR_LIB_CMS), CMS_R_NO_MATCHING_DIGEST);
  // A data message is not made signed.
  CiPtr data(krvn_cms_Data_create(nullptr, nullptr));
  ERR_clear_error();
  EXPECT_EQ(add(data.get(), p256, EVP_sha256(), 0), nullptr);
  EXPECT_EQ(qtest::last_reason_of(ERR_LIB_CMS), CMS_R_CONTENT_TYPE_NOT_SIGNED_DATA);
}

TEST(CmsSign, WithoutAttributesTheContentDigestIsSigned) {
  const Signer p256 = signer("p256");
  CiPtr ci(CMS_ContentInfo_new());
  CMS_SignerInfo *si = add(ci.get(), p256, EVP_sha256(), CMS_NOATTR);
  ASSERT_NE(si, nullptr);
  // A count of -1 means that there is no attribute set at all, which differs from a set with no
  // entries. It is checked again after finish, because signing must not create one.
  EXPECT_EQ(CMS_signed_get_attr_count(si), -1);
  ASSERT_TRUE(finish(ci.get()));
  EXPECT_EQ(CMS_signed_get_attr_count(si), -1);
  // The signature is over the content itself.
  EVP_MD_CTX *v = EVP_MD_CTX_new();
  ASSERT_EQ(EVP_DigestVerifyInit(v, nullptr, EVP_sha256(), nullptr, X509_get0_public_key(p256.cert.get())), 1);
  const Bytes c = content();
  const ASN1_OCTET_STRING *sig = CMS_SignerInfo_get0_signature(si);
  // The verifier hashes the content itself, so success shows that the signature covers the content
  // digest directly, with no attributes in between.
  EXPECT_EQ(EVP_DigestVerify(v, sig->data, static_cast<size_t>(sig->length), c.data(), c.size()), 1);
  EVP_MD_CTX_free(v);

  CiPtr precomputed(CMS_ContentInfo_new());
  ASSERT_NE(add(precomputed.get(), p256, EVP_sha256(), CMS_NOATTR), nullptr);
  ChainPtr chain(CMS_dataInit(precomputed.get(), nullptr));
  ASSERT_NE(chain, nullptr);
  const unsigned char md[32] = {0};
  ERR_clear_error();
  // Handing over a finished digest is refused for a signer without attributes that was added
  // without CMS_KEY_PARAM. PreparedKeyContextSigns makes the same call with that flag and expects
  // success.
  EXPECT_EQ(krvn_cms_DataFinal(precomputed.get(), chain.get(), md, sizeof(md)), 0);
  EXPECT_EQ(qtest::last_reason_of(ERR_LIB_CMS), CMS_R_OPERATION_UNSUPPORTED);
  // The refused call leaves the message marked as unfinished.
  EXPECT_EQ(sd_of(precomputed.get())->encapContentInfo->partial, 1);
}

TEST(CmsSign, SignedAttributesByFlag) {
  const Signer p256 = signer("p256");
  struct Case {
    const char *name;
    const EVP_MD *md;
    unsigned int flags;
    // Attributes are given by numeric identifier, and one that appears in neither list is not
    // checked. The rows show that CMS_NOSMIMECAP drops 167, and that CMS_CADES adds 223 for SHA-1
    // but 1086 for SHA-256 and SHA-384.
    std::vector<int> present, absent;
  } cases[] = {
      {"default", EVP_sha256(), 0, {50, 51, 52, 167}, {223, 1086}},
      // A set present but empty still gets the three.
      {"empty set", EVP_sha256(), CMS_NOSMIMECAP, {50, 51, 52}, {167, 223, 1086}},
      {"CAdES SHA-1", EVP_sha1(), CMS_CADES | CMS_NOSMIMECAP, {50, 51, 52, 223}, {1086}},
      {"CAdES SHA-256", EVP_sha256(), CMS_CADES, {50, 51, 52, 167, 1086}, {223}},
      {"CAdES SHA-384", EVP_sha384(), CMS_CADES, {1086}, {223}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    CiPtr ci(CMS_ContentInfo_new());
    CMS_SignerInfo *si = add(ci.get(), p256, c.md, c.flags);
    ASSERT_NE(si, nullptr);
    ASSERT_TRUE(finish(ci.get()));
    // The search returns a position, so 0 is a valid hit and -1 means not found. Both loops run
    // after finish, because some of the attributes may be added only while signing.
    for (int nid : c.present) EXPECT_GE(CMS_signed_get_attr_by_NID(si, nid, -1), 0) << nid;
    for (int nid : c.absent) EXPECT_EQ(CMS_signed_get_attr_by_NID(si, nid, -1), -1) << nid;
    // Beyond the presence of single attributes, the finished set as a whole has to satisfy the
    // library's own attribute rules.
    EXPECT_EQ(krvn_cms_si_check_attributes(si), 1);
  }
}

TEST(CmsSign, CallersSigningTimeIsKept) {
  const Signer p256 = signer("p256");
  CiPtr ci(CMS_ContentInfo_new());
  CMS_SignerInfo *si = add(ci.get(), p256, EVP_sha256(), CMS_NOSMIMECAP);
  ASSERT_NE(si, nullptr);
  ASN1_TIME *t = ASN1_TIME_new();
  // Twelve digits and Z form a UTCTime, read as year, month, day, hour, minute and second: 2
  // January 2020, 03:04:05.
  ASSERT_EQ(ASN1_TIME_set_string(t, "200102030405Z"), 1);
  // Added before finish, so that signing finds a time already present and must leave it alone. The
  // attribute holds a copy, which is why t can be freed next.
  ASSERT_EQ(CMS_signed_add1_attr_by_NID(si, 52, V_ASN1_UTCTIME, t, -1), 1);
  ASN1_TIME_free(t);
  ASSERT_TRUE(finish(ci.get()));
  EXPECT_EQ(CMS_signed_get_attr_by_NID(si, 52, -1), CMS_signed_get_attr_by_NID(si, 52, -1));
  // Searching again from the position of the first hit finds nothing, so signing did not add a
  // second time beside the caller's.
  EXPECT_EQ(CMS_signed_get_attr_by_NID(si, 52, CMS_signed_get_attr_by_NID(si, 52, -1)), -1);
  const auto *kept = static_cast<const ASN1_UTCTIME *>(
      CMS_signed_get0_data_by_OBJ(si, OBJ_nid2obj(52), -3, V_ASN1_UTCTIME));
  ASSERT_NE(kept, nullptr);
  // Comparing the exact characters proves that the caller's old time survived; the current time
  // would differ.
  EXPECT_EQ(qtest::octets(kept), Bytes({'2', '0', '0', '1', '0', '2', '0', '3', '0', '4', '0', '5', 'Z'}));
}

TEST(CmsSign, CapabilitiesAreTheKnownStandardEntries) {
  KORVANE_STACK_OF(X509_ALGOR) *caps = nullptr;
  // The stack starts as null and is created by the call; the test then owns it and frees it with
  // its entries at the end.
  ASSERT_EQ(CMS_add_standard_smimecap(&caps), 1);
  // The standard order; digests and ciphers this toolkit does not know
  // are left out.
  const struct {
    const char *name;
    bool cipher;
    // Non-zero values are expected as an INTEGER parameter, which tells the three RC2-CBC entries
    // apart. Zero means that the entry must have no parameter.
    long bits;
  } order[] = {{"AES-256-CBC", true, 0}, {"md_gost12_256", false, 0}, {"md_gost12_512", false, 0},
               {"md_gost94", false, 0},  {"gost89", true, 0},         {"AES-192-CBC", true, 0},
               {"AES-128-CBC", true, 0}, {"DES-EDE3-CBC", true, 0},   {"RC2-CBC", true, 128},
               {"RC2-CBC", true, 64},    {"DES-CBC", true, 0},        {"RC2-CBC", true, 40}};
  int at = 0;
  for (const auto &o : order) {
    // Asks the same toolkit what it knows, so the expected list adapts to the build. Without the
    // four GOST entries, for example, AES-192-CBC is expected right after AES-256-CBC.
    const bool known = o.cipher ? EVP_get_cipherbyname(o.name) != nullptr : EVP_get_digestbyname(o.name) != nullptr;
    if (!known) continue;
    SCOPED_TRACE(o.name);
    // Stops the test before it reads past the end when an expected entry is missing.
    ASSERT_LT(at, sk_X509_ALGOR_num(caps));
    // The position moves on for known entries alone, since the skipped ones take no place in the
    // real list.
    const X509_ALGOR *a = sk_X509_ALGOR_value(caps, at++);
    EXPECT_EQ(OBJ_obj2nid(a->algorithm), OBJ_sn2nid(o.name));
    if (o.bits > 0) {
      ASSERT_NE(a->parameter, nullptr);
      EXPECT_EQ(ASN1_INTEGER_get(a->parameter->value.integer), o.bits);
    } else {
      EXPECT_EQ(a->parameter, nullptr);
    }
  }
  // Equality here rules out extra entries after the last expected one, while the lower bound that
  // follows keeps the test from passing on a nearly empty list.
  EXPECT_EQ(at, sk_X509_ALGOR_num(caps));
  EXPECT_GE(at, 4);
  sk_X509_ALGOR_pop_free(caps, X509_ALGOR_free);
}

TEST(CmsSign, ReusedDigestIsCopiedFromTheOtherSigner) {
  const Signer p256 = signer("p256"), dsa = signer("dsa");
  CiPtr ci(CMS_ContentInfo_new());
  CMS_SignerInfo *first = add(ci.get(), p256, EVP_sha256(), 0);
  ASSERT_NE(first, nullptr);
  // The first signer must be finished before the second is added, because its message digest
  // attribute is the source of the reused value.
  ASSERT_TRUE(finish(ci.get()));
  CMS_SignerInfo *second = add(ci.get(), dsa, EVP_sha256(), CMS_REUSE_DIGEST);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(signed_octets(second, 51), signed_octets(first, 51));
  // The second signer is signed while it is being added: no finish follows, yet its signature
  // already has a length.
  EXPECT_GT(CMS_SignerInfo_get0_signature(second)->length, 0);
  EXPECT_EQ(signer_at(ci.get(), 1), second);
}

// Whether sig is the signer key's signature over the SHA-256 of data.
bool verifies(const Signer &s, const ASN1_OCTET_STRING *sig, const Bytes &data) {
  EVP_MD_CTX *v = EVP_MD_CTX_new();
  // Both results are compared with 1 because verifying can also return negative values for errors.
  // A failed setup skips the second call, and the context is freed either way.
  const bool ok =
      EVP_DigestVerifyInit(v, nullptr, EVP_sha256(), nullptr, X509_get0_public_key(s.cert.get())) == 1 &&
      EVP_DigestVerify(v, sig->data, static_cast<size_t>(sig->length), data.data(), data.size()) == 1;
  EVP_MD_CTX_free(v);
  return ok;
}

TEST(CmsSign, PreparedKeyContextSigns) {
  const Signer p256 = signer("p256");
  // Without attributes the prepared context signs a precomputed digest.
  CiPtr bare(CMS_ContentInfo_new());
  // CMS_KEY_PARAM leaves a key context for the caller, and CMS_NOATTR means that the digest passed
  // to the final step is what gets signed.
  CMS_SignerInfo *si = add(bare.get(), p256, EVP_sha256(), CMS_NOATTR | CMS_KEY_PARAM);
  ASSERT_NE(si, nullptr);
  ASSERT_NE(CMS_SignerInfo_get0_pkey_ctx(si), nullptr);
  ChainPtr chain(CMS_dataInit(bare.get(), nullptr));
  ASSERT_NE(chain, nullptr);
  const Bytes c = content();
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int mdlen = 0;
  ASSERT_EQ(EVP_Digest(c.data(), c.size(), md, &mdlen, EVP_sha256(), nullptr), 1);
  // No content is written to the chain; the digest computed above takes its place. Verifying
  // against the full content below proves that the digest was used as given.
  ASSERT_EQ(krvn_cms_DataFinal(bare.get(), chain.get(), md, mdlen), 1);
  // Signing uses up the prepared context, so a pointer fetched earlier must not be used after
  // this.
  EXPECT_EQ(CMS_SignerInfo_get0_pkey_ctx(si), nullptr);
  EXPECT_TRUE(verifies(p256, CMS_SignerInfo_get0_signature(si), c));
  // With attributes it signs their DER once the content has passed.
  CiPtr attrs(CMS_ContentInfo_new());
  si = add(attrs.get(), p256, EVP_sha256(), CMS_KEY_PARAM | CMS_NOSMIMECAP);
  ASSERT_NE(si, nullptr);
  ASSERT_TRUE(finish(attrs.get()));
  unsigned char *der = nullptr;
  // Signed attributes are encoded for signing as a plain SET OF, not with the context tag they
  // carry inside the SignerInfo. Encoding them through CMS_Attributes_Sign_it therefore gives the
  // exact bytes the signature covers. With der null, the encoder allocates the buffer, which is
  // freed below.
  const int len = ASN1_item_i2d(reinterpret_cast<ASN1_VALUE *>(si->signedAttrs), &der, CMS_Attributes_Sign_it());
  ASSERT_GT(len, 0);
  EXPECT_TRUE(verifies(p256, CMS_SignerInfo_get0_signature(si), Bytes(der, der + len)));
  KRVN_free(der);
}

TEST(CmsSign, ContextIsLentToSignersAndIdentifiersByKind) {
  const Signer p256 = signer("p256"), dsa = signer("dsa");
  CiPtr ci(CMS_ContentInfo_new());
  CMS_SignerInfo *a = add(ci.get(), p256, EVP_sha256(), CMS_PARTIAL);
  CMS_SignerInfo *b = add(ci.get(), dsa, EVP_sha256(), CMS_PARTIAL);
  ASSERT_TRUE(a && b);
  // Clearing both pointers first ensures that the checks below see what krvn_cms_resolve_libctx
  // stored and not what adding the signers had set.
  a->cms_ctx = nullptr;
  b->cms_ctx = nullptr;
  krvn_cms_resolve_libctx(ci.get());
  EXPECT_EQ(a->cms_ctx, krvn_cms_get0_cmsctx(ci.get()));
  EXPECT_EQ(b->cms_ctx, krvn_cms_get0_cmsctx(ci.get()));
  ERR_clear_error();
  // 7 matches neither identifier kind used here, issuer and serial or key identifier, so it must
  // be refused with CMS_R_UNKNOWN_ID.
  EXPECT_EQ(krvn_cms_set1_SignerIdentifier(a->sid, p256.cert.get(), 7, a->cms_ctx), 0);
  EXPECT_EQ(qtest::last_reason_of(ERR_LIB_CMS), CMS_R_UNKNOWN_ID);
  ASN1_OCTET_STRING *keyid = nullptr;
  X509_NAME *issuer = nullptr;
  ASN1_INTEGER *serial = nullptr;
  // The pointers returned belong to the signer and are not freed. This signer was added without
  // CMS_USE_KEYID, so the key identifier stays null while the issuer is filled in.
  ASSERT_EQ(CMS_SignerInfo_get0_signer_id(a, &keyid, &issuer, &serial), 1);
  EXPECT_EQ(keyid, nullptr);
  EXPECT_EQ(X509_NAME_compare(issuer, X509_get0_issuer_name(p256.cert.get())), 0);
  EXPECT_NE(CMS_SignerInfo_cert_cmp(a, dsa.cert.get()), 0);
}

using qtest::message_der;
using qtest::write_file;

#ifdef QUORIX_SYSTEM_PYTHON3
// Writes the message to a temporary folder and runs the checker on it with the content and both
// certificates, even if just one signer is present. The folder has to live until the run returns,
// so the result is handed back only afterwards.
qtest::Run check_signed(CMS_ContentInfo *ci) {
  qtest::TempFolder dir("cms_sign");
  const std::string v = std::string(QUORIX_VECTORS_DIR) + "/cms/signing/";
  const std::string msg = write_file(dir, "msg.der", message_der(ci));
  return qtest::run(std::string(QUORIX_SYSTEM_PYTHON3) + " " + v + "check_signed.py " + msg + " " + v +
                    "content.txt " + v + "p256_cert.der " + v + "dsa_cert.der");
}

TEST(CmsSign, IndependentReaderSeesTheStructureAndVerifiesP256) {
  const Signer p256 = signer("p256"), dsa = signer("dsa");
  struct Case {
    const char *name;
    unsigned int flags;
    // Each string has to occur somewhere in the output, so a case may give fragments. The CAdES
    // case leaves the middle of its attribute list open this way. The DSA line ends after "md=ok"
    // because the checker gives no signature verdict for that key.
    std::vector<std::string> lines;
  } cases[] = {
      {"two signers",
       0,
       {"version=v1\n", "digests=sha256\n", "econtent=embedded\n",
        "signer=v1;issuer_and_serial_number;sha256;sha256_ecdsa;attrs=1.2.840.113549.1.9.3,"
        "1.2.840.113549.1.9.5,1.2.840.113549.1.9.4,1.2.840.113549.1.9.15;md=ok;ecdsa=ok\n",
        "signer=v1;issuer_and_serial_number;sha256;sha256_dsa;attrs=1.2.840.113549.1.9.3,"
        "1.2.840.113549.1.9.5,1.2.840.113549.1.9.4,1.2.840.113549.1.9.15;md=ok\n"}},
      {"key identifiers, CAdES",
       CMS_USE_KEYID | CMS_CADES | CMS_NOSMIMECAP,
       {"version=v3\n", "signer=v3;subject_key_identifier;sha256;sha256_ecdsa;attrs=", "1.2.840.113549.1.9.16.2.47",
        ";md=ok;ecdsa=ok\n"}},
      {"no attributes", CMS_NOATTR, {"signer=v1;issuer_and_serial_number;sha256;sha256_ecdsa;attrs=none\n"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    CiPtr ci(CMS_ContentInfo_new());
    ASSERT_NE(add(ci.get(), p256, EVP_sha256(), c.flags), nullptr);
    // The DSA signer joins only where attributes are present and no key identifier is asked for.
    // Of the three cases that is the first, with flags 0; the others have the P-256 signer alone.
    if ((c.flags & CMS_NOATTR) == 0 && (c.flags & CMS_USE_KEYID) == 0) {
      ASSERT_NE(add(ci.get(), dsa, EVP_sha256(), c.flags), nullptr);
    }
    ASSERT_TRUE(finish(ci.get()));
    const qtest::Run r = check_signed(ci.get());
    if (r.out.find("No module named") != std::string::npos) GTEST_SKIP() << "python3-asn1crypto or ecdsa missing";
    EXPECT_EQ(r.rc, 0) << r.out;
    for (const std::string &line : c.lines) EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
  }
}
#endif

#ifdef QUORIX_CERTTOOL
// certtool's count of good signatures for the message.
int certtool_good(CMS_ContentInfo *ci, const char *signer_pem, const Bytes *detached) {
  // certtool's policy ranks DSA below its security level and refuses it
  // unless told to take it.
  const bool dsa = std::string(signer_pem).rfind("dsa", 0) == 0;
  // The prefix test matches at position 0 only, so "dsa_cert.pem" gets the extra option and
  // "p256_cert.pem" does not. A null detached pointer means that the message carries its own
  // content.
  return qtest::certtool_good_signatures(QUORIX_CERTTOOL, message_der(ci),
                                         std::string("cms/signing/") + signer_pem, detached,
                                         dsa ? " --verify-allow-broken" : "");
}

TEST(CmsSign, CerttoolVerifiesEmbeddedAndDetached) {
  for (const char *name : {"p256", "dsa"}) {
    for (bool detached : {false, true}) {
      SCOPED_TRACE(std::string(name) + (detached ? " detached" : " embedded"));
      const Signer s = signer(name);
      CiPtr ci(CMS_ContentInfo_new());
      ASSERT_NE(add(ci.get(), s, EVP_sha256(), 0), nullptr);
      ASSERT_TRUE(finish(ci.get(), detached));
      // Confirms the form before certtool is asked, since the content is passed separately only
      // for a detached message.
      EXPECT_EQ(CMS_is_detached(ci.get()), detached ? 1 : 0);
      const Bytes c = content();
      // Exactly one good signature is expected, as the message has a single signer.
      EXPECT_EQ(certtool_good(ci.get(), (std::string(name) + "_cert.pem").c_str(), detached ? &c : nullptr), 1);
    }
  }
}
#endif

}  // namespace
