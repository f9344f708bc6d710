// Lists decoded from independent files: certtool's list re-encodes byte for
// byte, derives its number and fingerprint, answers look-ups by serial and
// by certificate, and verifies with its issuer's key; the crafted lists
// give the flags, numbers and entry reasons their extensions call for.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509v3.h"
#include "tests/support/der_hex.h"
#include "tests/x509/cmp/cmp_fixture.h"
#include "tests/x509/crl/crl_fixture.h"

namespace {

using qtest::Bytes;
using qtest::CrlPtr;

// Decodes lists from vector files and reads the result both through the public calls and from the
// struct fields that decoding fills. Tests on a single list cover the round trip, look-ups,
// signature and Suite B checks; the crafted cases come from a text file whose columns hold the DER
// in hex and the expected values. Two small readers, reasons_of and expect_lookups, turn columns
// of that file into look-ups. Serials made for a look-up are freed by the test, while entries
// handed back through rev stay with the list.
constexpr int kNidCrlNumber = 88;
constexpr int kNidEd25519 = 1087;
constexpr int kNidEd448 = 1088;

TEST(CrlDecode, CerttoolListRoundTripsAndDerives) {
  const Bytes der = qtest::read_vector("x509_crl/crl.der");
  CrlPtr crl = qtest::decode_crl(der);
  ASSERT_NE(crl, nullptr);
  EXPECT_EQ(qtest::crl_der(crl.get()), der);
  // X.509 stores the version less one, so 1 is a v2 list, the version that may carry extensions.
  EXPECT_EQ(X509_CRL_get_version(crl.get()), 1);
  EXPECT_EQ(X509_CRL_get_signature_nid(crl.get()), kNidEd25519);
  // The whole flag word is compared, so a further flag set during decoding fails the test too.
  EXPECT_EQ(crl->flags, kCrlDerived);
  EXPECT_EQ(crl->idp_reasons, kCrlAllReasons);
  ASSERT_NE(crl->crl_number, nullptr);
  EXPECT_EQ(ASN1_INTEGER_get(crl->crl_number), 5);
  EXPECT_EQ(crl->base_crl_number, nullptr);
  EXPECT_EQ(X509_CRL_count_exts(crl.get()), 2);
  // A start of -1 searches from index 0; the answer 1 is a position, so the number is the second
  // of the two extensions.
  EXPECT_EQ(X509_CRL_find_ext_by_nid(crl.get(), kNidCrlNumber, -1), 1);
  EXPECT_EQ(sk_X509_REVOKED_num(X509_CRL_get_revoked(crl.get())), 2);

  qtest::CertPtr ca = qtest::load_cert("x509_crl/ca.der");
  ASSERT_NE(ca, nullptr);
  EXPECT_EQ(X509_CRL_cmp(crl.get(), crl.get()), 0);
  EXPECT_EQ(X509_NAME_compare(X509_CRL_get_issuer(crl.get()), ca->cert_info.subject), 0);

  // The fingerprint kept from decoding is the SHA-1 of the whole list.
  unsigned char kept[EVP_MAX_MD_SIZE], fresh[EVP_MAX_MD_SIZE];
  unsigned int kept_len = 0, fresh_len = 0;
  ASSERT_EQ(X509_CRL_digest(crl.get(), EVP_sha1(), kept, &kept_len), 1);
  ASSERT_EQ(EVP_Digest(der.data(), der.size(), fresh, &fresh_len, EVP_sha1(), nullptr), 1);
  EXPECT_EQ(Bytes(kept, kept + kept_len), Bytes(fresh, fresh + fresh_len));
  ASSERT_EQ(X509_CRL_digest(crl.get(), EVP_sha256(), kept, &kept_len), 1);
  ASSERT_EQ(EVP_Digest(der.data(), der.size(), fresh, &fresh_len, EVP_sha256(), nullptr), 1);
  EXPECT_EQ(Bytes(kept, kept + kept_len), Bytes(fresh, fresh + fresh_len));

  // ERR_peek_error reads the oldest queued error, so the queue must be empty before the call that
  // is meant to fail.
  ERR_clear_error();
  EXPECT_EQ(X509_CRL_digest(crl.get(), nullptr, kept, &kept_len), 0);
  EXPECT_EQ(ERR_GET_LIB(ERR_peek_error()), ERR_LIB_X509);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_error()), ERR_GET_REASON(ERR_R_PASSED_NULL_PARAMETER));
  ERR_clear_error();
}

