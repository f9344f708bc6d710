// Signing-certificate identifiers over certtool's chain (signer,
// intermediate, root): their hashes against independent digests of the
// certificates, the attribute values of both versions, and every verdict
// of the chain check with its reason.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "include/internal/ess.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509v3.h"
#include "tests/cms/cms_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

using qtest::Bytes;

// The chain in verification order.
class EssChain : public ::testing::Test {
 protected:
  // release() hands each certificate over to chain_, which owns it from then on. A failed ASSERT
  // here ends SetUp, and googletest then skips the test body, so no test runs on a shorter chain.
  void SetUp() override {
    for (const char *n : {"signer", "inter", "root"}) {
      X509 *x = qtest::load_cert(std::string("ess/") + n + ".der").release();
      ASSERT_NE(x, nullptr);
      sk_X509_push(chain_, x);
    }
    // The vector file's cases must stand in chain order, since digest(i, alg) pairs the i-th case
    // with cert(i).
    for (const auto &c : qtest::read_kat(std::string(QUORIX_VECTORS_DIR) + "/ess/digests.txt"))
      digests_.push_back(c);
  }
  // rest_ holds borrowed pointers, so just its container is freed. The certificates go once, with
  // chain_; popping both stacks would free the intermediate and the root twice.
  void TearDown() override {
    sk_X509_free(rest_);
    sk_X509_pop_free(chain_, X509_free);
  }

  X509 *cert(int i) const { return sk_X509_value(chain_, i); }
  // alg is the field's name in the vector file, such as "SHA384". An index past the last case
  // throws from at().
  Bytes digest(int i, const char *alg) const { return qtest::unhex(digests_.at(static_cast<size_t>(i))[alg]); }
  // The chain's certificates after the signer, as the further
  // certificates (borrowed).
  const KORVANE_STACK_OF(X509) *rest() {
    // Built on the first call and kept for the fixture's lifetime, so repeated calls pass the same
    // two certificates, intermediate then root.
    if (rest_ == nullptr) {
      rest_ = sk_X509_new_null();
      for (int i = 1; i < sk_X509_num(chain_); ++i) sk_X509_push(rest_, cert(i));
    }
    return rest_;
  }

  KORVANE_STACK_OF(X509) *chain_ = sk_X509_new_null();
  KORVANE_STACK_OF(X509) *rest_ = nullptr;
  std::vector<qtest::KatCase> digests_;
};

// The identifier must hold the name of the certificate's issuer, not its subject, as a single
// directory name. The ASSERTs leave just this helper, so the calling test goes on after a failure.
void expect_names(const ESS_ISSUER_SERIAL *is, const X509 *cert) {
  ASSERT_NE(is, nullptr);
  ASSERT_EQ(sk_GENERAL_NAME_num(is->issuer), 1);
  const GENERAL_NAME *name = sk_GENERAL_NAME_value(is->issuer, 0);
  ASSERT_EQ(name->type, GEN_DIRNAME);
  EXPECT_EQ(X509_NAME_compare(name->d.dirn, X509_get0_issuer_name(cert)), 0);
  EXPECT_EQ(ASN1_INTEGER_cmp(is->serial, X509_get0_serial_number(cert)), 0);
}

