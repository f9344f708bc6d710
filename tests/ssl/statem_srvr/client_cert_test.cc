// The client's Certificate on the server: an empty one with and without
// the demand for a certificate, a chain that verifies or not (the alert
// from the verification error), the framing refusals, TLS 1.3's request
// context, and the raw public key form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "include/korvane/crypto_str.h"
#include "include/korvane/pem.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509_vfy.h"
#include "ssl/ssl_ciphers.h"
#include "ssl/ssl_keysched.h"
#include "ssl/ssl_method.h"
#include "ssl/statem/statem.h"
#include "ssl/statem/statem_srvr.h"
#include "tests/ssl/sess/sess_fixture.h"

namespace {

using Bytes = std::vector<unsigned char>;

// A P-256 client certificate under the RSA intermediate and root.
constexpr char kLeaf[] = "ssl/statem_srvr/client_leaf.pem";

// Gives null both when the file does not open and when no certificate can be read from it. The
// caller frees the result.
X509 *read_cert(const char *name) {
  BIO *b = BIO_new_file((std::string(QUORIX_VECTORS_DIR "/") + name).c_str(), "r");
  X509 *x = b != nullptr ? PEM_read_bio_X509(b, nullptr, nullptr, nullptr) : nullptr;
  BIO_free(b);
  return x;
}

// i2d_X509 allocates the output when p starts as null, so p is freed once its bytes are copied. A
// null certificate or a failed encoding gives an empty vector.
Bytes der(const X509 *x) {
  unsigned char *p = nullptr;
  const int n = x != nullptr ? i2d_X509(x, &p) : 0;
  Bytes out(p, p + (n > 0 ? n : 0));
  KRVN_free(p);
  return out;
}

Bytes der_of(const char *name) {
  X509 *x = read_cert(name);
  Bytes out = der(x);
  X509_free(x);
  return out;
}

Bytes spki_of(const char *name) {
  X509 *x = read_cert(name);
  unsigned char *p = nullptr;
  const int n = x != nullptr ? i2d_X509_PUBKEY(X509_get0_public_key_info(x), &p) : 0;
  Bytes out(p, p + (n > 0 ? n : 0));
  KRVN_free(p);
  X509_free(x);
  return out;
}

// The three-byte big-endian length used in certificate messages: 300 gives 00 01 2c. Bits above
// the 24th are dropped.
Bytes u24(size_t n) {
  return {static_cast<unsigned char>(n >> 16), static_cast<unsigned char>(n >> 8), static_cast<unsigned char>(n)};
}

Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes &p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

Bytes with24(const Bytes &b) { return cat({u24(b.size()), b}); }

// A TLS 1.2 certificate list of the DER entries.
Bytes list12(std::initializer_list<Bytes> ders) {
  // Every entry carries its own length and the whole list one more, so a list has its total in
  // bytes 0 to 2 and the first entry's length in bytes 3 to 5. No entries at all gives 00 00 00,
  // the well-formed empty list.
  Bytes entries;
  for (const Bytes &d : ders) entries = cat({entries, with24(d)});
  return with24(entries);
}

struct Server : qtest::Endpoint {
  // The test adds the root to the store but not the intermediate, which the client has to send for
  // its leaf to verify. The session is replaced by one of the version under test. The root can be
  // freed afterwards because the store takes its own reference.
  explicit Server(uint32_t mode, const SSL_METHOD *m = tlsv1_2_server_method(), int version = TLS1_2_VERSION)
      : Endpoint(m) {
    sc->server = 1;
    sc->version = version;
    sc->verify_mode = mode;
    SSL_SESSION_free(sc->session);
    sc->session = qtest::session_with_id(version, 0x43);
    X509 *root = read_cert("x509_verify/rsa_root.pem");
    X509_STORE_add_cert(SSL_CTX_get_cert_store(ctx), root);
    X509_free(root);
  }
  int process(const Bytes &body) {
    PACKET pkt;
    packet_buf_init(&pkt, body.data(), body.size());
    // Emptied first, so that reason() reports an error of this call and not of an earlier one.
    ERR_clear_error();
    return tls_process_client_certificate(sc, &pkt);
  }
  int reason() const { return ERR_GET_REASON(ERR_peek_last_error()); }
};

constexpr uint32_t kPeer = SSL_VERIFY_PEER;
constexpr uint32_t kRequired = SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT;

// The leaf becomes the session's peer, the rest its chain.
TEST(ClientCertificate, ChainKeptInTheSession) {
  Server s(kRequired);
  // An old raw key is planted so that the last check can show it gone: taking a certificate clears
  // the raw key.
  s.sc->session->peer_rpk = EVP_PKEY_new();
  ASSERT_EQ(s.process(list12({der_of(kLeaf), der_of("x509_verify/rsa_int.pem")})), KRVN_PROCESS_CONTINUE_READING);
  SSL_SESSION *sess = s.sc->session;
  ASSERT_NE(sess->peer, nullptr);
  EXPECT_EQ(der(sess->peer), der_of(kLeaf));
  ASSERT_NE(sess->peer_chain, nullptr);
  // The leaf is not repeated in the chain, so two certificates sent leave one here.
  ASSERT_EQ(sk_X509_num(sess->peer_chain), 1);
  EXPECT_EQ(der(sk_X509_value(sess->peer_chain, 0)), der_of("x509_verify/rsa_int.pem"));
  EXPECT_EQ(sess->verify_result, X509_V_OK);
  EXPECT_EQ(sess->peer_rpk, nullptr);
}

TEST(ClientCertificate, Refusals) {
  const Bytes leaf = der_of(kLeaf);
  ASSERT_FALSE(leaf.empty());
  Bytes long_entry = list12({leaf});
  // Byte 5 is the low byte of the first entry's length; the list's own length in bytes 0 to 2
  // stays right.
  long_entry[5] ^= 0x01;  // the entry's length one off
  Bytes trailing = cat({list12({leaf}), Bytes{0}});
  Bytes junk_der = leaf;
  // A certificate starts with the SEQUENCE tag 30, so with 04 the parsing fails although both
  // lengths fit.
  junk_der[0] = 0x04;
  // The certificate itself parses, but it ends two bytes before its entry does.
  Bytes der_with_tail = cat({leaf, Bytes{0, 0}});
  // certificate_required goes out as handshake_failure below TLS 1.3
  const struct {
    const char *name;
    // The kPeer rows show that a certificate which was not demanded is still checked once it is
    // sent.
    uint32_t mode;
    Bytes body;
    int alert;
    int reason;
  } rows[] = {
      {"empty when one is required", kRequired, list12({}), SSL_AD_HANDSHAKE_FAILURE,
       SSL_R_PEER_DID_NOT_RETURN_A_CERTIFICATE},
      {"without the intermediate", kPeer, list12({leaf}), SSL_AD_UNKNOWN_CA, SSL_R_CERTIFICATE_VERIFY_FAILED},
      {"bytes after the list", kPeer, trailing, SSL_AD_DECODE_ERROR, SSL_R_LENGTH_MISMATCH},
      {"entry length wrong", kPeer, long_entry, SSL_AD_DECODE_ERROR, SSL_R_CERT_LENGTH_MISMATCH},
      {"not a certificate", kPeer, list12({junk_der}), SSL_AD_DECODE_ERROR, ERR_GET_REASON(ERR_R_ASN1_LIB)},
      {"entry longer than its der", kPeer, list12({der_with_tail}), SSL_AD_DECODE_ERROR,
       SSL_R_CERT_LENGTH_MISMATCH},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.name);
    Server s(r.mode);
    EXPECT_EQ(s.process(r.body), KRVN_PROCESS_ERROR);
    EXPECT_EQ(s.alert(), r.alert);
    EXPECT_EQ(s.reason(), r.reason);
    EXPECT_EQ(s.sc->session->peer, nullptr);
  }
}

