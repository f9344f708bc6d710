// CertificateVerify against RFC 8448: the servers' signatures of sections
// 3 (RSA-PSS) and 6 (ECDSA) verify over the trace's transcript, the signed
// content is the trace's byte for byte, our own signature with the
// section 3 key verifies over that same content, and every refusal gives
// its alert and drops the raw transcript.
#include <cstring>

#include "include/korvane/pem.h"
#include "include/korvane/rsa.h"
#include "include/korvane/x509.h"
#include "ssl/ssl_sigalgs.h"
#include "tests/ssl/statem_clnt/statem_test_support.h"

namespace {

using namespace qtest;

KatCase trace(const char *name) { return qtest::kat_case("statem/cert_verify.txt", name); }

// The first certificate of a TLS 1.3 Certificate message.
X509 *first_certificate(const Bytes &msg) {
  const size_t len = (size_t{msg[8]} << 16) | (size_t{msg[9]} << 8) | msg[10];
  const unsigned char *p = msg.data() + 11;
  return d2i_X509(nullptr, &p, static_cast<long>(len));
}

// A TLS 1.3 connection that has read the server's flight up to its
// Certificate, with the hash the CertificateVerify signs saved.
void read_up_to_certificate(KsConnection &c, const KatCase &k, int state) {
  SSL_CONNECTION *s = c.get();
  c.use_suite("TLS_AES_128_GCM_SHA256");
  ASSERT_EQ(ssl3_init_finished_mac(s), 1);
  qtest::feed(s, unhex(k["ClientHello"]));
  qtest::feed(s, unhex(k["ServerHello"]));
  ASSERT_EQ(tls13_setup_key_block(s), 1);
  ASSERT_EQ(ssl3_digest_cached_records(s, 1), 1);
  for (const char *m : {"EncryptedExtensions", "CertificateRequest", "Certificate"})
    if (k.has(m)) qtest::feed(s, unhex(k[m]));
  ASSERT_EQ(ssl_handshake_hash(s, s->s3.tmp.cert_verify_hash, EVP_MAX_MD_SIZE, &s->s3.tmp.cert_verify_hash_len), 1);
  s->session->peer = first_certificate(unhex(k["Certificate"]));
  ASSERT_NE(s->session->peer, nullptr);
  s->statem.hand_state = state;
  // The raw transcript a CertificateVerify drops in every case.
  if (s->s3.handshake_buffer == nullptr) s->s3.handshake_buffer = BIO_new(BIO_s_mem());
}

// Section 3's server key in the RSA slot, signing with rsa_pss_rsae_sha256.
EVP_PKEY *sign_with_section3_key(KsConnection &c) {
  BIO *kb = BIO_new_file(QUORIX_VECTORS_DIR "/ssl/statem/rfc8448_server_key.pem", "r");
  EVP_PKEY *key = kb != nullptr ? PEM_read_bio_PrivateKey(kb, nullptr, nullptr, nullptr) : nullptr;
  BIO_free(kb);
  CERT_PKEY *slot = &c->cert->pkeys[SSL_PKEY_RSA];
  slot->privatekey = key;
  c->s3.tmp.cert = slot;
  c->s3.tmp.sigalg = tls1_lookup_sigalg(c.ctx(), 0x0804);
  return c->s3.tmp.sigalg != nullptr ? key : nullptr;
}

// Our CertificateVerify with that key: scheme, length, a 1024-bit
// signature, and the raw transcript gone.
void sign_own(KsConnection &c, EVP_PKEY *&key, Bytes &body) {
  key = sign_with_section3_key(c);
  ASSERT_NE(key, nullptr);
  qtest::Written w;
  ASSERT_EQ(tls_construct_cert_verify(c.get(), w.pkt()), KRVN_CONSTRUCT_SUCCESS);
  EXPECT_EQ(c->s3.handshake_buffer, nullptr);
  body = w.bytes();
  ASSERT_EQ(body.size(), 4u + 128u);
}

// The body's RSA-PSS signature (SHA-256, 32-byte salt) checked over the
// content with the envelope calls.
bool pss_verifies(EVP_PKEY *key, const Bytes &body, const Bytes &content) {
  EVP_MD_CTX *md = EVP_MD_CTX_new();
  EVP_PKEY_CTX *pctx = nullptr;
  const bool ok = EVP_DigestVerifyInit_ex(md, &pctx, "SHA256", nullptr, nullptr, key, nullptr) == 1 &&
                  EVP_PKEY_CTX_set_rsa_pad_mode(pctx, RSA_PKCS1_PSS_PADDING) > 0 &&
                  EVP_PKEY_CTX_set_rsa_pss_saltlen(pctx, 32) > 0 &&
                  EVP_DigestVerify(md, body.data() + 4, body.size() - 4, content.data(), content.size()) == 1;
  EVP_MD_CTX_free(md);
  return ok;
}

TEST(CertificateVerify, Rfc8448ServerSignaturesVerify) {
  for (const char *name : {"simple 1-RTT", "client authentication"}) {
    SCOPED_TRACE(name);
    const KatCase k = trace(name);
    KsConnection c(tlsv1_3_client_method(), TLS1_3_VERSION);
    read_up_to_certificate(c, k, KRVN_HS_CR_CERTIFICATE_VERIFY);
    SSL_CONNECTION *s = c.get();

    // 64 spaces, "TLS 1.3, server CertificateVerify", a zero byte, the
    // hash: 98 bytes and 32.
    unsigned char tbs[TLS13_TBS_PREAMBLE_SIZE + EVP_MAX_MD_SIZE];
    void *data = nullptr;
    size_t len = 0;
    ASSERT_EQ(get_cert_verify_tbs_data(s, tbs, &data, &len), 1);
    EXPECT_EQ(len, 98u + 32u);
    EXPECT_EQ(qtest::bytes_of(static_cast<unsigned char *>(data), len), unhex(k["MessageToSign"]));

    const Bytes cv = unhex(k["CertificateVerify"]);
    PACKET body = qtest::body_of(cv);
    EXPECT_EQ(tls_process_cert_verify(s, &body), KRVN_PROCESS_CONTINUE_READING);
    EXPECT_EQ(s->s3.handshake_buffer, nullptr);
    EXPECT_EQ(s->s3.tmp.peer_sigalg->sigalg, (cv[4] << 8) | cv[5]);
  }
}

TEST(CertificateVerify, Tls13ClientAskedForACertificateChoosesItNow) {
  const KatCase k = trace("client authentication");
  KsConnection c(tlsv1_3_client_method(), TLS1_3_VERSION);
  read_up_to_certificate(c, k, KRVN_HS_CR_CERTIFICATE_VERIFY);
  c->s3.tmp.cert_req = 1;
  const Bytes cv = unhex(k["CertificateVerify"]);
  PACKET body = qtest::body_of(cv);
  EXPECT_EQ(tls_process_cert_verify(c.get(), &body), KRVN_PROCESS_CONTINUE_PROCESSING);
}

TEST(CertificateVerify, EachRefusalWithItsAlert) {
  const KatCase k = trace("simple 1-RTT");
  const Bytes cv = unhex(k["CertificateVerify"]);
  const Bytes good(cv.begin() + SSL3_HM_HEADER_LENGTH, cv.end());
  Bytes flipped = good;
  flipped[flipped.size() / 2] ^= 0x01;  // inside the signature
  Bytes pkcs1 = good;  // rsa_pkcs1_sha256: no TLS 1.3 scheme
  pkcs1[1] = 0x01;
  pkcs1[0] = 0x04;
  Bytes long_prefix = good;
  long_prefix[3]++;
  Bytes trailing = good;
  trailing.push_back(0);
  struct Case {
    const char *what;
    Bytes body;
    bool peer;
    Refusal refusal;
  };
  const Case cases[] = {
      {"signature altered", flipped, true, {SSL_AD_DECRYPT_ERROR, SSL_R_BAD_SIGNATURE}},
      {"no whole scheme", {0x08}, true, {SSL_AD_DECODE_ERROR, SSL_R_BAD_PACKET}},
      {"scheme refused", pkcs1, true, {SSL_AD_ILLEGAL_PARAMETER, SSL_R_WRONG_SIGNATURE_TYPE}},
      {"length beyond the body", long_prefix, true, {SSL_AD_DECODE_ERROR, SSL_R_LENGTH_MISMATCH}},
      {"bytes after the signature", trailing, true, {SSL_AD_DECODE_ERROR, SSL_R_LENGTH_MISMATCH}},
      {"no peer key", good, false, {SSL_AD_INTERNAL_ERROR, common(ERR_R_INTERNAL_ERROR)}},
  };
  for (const Case &t : cases) {
    SCOPED_TRACE(t.what);
    KsConnection c(tlsv1_3_client_method(), TLS1_3_VERSION);
    read_up_to_certificate(c, k, KRVN_HS_CR_CERTIFICATE_VERIFY);
    if (!t.peer) {
      X509_free(c->session->peer);
      c->session->peer = nullptr;
    }
    PACKET body = qtest::reader(t.body);
    ERR_clear_error();
    EXPECT_EQ(tls_process_cert_verify(c.get(), &body), KRVN_PROCESS_ERROR);
    EXPECT_EQ(qtest::refusal(c.get()), t.refusal);
    EXPECT_EQ(c->s3.handshake_buffer, nullptr);
  }
}

// Below TLS 1.2 only a GOST key's 64-byte signature may come bare; the
// same bytes from an RSA key are read with a length, which does not fit.
TEST(CertificateVerify, BareSixtyFourBytesFromAnRsaKeyAreALengthMismatch) {
  const KatCase k = trace("simple 1-RTT");
  KsConnection c(tlsv1_client_method(), TLS1_VERSION);
  c.use_suite("TLS_RSA_WITH_AES_128_CBC_SHA");
  // MD5 and SHA-1 together, the only TLS 1.0 signature, needs level 0.
  c->cert->sec_level = 0;
  ASSERT_EQ(ssl3_init_finished_mac(c.get()), 1);
  qtest::feed(c.get(), Bytes({1, 0, 0, 0}));
  c->session->peer = first_certificate(unhex(k["Certificate"]));
  const Bytes body(64, 0x11);
  PACKET pkt = qtest::reader(body);
  ERR_clear_error();
  EXPECT_EQ(tls_process_cert_verify(c.get(), &pkt), KRVN_PROCESS_ERROR);
  EXPECT_EQ(qtest::refusal(c.get()), (Refusal{SSL_AD_DECODE_ERROR, SSL_R_LENGTH_MISMATCH}));
}

// Our RSA-PSS signature with section 3's server key, checked here with the
// envelope calls over the trace's signed content.
TEST(CertificateVerify, OwnRsaPssSignatureCoversTheTracesContent) {
  const KatCase k = trace("simple 1-RTT");
  KsConnection c(tlsv1_3_server_method(), TLS1_3_VERSION);
  c->server = 1;
  read_up_to_certificate(c, k, KRVN_HS_SW_CERTIFICATE_VERIFY);
  EVP_PKEY *key = nullptr;
  Bytes body;
  ASSERT_NO_FATAL_FAILURE(sign_own(c, key, body));
  EXPECT_EQ(Bytes(body.begin(), body.begin() + 4), Bytes({0x08, 0x04, 0x00, 0x80}));

  EXPECT_TRUE(pss_verifies(key, body, unhex(k["MessageToSign"])));
}

// Below TLS 1.3 the signature covers every raw handshake message so far,
// and the raw transcript goes once it is signed; with nothing kept there is
// nothing to sign.
TEST(CertificateVerify, Tls12SignsTheRawTranscript) {
  const KatCase k = trace("simple 1-RTT");
  KsConnection c(tlsv1_2_client_method(), TLS1_2_VERSION);
  SSL_CONNECTION *s = c.get();
  c.use_suite("TLS_ECDHE_RSA_WITH_AES_128_GCM_SHA256");
  s->statem.hand_state = KRVN_HS_CW_CERTIFICATE_VERIFY;
  unsigned char unused[TLS13_TBS_PREAMBLE_SIZE + EVP_MAX_MD_SIZE];
  void *data = nullptr;
  size_t len = 0;
  ERR_clear_error();
  EXPECT_EQ(get_cert_verify_tbs_data(s, unused, &data, &len), 0);
  EXPECT_EQ(qtest::refusal(s), (Refusal{SSL_AD_INTERNAL_ERROR, common(ERR_R_INTERNAL_ERROR)}));

  KsConnection d(tlsv1_2_client_method(), TLS1_2_VERSION);
  s = d.get();
  d.use_suite("TLS_ECDHE_RSA_WITH_AES_128_GCM_SHA256");
  ASSERT_EQ(ssl3_init_finished_mac(s), 1);
  const Bytes hello = unhex(k["ClientHello"]), server = unhex(k["ServerHello"]);
  qtest::feed(s, hello);
  qtest::feed(s, server);
  s->statem.hand_state = KRVN_HS_CW_CERTIFICATE_VERIFY;
  EVP_PKEY *key = nullptr;
  Bytes body;
  ASSERT_NO_FATAL_FAILURE(sign_own(d, key, body));
  Bytes content = hello;
  content.insert(content.end(), server.begin(), server.end());
  EXPECT_TRUE(pss_verifies(key, body, content));
}

}  // namespace