TEST(CrlDecode, LooksUpBySerialAndByCertificate) {
  CrlPtr crl = qtest::load_crl("x509_crl/crl.der");
  ASSERT_NE(crl, nullptr);
  struct Case {
    long serial;
    int want;
  };
  // 10 and 0x1234 are the list's two entries. 11 is a near miss, and 0x123400 is 0x1234 with one
  // more zero octet, so a comparison that stopped at the shorter length would wrongly find it.
  for (const Case &c : {Case{10, 1}, Case{0x1234, 1}, Case{11, 0}, Case{0, 0}, Case{0x123400, 0}}) {
    SCOPED_TRACE(c.serial);
    ASN1_INTEGER *serial = qtest::new_serial(c.serial);
    X509_REVOKED *rev = nullptr;
    EXPECT_EQ(X509_CRL_get0_by_serial(crl.get(), &rev, serial), c.want);
    if (c.want != 0) {
      ASSERT_NE(rev, nullptr);
      EXPECT_EQ(ASN1_INTEGER_cmp(X509_REVOKED_get0_serialNumber(rev), serial), 0);
      // -1 means the entry gives no reason, which is not the same as a reason of 0.
      EXPECT_EQ(rev->reason, -1);
    }
    ASN1_INTEGER_free(serial);
  }

  // By certificate the issuer must be the list's too.
  qtest::CertPtr leaf = qtest::load_cert("x509_crl/leaf10.der");
  ASSERT_NE(leaf, nullptr);
  X509_REVOKED *rev = nullptr;
  EXPECT_EQ(X509_CRL_get0_by_cert(crl.get(), &rev, leaf.get()), 1);
  ASSERT_NE(rev, nullptr);
  EXPECT_EQ(ASN1_INTEGER_get(X509_REVOKED_get0_serialNumber(rev)), 10);
  qtest::CertPtr other = qtest::load_cert("x509_name/rsa.der");
  ASSERT_NE(other, nullptr);
  ASN1_INTEGER *ten = qtest::new_serial(10);
  // With the serial set to 10, which the list does hold, only the issuer can make the look-up
  // fail.
  ASSERT_EQ(X509_set_serial_number(other.get(), ten), 1);
  ASN1_INTEGER_free(ten);
  EXPECT_EQ(X509_CRL_get0_by_cert(crl.get(), nullptr, other.get()), 0);
}

TEST(CrlDecode, VerifiesWithTheIssuerKeyOnly) {
  CrlPtr crl = qtest::load_crl("x509_crl/crl.der");
  qtest::CertPtr ca = qtest::load_cert("x509_crl/ca.der");
  ASSERT_NE(crl, nullptr);
  ASSERT_NE(ca, nullptr);
  EXPECT_EQ(X509_CRL_verify(crl.get(), qtest::cert_key(ca.get())), 1);
  EXPECT_EQ(X509_CRL_verify(crl.get(), qtest::issuer_key().get()), 1);

  // An entry changed and the body encoded afresh no longer match the
  // signature.
  CrlPtr changed = qtest::load_crl("x509_crl/crl.der");
  ASN1_INTEGER *serial = qtest::new_serial(11);
  ASSERT_EQ(X509_REVOKED_set_serialNumber(sk_X509_REVOKED_value(X509_CRL_get_revoked(changed.get()), 0), serial), 1);
  ASN1_INTEGER_free(serial);
  // The entry was changed without going through the list, so the flag is set by hand; without it
  // the kept encoding, still the bytes that were signed, could be verified instead of the new
  // ones.
  changed->crl.enc.modified = 1;
  EXPECT_EQ(X509_CRL_verify(changed.get(), qtest::cert_key(ca.get())), 0);
  ERR_clear_error();
}

TEST(CrlDecode, DifferingOuterAlgorithmFailsSilently) {
  CrlPtr crl = qtest::load_crl("x509_crl/outer_mismatch.der");
  qtest::CertPtr ca = qtest::load_cert("x509_crl/ca.der");
  ASSERT_NE(crl, nullptr);
  ASSERT_NE(ca, nullptr);
  EXPECT_EQ(X509_CRL_get_signature_nid(crl.get()), kNidEd448);
  ERR_clear_error();
  EXPECT_EQ(X509_CRL_verify(crl.get(), qtest::cert_key(ca.get())), 0);
  // A mismatch gives a plain 0 with nothing queued, so a caller cannot rely on an error record to
  // explain every failed verification.
  EXPECT_EQ(ERR_peek_error(), 0u);
}

// "4660:-1 3:1" → the serials and the reasons decoding must give them.
std::vector<std::pair<long, int>> reasons_of(const std::string &text) {
  std::vector<std::pair<long, int>> out;
  std::istringstream in(text);
  std::string item;
  while (in >> item) {
    const size_t colon = item.find(':');
    // For "4660:-1" the colon is at 4: the first four characters give 4660 and the text from 5 on
    // gives -1, an entry without a reason.
    out.emplace_back(std::stol(item.substr(0, colon)), std::stoi(item.substr(colon + 1)));
  }
  return out;
}