TEST_F(EssChain, VersionOneIdentifiersHoldTheSha1OfTheCertificate) {
  // The final 0 leaves issuer and serial out of the signer's identifier. Three identifiers result:
  // the signer's and one for each of the two in rest().
  ESS_SIGNING_CERT *sc = KRVN_ESS_signing_cert_new_init(cert(0), rest(), 0);
  ASSERT_NE(sc, nullptr);
  ASSERT_EQ(sk_ESS_CERT_ID_num(sc->cert_ids), 3);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const ESS_CERT_ID *cid = sk_ESS_CERT_ID_value(sc->cert_ids, i);
    EXPECT_EQ(qtest::octets(cid->hash), digest(i, "SHA1"));
    // The signer's own carries issuer and serial only when asked; the
    // further ones always do.
    if (i == 0)
      EXPECT_EQ(cid->issuer_serial, nullptr);
    else
      expect_names(cid->issuer_serial, cert(i));
  }
  EXPECT_EQ(KRVN_ESS_check_signing_certs(sc, nullptr, chain_, 1), 1);
  // Equal encodings stand for a field-by-field comparison of the copy. Freeing the copy before the
  // source would also expose members shared by the two.
  const Bytes der = qtest::der_with(i2d_ESS_SIGNING_CERT, static_cast<const ESS_SIGNING_CERT *>(sc));
  ESS_SIGNING_CERT *copy = ESS_SIGNING_CERT_dup(sc);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(qtest::der_with(i2d_ESS_SIGNING_CERT, static_cast<const ESS_SIGNING_CERT *>(copy)), der);
  ESS_SIGNING_CERT_free(copy);
  ESS_SIGNING_CERT_free(sc);

  // Built alone, with the flag set, the signer's identifier does carry issuer and serial, the case
  // left out above.
  ESS_CERT_ID *with_is = ESS_CERT_ID_new_init(cert(0), 1);
  ASSERT_NE(with_is, nullptr);
  expect_names(with_is->issuer_serial, cert(0));
  ESS_CERT_ID_free(with_is);
}

// SHA-256 is the attribute's default digest, and DER leaves a default value out, so hash_alg must
// be null there. SHA-384 has to be named, or a reader would take the hash for SHA-256.
TEST_F(EssChain, VersionTwoNamesItsDigestUnlessItIsSha256) {
  const struct {
    const char *name;
    const EVP_MD *md;
    const char *alg;
    bool named;
  } cases[] = {{"sha256", EVP_sha256(), "SHA256", false}, {"sha384", EVP_sha384(), "SHA384", true}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // With the last argument 1 the signer's identifier has issuer and serial as well, so the loop
    // checks names at each index, 0 included.
    ESS_SIGNING_CERT_V2 *sc = KRVN_ESS_signing_cert_v2_new_init(c.md, cert(0), rest(), 1);
    ASSERT_NE(sc, nullptr);
    ASSERT_EQ(sk_ESS_CERT_ID_V2_num(sc->cert_ids), 3);
    for (int i = 0; i < 3; ++i) {
      const ESS_CERT_ID_V2 *cid = sk_ESS_CERT_ID_V2_value(sc->cert_ids, i);
      EXPECT_EQ(qtest::octets(cid->hash), digest(i, c.alg));
      EXPECT_EQ(cid->hash_alg != nullptr, c.named);
      if (c.named) {
        EXPECT_EQ(OBJ_obj2nid(cid->hash_alg->algorithm), EVP_MD_get_type(c.md));
      }
      expect_names(cid->issuer_serial, cert(i));
    }
    EXPECT_EQ(KRVN_ESS_check_signing_certs(nullptr, sc, chain_, 1), 1);
    ESS_SIGNING_CERT_V2_free(sc);
  }
}

