// Certificate identifiers: ocsptool's request names the leaf as we do; the
// hashes are the built-in digests' over the issuer's name DER and key bits;
// the comparisons, the copy, the readers and a digest without an object.
#include <gtest/gtest.h>

#include <string>

#include "include/korvane/objects.h"
#include "tests/ocsp/ocsp_fixture.h"

namespace {

using qtest::Bytes;
using qtest::CertIdPtr;

// Builds certificate identifiers from the fixture's certificates and measures them against a
// request made by ocsptool, against a file of expected hashes, and against each other. Throughout,
// a null digest selects SHA-1 and a null subject gives an identifier for the issuer alone, without
// a serial number. The numbers here are what OBJ_obj2nid must return for the two digests in use.
constexpr int kNidSha1 = 64;
constexpr int kNidSha256 = 672;

// The leaf and the other certificate share the issuer ca_, so their identifiers differ only in the
// serial. The responder is here to lend its public key.
class OcspCertId : public ::testing::Test {
 protected:
  qtest::CertPtr ca_ = qtest::load_ocsp_cert("ca");
  qtest::CertPtr leaf_ = qtest::load_ocsp_cert("leaf");
  qtest::CertPtr other_ = qtest::load_ocsp_cert("other");
  qtest::CertPtr responder_ = qtest::load_ocsp_cert("responder");
};

TEST_F(OcspCertId, OcsptoolsRequestNamesTheLeafAsWeDo) {
  const Bytes der = qtest::read_vector("ocsp/ocsptool_request.der");
  const unsigned char *p = der.data();
  qtest::RequestPtr req(d2i_OCSP_REQUEST(nullptr, &p, static_cast<long>(der.size())));
  ASSERT_NE(req, nullptr);
  // Encoding the decoded request again must give the stored bytes, which shows that decoding
  // dropped or changed nothing.
  EXPECT_EQ(qtest::der_with(i2d_OCSP_REQUEST, static_cast<const OCSP_REQUEST *>(req.get())), der);
  EXPECT_EQ(OCSP_request_is_signed(req.get()), 0);
  ASSERT_EQ(OCSP_request_onereq_count(req.get()), 1);
  // With one entry, index 1 is just past the end and must give null.
  EXPECT_EQ(OCSP_request_onereq_get0(req.get(), 1), nullptr);
  // This pointer belongs to the request and is not freed here, while ours has its own owner.
  OCSP_CERTID *theirs = OCSP_onereq_get0_id(OCSP_request_onereq_get0(req.get(), 0));
  CertIdPtr ours(OCSP_cert_to_id(nullptr, leaf_.get(), ca_.get()));
  ASSERT_NE(ours, nullptr);
  EXPECT_EQ(OCSP_id_cmp(ours.get(), theirs), 0);
  // Equal DER is a stricter test than the comparison, since it covers every encoded field, the
  // digest's parameter included.
  EXPECT_EQ(qtest::item_der(ours.get(), OCSP_CERTID_it()), qtest::item_der(theirs, OCSP_CERTID_it()));
}

TEST_F(OcspCertId, HashesAreTheBuiltinDigestsOverNameAndKeyBits) {
  const auto cases = qtest::read_kat(std::string(QUORIX_VECTORS_DIR) + "/ocsp/certids.txt");
  // Without this, a file that yields no cases would let the test pass with nothing checked.
  ASSERT_FALSE(cases.empty());
  for (const auto &c : cases) {
    SCOPED_TRACE(c["Digest"] + " " + c["Subject"]);
    // Any digest name but SHA1 is treated as SHA-256 here and in the check of the algorithm below,
    // so a case for a third digest needs both places changed. Likewise, any subject but leaf means
    // issuer only.
    const EVP_MD *md = c["Digest"] == "SHA1" ? nullptr : EVP_sha256();
    CertIdPtr id(OCSP_cert_to_id(md, c["Subject"] == "leaf" ? leaf_.get() : nullptr, ca_.get()));
    ASSERT_NE(id, nullptr);
    ASN1_OCTET_STRING *name_hash = nullptr, *key_hash = nullptr;
    ASN1_OBJECT *alg = nullptr;
    ASN1_INTEGER *serial = nullptr;
    // The four results point into id and are valid only as long as it lives.
    ASSERT_EQ(OCSP_id_get0_info(&name_hash, &alg, &key_hash, &serial, id.get()), 1);
    EXPECT_EQ(qtest::octets(name_hash), qtest::unhex(c["NameHash"]));
    EXPECT_EQ(qtest::octets(key_hash), qtest::unhex(c["KeyHash"]));
    EXPECT_EQ(qtest::octets(serial), qtest::unhex(c["Serial"]));
    EXPECT_EQ(OBJ_obj2nid(alg), c["Digest"] == "SHA1" ? kNidSha1 : kNidSha256);
    // The parameter is an explicit NULL.
    const ASN1_TYPE *param = id->hashAlgorithm.parameter;
    ASSERT_NE(param, nullptr);
    EXPECT_EQ(ASN1_TYPE_get(param), V_ASN1_NULL);
  }
  // A null identifier is refused with 0, even when no output is asked for.
  EXPECT_EQ(OCSP_id_get0_info(nullptr, nullptr, nullptr, nullptr, nullptr), 0);
}

TEST_F(OcspCertId, ComparisonsPutTheIssuerFirst) {
  CertIdPtr leaf(OCSP_cert_to_id(nullptr, leaf_.get(), ca_.get()));
  CertIdPtr other(OCSP_cert_to_id(nullptr, other_.get(), ca_.get()));
  CertIdPtr issuer_only(OCSP_cert_to_id(nullptr, nullptr, ca_.get()));
  CertIdPtr sha256(OCSP_cert_to_id(EVP_sha256(), leaf_.get(), ca_.get()));
  // The leaf as if the responder had issued it: another key hash.
  CertIdPtr other_key(OCSP_cert_id_new(EVP_sha1(), X509_get0_issuer_name(leaf_.get()),
                                       X509_get0_pubkey_bits(responder_.get()), X509_get0_serial_number(leaf_.get())));
  CertIdPtr copy(OCSP_CERTID_dup(leaf.get()));
  // The rows below dereference these pointers, so a failed construction has to stop the test here.
  ASSERT_TRUE(leaf && other && issuer_only && sha256 && other_key && copy);
  struct Case {
    const char *what;
    const OCSP_CERTID *a;
    const OCSP_CERTID *b;
    bool same_issuer;
    bool same;
  };
  // Each row changes one thing about the leaf's identifier. A different serial, or none, keeps the
  // issuer equal; a different digest or key hash makes the issuer differ, and with it the whole
  // identifier.
  const Case cases[] = {
      {"itself", leaf.get(), leaf.get(), true, true},
      {"its copy", leaf.get(), copy.get(), true, true},
      {"another serial", leaf.get(), other.get(), true, false},
      {"no serial", leaf.get(), issuer_only.get(), true, false},
      {"another digest", leaf.get(), sha256.get(), false, false},
      {"another key", leaf.get(), other_key.get(), false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Only equality with zero is tested, as the sign of a difference is not something these tests
    // fix. OCSP_id_cmp is also run with its arguments swapped.
    EXPECT_EQ(OCSP_id_issuer_cmp(c.a, c.b) == 0, c.same_issuer);
    EXPECT_EQ(OCSP_id_cmp(c.a, c.b) == 0, c.same);
    EXPECT_EQ(OCSP_id_cmp(c.b, c.a) == 0, c.same);
  }
  EXPECT_EQ(qtest::item_der(copy.get(), OCSP_CERTID_it()), qtest::item_der(leaf.get(), OCSP_CERTID_it()));
}

TEST_F(OcspCertId, ADigestWithoutAnObjectIsRefused) {
  // A fetched digest is owned by the caller, unlike the one EVP_sha256 returns, so it gets an
  // owner that frees it.
  qtest::OwnedBy<EVP_MD, EVP_MD_free> keccak(EVP_MD_fetch(nullptr, "KECCAK-256", nullptr));
  ASSERT_NE(keccak, nullptr);
  // The premise of the test: type 0 means that no object identifier is known for the digest, so
  // the identifier's algorithm field can't be filled.
  ASSERT_EQ(EVP_MD_get_type(keccak.get()), 0);
  // Errors left in the queue by the fetch must not be mistaken for the reason of the refusal.
  ERR_clear_error();
  EXPECT_EQ(OCSP_cert_to_id(keccak.get(), leaf_.get(), ca_.get()), nullptr);
  EXPECT_EQ(qtest::last_ocsp_reason(), OCSP_R_UNKNOWN_NID);
}

}  // namespace