// "5@A=1 6@-=0": serial 5 looked up for issuer A (IssuerA of the case; "-"
// no issuer name) finds the entry of reason 1; 0: no entry.
void expect_lookups(X509_CRL *crl, const qtest::KatCase &c, const std::string &text) {
  std::istringstream in(text);
  std::string item;
  while (in >> item) {
    SCOPED_TRACE(item);
    // For "5@A=1", at is 1 and eq is 3: the serial is the text before at, the issuer is the single
    // character after it, here the column IssuerA, and the reason follows eq.
    const size_t at = item.find('@');
    const size_t eq = item.find('=');
    const char who = item[at + 1];
    X509_NAME *name = nullptr;
    if (who != '-') {
      const Bytes der = qtest::unhex(c[std::string("Issuer") + who]);
      const unsigned char *p = der.data();
      name = d2i_X509_NAME(nullptr, &p, static_cast<long>(der.size()));
      ASSERT_NE(name, nullptr);
    }
    ASN1_INTEGER *serial = qtest::new_serial(std::stol(item.substr(0, at)));
    X509_REVOKED *rev = nullptr;
    // This look-up is called directly because X509_CRL_get0_by_serial takes no issuer. For "-" the
    // name passed is null.
    const int found = krvn_x509_crl_default_lookup(crl, &rev, serial, name);
    const int reason = std::stoi(item.substr(eq + 1));
    EXPECT_EQ(found, reason == 0 ? 0 : 1);
    if (reason != 0) {
      ASSERT_NE(rev, nullptr);
      EXPECT_EQ(rev->reason, reason);
    }
    ASN1_INTEGER_free(serial);
    X509_NAME_free(name);
  }
}

TEST(CrlDecode, CraftedListsDeriveTheirFlags) {
  const auto cases = qtest::read_kat(std::string(QUORIX_VECTORS_DIR) + "/x509_crl/crafted.txt");
  for (const qtest::KatCase &c : cases) {
    SCOPED_TRACE(c.where() + " " + c["Name"]);
    const Bytes der = qtest::unhex(c["Der"]);
    CrlPtr crl = qtest::decode_crl(der);
    ASSERT_NE(crl, nullptr);
    EXPECT_EQ(qtest::crl_der(crl.get()), der);
    EXPECT_EQ(crl->flags, std::stoul(c["Flags"], nullptr, 16));
    if (auto n = c.get("CrlNumber")) {
      ASSERT_NE(crl->crl_number, nullptr);
      EXPECT_EQ(ASN1_INTEGER_get(crl->crl_number), std::stol(*n));
    } else {
      EXPECT_EQ(crl->crl_number, nullptr);
    }
    if (auto n = c.get("BaseCrlNumber")) {
      ASSERT_NE(crl->base_crl_number, nullptr);
      EXPECT_EQ(ASN1_INTEGER_get(crl->base_crl_number), std::stol(*n));
    }
    EXPECT_EQ(crl->idp_flags, std::stoul(c.get("IdpFlags").value_or("0"), nullptr, 16));
    // A case without IdpReasons expects 807f rather than 0, since a list that names no reasons
    // covers all of them.
    EXPECT_EQ(crl->idp_reasons, std::stol(c.get("IdpReasons").value_or("807f"), nullptr, 16));
    if (auto dn = c.get("DpName")) {
      ASSERT_NE(crl->idp, nullptr);
      ASSERT_NE(crl->idp->distpoint, nullptr);
      EXPECT_EQ(qtest::encoded_hex(crl->idp->distpoint->dpname, i2d_X509_NAME), *dn);
    }
    if (auto l = c.get("Lookups")) expect_lookups(crl.get(), c, *l);
    if (auto r = c.get("Reasons")) {
      for (const auto &[serial_value, reason] : reasons_of(*r)) {
        SCOPED_TRACE(serial_value);
        ASN1_INTEGER *serial = qtest::new_serial(serial_value);
        X509_REVOKED *rev = nullptr;
        // Reason 8 is removeFromCRL: the entry is found, but the answer is 2 so that a caller can
        // tell it from the 1 of a revoked certificate.
        EXPECT_EQ(X509_CRL_get0_by_serial(crl.get(), &rev, serial), reason == 8 ? 2 : 1);
        ASN1_INTEGER_free(serial);
        ASSERT_NE(rev, nullptr);
        EXPECT_EQ(rev->reason, reason);
      }
    }
    ERR_clear_error();
  }
}

// A list's signing key is judged against the list's own signature: an
// Ed25519-signed list fails for a P-256 key, and an Ed25519 key is no Suite
// B key at all; without a Suite B bit nothing is judged.
TEST(CrlDecode, SuiteBJudgesTheKeyAgainstTheListsSignature) {
  CrlPtr crl = qtest::load_crl("x509_crl/crl.der");
  ASSERT_NE(crl, nullptr);
  qtest::CertPtr p256 = qtest::load_sign_cert("p256_leaf");
  qtest::Pkey ed = qtest::issuer_key();
  EVP_PKEY *p256_key = X509_get0_public_key(p256.get());
  // Flags of 0 switch the check off, so even the P-256 key, which does not fit the signature,
  // gives 0.
  EXPECT_EQ(X509_CRL_check_suiteb(crl.get(), p256_key, 0), 0);
  EXPECT_EQ(X509_CRL_check_suiteb(crl.get(), p256_key, 0x10000), 59);
  // This key is the one that signed the list, so 57 is about the key itself; the 59 above comes
  // from a key that passes and a signature that does not.
  EXPECT_EQ(X509_CRL_check_suiteb(crl.get(), ed.get(), 0x30000), 57);
}

}  // namespace