// Asking without demanding: no certificate is no peer, and the raw
// transcript is reduced to its digest since no CertificateVerify follows.
TEST(ClientCertificate, EmptyWhenOnlyAsked) {
  Server s(kPeer);
  // The digest that replaces the raw transcript is the suite's, so a suite must be set before the
  // call.
  s.sc->s3.tmp.new_cipher = ssl3_get_cipher_by_id(SSL3_CK_CIPHERSUITE_FLAG | 0xC02F);
  ASSERT_EQ(ssl3_init_finished_mac(s.sc), 1);
  const unsigned char hello[4] = {1, 0, 0, 0};
  ASSERT_EQ(ssl3_finish_mac(s.sc, hello, sizeof hello), 1);
  // Without this, the null check at the end would also pass for a buffer that had never existed.
  ASSERT_NE(s.sc->s3.handshake_buffer, nullptr);
  EXPECT_EQ(s.process(list12({})), KRVN_PROCESS_CONTINUE_READING);
  EXPECT_EQ(s.sc->session->peer, nullptr);
  EXPECT_EQ(s.sc->s3.handshake_buffer, nullptr);
}

// TLS 1.3: the request context must be the one sent (none within the
// handshake); a post-handshake answer goes into a new session, with the
// hash the CertificateVerify signs saved and tickets sent again.
TEST(ClientCertificate, Tls13Context) {
  const Bytes ctx32(32, 0x5A);
  const Bytes other32(32, 0x5B);
  const struct {
    const char *name;
    // Empty stands for a request within the handshake, anything else for the context of a
    // post-handshake request.
    Bytes sent;
    Bytes got;
    bool ok;
  } rows[] = {
      {"empty in the handshake", {}, {}, true},
      {"a context in the handshake", {}, ctx32, false},
      {"post-handshake, the one sent", ctx32, ctx32, true},
      {"post-handshake, another", ctx32, other32, false},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.name);
    Server s(kPeer, tlsv1_3_server_method(), TLS1_3_VERSION);
    s.sc->s3.tmp.new_cipher = ssl3_get_cipher_by_id(SSL3_CK_CIPHERSUITE_FLAG | 0x1301);
    ASSERT_EQ(ssl3_init_finished_mac(s.sc), 1);
    ASSERT_EQ(ssl3_finish_mac(s.sc, ctx32.data(), ctx32.size()), 1);
    if (!r.sent.empty()) {
      s.sc->pha_context = static_cast<unsigned char *>(KRVN_memdup(r.sent.data(), r.sent.size()));
      s.sc->pha_context_len = r.sent.size();
      s.sc->post_handshake_auth = SSL_PHA_REQUESTED;
    }
    // Starts above zero so that the reset shows.
    s.sc->sent_tickets = 2;
    SSL_SESSION *before = s.sc->session;
    // A post-handshake answer replaces the session, so the test holds a reference of its own to
    // keep the old one alive for the comparisons.
    SSL_SESSION_up_ref(before);
    Bytes ctx = cat({Bytes{static_cast<unsigned char>(r.got.size())}, r.got});
    // Unlike in TLS 1.2, each entry is followed by the two-byte length of its extensions, here 0,
    // and the context stands in front of the list with a one-byte length.
    const Bytes body = cat({ctx, with24(cat({with24(der_of(kLeaf)), Bytes{0, 0},
                                             with24(der_of("x509_verify/rsa_int.pem")), Bytes{0, 0}}))});
    const int ret = s.process(body);
    if (!r.ok) {
      EXPECT_EQ(ret, KRVN_PROCESS_ERROR);
      EXPECT_EQ(s.alert(), SSL_AD_DECODE_ERROR);
      EXPECT_EQ(s.reason(), SSL_R_INVALID_CONTEXT);
    } else {
      ASSERT_EQ(ret, KRVN_PROCESS_CONTINUE_READING);
      EXPECT_NE(s.sc->session->peer, nullptr);
      EXPECT_EQ(s.sc->sent_tickets, 0u);
      EXPECT_EQ(s.sc->s3.tmp.cert_verify_hash_len, 32u);
      // With a context sent, the session is a new object and the old one has no peer. Within the
      // handshake both pointers are the same session, so the peer shows through either.
      EXPECT_EQ(s.sc->session != before, !r.sent.empty());
      EXPECT_EQ(before->peer == nullptr, !r.sent.empty());
    }
    SSL_SESSION_free(before);
  }
}

