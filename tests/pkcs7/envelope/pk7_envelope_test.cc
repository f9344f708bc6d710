// Enveloped data under AES-256-CBC: the independent encoder's message
// decrypts here and ours decrypts there; a key that is not the
// recipient's gives garbage or a padding failure with no key-decryption
// error; signed-and-enveloped data reads back its content and signature,
// and with a wrong key its decryption fails.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "include/korvane/err.h"
#include "tests/pkcs7/pk7_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

using qtest::BioPtr;
using qtest::Bytes;
using qtest::P7Ptr;

struct Party {
  qtest::CertPtr cert;
  qtest::Pkey key;
};

Party party(const std::string &name) {
  return {qtest::load_cert("pkcs7/" + name + "_cert.der"), qtest::load_key("pkcs7/" + name + "_key.der")};
}

// Decrypts; the plaintext, and the result.
int decrypt(PKCS7 *p7, EVP_PKEY *key, X509 *cert, Bytes *plain) {
  BioPtr out = qtest::new_mem();
  const int ok = PKCS7_decrypt(p7, key, cert, out.get(), 0);
  *plain = qtest::mem_bytes(out.get());
  return ok;
}

P7Ptr encrypt_for(const Party &p, const Bytes &content) {
  KORVANE_STACK_OF(X509) *certs = sk_X509_new_null();
  sk_X509_push(certs, p.cert.get());
  BioPtr in = qtest::mem_of(content);
  P7Ptr p7(PKCS7_encrypt(certs, in.get(), EVP_aes_256_cbc(), PKCS7_BINARY));
  sk_X509_free(certs);
  return p7;
}

// Nothing on the queue from the key step: no error of the RSA or key
// libraries.
bool no_key_error() {
  for (unsigned long e; (e = ERR_get_error()) != 0;)
    if (ERR_GET_LIB(e) == ERR_LIB_RSA || ERR_GET_LIB(e) == ERR_LIB_EVP) return false;
  return true;
}

TEST(Pkcs7Envelope, IndependentMessageDecryptsHere) {
  const Party me = party("signer");
  P7Ptr p7 = qtest::load_p7("pkcs7/python_enveloped.der");
  ASSERT_NE(p7, nullptr);
  Bytes plain;
  EXPECT_EQ(decrypt(p7.get(), me.key.get(), me.cert.get(), &plain), 1);
  EXPECT_EQ(plain, qtest::read_vector("pkcs7/content.txt"));
  EXPECT_EQ(decrypt(p7.get(), me.key.get(), nullptr, &plain), 1);
  EXPECT_EQ(plain, qtest::read_vector("pkcs7/content.txt"));
}

TEST(Pkcs7Envelope, OursRoundTripsAndHoldsItsStructure) {
  const Party me = party("signer");
  const Bytes content = qtest::read_vector("pkcs7/content.txt");
  P7Ptr made = encrypt_for(me, content);
  ASSERT_NE(made, nullptr);
  P7Ptr p7 = qtest::decode_p7(qtest::p7_der(made.get()));
  ASSERT_NE(p7, nullptr);
  const PKCS7_ENVELOPE *env = p7->d.enveloped;
  EXPECT_EQ(ASN1_INTEGER_get(env->version), 0);
  ASSERT_EQ(sk_PKCS7_RECIP_INFO_num(env->recipientinfo), 1);
  EXPECT_EQ(OBJ_obj2nid(env->enc_data->algorithm->algorithm), EVP_CIPHER_get_type(EVP_aes_256_cbc()));
  EXPECT_EQ(ASN1_STRING_length(env->enc_data->enc_data), 32);
  Bytes plain;
  EXPECT_EQ(decrypt(p7.get(), me.key.get(), me.cert.get(), &plain), 1);
  EXPECT_EQ(plain, content);
}

#ifdef QUORIX_SYSTEM_PYTHON3
TEST(Pkcs7Envelope, OursDecryptsWithTheIndependentDecoder) {
  const Party me = party("signer");
  const Bytes content = qtest::read_vector("pkcs7/content.txt");
  P7Ptr p7 = encrypt_for(me, content);
  ASSERT_NE(p7, nullptr);
  qtest::TempFolder dir("pk7_env");
  const std::string msg = (dir.path() / "msg.der").string();
  const Bytes der = qtest::p7_der(p7.get());
  std::ofstream(msg, std::ios::binary).write(reinterpret_cast<const char *>(der.data()), static_cast<long>(der.size()));
  const std::string vectors = std::string(QUORIX_VECTORS_DIR) + "/pkcs7/";
  const std::string cmd = std::string(QUORIX_SYSTEM_PYTHON3) + " " + vectors + "make_enveloped.py decrypt " + vectors +
                          "signer_key.der " + msg + " 2>&1";
  FILE *peer = popen(cmd.c_str(), "r");
  ASSERT_NE(peer, nullptr);
  std::string out;
  for (int ch; (ch = std::fgetc(peer)) != EOF;) out += static_cast<char>(ch);
  const int rc = pclose(peer);
  if (out.find("No module named") != std::string::npos) GTEST_SKIP() << "python3-asn1crypto is not installed";
  EXPECT_EQ(rc, 0) << out;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  EXPECT_EQ(qtest::unhex(out), content);
}
#endif

