// The client's reading of the server's Certificate, its verification, the
// CertificateStatus body, the ServerKeyExchange values of the kinds without
// a signature, ServerHelloDone and the end of the server's first flight:
// what each accepts and, for each refusal, the alert and reason.
#include <gtest/gtest.h>

#include "include/korvane/crypto_str.h"
#include "include/korvane/rsa.h"
#include "include/korvane/sslerr.h"
#include "include/korvane/x509_vfy.h"
#include "ssl/ssl_sigalgs.h"
#include "ssl/statem/statem_clnt.h"
#include "ssl/statem/statem_common.h"
#include "ssl/t1_groups.h"
#include "tests/ssl/clnt_kex/clnt_kex_fixture.h"
#include "tests/support/kat_file.h"

namespace {

using namespace qtest::clnt_kex;

constexpr const char *kEcdheRsa = "TLS_ECDHE_RSA_WITH_AES_128_GCM_SHA256";
constexpr const char *kEcdheEcdsa = "TLS_ECDHE_ECDSA_WITH_AES_128_GCM_SHA256";

// The entries come with their own three-byte lengths; this adds the length of the whole list. Five
// bytes of entries become 00 00 05 and the entries. TLS 1.3 puts the request context first, here
// empty, which is one more zero byte.
Bytes certificate_body(const Bytes &entries, bool tls13) {
  Bytes list = prefixed(3, entries);
  return tls13 ? cat({{0}, list}) : list;
}

Bytes rsa_cert_der() {
  // The certificate is freed on return; the DER bytes are a copy.
  X509Ptr x(read_cert("rsa_cert.pem"));
  EXPECT_NE(x, nullptr);
  return der_of(x.get());
}

TEST(ServerCertificate, RefusalsLeaveNoChain) {
  const Bytes der = rsa_cert_der();
  // The entry's length will count the extra zero, so the certificate parses but ends one byte
  // before its entry does.
  Bytes padded = der;
  padded.push_back(0);
  // The bodies break one layer at a time: the context, the list, the entry, the certificate in it,
  // and the extensions of a TLS 1.3 entry. For example, the list that claims 9 bytes is followed
  // by 5, and the entry that claims 9 has one byte left in a list of 4.
  struct Row {
    const char *name;
    bool tls13;
    Bytes body;
    int alert;
    int reason;
  } const rows[] = {
      {"context not empty", true, cat({{1, 0}, prefixed(3, prefixed(3, der))}), SSL_AD_DECODE_ERROR,
       SSL_R_LENGTH_MISMATCH},
      {"empty list, 1.3", true, {0, 0, 0, 0}, SSL_AD_DECODE_ERROR, SSL_R_LENGTH_MISMATCH},
      {"empty list, 1.2", false, {0, 0, 0}, SSL_AD_DECODE_ERROR, SSL_R_LENGTH_MISMATCH},
      {"list longer than the rest", false, cat({{0, 0, 9}, prefixed(3, {1, 2})}), SSL_AD_DECODE_ERROR,
       SSL_R_LENGTH_MISMATCH},
      {"certificate shorter than its length", false, certificate_body(prefixed(3, padded), false),
       SSL_AD_DECODE_ERROR, SSL_R_CERT_LENGTH_MISMATCH},
      {"entry longer than the list", false, cat({{0, 0, 4}, {0, 0, 9, 0x30}}), SSL_AD_DECODE_ERROR,
       SSL_R_CERT_LENGTH_MISMATCH},
      {"not a certificate", false, certificate_body(prefixed(3, {0x30, 0x03, 1, 2, 3}), false),
       SSL_AD_BAD_CERTIFICATE, ERR_GET_REASON(ERR_R_ASN1_LIB)},
      {"1.3 entry without its extensions", true, certificate_body(prefixed(3, der), true), SSL_AD_DECODE_ERROR,
       SSL_R_BAD_LENGTH},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    Client c(r.tls13 ? tlsv1_3_client_method() : tlsv1_2_client_method(),
             r.tls13 ? TLS1_3_VERSION : TLS1_2_VERSION, r.tls13 ? "TLS_AES_128_GCM_SHA256" : kEcdheRsa);
    EXPECT_EQ(process(tls_process_server_certificate, c, r.body), KRVN_PROCESS_ERROR);
    EXPECT_EQ(c.alert(), r.alert);
    EXPECT_EQ(last_reason(), r.reason);
    // A refusal must not leave a partly read chain in the session, not even where a certificate
    // had already been parsed, as in the padded case.
    EXPECT_EQ(c->session->peer_chain, nullptr);
  }
}

TEST(ServerCertificate, UnknownCertificateTypeIsUnsupported) {
  Client c(tlsv1_2_client_method(), TLS1_2_VERSION, kEcdheRsa);
  // Neither X.509 (0) nor a raw public key (2). The body is well formed, so the type alone causes
  // the refusal.
  c->negotiated_server_cert_type = 1;
  EXPECT_EQ(process(tls_process_server_certificate, c, certificate_body(prefixed(3, rsa_cert_der()), false)),
            KRVN_PROCESS_ERROR);
  EXPECT_EQ(c.alert(), SSL_AD_UNSUPPORTED_CERTIFICATE);
  EXPECT_EQ(last_reason(), SSL_R_UNKNOWN_CERTIFICATE_TYPE);
}

// The chain read and judged: with verify mode none an untrusted
// certificate is taken and its result kept for the application; with
// verify-peer the same result is fatal; a suite that needs another kind of
// key refuses the certificate below TLS 1.3.
class Verification : public ::testing::Test {
 protected:
  // Takes the two steps in the order of the handshake: reading the message stores the chain, and
  // the work after it verifies the chain and sets the peer. The result returned is that of the
  // second step. The body has the layout without a context, so the client must be below TLS 1.3.
  int read_and_verify(Client &c, const char *cert) {
    X509Ptr x(read_cert(cert));
    EXPECT_NE(x, nullptr);
    EXPECT_EQ(process(tls_process_server_certificate, c, certificate_body(prefixed(3, der_of(x.get())), false)),
              KRVN_PROCESS_CONTINUE_PROCESSING);
    EXPECT_EQ(sk_X509_num(c->session->peer_chain), 1);
    return tls_post_process_server_certificate(c.get(), KRVN_WORK_MORE_A);
  }
};

TEST_F(Verification, ModeNoneKeepsTheResult) {
  Client c(tlsv1_2_client_method(), TLS1_2_VERSION, kEcdheRsa);
  SSL_set_verify(c.ssl(), SSL_VERIFY_NONE, nullptr);
  EXPECT_EQ(read_and_verify(c, "rsa_cert.pem"), KRVN_WORK_DONE_CONTINUE);
  ASSERT_NE(c->session->peer, nullptr);
  // The peer is the first certificate of the chain, the same object and not a copy.
  EXPECT_EQ(c->session->peer, sk_X509_value(c->session->peer_chain, 0));
  EXPECT_NE(c->verify_result, X509_V_OK);
  EXPECT_EQ(c->session->verify_result, c->verify_result);
  // A failure that is tolerated is told through verify_result alone. An error left on the queue
  // could be taken for the failure of a later call.
  EXPECT_EQ(ERR_peek_error(), 0u);
}

// Our test certificate is self-signed and not trusted here: the peer is
// told its CA is unknown.
TEST_F(Verification, VerifyPeerMakesTheFailureFatal) {
  Client c(tlsv1_2_client_method(), TLS1_2_VERSION, kEcdheRsa);
  SSL_set_verify(c.ssl(), SSL_VERIFY_PEER, nullptr);
  EXPECT_EQ(read_and_verify(c, "rsa_cert.pem"), KRVN_WORK_ERROR);
  EXPECT_EQ(c->verify_result, X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT);
  EXPECT_EQ(c.alert(), SSL_AD_UNKNOWN_CA);
  EXPECT_EQ(last_reason(), SSL_R_CERTIFICATE_VERIFY_FAILED);
  // The peer is set only once the verification has been accepted, so a fatal failure leaves it
  // null.
  EXPECT_EQ(c->session->peer, nullptr);
}

// Each verification error that has an alert of its own, and one that has
// none, ends the handshake with that alert; the application's verification
// stands in for the chain's so that each error can be had.
int fail_with(X509_STORE_CTX *xs, void *arg) {
  // The error to report comes in through arg. Returning 0 makes the verification fail, and the
  // code set here is what the connection then keeps as its result.
  X509_STORE_CTX_set_error_code(xs, *static_cast<int *>(arg));
  return 0;
}

TEST_F(Verification, EachErrorsAlert) {
  auto rows = qtest::read_kat(QUORIX_VECTORS_DIR "/ssl/verify_alerts.txt");
  // This error is handled by the fallback, alert 46 (certificate_unknown).
  rows.emplace_back("no alert of its own", std::map<std::string, std::string>{
                                               {"Error", std::to_string(X509_V_ERR_UNHANDLED_CRITICAL_EXTENSION)}, {"Alert", "46"}});
  for (const qtest::KatCase &r : rows) {
    SCOPED_TRACE(r.where());
    // The callback is given the address of this variable, so it must live as long as the client
    // verifies. It is declared ahead of the client in the same round.
    int err = std::stoi(r["Error"]);
    Client c(tlsv1_2_client_method(), TLS1_2_VERSION, kEcdheRsa);
    SSL_set_verify(c.ssl(), SSL_VERIFY_PEER, nullptr);
    SSL_CTX_set_cert_verify_callback(c.ctx(), fail_with, &err);
    EXPECT_EQ(read_and_verify(c, "rsa_cert.pem"), KRVN_WORK_ERROR);
    EXPECT_EQ(c->verify_result, err);
    EXPECT_EQ(c.alert(), std::stoi(r["Alert"]));
    EXPECT_EQ(last_reason(), SSL_R_CERTIFICATE_VERIFY_FAILED);
  }
}

int ask_retry_once(X509_STORE_CTX *, void *arg) {
  // The callback asks to be run again through the connection's rwstate and not through its return
  // value, which is 1 both times. That is why the connection itself is passed as arg.
  auto *s = static_cast<SSL_CONNECTION *>(arg);
  static int calls = 0;
  if (++calls == 1) s->rwstate = SSL_RETRY_VERIFY;
  return 1;
}

TEST_F(Verification, RetryRunsTheVerificationAgain) {
  Client c(tlsv1_2_client_method(), TLS1_2_VERSION, kEcdheRsa);
  SSL_CTX_set_cert_verify_callback(c.ctx(), ask_retry_once, c.get());
  EXPECT_EQ(read_and_verify(c, "rsa_cert.pem"), KRVN_WORK_MORE_A);
  EXPECT_EQ(c->rwstate, SSL_RETRY_VERIFY);
  // Only the second step is repeated: the chain read before is still in the session, so the
  // message is not read again. This time the callback leaves rwstate alone and the work completes.
  EXPECT_EQ(tls_post_process_server_certificate(c.get(), KRVN_WORK_MORE_A), KRVN_WORK_DONE_CONTINUE);
  EXPECT_NE(c->session->peer, nullptr);
}

TEST_F(Verification, KeyOfAnotherKindThanTheSuiteNames) {
  Client c(tlsv1_2_client_method(), TLS1_2_VERSION, kEcdheEcdsa);
  // With verification off the untrusted chain is no obstacle, so the refusal comes from the RSA
  // key under a suite that needs ECDSA.
  SSL_set_verify(c.ssl(), SSL_VERIFY_NONE, nullptr);
  EXPECT_EQ(read_and_verify(c, "rsa_cert.pem"), KRVN_WORK_ERROR);
  EXPECT_EQ(c.alert(), SSL_AD_ILLEGAL_PARAMETER);
  EXPECT_EQ(last_reason(), SSL_R_WRONG_CERTIFICATE_TYPE);
}

// The body is a status type, 1 for OCSP, a three-byte length and the response, which must fill the
// rest exactly. The length 4 before three bytes and the length 1 before two are both refused.
TEST(CertificateStatus, BodyIsOneOcspResponse) {
  struct Row {
    const char *name;
    Bytes body;
    int reason;  // 0: accepted
  } const rows[] = {
      {"response", {1, 0, 0, 3, 0x30, 1, 0}, 0},
      {"not OCSP", {2, 0, 0, 1, 0x30}, SSL_R_UNSUPPORTED_STATUS_TYPE},
      {"no type", {}, SSL_R_UNSUPPORTED_STATUS_TYPE},
      {"length beyond the body", {1, 0, 0, 4, 0x30, 1, 0}, SSL_R_LENGTH_MISMATCH},
      {"bytes after the response", {1, 0, 0, 1, 0x30, 0}, SSL_R_LENGTH_MISMATCH},
      // an OCSPResponse is never empty: a malformed message, not a failed allocation
      {"empty response", {1, 0, 0, 0}, SSL_R_LENGTH_MISMATCH},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    Client c(tlsv1_2_client_method(), TLS1_2_VERSION, kEcdheRsa);
    const int ok = process(tls_process_cert_status_body, c, r.body);
    if (r.reason == 0) {
      EXPECT_EQ(ok, 1);
      // The stored response begins after the type byte and the three length bytes, hence the 4.
      EXPECT_EQ(Bytes(c->ext.ocsp.resp, c->ext.ocsp.resp + c->ext.ocsp.resp_len), Bytes(r.body.begin() + 4, r.body.end()));
      continue;
    }
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(c.alert(), SSL_AD_DECODE_ERROR);
    EXPECT_EQ(last_reason(), r.reason);
    // A refused body leaves no length behind that would suggest a stored response.
    EXPECT_EQ(c->ext.ocsp.resp_len, 0u);
  }
}

// ServerKeyExchange of the PSK kinds, which the server does not sign: the
// hint, then the group and point or the DH values.
class PskKeyExchange : public ::testing::Test {
 protected:
  static Bytes p256_point() {
    // This client only serves to generate the key. What is returned is the encoded public point,
    // 65 bytes for P-256.
    Client c(tlsv1_2_client_method(), TLS1_2_VERSION, kEcdheRsa);
    KeyPtr k(ssl_generate_pkey_group(c.get(), 23));
    unsigned char *p = nullptr;
    const size_t n = EVP_PKEY_get1_encoded_public_key(k.get(), &p);
    Bytes out(p, p + n);
    KRVN_free(p);
    return out;
  }
  // The hint has a two-byte length, the point a one-byte length. The three bytes between them are
  // the curve type and the group, as in {3, 0, 23}: a named curve, group 23.
  static Bytes ecdhe_psk(const Bytes &hint, const Bytes &curve_and_group, const Bytes &point) {
    return cat({prefixed(2, hint), curve_and_group, prefixed(1, point)});
  }
};

TEST_F(PskKeyExchange, EcdhePskGivesTheHintGroupAndPeerKey) {
  const Bytes point = p256_point();
  struct Row {
    Bytes hint;
    const char *stored;  // null: none
  } const rows[] = {{{'h', 'i', 'n', 't'}, "hint"}, {{}, nullptr}};
  for (const Row &r : rows) {
    Client c(tlsv1_2_client_method(), TLS1_2_VERSION, "TLS_ECDHE_PSK_WITH_AES_128_CBC_SHA256");
    // A hint from before the message. It must be replaced by the new one, and removed when the
    // server sends an empty hint.
    c->session->psk_identity_hint = KRVN_strdup("earlier");
    EXPECT_EQ(process(tls_process_key_exchange, c, ecdhe_psk(r.hint, {3, 0, 23}, point)),
              KRVN_PROCESS_CONTINUE_READING);
    if (r.stored == nullptr)
      EXPECT_EQ(c->session->psk_identity_hint, nullptr);
    else
      EXPECT_STREQ(c->session->psk_identity_hint, r.stored);
    EXPECT_EQ(c->session->kex_group, 23);
    ASSERT_NE(c->s3.peer_tmp, nullptr);
    unsigned char *p = nullptr;
    const size_t n = EVP_PKEY_get1_encoded_public_key(c->s3.peer_tmp, &p);
    EXPECT_EQ(Bytes(p, p + n), point);
    KRVN_free(p);
  }
}

TEST_F(PskKeyExchange, Refusals) {
  const Bytes point = p256_point();
  const auto kat = qtest::read_kat(fixture("clnt_kex.txt")).at(0);
  // The prime, the generator and the public value, with a two-byte length before each. The message
  // is well formed, so only the size of the prime is at fault.
  const Bytes dh512 = cat({prefixed(2, qtest::unhex(kat["P"])), prefixed(2, qtest::unhex(kat["G"])),
                           prefixed(2, qtest::unhex(kat["Pub"]))});
  Bytes point_with_extra = ecdhe_psk({}, {3, 0, 23}, point);
  point_with_extra.push_back(0);
  Bytes bad_point = point;
  // Byte 0 is the format and bytes 1 to 32 are the x coordinate, so this changes x while y stays.
  // The length is still right, and the point no longer lies on the curve.
  bad_point[10] ^= 0xFF;
  // Short bodies stop inside a field: {0, 0, 3, 0} is an empty hint and two of the three curve
  // bytes, and the last DH body has p = 7 and then a generator whose one byte is absent.
  struct Row {
    const char *name;
    const char *suite;
    Bytes body;
    int alert;
    int reason;
  } const rows[] = {
      {"hint of 257 bytes", "TLS_PSK_WITH_AES_128_CBC_SHA", prefixed(2, Bytes(257, 'h')), SSL_AD_HANDSHAKE_FAILURE,
       SSL_R_DATA_LENGTH_TOO_LONG},
      {"hint beyond the body", "TLS_PSK_WITH_AES_128_CBC_SHA", {0, 5, 'h'}, SSL_AD_DECODE_ERROR, SSL_R_LENGTH_MISMATCH},
      {"bytes after the hint", "TLS_PSK_WITH_AES_128_CBC_SHA", {0, 1, 'h', 0}, SSL_AD_DECODE_ERROR,
       SSL_R_EXTRA_DATA_IN_MESSAGE},
      {"explicit curve", "TLS_ECDHE_PSK_WITH_AES_128_CBC_SHA256", ecdhe_psk({}, {1, 0, 23}, point),
       SSL_AD_ILLEGAL_PARAMETER, SSL_R_WRONG_CURVE},
      {"group not offered", "TLS_ECDHE_PSK_WITH_AES_128_CBC_SHA256", ecdhe_psk({}, {3, 0, 25}, point),
       SSL_AD_ILLEGAL_PARAMETER, SSL_R_WRONG_CURVE},
      {"no curve", "TLS_ECDHE_PSK_WITH_AES_128_CBC_SHA256", {0, 0, 3, 0}, SSL_AD_DECODE_ERROR,
       SSL_R_LENGTH_TOO_SHORT},
      {"point not on the curve", "TLS_ECDHE_PSK_WITH_AES_128_CBC_SHA256", ecdhe_psk({}, {3, 0, 23}, bad_point),
       SSL_AD_ILLEGAL_PARAMETER, SSL_R_BAD_ECPOINT},
      {"bytes after the point", "TLS_ECDHE_PSK_WITH_AES_128_CBC_SHA256", point_with_extra, SSL_AD_DECODE_ERROR,
       SSL_R_EXTRA_DATA_IN_MESSAGE},
      {"512-bit prime", "TLS_DHE_PSK_WITH_AES_128_CBC_SHA256", cat({{0, 0}, dh512}), SSL_AD_HANDSHAKE_FAILURE,
       SSL_R_DH_KEY_TOO_SMALL},
      {"DH values cut short", "TLS_DHE_PSK_WITH_AES_128_CBC_SHA256", {0, 0, 0, 1, 7, 0, 1}, SSL_AD_DECODE_ERROR,
       SSL_R_LENGTH_MISMATCH},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    Client c(tlsv1_2_client_method(), TLS1_2_VERSION, r.suite);
    // Fixes what the client offered, so that group 25 is one it did not offer while 23, used by
    // the other ECDHE rows, is.
    const uint16_t offered[] = {23, 24};
    KRVN_free(c->ext.supportedgroups);
    c->ext.supportedgroups = static_cast<uint16_t *>(KRVN_memdup(offered, sizeof(offered)));
    // Counts groups, not bytes: two entries, though four bytes were copied.
    c->ext.supportedgroups_len = 2;
    EXPECT_EQ(process(tls_process_key_exchange, c, r.body), KRVN_PROCESS_ERROR);
    EXPECT_EQ(c.alert(), r.alert);
    EXPECT_EQ(last_reason(), r.reason);
  }
}

// Set by the test before each round and read by the callback when the flight ends.
int status_answer = 1;
int status_cb(SSL *, void *) { return status_answer; }

TEST(ServerDone, TheFlightEndsWithTheStatusCallback) {
  struct Row {
    int answer;
    int result;
    int alert;
    int reason;
  } const rows[] = {
      {1, KRVN_PROCESS_FINISHED_READING, -1, 0},
      {0, KRVN_PROCESS_ERROR, SSL_AD_BAD_CERTIFICATE_STATUS_RESPONSE, SSL_R_INVALID_STATUS_RESPONSE},
      {-1, KRVN_PROCESS_ERROR, SSL_AD_INTERNAL_ERROR, SSL_R_OCSP_CALLBACK_FAILURE},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.answer);
    // A plain PSK suite needs no server key, so the check of certificate against suite passes and
    // the outcome depends on the callback alone.
    Client c(tlsv1_2_client_method(), TLS1_2_VERSION, "TLS_PSK_WITH_AES_128_CBC_SHA");
    c->ext.status_type = TLSEXT_STATUSTYPE_ocsp;
    c.ctx()->ext.status_cb = status_cb;
    // The callback accepts with 1 and refuses the response with 0. A negative answer means that
    // the callback itself failed, which gets a different alert and reason.
    status_answer = r.answer;
    EXPECT_EQ(process(tls_process_server_done, c, {}), r.result);
    EXPECT_EQ(c.alert(), r.alert);
    EXPECT_EQ(last_reason(), r.reason);
  }
  Client c(tlsv1_2_client_method(), TLS1_2_VERSION, "TLS_PSK_WITH_AES_128_CBC_SHA");
  // ServerHelloDone has no body, so a single byte is already too much.
  EXPECT_EQ(process(tls_process_server_done, c, {0}), KRVN_PROCESS_ERROR);
  EXPECT_EQ(c.alert(), SSL_AD_DECODE_ERROR);
  EXPECT_EQ(last_reason(), SSL_R_LENGTH_MISMATCH);
}