// The steps edit v1 and v2 in place and build on one another, so their order matters. The verdicts
// are 1 for a match, 0 when a certificate is not found and -1 for an error.
TEST_F(EssChain, CheckVerdictsAndReasons) {
  ESS_SIGNING_CERT *v1 = KRVN_ESS_signing_cert_new_init(cert(0), rest(), 1);
  ESS_SIGNING_CERT_V2 *v2 = KRVN_ESS_signing_cert_v2_new_init(EVP_sha256(), cert(0), rest(), 1);
  ASSERT_NE(v1, nullptr);
  ASSERT_NE(v2, nullptr);
  const auto verdict = [&](const ESS_SIGNING_CERT *a, const ESS_SIGNING_CERT_V2 *b, int require, int expected,
                           int reason) {
    // Emptying the queue first ties the reason to this one call; an expected reason of 0 means
    // that no ESS error was raised.
    ERR_clear_error();
    EXPECT_EQ(KRVN_ESS_check_signing_certs(a, b, chain_, require), expected);
    EXPECT_EQ(qtest::last_reason_of(ERR_LIB_ESS), reason);
  };
  verdict(v1, v2, 1, 1, 0);
  // Having neither attribute passes when none is required and is an error, not a plain mismatch,
  // when one is.
  verdict(nullptr, nullptr, 0, 1, 0);
  verdict(nullptr, nullptr, 1, -1, ESS_R_MISSING_SIGNING_CERTIFICATE_ATTRIBUTE);

  // The signer's identifier second: found, at the wrong place.
  const auto swap = [&] {
    // Setting an element replaces the pointer and frees nothing, so both identifiers survive. A
    // second call restores the order for the later steps.
    ESS_CERT_ID_V2 *a = sk_ESS_CERT_ID_V2_value(v2->cert_ids, 0);
    sk_ESS_CERT_ID_V2_set(v2->cert_ids, 0, sk_ESS_CERT_ID_V2_value(v2->cert_ids, 1));
    sk_ESS_CERT_ID_V2_set(v2->cert_ids, 1, a);
  };
  swap();
  verdict(nullptr, v2, 0, -1, ESS_R_ESS_CERT_ID_WRONG_ORDER);
  swap();

  // Another issuer beside a matching hash: no certificate matches.
  ESS_CERT_ID *first = sk_ESS_CERT_ID_value(v1->cert_ids, 1);
  // Index 1 is the intermediate's identifier, the first after the signer's. Its hash stays correct
  // throughout, so the verdicts below depend on issuer and serial alone.
  GENERAL_NAME *name = sk_GENERAL_NAME_value(first->issuer_serial->issuer, 0);
  // The general name owns its directory name: the old one is freed before it is replaced, and the
  // new one is a duplicate because the getter just lends the certificate's own.
  X509_NAME_free(name->d.dirn);
  name->d.dirn = X509_NAME_dup(X509_get0_subject_name(cert(0)));
  verdict(v1, nullptr, 0, 0, ESS_R_ESS_CERT_ID_NOT_FOUND);
  // A serial of another certificate: no match either.
  X509_NAME_free(name->d.dirn);
  // The right issuer goes back first, and the verdict of 1 shows the identifier whole again, so
  // the next failure can come from the serial alone.
  name->d.dirn = X509_NAME_dup(X509_get0_issuer_name(cert(1)));
  verdict(v1, nullptr, 0, 1, 0);
  ASN1_INTEGER_set(first->issuer_serial->serial, 12345);
  verdict(v1, nullptr, 0, 0, ESS_R_ESS_CERT_ID_NOT_FOUND);

  // A hash of another length fails the whole check.
  ESS_CERT_ID_V2 *last = sk_ESS_CERT_ID_V2_value(v2->cert_ids, 2);
  // Five bytes stand where a SHA-256 hash has 32. The expected verdict is -1 rather than 0: a
  // wrong length is an error, not a certificate that was not found.
  ASSERT_EQ(ASN1_OCTET_STRING_set(last->hash, reinterpret_cast<const unsigned char *>("short"), 5), 1);
  verdict(nullptr, v2, 0, -1, ESS_R_ESS_CERT_DIGEST_ERROR);

  // An unknown digest named in the identifier.
  ESS_CERT_ID_V2 *unknown = sk_ESS_CERT_ID_V2_value(v2->cert_ids, 0);
  // The third identifier still has its short hash, yet the reason expected is the unknown digest,
  // so the check must stop at the first identifier. hash_alg was null before, as v2 was built with
  // SHA-256, so nothing is lost by assigning it.
  unknown->hash_alg = X509_ALGOR_new();
  // The algorithm takes over the new object, so it is freed with v2. V_ASN1_UNDEF leaves the
  // parameters absent.
  ASSERT_EQ(X509_ALGOR_set0(unknown->hash_alg, OBJ_txt2obj("1.2.3.4.5", 1), V_ASN1_UNDEF, nullptr), 1);
  verdict(nullptr, v2, 0, -1, ESS_R_ESS_DIGEST_ALG_UNKNOWN);

  // An attribute with no identifiers.
  ESS_SIGNING_CERT *empty = ESS_SIGNING_CERT_new();
  ASSERT_NE(empty, nullptr);
  // Whether the constructor leaves the list null or makes one, the check gets a list that exists
  // and has no entries.
  if (empty->cert_ids == nullptr) empty->cert_ids = sk_ESS_CERT_ID_new_null();
  verdict(empty, nullptr, 0, -1, ESS_R_EMPTY_ESS_CERT_ID_LIST);
  ESS_SIGNING_CERT_free(empty);
  ESS_SIGNING_CERT_free(v1);
  ESS_SIGNING_CERT_V2_free(v2);
}