// TLS 1.3 has its own alert for a demanded certificate that did not come.
TEST(ClientCertificate, Tls13RequiredMissing) {
  Server s(kRequired, tlsv1_3_server_method(), TLS1_3_VERSION);
  s.sc->s3.tmp.new_cipher = ssl3_get_cipher_by_id(SSL3_CK_CIPHERSUITE_FLAG | 0x1301);
  EXPECT_EQ(s.process(Bytes{0, 0, 0, 0}), KRVN_PROCESS_ERROR);
  EXPECT_EQ(s.alert(), SSL_AD_CERTIFICATE_REQUIRED);
  EXPECT_EQ(s.reason(), SSL_R_PEER_DID_NOT_RETURN_A_CERTIFICATE);
}

// Overrules the verification result, so a raw key that nothing vouches for is accepted.
int accept_any(int, X509_STORE_CTX *) { return 1; }

// The raw public key form: kept as the session's key with no
// certificate; missing when demanded, or refused by verification.
TEST(ClientRawPublicKey, KeptOrRefused) {
  const Bytes spki = spki_of(kLeaf);
  ASSERT_FALSE(spki.empty());
  {
    Server s(kPeer);
    SSL_set_verify(s.ssl, kPeer, accept_any);
    s.sc->negotiated_client_cert_type = TLSEXT_cert_type_rpk;
    // The reverse of ChainKeptInTheSession: an old certificate is planted, and taking the raw key
    // must clear it.
    s.sc->session->peer = read_cert(kLeaf);
    // In TLS 1.2 the raw key is a single length and the key, with no list around it, hence with24
    // and not list12.
    ASSERT_EQ(s.process(with24(spki)), KRVN_PROCESS_CONTINUE_READING);
    ASSERT_NE(s.sc->session->peer_rpk, nullptr);
    EXPECT_EQ(s.sc->session->peer, nullptr);
    X509 *x = read_cert(kLeaf);
    EXPECT_EQ(EVP_PKEY_eq(s.sc->session->peer_rpk, X509_get0_public_key(x)), 1);
    X509_free(x);
  }
  {
    Server s(kRequired);
    s.sc->negotiated_client_cert_type = TLSEXT_cert_type_rpk;
    EXPECT_EQ(s.process(u24(0)), KRVN_PROCESS_ERROR);
    EXPECT_EQ(s.alert(), SSL_AD_HANDSHAKE_FAILURE);
    EXPECT_EQ(s.reason(), SSL_R_PEER_DID_NOT_RETURN_A_CERTIFICATE);
  }
  {
    Server s(kPeer);
    s.sc->negotiated_client_cert_type = TLSEXT_cert_type_rpk;
    // The same key as in the first block, but without accept_any its verification fails. It is
    // refused although no key was demanded.
    EXPECT_EQ(s.process(with24(spki)), KRVN_PROCESS_ERROR);
    EXPECT_EQ(s.reason(), SSL_R_CERTIFICATE_VERIFY_FAILED);
    EXPECT_EQ(s.sc->session->peer_rpk, nullptr);
  }
  {
    Server s(kPeer);
    s.sc->negotiated_client_cert_type = 1;
    EXPECT_EQ(s.process(u24(0)), KRVN_PROCESS_ERROR);
    EXPECT_EQ(s.alert(), SSL_AD_UNSUPPORTED_CERTIFICATE);
    EXPECT_EQ(s.reason(), SSL_R_UNKNOWN_CERTIFICATE_TYPE);
  }
}

}  // namespace