TEST(CertAndAlgorithm, SuiteNeedsAFittingServerKey) {
  KeyPtr ec(read_key("ec_key.pem"));
  KeyPtr rsa(read_key("rsa_key.pem"));
  ASSERT_NE(ec, nullptr);
  ASSERT_NE(rsa, nullptr);
  struct Row {
    const char *suite;
    // Borrowed from the key pointers above; a client that uses it takes its own reference.
    EVP_PKEY *key;
    int reason;  // 0: fits
  } const rows[] = {
      {"TLS_RSA_WITH_AES_128_GCM_SHA256", rsa.get(), 0},
      {kEcdheEcdsa, rsa.get(), SSL_R_MISSING_SIGNING_CERT},
      {kEcdheRsa, nullptr, SSL_R_MISSING_SIGNING_CERT},
      {"TLS_DHE_RSA_WITH_AES_128_GCM_SHA256", rsa.get(), ERR_GET_REASON(ERR_R_INTERNAL_ERROR)},
      {"TLS_PSK_WITH_AES_128_CBC_SHA", nullptr, 0},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.suite);
    Client c(tlsv1_2_client_method(), TLS1_2_VERSION, r.suite);
    if (r.key != nullptr) {
      EVP_PKEY_up_ref(r.key);
      c->session->peer_rpk = r.key;
    }
    EXPECT_EQ(ssl3_check_cert_and_algorithm(c.get()), r.reason == 0 ? 1 : 0);
    EXPECT_EQ(last_reason(), r.reason);
  }
}

}  // namespace

