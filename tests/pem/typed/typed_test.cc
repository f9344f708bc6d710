// The typed PEM readers and writers over RFC 7468's certificate and
// certtool's keys: which block each takes, what each writes, the legacy
// key objects through the whole-key reader, DH parameters under both
// names, and the base64 signature.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "include/korvane/bio.h"
#include "include/korvane/bn.h"
#include "include/korvane/crypto.h"
#include "include/korvane/dh.h"
#include "include/korvane/dsa.h"
#include "include/korvane/ec.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/pem.h"
#include "include/korvane/rsa.h"
#include "include/korvane/stack.h"
#include "include/korvane/x509.h"
#include "tests/pem/pem_support.h"
#include "tests/support/err_records.h"
#include "tests/support/kat_file.h"
#include "tests/support/pkey_owners.h"

namespace {

using qtest::pem::bio_text;

std::string key_file(const std::string &name) {
  std::ifstream in(std::string(QUORIX_VECTORS_DIR) + "/pem_keys/" + name, std::ios::binary);
  if (!in) throw qtest::KatError("cannot open " + name);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct BioFree {
  void operator()(BIO *b) const { BIO_free(b); }
};
using Bio = std::unique_ptr<BIO, BioFree>;

// A stream holding its own copy of the text.
Bio mem_of(const std::string &text) {
  Bio b(BIO_new(BIO_s_mem()));
  BIO_write(b.get(), text.data(), static_cast<int>(text.size()));
  BIO_set_mem_eof_return(b.get(), 0);
  return b;
}

template <class Write>
std::string written(Write write) {
  Bio out(BIO_new(BIO_s_mem()));
  if (write(out.get()) != 1) return {};
  return bio_text(out.get());
}

std::string first_line(const std::string &pem) { return pem.substr(0, pem.find('\n')); }

// The text with its BEGIN and END names replaced.
std::string relabel(std::string pem, const std::string &from, const std::string &to) {
  for (const char *line : {"-----BEGIN ", "-----END "}) {
    const size_t at = pem.find(line + from + "-----");
    if (at != std::string::npos) pem.replace(at + strlen(line), from.size(), to);
  }
  return pem;
}

const BIGNUM *rsa_n(const RSA *r) {
  const BIGNUM *n = nullptr;
  RSA_get0_key(r, &n, nullptr, nullptr);
  return n;
}

const BIGNUM *dsa_p(const DSA *d) {
  const BIGNUM *p = nullptr;
  DSA_get0_pqg(d, &p, nullptr, nullptr);
  return p;
}

class PemTyped : public ::testing::Test {
 protected:
  void SetUp() override { ERR_clear_error(); }
  void TearDown() override {
    EXPECT_EQ(ERR_peek_error(), 0u) << "errors left on the queue";
    ERR_clear_error();
  }
};

TEST_F(PemTyped, CertificatesSkipOtherBlocksAndWriteTheirOwnName) {
  const std::string cert = qtest::pem::vector_file("rfc7468_certificate.pem");
  Bio in = mem_of(key_file("rsa.pem") + cert);
  X509 *x = PEM_read_bio_X509(in.get(), nullptr, nullptr, nullptr);
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(written([&](BIO *b) { return PEM_write_bio_X509(b, x); }), cert);
  // Reading with trust also takes a plain block; writing names the trust.
  Bio again = mem_of(cert);
  X509 *aux = PEM_read_bio_X509_AUX(again.get(), nullptr, nullptr, nullptr);
  ASSERT_NE(aux, nullptr);
  const std::string trusted = written([&](BIO *b) { return PEM_write_bio_X509_AUX(b, aux); });
  EXPECT_EQ(first_line(trusted), "-----BEGIN TRUSTED CERTIFICATE-----");
  // "X509 CERTIFICATE" stands for "CERTIFICATE".
  Bio old = mem_of(relabel(cert, "CERTIFICATE", "X509 CERTIFICATE"));
  X509 *reused = x;
  EXPECT_EQ(PEM_read_bio_X509(old.get(), &reused, nullptr, nullptr), x);
  X509_free(aux);
  X509_free(x);
  // A stream without one names what it expected.
  Bio none = mem_of(key_file("rsa.pem"));
  EXPECT_EQ(PEM_read_bio_X509(none.get(), nullptr, nullptr, nullptr), nullptr);
  const auto errs = qtest::drain_errors();
  ASSERT_FALSE(errs.empty());
  EXPECT_EQ(ERR_GET_REASON(errs.back().code), PEM_R_NO_START_LINE);
  EXPECT_EQ(errs.back().data, "Expecting: CERTIFICATE");
}

// A certificate sequence shares the certificate's name; a public-key info
// writes back as certtool wrote it.
TEST_F(PemTyped, CertificateSequenceAndPublicKeyInfoRoundTrip) {
  const std::string cert = qtest::pem::vector_file("rfc7468_certificate.pem");
  Bio in = mem_of(cert);
  X509 *x = PEM_read_bio_X509(in.get(), nullptr, nullptr, nullptr);
  ASSERT_NE(x, nullptr);
  NETSCAPE_CERT_SEQUENCE *seq = NETSCAPE_CERT_SEQUENCE_new();
  ASSERT_NE(seq, nullptr);
  KORVANE_STACK *certs = KORVANE_sk_new_null();
  ASSERT_GT(KORVANE_sk_push(certs, x), 0);
  seq->certs = reinterpret_cast<decltype(seq->certs)>(certs);
  const std::string pem = written([&](BIO *b) { return PEM_write_bio_NETSCAPE_CERT_SEQUENCE(b, seq); });
  EXPECT_EQ(first_line(pem), "-----BEGIN CERTIFICATE-----");
  Bio seq_in = mem_of(pem);
  NETSCAPE_CERT_SEQUENCE *back = PEM_read_bio_NETSCAPE_CERT_SEQUENCE(seq_in.get(), nullptr, nullptr, nullptr);
  ASSERT_NE(back, nullptr);
  const auto *got = reinterpret_cast<const KORVANE_STACK *>(back->certs);
  ASSERT_EQ(KORVANE_sk_num(got), 1);
  EXPECT_EQ(written([&](BIO *b) { return PEM_write_bio_X509(b, static_cast<X509 *>(KORVANE_sk_value(got, 0))); }),
            cert);
  NETSCAPE_CERT_SEQUENCE_free(back);
  NETSCAPE_CERT_SEQUENCE_free(seq);

  const std::string spki = key_file("ed25519_pub.pem");
  Bio spki_in = mem_of(spki);
  X509_PUBKEY *pub = PEM_read_bio_X509_PUBKEY(spki_in.get(), nullptr, nullptr, nullptr);
  ASSERT_NE(pub, nullptr);
  EXPECT_EQ(written([&](BIO *b) { return PEM_write_bio_X509_PUBKEY(b, pub); }), spki);
  X509_PUBKEY_free(pub);
}

TEST_F(PemTyped, LegacyKeyObjectsReadThroughTheWholeKeyReader) {
  Bio rsa_in = mem_of(key_file("rsa_pkcs8.pem"));
  RSA *rsa = PEM_read_bio_RSAPrivateKey(rsa_in.get(), nullptr, nullptr, nullptr);
  ASSERT_NE(rsa, nullptr);
  const std::string rsa_pem = written([&](BIO *b) {
    return PEM_write_bio_RSAPrivateKey(b, rsa, nullptr, nullptr, 0, nullptr, nullptr);
  });
  EXPECT_EQ(rsa_pem, key_file("rsa.pem"));
  // The public forms, both of them, round trip.
  for (auto write : {PEM_write_bio_RSAPublicKey, PEM_write_bio_RSA_PUBKEY}) {
    const std::string pub = written([&](BIO *b) { return write(b, rsa); });
    Bio in = mem_of(pub);
    RSA *back = write == PEM_write_bio_RSA_PUBKEY ? PEM_read_bio_RSA_PUBKEY(in.get(), nullptr, nullptr, nullptr)
                                                  : PEM_read_bio_RSAPublicKey(in.get(), nullptr, nullptr, nullptr);
    ASSERT_NE(back, nullptr) << first_line(pub);
    EXPECT_EQ(BN_cmp(rsa_n(back), rsa_n(rsa)), 0);
    RSA_free(back);
  }
  EXPECT_EQ(written([&](BIO *b) { return PEM_write_bio_RSA_PUBKEY(b, rsa); }), key_file("rsa_pub.pem"));
  RSA_free(rsa);

  Bio ec_in = mem_of(key_file("p256.pem"));
  EC_KEY *ec = nullptr;
  ASSERT_NE(PEM_read_bio_ECPrivateKey(ec_in.get(), &ec, nullptr, nullptr), nullptr);
  ASSERT_NE(ec, nullptr);
  EXPECT_EQ(written([&](BIO *b) { return PEM_write_bio_EC_PUBKEY(b, ec); }), key_file("p256_pub.pem"));
  const std::string params = written([&](BIO *b) { return PEM_write_bio_ECPKParameters(b, EC_KEY_get0_ec_group(ec)); });
  Bio params_in = mem_of(params);
  EC_GROUP *group = PEM_read_bio_ECPKParameters(params_in.get(), nullptr, nullptr, nullptr);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(EC_GROUP_cmp(group, EC_KEY_get0_ec_group(ec), nullptr), 0);
  EC_GROUP_free(group);
  EC_KEY_free(ec);

  Bio dsa_in = mem_of(key_file("dsa.pem"));
  DSA *dsa = PEM_read_bio_DSAPrivateKey(dsa_in.get(), nullptr, nullptr, nullptr);
  ASSERT_NE(dsa, nullptr);
  EXPECT_EQ(written([&](BIO *b) { return PEM_write_bio_DSA_PUBKEY(b, dsa); }), key_file("dsa_pub.pem"));
  const std::string dsa_params = written([&](BIO *b) { return PEM_write_bio_DSAparams(b, dsa); });
  EXPECT_EQ(first_line(dsa_params), "-----BEGIN DSA PARAMETERS-----");
  Bio dsa_params_in = mem_of(dsa_params);
  DSA *p = PEM_read_bio_DSAparams(dsa_params_in.get(), nullptr, nullptr, nullptr);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(BN_cmp(dsa_p(p), dsa_p(dsa)), 0);
  DSA_free(p);
  DSA_free(dsa);
  // A private key of another kind gives no RSA key.
  Bio ec_again = mem_of(key_file("p256.pem"));
  EXPECT_EQ(PEM_read_bio_RSAPrivateKey(ec_again.get(), nullptr, nullptr, nullptr), nullptr);
  ERR_clear_error();
}

TEST_F(PemTyped, DhParametersReadUnderEitherName) {
  qtest::PkeyCtx ctx(EVP_PKEY_CTX_new_from_name(nullptr, "DH", nullptr));
  EVP_PKEY *key = nullptr;
  ASSERT_NE(ctx, nullptr);
  ASSERT_EQ(EVP_PKEY_paramgen_init(ctx.get()), 1);
  ASSERT_EQ(EVP_PKEY_CTX_set_group_name(ctx.get(), "ffdhe2048"), 1);
  ASSERT_EQ(EVP_PKEY_paramgen(ctx.get(), &key), 1);
  qtest::Pkey owner(key);
  DH *dh = EVP_PKEY_get1_DH(key);
  ASSERT_NE(dh, nullptr);
  const std::string plain = written([&](BIO *b) { return PEM_write_bio_DHparams(b, dh); });
  const std::string x942 = written([&](BIO *b) { return PEM_write_bio_DHxparams(b, dh); });
  EXPECT_EQ(first_line(plain), "-----BEGIN DH PARAMETERS-----");
  EXPECT_EQ(first_line(x942), "-----BEGIN X9.42 DH PARAMETERS-----");
  for (const std::string &pem : {plain, x942}) {
    Bio in = mem_of(pem);
    DH *back = PEM_read_bio_DHparams(in.get(), nullptr, nullptr, nullptr);
    ASSERT_NE(back, nullptr) << first_line(pem);
    const BIGNUM *p = nullptr, *q = nullptr, *g = nullptr, *p0 = nullptr;
    DH_get0_pqg(back, &p, &q, &g);
    DH_get0_pqg(dh, &p0, nullptr, nullptr);
    EXPECT_EQ(BN_cmp(p, p0), 0);
    // Only the X9.42 form carries q.
    if (&pem == &x942) {
      EXPECT_NE(q, nullptr);
    }
    DH_free(back);
  }
  // The plain decoder does not read the X9.42 structure.
  Bio wrong = mem_of(relabel(x942, "X9.42 DH PARAMETERS", "DH PARAMETERS"));
  EXPECT_EQ(PEM_read_bio_DHparams(wrong.get(), nullptr, nullptr, nullptr), nullptr);
  ERR_clear_error();
  DH_free(dh);
}

TEST_F(PemTyped, Pkcs8RecordsAsBlocks) {
  const std::string pem = key_file("rsa_pkcs8.pem");
  Bio in = mem_of(pem);
  PKCS8_PRIV_KEY_INFO *p8 = PEM_read_bio_PKCS8_PRIV_KEY_INFO(in.get(), nullptr, nullptr, nullptr);
  ASSERT_NE(p8, nullptr);
  EXPECT_EQ(written([&](BIO *b) { return PEM_write_bio_PKCS8_PRIV_KEY_INFO(b, p8); }), pem);
  PKCS8_PRIV_KEY_INFO_free(p8);
  const std::string enc = key_file("rsa_pkcs8_enc.pem");
  Bio enc_in = mem_of(enc);
  X509_SIG *sig = PEM_read_bio_PKCS8(enc_in.get(), nullptr, nullptr, nullptr);
  ASSERT_NE(sig, nullptr);
  EXPECT_EQ(written([&](BIO *b) { return PEM_write_bio_PKCS8(b, sig); }), enc);
  X509_SIG_free(sig);
}

TEST_F(PemTyped, SignatureIsOneLineOfBase64) {
  Bio in = mem_of(key_file("rsa.pem"));
  qtest::Pkey key(PEM_read_bio_PrivateKey(in.get(), nullptr, nullptr, nullptr));
  ASSERT_NE(key, nullptr);
  qtest::MdCtx md(EVP_MD_CTX_new());
  const unsigned char data[] = "three signing operations";
  ASSERT_EQ(PEM_SignInit(md.get(), const_cast<EVP_MD *>(EVP_sha256())), 1);
  ASSERT_EQ(PEM_SignUpdate(md.get(), data, sizeof data - 1), 1);
  unsigned char out[4 * ((128 + 2) / 3) + 1];
  unsigned int n = 0;
  ASSERT_EQ(PEM_SignFinal(md.get(), out, &n, key.get()), 1);
  const std::string text(reinterpret_cast<char *>(out), n);
  EXPECT_EQ(n, 4u * ((128 + 2) / 3));
  EXPECT_EQ(text.find('\n'), std::string::npos);
  unsigned char sig[132];
  const int len = EVP_DecodeBlock(sig, out, static_cast<int>(n));
  ASSERT_GE(len, 128);
  qtest::MdCtx verify(EVP_MD_CTX_new());
  ASSERT_EQ(EVP_DigestInit_ex(verify.get(), EVP_sha256(), nullptr), 1);
  ASSERT_EQ(EVP_DigestUpdate(verify.get(), data, sizeof data - 1), 1);
  EXPECT_EQ(EVP_VerifyFinal(verify.get(), sig, 128, key.get()), 1);
}

}  // namespace
