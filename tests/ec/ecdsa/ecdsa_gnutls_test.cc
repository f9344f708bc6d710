// ECDSA against GnuTLS: it reads the keys its certtool made on its own and
// verifies the signatures we make with them.
#include <gnutls/abstract.h>
#include <gnutls/gnutls.h>
#include <gnutls/x509.h>
#include <gtest/gtest.h>

#include "ecdsa_support.h"

using namespace ecdsatest;

namespace {

// GnuTLS's public half of a DER private key, imported by GnuTLS alone.
class GnutlsPublicKey {
 public:
  // The import runs in three steps: DER to X.509 private key, that to an abstract private key, and
  // that to the public key. With flags 0 the abstract key refers to x509_ without copying it, so
  // x509_ has to live as long as priv_.
  explicit GnutlsPublicKey(Bytes der) : der_(std::move(der)) {
    gnutls_datum_t d = {der_.data(), static_cast<unsigned int>(der_.size())};
    EXPECT_EQ(gnutls_x509_privkey_init(&x509_), 0);
    EXPECT_EQ(gnutls_x509_privkey_import(x509_, &d, GNUTLS_X509_FMT_DER), 0);
    EXPECT_EQ(gnutls_privkey_init(&priv_), 0);
    EXPECT_EQ(gnutls_privkey_import_x509(priv_, x509_, 0), 0);
    EXPECT_EQ(gnutls_pubkey_init(&pub_), 0);
    EXPECT_EQ(gnutls_pubkey_import_privkey(pub_, priv_, 0, 0), 0);
  }
  // Released in reverse order of creation, so priv_ is gone before the x509_ key it refers to.
  ~GnutlsPublicKey() {
    gnutls_pubkey_deinit(pub_);
    gnutls_privkey_deinit(priv_);
    gnutls_x509_privkey_deinit(x509_);
  }
  // Takes a digest that is already computed, and returns a negative GnuTLS error code on failure.
  // The buffers come by value because gnutls_datum_t holds a non-const pointer.
  int verify(gnutls_sign_algorithm_t algo, Bytes h, Bytes sig) {
    gnutls_datum_t hd = {h.data(), static_cast<unsigned int>(h.size())};
    gnutls_datum_t sd = {sig.data(), static_cast<unsigned int>(sig.size())};
    return gnutls_pubkey_verify_hash2(pub_, algo, 0, &hd, &sd);
  }

 private:
  Bytes der_;
  gnutls_x509_privkey_t x509_ = nullptr;
  gnutls_privkey_t priv_ = nullptr;
  gnutls_pubkey_t pub_ = nullptr;
};

TEST(EcdsaGnutls, CerttoolKeysVerifyOurSignatures) {
  for (const qtest::KatCase &c : certtool_keys()) {
    SCOPED_TRACE(c.where());
    Key k = decode_certtool(c);
    ASSERT_NE(k, nullptr);
    GnutlsPublicKey theirs(qtest::unhex(c["Der"]));
    const int nid = EC_GROUP_get_curve_nid(EC_KEY_get0_ec_group(k.get()));
    const char *md = certtool_digest(nid);
    // Must pair each curve with the same hash as certtool_digest: 415 (P-256) with SHA-256, 715
    // (P-384) with SHA-384, the rest with SHA-512.
    const gnutls_sign_algorithm_t algo = nid == 415   ? GNUTLS_SIGN_ECDSA_SHA256
                                         : nid == 715 ? GNUTLS_SIGN_ECDSA_SHA384
                                                      : GNUTLS_SIGN_ECDSA_SHA512;
    Bytes h = digest(md, "certtool and GnuTLS");
    for (unsigned int nonce : {KRVN_ECDSA_NONCE_RANDOM, KRVN_ECDSA_NONCE_RFC6979}) {
      const Bytes der = sign_der(k.get(), h, nonce, md);
      ASSERT_FALSE(der.empty());
      EXPECT_GE(theirs.verify(algo, h, der), 0) << nonce;
      // The bit is turned in a copy, so h is intact for the next nonce kind.
      Bytes other = h;
      other[0] ^= 0x01;
      // The exact code matters: any other negative value would mean that GnuTLS stopped on
      // something else, such as an encoding it could not parse, and not on the signature check.
      EXPECT_EQ(theirs.verify(algo, other, der), GNUTLS_E_PK_SIG_VERIFY_FAILED) << nonce;
    }
  }
}

}  // namespace