TEST(Pkcs7Envelope, WrongKeyGivesNoKeyError) {
  const Party me = party("signer");
  const Party other = party("other");
  const Bytes content = qtest::read_vector("pkcs7/content.txt");
  P7Ptr p7 = encrypt_for(me, content);
  ASSERT_NE(p7, nullptr);
  // Tried with every recipient in turn (no certificate named), the wrong
  // key yields a random content key: a padding failure, or rarely garbage.
  for (int round = 0; round < 4; ++round) {
    ERR_clear_error();
    Bytes plain;
    const int ok = decrypt(p7.get(), other.key.get(), nullptr, &plain);
    EXPECT_NE(plain, content);
    if (ok == 0) {
      EXPECT_EQ(qtest::last_pkcs7_reason(), 0);
    }
    EXPECT_TRUE(no_key_error()) << round;
  }
  // Naming a certificate that is not a recipient's is refused outright.
  ERR_clear_error();
  Bytes plain;
  EXPECT_EQ(decrypt(p7.get(), other.key.get(), other.cert.get(), &plain), 0);
  EXPECT_EQ(qtest::last_pkcs7_reason(), PKCS7_R_DECRYPT_ERROR);
  ERR_clear_error();
}

// Signed-and-enveloped data, built through the setters and the write chain.
P7Ptr signed_and_enveloped(const Party &signer, const Party &recipient, const Bytes &content) {
  P7Ptr p7(PKCS7_new());
  if (PKCS7_set_type(p7.get(), 24) == 0 ||
      PKCS7_set_cipher(p7.get(), EVP_aes_256_cbc()) == 0 ||
      PKCS7_add_recipient(p7.get(), recipient.cert.get()) == nullptr ||
      PKCS7_add_signature(p7.get(), signer.cert.get(), signer.key.get(), EVP_sha256()) == nullptr ||
      PKCS7_add_certificate(p7.get(), signer.cert.get()) == 0)
    return nullptr;
  BIO *chain = PKCS7_dataInit(p7.get(), nullptr);
  if (chain == nullptr) return nullptr;
  const bool ok = BIO_write(chain, content.data(), static_cast<int>(content.size())) == static_cast<int>(content.size()) &&
                  BIO_flush(chain) > 0 && PKCS7_dataFinal(p7.get(), chain) == 1;
  BIO_free_all(chain);
  return ok ? qtest::decode_p7(qtest::p7_der(p7.get())) : nullptr;
}

TEST(Pkcs7Envelope, SignedAndEnvelopedReadsBackAndFailsWithAWrongKey) {
  const Party me = party("signer");
  const Party other = party("other");
  const Bytes content = qtest::read_vector("pkcs7/content.txt");
  P7Ptr p7 = signed_and_enveloped(me, me, content);
  ASSERT_NE(p7, nullptr);
  Bytes plain;
  EXPECT_EQ(decrypt(p7.get(), me.key.get(), me.cert.get(), &plain), 1);
  EXPECT_EQ(plain, content);

  // The content read through the decryption chain carries the signature.
  BIO *chain = PKCS7_dataDecode(p7.get(), me.key.get(), nullptr, me.cert.get());
  ASSERT_NE(chain, nullptr);
  unsigned char buf[256];
  while (BIO_read(chain, buf, sizeof(buf)) > 0) {
  }
  PKCS7_SIGNER_INFO *si = sk_PKCS7_SIGNER_INFO_value(PKCS7_get_signer_info(p7.get()), 0);
  EXPECT_EQ(PKCS7_signatureVerify(chain, p7.get(), si, me.cert.get()), 1);
  BIO_free_all(chain);

  // Behind the digest filters the cipher's verdict still counts: a wrong
  // key fails (a random key passes the padding check once in 256 tries, so
  // one of several tries must fail, and none may give the content).
  int failures = 0;
  for (int round = 0; round < 6; ++round) {
    ERR_clear_error();
    const int ok = decrypt(p7.get(), other.key.get(), nullptr, &plain);
    EXPECT_NE(plain, content);
    if (ok == 0) ++failures;
  }
  EXPECT_GT(failures, 0);
  ERR_clear_error();
}

TEST(Pkcs7Envelope, CipherWithoutIdentifierIsRefused) {
  const Party me = party("signer");
  KORVANE_STACK_OF(X509) *certs = sk_X509_new_null();
  sk_X509_push(certs, me.cert.get());
  const Bytes content = qtest::text_bytes("x");
  BioPtr in = qtest::mem_of(content);
  ERR_clear_error();
  EXPECT_EQ(PKCS7_encrypt(certs, in.get(), EVP_enc_null(), 0), nullptr);
  sk_X509_free(certs);
  unsigned long first = ERR_get_error();
  EXPECT_EQ(ERR_GET_REASON(first), PKCS7_R_CIPHER_HAS_NO_OBJECT_IDENTIFIER);
  EXPECT_EQ(qtest::last_pkcs7_reason(), PKCS7_R_ERROR_SETTING_CIPHER);
  ERR_clear_error();
}

}  // namespace