TEST(EssCodec, IndependentAttributesRoundTrip) {
  for (const char *name : {"signing-cert", "signing-cert-v2"}) {
    SCOPED_TRACE(name);
    const Bytes der = qtest::structure_der(name);
    // Decoding moves p past what it read, so p is a separate pointer and der stays whole for the
    // comparison with the re-encoding.
    const unsigned char *p = der.data();
    const bool v2 = std::string(name) == "signing-cert-v2";
    if (v2) {
      ESS_SIGNING_CERT_V2 *sc = d2i_ESS_SIGNING_CERT_V2(nullptr, &p, static_cast<long>(der.size()));
      ASSERT_NE(sc, nullptr);
      // One value covers both forms: the first identifier names its digest, the second leaves it
      // to the default.
      EXPECT_NE(sk_ESS_CERT_ID_V2_value(sc->cert_ids, 0)->hash_alg, nullptr);
      EXPECT_EQ(sk_ESS_CERT_ID_V2_value(sc->cert_ids, 1)->hash_alg, nullptr);
      EXPECT_EQ(qtest::der_with(i2d_ESS_SIGNING_CERT_V2, static_cast<const ESS_SIGNING_CERT_V2 *>(sc)), der);
      ESS_SIGNING_CERT_V2_free(sc);
    } else {
      ESS_SIGNING_CERT *sc = d2i_ESS_SIGNING_CERT(nullptr, &p, static_cast<long>(der.size()));
      ASSERT_NE(sc, nullptr);
      EXPECT_EQ(sk_POLICYINFO_num(sc->policy_info), 1);
      EXPECT_EQ(qtest::der_with(i2d_ESS_SIGNING_CERT, static_cast<const ESS_SIGNING_CERT *>(sc)), der);
      ESS_SIGNING_CERT_free(sc);
    }
  }
  // Passing means just that freeing null does not crash.
  ESS_ISSUER_SERIAL_free(nullptr);
  ESS_CERT_ID_free(nullptr);
  ESS_CERT_ID_V2_free(nullptr);
}

#ifdef QUORIX_SYSTEM_PYTHON3
TEST_F(EssChain, OurAttributesAreReadStrictly) {
  ESS_SIGNING_CERT_V2 *sc = KRVN_ESS_signing_cert_v2_new_init(EVP_sha384(), cert(0), rest(), 0);
  ASSERT_NE(sc, nullptr);
  const Bytes der = qtest::der_with(i2d_ESS_SIGNING_CERT_V2, static_cast<const ESS_SIGNING_CERT_V2 *>(sc));
  ESS_SIGNING_CERT_V2_free(sc);
  qtest::TempFolder dir("ess");
  const std::string file = (dir.path() / "sc.der").string();
  // The stream is a temporary, closed at the end of this statement, so the file is complete before
  // the reader opens it.
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char *>(der.data()), static_cast<long>(der.size()));
  const auto r = qtest::run(std::string(QUORIX_SYSTEM_PYTHON3) + " " + QUORIX_VECTORS_DIR +
                            "/cms/read_strict.py signing_cert_v2 " + file);
  // This comes before the exit code is checked, because a missing module would fail the script too
  // and count as a bad encoding.
  if (r.out.find("No module named") != std::string::npos) GTEST_SKIP() << "python3-asn1crypto is not installed";
  ASSERT_EQ(r.rc, 0) << r.out;
  // Each entry is digest name, 48-byte hash and serial. The signer's ends in "-" since it was
  // built without issuer and serial.
  const std::string want = "ids=sha384:" + qtest::hex(digest(0, "SHA384").data(), 48) + ":-,sha384:" +
                           qtest::hex(digest(1, "SHA384").data(), 48) + ":200,sha384:" +
                           qtest::hex(digest(2, "SHA384").data(), 48) + ":100\n";
  EXPECT_EQ(r.out, want);
  const auto shown = qtest::run("dumpasn1 " + file);
  // A shell without dumpasn1 answers "not found", and the extra check is then passed over.
  if (shown.out.find("not found") == std::string::npos) {
    EXPECT_EQ(shown.rc, 0) << shown.out;
  }
}
#endif

}  // namespace
