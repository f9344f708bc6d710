// Certificates, keys and PKCS#8 structures through a memory stream: what is
// written is the object's DER, and reading it back gives the same object.
#include <gtest/gtest.h>

#include <string>

#include "include/korvane/bio.h"
#include "include/korvane/dsa.h"
#include "include/korvane/ec.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/rsa.h"
#include "include/korvane/x509.h"
#include "tests/x509/cmp/cmp_fixture.h"

namespace {

using qtest::Bytes;

// Writes certificates, keys and PKCS#8 structures to memory streams and reads them back, comparing
// either DER or key equality. Objects with one codec go through expect_round_trip, which takes the
// encoder, stream writer, stream reader and release function as parameters; whole keys have a test
// of their own because they can be written in several forms. Streams are consumed by reading, so
// contents has to be looked at before the reader runs.
struct BioFree {
  void operator()(BIO *b) const { BIO_free(b); }
};
using BioPtr = std::unique_ptr<BIO, BioFree>;

// The stream holds its own copy of the bytes, so b may be a temporary. An empty vector skips the
// write and gives an empty stream.
BioPtr mem_of(const Bytes &b) {
  BioPtr bio(BIO_new(BIO_s_mem()));
  if (!b.empty()) {
    EXPECT_EQ(BIO_write(bio.get(), b.data(), static_cast<int>(b.size())), static_cast<int>(b.size()));
  }
  return bio;
}

// The stream only lends its buffer and nothing is consumed, so the same stream can still be read
// afterwards. The bytes are copied out because the buffer goes away with the stream.
Bytes contents(BIO *bio) {
  char *p = nullptr;
  const long n = BIO_get_mem_data(bio, &p);
  return Bytes(p, p + n);
}

// The stream pair of one codec: writing obj gives exactly what the codec
// encodes, reading that back and writing again gives it once more, and a
// stream cut short gives nothing.
template <class T, class U = T>
void expect_round_trip(const U *obj, int (*i2d)(const T *, unsigned char **), int (*write)(BIO *, const T *),
                       T *(*read)(BIO *, T **), void (*free_fn)(T *)) {
  // A failed ASSERT leaves only this helper, and the calling test goes on with its next codec.
  ASSERT_NE(obj, nullptr);
  const Bytes der = qtest::der_with(i2d, static_cast<const T *>(obj));
  ASSERT_FALSE(der.empty());
  BioPtr out = mem_of({});
  ASSERT_EQ(write(out.get(), obj), 1);
  EXPECT_EQ(contents(out.get()), der);
  // With a null target the reader allocates a new object, which free_fn releases.
  T *back = read(out.get(), nullptr);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(qtest::der_with(i2d, static_cast<const T *>(back)), der);
  free_fn(back);
  // The outer header still announces the full length while the last byte is missing. The check
  // above that der is not empty keeps end() - 1 valid.
  BioPtr cut = mem_of(Bytes(der.begin(), der.end() - 1));
  EXPECT_EQ(read(cut.get(), nullptr), nullptr);
  ERR_clear_error();
}

TEST(Stream, CertificatesAndKeyRecordsRoundTrip) {
  qtest::CertPtr cert = qtest::load_sign_cert("rsa_self");
  expect_round_trip<X509>(cert.get(), i2d_X509, i2d_X509_bio, d2i_X509_bio, X509_free);
  // The key record is borrowed from cert and is not released here; only the copy read back is.
  expect_round_trip<X509_PUBKEY>(X509_get0_public_key_info(cert.get()), i2d_X509_PUBKEY, i2d_X509_PUBKEY_bio,
                                 d2i_X509_PUBKEY_bio, X509_PUBKEY_free);

  qtest::Pkey rsa_key = qtest::load_sign_key("rsa");
  const RSA *rsa = EVP_PKEY_get0_RSA(rsa_key.get());
  // One RSA object passes through three encodings: the private key, the bare public key, and the
  // public key wrapped with its algorithm identifier.
  expect_round_trip<RSA>(rsa, i2d_RSAPrivateKey, i2d_RSAPrivateKey_bio, d2i_RSAPrivateKey_bio, RSA_free);
  expect_round_trip<RSA>(rsa, i2d_RSAPublicKey, i2d_RSAPublicKey_bio, d2i_RSAPublicKey_bio, RSA_free);
  expect_round_trip<RSA>(rsa, i2d_RSA_PUBKEY, i2d_RSA_PUBKEY_bio, d2i_RSA_PUBKEY_bio, RSA_free);

  qtest::Pkey ec_key = qtest::load_sign_key("p384");
  const EC_KEY *ec = EVP_PKEY_get0_EC_KEY(ec_key.get());
  expect_round_trip<EC_KEY>(ec, i2d_ECPrivateKey, i2d_ECPrivateKey_bio, d2i_ECPrivateKey_bio, EC_KEY_free);
  expect_round_trip<EC_KEY>(ec, i2d_EC_PUBKEY, i2d_EC_PUBKEY_bio, d2i_EC_PUBKEY_bio, EC_KEY_free);

  const Bytes dsa_der = qtest::read_vector("dsa/certtool_dsa1024_priv.der");
  const unsigned char *p = dsa_der.data();
  // Unlike the borrowed RSA and EC keys above, this one is owned by the test and released at its
  // end.
  DSA *dsa = d2i_DSAPrivateKey(nullptr, &p, static_cast<long>(dsa_der.size()));
  expect_round_trip<DSA>(dsa, i2d_DSAPrivateKey, i2d_DSAPrivateKey_bio, d2i_DSAPrivateKey_bio, DSA_free);
  expect_round_trip<DSA>(dsa, i2d_DSA_PUBKEY, i2d_DSA_PUBKEY_bio, d2i_DSA_PUBKEY_bio, DSA_free);
  DSA_free(dsa);
}

TEST(Stream, Pkcs8FormsRoundTrip) {
  const Bytes info_der = qtest::read_vector("x509_sign/p256.key.der");
  const unsigned char *p = info_der.data();
  PKCS8_PRIV_KEY_INFO *info = d2i_PKCS8_PRIV_KEY_INFO(nullptr, &p, static_cast<long>(info_der.size()));
  expect_round_trip<PKCS8_PRIV_KEY_INFO>(info, i2d_PKCS8_PRIV_KEY_INFO, i2d_PKCS8_PRIV_KEY_INFO_bio,
                                         d2i_PKCS8_PRIV_KEY_INFO_bio, PKCS8_PRIV_KEY_INFO_free);
  PKCS8_PRIV_KEY_INFO_free(info);

  const Bytes enc_der = qtest::read_vector("x509_sign/p256.key.enc.der");
  p = enc_der.data();
  X509_SIG *enc = d2i_X509_SIG(nullptr, &p, static_cast<long>(enc_der.size()));
  // Only the outer structure, algorithm and encrypted bytes, is encoded and decoded, so no
  // password is needed.
  expect_round_trip<X509_SIG>(enc, i2d_X509_SIG, i2d_PKCS8_bio, d2i_PKCS8_bio, X509_SIG_free);
  X509_SIG_free(enc);
}

// Keys as a whole: the private key read back is the key written, in
// either form, and the public key stands for its pair.
TEST(Stream, KeysRoundTrip) {
  for (const char *name : {"rsa", "p256", "ed25519"}) {
    SCOPED_TRACE(name);
    qtest::Pkey key = qtest::load_sign_key(name);
    ASSERT_NE(key, nullptr);
    BioPtr priv = mem_of({});
    ASSERT_EQ(i2d_PrivateKey_bio(priv.get(), key.get()), 1);
    qtest::Pkey back(d2i_PrivateKey_bio(priv.get(), nullptr));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(EVP_PKEY_eq(back.get(), key.get()), 1);

    BioPtr p8 = mem_of({});
    ASSERT_EQ(i2d_PKCS8PrivateKeyInfo_bio(p8.get(), key.get()), 1);
    // certtool repeats the curve inside an EC key, which the algorithm
    // identifier already names; the other forms are one encoding only.
    if (std::string(name) != "p256") {
      EXPECT_EQ(contents(p8.get()), qtest::read_vector(std::string("x509_sign/") + name + ".key.der"));
    }
    // The same reader family accepts the PKCS#8 form as well as the key's own form used above. The
    // last two nulls select the default library context and no property filter.
    qtest::Pkey from_p8(d2i_PrivateKey_ex_bio(p8.get(), nullptr, nullptr, nullptr));
    ASSERT_NE(from_p8, nullptr);
    EXPECT_EQ(EVP_PKEY_eq(from_p8.get(), key.get()), 1);

    BioPtr pub = mem_of({});
    ASSERT_EQ(i2d_PublicKeyInfo_bio(pub.get(), key.get()), 1);
    qtest::Pkey pub_back(d2i_PublicKeyInfo_bio(pub.get(), nullptr));
    ASSERT_NE(pub_back, nullptr);
    // pub_back has no private half; equality here compares the public parts, so it still matches
    // the full key.
    EXPECT_EQ(EVP_PKEY_eq(pub_back.get(), key.get()), 1);
  }
  BioPtr empty = mem_of({});
  // Neither an empty stream nor a null one gives a key, and the records this leaves are cleared.
  EXPECT_EQ(d2i_PrivateKey_bio(empty.get(), nullptr), nullptr);
  EXPECT_EQ(d2i_PublicKeyInfo_ex_bio(nullptr, nullptr, nullptr, nullptr), nullptr);
  ERR_clear_error();
}

}  // namespace
