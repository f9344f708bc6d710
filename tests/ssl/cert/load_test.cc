// Loading the own certificates and keys: by object, from DER buffers and
// from PEM and DER files, chain files, the RSA forms, and certificate and
// key together, with the slot each lands in.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "include/korvane/rsa.h"
#include "tests/ssl/cert/cert_support.h"
#include "tests/support/err_records.h"

using namespace qtest::cert;

namespace {

// Loads certificates and keys through the public calls and then looks into the record's slots to
// see what each call left there. The object's type picks the slot, loading makes that slot
// current, and a key is compared with the certificate already in its slot. Files reach the loaders
// through the "Vectors:" volume, while this helper reads the same folder by its host path to
// supply the buffers. The Pairs fixture adds matching and mismatched pairs, and the last tests
// cover files with several certificates.
std::vector<unsigned char> host_bytes(const std::string &rel) {
  std::ifstream f(std::string(QUORIX_VECTORS_DIR "/") + rel, std::ios::binary);
  // A file that does not open gives an empty vector and no error, which is why the callers check
  // for that first.
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

using Load = CertTest;

// Every certtool key type, certificate and key read from PEM files, in its
// own slot, which becomes current.
TEST_F(Load, PemFilesFillTheSlotOfTheirType) {
  const struct {
    std::string cert, key;
    size_t slot;
  } rows[] = {
      {verify_fixture("rsa_leaf.pem"), verify_fixture("rsa_leaf.key"), SSL_PKEY_RSA},
      {verify_fixture("pss_leaf.pem"), verify_fixture("pss_leaf.key"), SSL_PKEY_RSA_PSS_SIGN},
      {verify_fixture("ec_leaf.pem"), verify_fixture("ec_leaf.key"), SSL_PKEY_ECC},
      {verify_fixture("ed_leaf.pem"), verify_fixture("ed_leaf.key"), SSL_PKEY_ED25519},
      {cert_fixture("ed448.pem"), cert_fixture("ed448.key"), SSL_PKEY_ED448},
  };
  CERT *c = ctx_->cert;
  for (const auto &r : rows) {
    SCOPED_TRACE(r.cert);
    // The certificate goes in first, so the key load that follows is also checked against it.
    ASSERT_EQ(SSL_CTX_use_certificate_file(ctx_.get(), r.cert.c_str(), SSL_FILETYPE_PEM), 1);
    EXPECT_EQ(c->key, &c->pkeys[r.slot]);
    ASSERT_EQ(SSL_CTX_use_PrivateKey_file(ctx_.get(), r.key.c_str(), SSL_FILETYPE_PEM), 1);
    EXPECT_EQ(c->key, &c->pkeys[r.slot]);
    EXPECT_NE(c->pkeys[r.slot].x509, nullptr);
    EXPECT_NE(c->pkeys[r.slot].privatekey, nullptr);
  }
  // All five stay side by side.
  EXPECT_EQ(ssl_cert_set_current(c, SSL_CERT_SET_FIRST), 1);
  // The loop ended on the Ed448 slot, so going back to RSA shows that the later loads did not
  // disturb the first.
  EXPECT_EQ(c->key, &c->pkeys[SSL_PKEY_RSA]);
  EXPECT_EQ(ERR_peek_error(), 0u);
}

// The DER file, DER buffer and RSA forms reach the same slot on a
// connection, the context untouched.
TEST_F(Load, DerAndRsaFormsOnAConnection) {
  const auto cert_der = host_bytes("ssl/cert/rsa_leaf.der");
  const auto key_der = host_bytes("ssl/cert/rsa_leaf_key.der");
  ASSERT_FALSE(cert_der.empty());
  ASSERT_FALSE(key_der.empty());
  // The reference stays good throughout because loading changes the contents of a slot and does
  // not move the slot array.
  CERT_PKEY &slot = sc()->cert->pkeys[SSL_PKEY_RSA];
  const std::string der_cert = cert_fixture("rsa_leaf.der"), der_key = cert_fixture("rsa_leaf_key.der");
  const std::string pem_key = verify_fixture("rsa_leaf.key");

  // All these calls load the same certificate or its own key, so each replaces the contents of one
  // slot and the comparison of the two keeps succeeding.
  EXPECT_EQ(SSL_use_certificate_file(ssl_.get(), der_cert.c_str(), SSL_FILETYPE_ASN1), 1);
  EXPECT_EQ(SSL_use_PrivateKey_file(ssl_.get(), der_key.c_str(), SSL_FILETYPE_ASN1), 1);
  EXPECT_EQ(SSL_use_certificate_ASN1(ssl_.get(), cert_der.data(), static_cast<int>(cert_der.size())), 1);
  EXPECT_EQ(SSL_use_PrivateKey_ASN1(EVP_PKEY_RSA, ssl_.get(), key_der.data(), static_cast<long>(key_der.size())), 1);
  EXPECT_EQ(SSL_use_RSAPrivateKey_ASN1(ssl_.get(), key_der.data(), static_cast<long>(key_der.size())), 1);
  EXPECT_EQ(SSL_use_RSAPrivateKey_file(ssl_.get(), der_key.c_str(), SSL_FILETYPE_ASN1), 1);
  EXPECT_EQ(SSL_use_RSAPrivateKey_file(ssl_.get(), pem_key.c_str(), SSL_FILETYPE_PEM), 1);
  EXPECT_NE(slot.x509, nullptr);
  EXPECT_NE(slot.privatekey, nullptr);
  // This must come before the context calls below, which fill the same slot of the context's
  // record.
  EXPECT_EQ(ctx_->cert->pkeys[SSL_PKEY_RSA].x509, nullptr);

  // The context form takes the length before the data, the connection form above the data before
  // the length.
  EXPECT_EQ(SSL_CTX_use_certificate_ASN1(ctx_.get(), static_cast<int>(cert_der.size()), cert_der.data()), 1);
  EXPECT_EQ(SSL_CTX_use_RSAPrivateKey_ASN1(ctx_.get(), key_der.data(), static_cast<long>(key_der.size())), 1);
  EXPECT_EQ(ERR_peek_error(), 0u);
}

TEST_F(Load, RefusedInputs) {
  const std::string cert = verify_fixture("rsa_leaf.pem");
  const unsigned char junk[] = {0x30, 0x03, 0x02, 0x01};
  ERR_clear_error();
  // The file itself is a readable certificate, so the refusal is due to the type 3 alone.
  EXPECT_EQ(SSL_CTX_use_certificate_file(ctx_.get(), cert.c_str(), 3), 0);
  EXPECT_EQ(qtest::one_error(), (qtest::OneError{ERR_LIB_SSL, SSL_R_BAD_SSL_FILETYPE, ""}));
  EXPECT_EQ(SSL_CTX_use_PrivateKey_file(ctx_.get(), cert.c_str(), 3), 0);
  EXPECT_EQ(qtest::one_error(), (qtest::OneError{ERR_LIB_SSL, SSL_R_BAD_SSL_FILETYPE, ""}));
  EXPECT_EQ(SSL_CTX_use_certificate(ctx_.get(), nullptr), 0);
  EXPECT_EQ(qtest::one_error(), (qtest::OneError{ERR_LIB_SSL, ERR_GET_REASON(ERR_R_PASSED_NULL_PARAMETER), ""}));
  EXPECT_EQ(SSL_use_PrivateKey(ssl_.get(), nullptr), 0);
  EXPECT_EQ(qtest::one_error(), (qtest::OneError{ERR_LIB_SSL, ERR_GET_REASON(ERR_R_PASSED_NULL_PARAMETER), ""}));
  EXPECT_EQ(SSL_CTX_use_RSAPrivateKey(ctx_.get(), nullptr), 0);
  EXPECT_EQ(qtest::one_error(), (qtest::OneError{ERR_LIB_SSL, ERR_GET_REASON(ERR_R_PASSED_NULL_PARAMETER), ""}));
  // A null connection also gives 0 but queues no error, unlike the null certificate and keys
  // above.
  EXPECT_EQ(SSL_use_certificate_file(nullptr, cert.c_str(), SSL_FILETYPE_PEM), 0);
  EXPECT_EQ(ERR_peek_error(), 0u);
  // A file that does not open and a buffer that does not decode leave
  // their cause, then the TLS library's.
  EXPECT_EQ(SSL_CTX_use_certificate_file(ctx_.get(), "Vectors:none.pem", SSL_FILETYPE_PEM), 0);
  EXPECT_EQ(qtest::take_last_reason(), ERR_GET_REASON(ERR_R_SYS_LIB));
  EXPECT_EQ(SSL_CTX_use_certificate_ASN1(ctx_.get(), sizeof junk, junk), 0);
  EXPECT_EQ(qtest::take_last_reason(), ERR_GET_REASON(ERR_R_ASN1_LIB));
  // None of the refused calls may leave a certificate behind in the context.
  for (size_t i = 0; i < ctx_->cert->ssl_pkey_num; i++) EXPECT_EQ(ctx_->cert->pkeys[i].x509, nullptr);
}

// rsa_ and other_ are both RSA certificates but have different keys, so they compete for one slot
// and can be mismatched there. The EC pair goes to a slot of its own.
class Pairs : public CertTest {
 protected:
  void SetUp() override {
    CertTest::SetUp();
    rsa_.reset(read_cert(verify_fixture("rsa_leaf.pem")));
    rsa_key_.reset(read_key(verify_fixture("rsa_leaf.key")));
    other_.reset(read_cert(verify_fixture("rsa_int.pem")));
    other_key_.reset(read_key(verify_fixture("rsa_int.key")));
    ec_.reset(read_cert(verify_fixture("ec_leaf.pem")));
    ec_key_.reset(read_key(verify_fixture("ec_leaf.key")));
    ASSERT_TRUE(rsa_ && rsa_key_ && other_ && other_key_ && ec_ && ec_key_);
  }
  X509Ptr rsa_, other_, ec_;
  KeyPtr rsa_key_, other_key_, ec_key_;
};

// A certificate is compared only with the key in the slot of its own type, so loading the RSA
// certificate must not drop the EC key. The EC key is loaded before its certificate, which an
// empty slot allows.
TEST_F(Pairs, RsaAfterEcKeepsTheEcSlot) {
  CERT *c = ctx_->cert;
  ASSERT_EQ(SSL_CTX_use_PrivateKey(ctx_.get(), ec_key_.get()), 1);
  ASSERT_EQ(SSL_CTX_use_certificate(ctx_.get(), ec_.get()), 1);
  ASSERT_EQ(SSL_CTX_use_certificate(ctx_.get(), rsa_.get()), 1);
  EXPECT_EQ(c->key, &c->pkeys[SSL_PKEY_RSA]);
  EXPECT_EQ(c->pkeys[SSL_PKEY_ECC].x509, ec_.get());
  EXPECT_EQ(c->pkeys[SSL_PKEY_ECC].privatekey, ec_key_.get());
}

// A certificate for another key empties the slot's key; a key for another
// certificate is refused and changes nothing.
TEST_F(Pairs, Mismatches) {
  CERT_PKEY &slot = ctx_->cert->pkeys[SSL_PKEY_RSA];
  ASSERT_EQ(SSL_CTX_use_PrivateKey(ctx_.get(), rsa_key_.get()), 1);
  // The call succeeds and queues no error although it drops the key, so a caller learns of the
  // loss only by looking at the slot.
  EXPECT_EQ(SSL_CTX_use_certificate(ctx_.get(), other_.get()), 1);
  EXPECT_EQ(slot.x509, other_.get());
  EXPECT_EQ(slot.privatekey, nullptr);
  EXPECT_EQ(ERR_peek_error(), 0u);

  EXPECT_EQ(SSL_CTX_use_PrivateKey(ctx_.get(), rsa_key_.get()), 0);
  EXPECT_NE(ERR_peek_error(), 0u);
  ERR_clear_error();
  EXPECT_EQ(slot.privatekey, nullptr);
  // The refused key leaves the slot usable: the key that fits the installed certificate is
  // accepted straight afterwards.
  EXPECT_EQ(SSL_CTX_use_PrivateKey(ctx_.get(), other_key_.get()), 1);
  EXPECT_EQ(slot.privatekey, other_key_.get());
}

TEST_F(Pairs, CertificateAndKeyTogether) {
  CERT *c = ctx_->cert;
  KORVANE_STACK_OF(X509) *chain = sk_X509_new_null();
  sk_X509_push(chain, other_.get());
  // Override is 0, which is enough while the slot is still empty.
  ASSERT_EQ(SSL_CTX_use_cert_and_key(ctx_.get(), rsa_.get(), rsa_key_.get(), chain, 0), 1);
  EXPECT_EQ(c->key, &c->pkeys[SSL_PKEY_RSA]);
  ASSERT_NE(c->key->chain, nullptr);
  // The record makes its own stack and shares the certificates in it, so the test can free its
  // stack and the fixture keeps its reference.
  EXPECT_NE(c->key->chain, chain);
  EXPECT_EQ(sk_X509_value(c->key->chain, 0), other_.get());
  sk_X509_free(chain);

  // The same pair is refused the second time because the slot is now occupied and override is 0.
  EXPECT_EQ(SSL_CTX_use_cert_and_key(ctx_.get(), rsa_.get(), rsa_key_.get(), nullptr, 0), 0);
  EXPECT_EQ(qtest::one_error(), (qtest::OneError{ERR_LIB_SSL, SSL_R_NOT_REPLACING_CERTIFICATE, ""}));
  // Override allows replacing but does not lift the check: a key that does not fit is an error
  // here, whereas loading a certificate alone drops the old key.
  EXPECT_EQ(SSL_CTX_use_cert_and_key(ctx_.get(), rsa_.get(), other_key_.get(), nullptr, 1), 0);
  EXPECT_EQ(qtest::one_error(), (qtest::OneError{ERR_LIB_SSL, SSL_R_PRIVATE_KEY_MISMATCH, ""}));
  // With override and no key the certificate's public key takes the key's place.
  ASSERT_EQ(SSL_CTX_use_cert_and_key(ctx_.get(), rsa_.get(), nullptr, nullptr, 1), 1);
  // The null chain replaces the earlier one, so overriding without a chain removes it.
  EXPECT_EQ(c->key->chain, nullptr);
  ASSERT_NE(c->key->privatekey, nullptr);
  EXPECT_EQ(EVP_PKEY_eq(c->key->privatekey, X509_get0_public_key(rsa_.get())), 1);

  EXPECT_EQ(SSL_use_cert_and_key(ssl_.get(), ec_.get(), ec_key_.get(), nullptr, 0), 1);
  EXPECT_EQ(sc()->cert->key, &sc()->cert->pkeys[SSL_PKEY_ECC]);
}

using ChainFile = CertTest;

TEST_F(ChainFile, ThreeCertificates) {
  const std::string f = cert_fixture("chain3.pem");
  ASSERT_EQ(SSL_CTX_use_certificate_chain_file(ctx_.get(), f.c_str()), 1);
  // This points at the slot itself, so after the second load below it shows the new contents.
  CERT_PKEY *k = ctx_->cert->key;
  EXPECT_EQ(k, &ctx_->cert->pkeys[SSL_PKEY_RSA]);
  ASSERT_NE(k->x509, nullptr);
  X509Ptr leaf(read_cert(verify_fixture("rsa_leaf.pem"))), inter(read_cert(verify_fixture("rsa_int.pem"))),
      root(read_cert(verify_fixture("rsa_root.pem")));
  EXPECT_EQ(X509_compare_certs(k->x509, leaf.get()), 0);
  // The first certificate in the file goes into the slot, and the other two form the chain in file
  // order.
  ASSERT_EQ(sk_X509_num(k->chain), 2);
  EXPECT_EQ(X509_compare_certs(sk_X509_value(k->chain, 0), inter.get()), 0);
  EXPECT_EQ(X509_compare_certs(sk_X509_value(k->chain, 1), root.get()), 0);
  EXPECT_EQ(ERR_peek_error(), 0u);
  // Loaded again, the chain is replaced, not extended; on a connection too.
  ASSERT_EQ(SSL_CTX_use_certificate_chain_file(ctx_.get(), f.c_str()), 1);
  // Appending would give four entries here.
  EXPECT_EQ(sk_X509_num(k->chain), 2);
  ASSERT_EQ(SSL_use_certificate_chain_file(ssl_.get(), f.c_str()), 1);
  EXPECT_EQ(sk_X509_num(sc()->cert->key->chain), 2);
}

// A chain file is not loaded as a whole or not at all: the first certificate is installed before
// the second is read, so a return of 0 can still leave a new leaf without a chain.
TEST_F(ChainFile, CorruptSecondBlockAfterTheFirst) {
  const std::string f = cert_fixture("chain_bad2.pem");
  EXPECT_EQ(SSL_CTX_use_certificate_chain_file(ctx_.get(), f.c_str()), 0);
  EXPECT_NE(ERR_peek_error(), 0u);
  ERR_clear_error();
  CERT_PKEY *k = ctx_->cert->key;
  EXPECT_NE(k->x509, nullptr);
  EXPECT_EQ(k->chain, nullptr);
  // A file without a certificate installs nothing.
  const std::string none = cert_fixture("no_certs.pem");
  // The failed load above left its leaf in the RSA slot, so the current slot is moved to one that
  // is still empty before the next file is tried.
  ctx_->cert->key = &ctx_->cert->pkeys[SSL_PKEY_ECC];
  EXPECT_EQ(SSL_CTX_use_certificate_chain_file(ctx_.get(), none.c_str()), 0);
  EXPECT_EQ(qtest::take_last_reason(), ERR_GET_REASON(ERR_R_PEM_LIB));
  EXPECT_EQ(ctx_->cert->pkeys[SSL_PKEY_ECC].x509, nullptr);
}

}  // namespace