namespace {

// ServerKeyExchange bodies signed by the server's certificate key over both
// randoms and the ECDHE parameters.
class SignedKeyExchange : public ::testing::Test {
 protected:
  // The fields have to agree: the key belongs to the certificate, the suite asks for that kind of
  // key, and pss is set exactly when sigalg names an RSA-PSS scheme. The hash is SHA-256 in each,
  // as sign() uses no other.
  struct Signer {
    const char *cert;
    const char *key;
    const char *suite;
    uint16_t sigalg;
    bool pss;
  };
  static Bytes params(Client &c) {
    KeyPtr k(ssl_generate_pkey_group(c.get(), 23));
    unsigned char *p = nullptr;
    const size_t n = EVP_PKEY_get1_encoded_public_key(k.get(), &p);
    // Curve type 3, group 23 and the point with its length: 3 + 1 + 65 = 69 bytes.
    Bytes out = cat({{3, 0, 23}, prefixed(1, Bytes(p, p + n))});
    KRVN_free(p);
    return out;
  }
  static Bytes sign(EVP_PKEY *key, bool pss, const Bytes &tbs) {
    EVP_MD_CTX *md = EVP_MD_CTX_new();
    EVP_PKEY_CTX *pctx = nullptr;
    EXPECT_GT(EVP_DigestSignInit_ex(md, &pctx, "SHA256", nullptr, nullptr, key, nullptr), 0);
    if (pss) {
      EXPECT_GT(EVP_PKEY_CTX_set_rsa_pad_mode(pctx, RSA_PKCS1_PSS_PADDING), 0);
      // A salt as long as the digest, 32 bytes for SHA-256, is what the TLS schemes for RSA-PSS
      // prescribe.
      EXPECT_GT(EVP_PKEY_CTX_set_rsa_pss_saltlen(pctx, RSA_PSS_SALTLEN_DIGEST), 0);
    }
    Bytes sig(512);
    size_t n = sig.size();
    EXPECT_GT(EVP_DigestSign(md, sig.data(), &n, tbs.data(), tbs.size()), 0);
    EVP_MD_CTX_free(md);
    // The buffer is larger than the signature. An ECDSA signature is DER and varies in length, so
    // the length returned is the one that counts.
    sig.resize(n);
    return sig;
  }
  // The client with the signer's certificate as the session's, and the
  // message with its signature.
  static Bytes signed_body(Client &c, const Signer &s) {
    X509 *x = read_cert(s.cert);
    EXPECT_NE(x, nullptr);
    // The session takes over the certificate, so there is no free here.
    c->session->peer = x;
    // The two randoms differ in every byte, 00 to 1F and A0 to BF, so swapping them in the signed
    // data would make the verification fail.
    for (size_t i = 0; i < 32; i++) {
      c->s3.client_random[i] = static_cast<unsigned char>(i);
      c->s3.server_random[i] = static_cast<unsigned char>(0xA0 + i);
    }
    const Bytes p = params(c);
    KeyPtr key(read_key(s.key));
    // The order TLS 1.2 signs in: client random, server random, then the parameters exactly as
    // they are sent.
    const Bytes tbs = cat({Bytes(c->s3.client_random, c->s3.client_random + 32),
                           Bytes(c->s3.server_random, c->s3.server_random + 32), p});
    // The algorithm goes out high byte first, so 0x0403 is 04 03, followed by the signature with a
    // two-byte length.
    return cat({p, {static_cast<unsigned char>(s.sigalg >> 8), static_cast<unsigned char>(s.sigalg)},
                prefixed(2, sign(key.get(), s.pss, tbs))});
  }
};

TEST_F(SignedKeyExchange, SignatureOfEachKindVerifies) {
  const Signer signers[] = {
      {"ec_cert.pem", "ec_key.pem", kEcdheEcdsa, 0x0403, false},
      {"rsa_cert.pem", "rsa_key.pem", kEcdheRsa, 0x0401, false},
      {"rsa_cert.pem", "rsa_key.pem", kEcdheRsa, 0x0804, true},
  };
  for (const Signer &s : signers) {
    SCOPED_TRACE(s.sigalg);
    Client c(tlsv1_2_client_method(), TLS1_2_VERSION, s.suite);
    // Building the body also puts the certificate and the randoms into the client. As an argument
    // it is evaluated before the message is processed, which needs both.
    EXPECT_EQ(process(tls_process_key_exchange, c, signed_body(c, s)), KRVN_PROCESS_CONTINUE_READING);
    ASSERT_NE(c->s3.tmp.peer_sigalg, nullptr);
    EXPECT_EQ(c->s3.tmp.peer_sigalg->sigalg, s.sigalg);
    EXPECT_NE(c->s3.peer_tmp, nullptr);
    EXPECT_EQ(ERR_peek_error(), 0u);
  }
}

TEST_F(SignedKeyExchange, Refusals) {
  const Signer ecdsa = {"ec_cert.pem", "ec_key.pem", kEcdheEcdsa, 0x0403, false};
  struct Row {
    const char *name;
    // Alters a message that would otherwise verify. The length of the parameters lets a row cut
    // the body right after them.
    void (*change)(Bytes &body, size_t params_len);
    int alert;
    int reason;
  } const rows[] = {
      {"flipped signature byte", [](Bytes &b, size_t) { b.back() ^= 1; }, SSL_AD_DECRYPT_ERROR, SSL_R_BAD_SIGNATURE},
      {"byte after the signature", [](Bytes &b, size_t) { b.push_back(0); }, SSL_AD_DECODE_ERROR,
       SSL_R_LENGTH_MISMATCH},
      {"no signature algorithm", [](Bytes &b, size_t n) { b.resize(n); }, SSL_AD_DECODE_ERROR,
       SSL_R_LENGTH_TOO_SHORT},
      {"signature cut short", [](Bytes &b, size_t) { b.pop_back(); }, SSL_AD_DECODE_ERROR, SSL_R_LENGTH_MISMATCH},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    Client c(tlsv1_2_client_method(), TLS1_2_VERSION, ecdsa.suite);
    Bytes body = signed_body(c, ecdsa);
    // The parameters are 69 bytes: curve type and group, the point's length byte and the point.
    r.change(body, 3 + 1 + 65);
    EXPECT_EQ(process(tls_process_key_exchange, c, body), KRVN_PROCESS_ERROR);
    EXPECT_EQ(c.alert(), r.alert);
    EXPECT_EQ(last_reason(), r.reason);
  }
}

}  // namespace
