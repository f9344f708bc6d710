// The server's first-flight messages by their bytes: the HelloVerifyRequest
// and its cookie callback, the CertificateStatus body, and the ServerHello
// of a TLS 1.2 handshake with and without the server's session cache.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "include/internal/wpacket.h"
#include "include/korvane/bn.h"
#include "include/korvane/buffer.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/dh.h"
#include "include/korvane/pem.h"
#include "include/korvane/rsa.h"
#include "include/korvane/x509.h"
#include "ssl/d1_local.h"
#include "ssl/ssl_ciphers.h"
#include "ssl/ssl_keysched.h"
#include "ssl/ssl_method.h"
#include "ssl/ssl_sigalgs.h"
#include "ssl/t1_groups.h"
#include "ssl/statem/extensions.h"
#include "ssl/statem/statem.h"
#include "ssl/statem/statem_local.h"
#include "ssl/statem/statem_srvr.h"
#include "tests/ssl/sess/sess_fixture.h"
#include "tests/ssl/statem_srvr/kex_fixture.h"

namespace {

using Bytes = std::vector<unsigned char>;
using MethodFn = const SSL_METHOD *(*)();
using Constructor = int (*)(SSL_CONNECTION *, WPACKET *);

// Runs the server's message constructors one at a time, with no peer and no state machine, and
// compares the bytes they write. Each test puts a connection into the state its constructor reads,
// such as version, pending suite, session and callbacks, then calls construct and looks at the
// body, the alert or the error queue. For ServerKeyExchange, KexServer prepares that state,
// sign_with chooses key and scheme, and expect_signed checks the signature with the certificate's
// public key. The callbacks are plain functions that take their data from file-scope variables, so
// a test must set those before it calls construct.
struct Server : qtest::Endpoint {
  explicit Server(MethodFn m) : Endpoint(m()) { sc->server = 1; }
  int construct(Constructor fn, Bytes *body) { return qtest::construct_body(sc, fn, body); }
};

// Read by cookie_cb at the moment of the call, as the callback has no parameter through which a
// test could pass it.
unsigned int cookie_len_to_give = 0;
// Writes 1, 2, 3 and so on, but at most 255 bytes, while it reports the full length asked for.
// With 256 it fills 255 bytes and claims 256, so the too-long case needs no write beyond 255. The
// result is 1 even then, which leaves the length as the only cause of that failure.
int cookie_cb(SSL *, unsigned char *cookie, unsigned int *len) {
  for (unsigned int i = 0; i < cookie_len_to_give && i < 255; ++i) cookie[i] = static_cast<unsigned char>(i + 1);
  *len = cookie_len_to_give;
  return 1;
}

// Always DTLS 1.0 on the wire, whatever is negotiated later; a cookie
// the one-byte length cannot carry fails without an alert.
TEST(HelloVerifyRequest, CookieFromTheCallback) {
  Server s(dtlsv1_2_server_method);
  SSL_CTX_set_cookie_generate_cb(s.ctx, cookie_cb);
  cookie_len_to_give = 3;
  Bytes body;
  ASSERT_EQ(s.construct(dtls_construct_hello_verify_request, &body), KRVN_CONSTRUCT_SUCCESS);
  // The two version bytes, the one-byte cookie length 3, then the cookie as the callback numbered
  // it.
  EXPECT_EQ(body, (Bytes{0xFE, 0xFF, 3, 1, 2, 3}));
  EXPECT_EQ(s.sc->d1->cookie_len, 3u);

  Server too_long(dtlsv1_2_server_method);
  SSL_CTX_set_cookie_generate_cb(too_long.ctx, cookie_cb);
  cookie_len_to_give = 256;
  ERR_clear_error();
  // A failed construct leaves body as it was, so it still holds the first server's message here
  // and is not compared again.
  EXPECT_EQ(too_long.construct(dtls_construct_hello_verify_request, &body), KRVN_CONSTRUCT_ERROR);
  EXPECT_EQ(too_long.alert(), -1);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), SSL_R_COOKIE_GEN_CALLBACK_FAILURE);

  Server no_cb(dtlsv1_2_server_method);
  EXPECT_EQ(no_cb.construct(dtls_construct_hello_verify_request, &body), KRVN_CONSTRUCT_ERROR);
  EXPECT_EQ(no_cb.alert(), -1);
}

TEST(CertificateStatus, OcspResponse) {
  Server s(tlsv1_2_server_method);
  s.sc->ext.status_type = 1;
  // The test does not free this buffer: the connection holds the pointer from the assignment
  // below.
  auto *resp = static_cast<unsigned char *>(KRVN_malloc(4));
  const unsigned char r[4] = {0x30, 0x02, 0x0A, 0x00};
  memcpy(resp, r, 4);
  s.sc->ext.ocsp.resp = resp;
  s.sc->ext.ocsp.resp_len = 4;
  Bytes body;
  ASSERT_EQ(s.construct(tls_construct_cert_status, &body), KRVN_CONSTRUCT_SUCCESS);
  // Status type 1, the response length in three bytes (00 00 04), then the four response bytes
  // unchanged.
  EXPECT_EQ(body, (Bytes{1, 0, 0, 4, 0x30, 0x02, 0x0A, 0x00}));
}

// Without the server bit of the cache mode a new session's id is not
// sent; a resumed session's id always is.
TEST(ServerHello, Tls12SessionIds) {
  // The last column is the id length expected on the wire. The last two rows share a cache mode of
  // 0 and differ only in hit, so the resumption alone accounts for the id.
  const struct {
    const char *name;
    uint32_t cache_mode;
    int hit;
    size_t id_len;
  } rows[] = {
      {"cached", SSL_SESS_CACHE_SERVER, 0, 32},
      {"no server cache", 0, 0, 0},
      {"no server cache, resumed", 0, 1, 32},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.name);
    Server s(tlsv1_2_server_method);
    s.sc->version = TLS1_2_VERSION;
    s.sc->verify_mode = SSL_VERIFY_PEER;  // keeps the transcript buffer
    s.sc->hit = r.hit;
    s.sc->session_ctx->session_cache_mode = r.cache_mode;
    s.sc->s3.tmp.new_cipher = ssl3_get_cipher_by_id(SSL3_CK_CIPHERSUITE_FLAG | 0xC02F);
    // The endpoint's own session is released before the pointer is replaced by one with a known
    // id.
    SSL_SESSION_free(s.sc->session);
    s.sc->session = qtest::session_with_id(TLS1_2_VERSION, 0x77);
    for (int i = 0; i < 32; ++i) s.sc->s3.server_random[i] = static_cast<unsigned char>(0x40 + i);
    Bytes body;
    ASSERT_EQ(s.construct(tls_construct_server_hello, &body), KRVN_CONSTRUCT_SUCCESS);
    // The expected start is version, 32 random bytes, id length, id, suite and the null
    // compression method: 2 + 32 + 1 + 32 + 3 = 70 bytes with an id, 38 without.
    Bytes want = {0x03, 0x03};
    want.insert(want.end(), s.sc->s3.server_random, s.sc->s3.server_random + 32);
    want.push_back(static_cast<unsigned char>(r.id_len));
    // With an id length of 0 this inserts nothing, so the suite follows the zero length byte
    // directly.
    want.insert(want.end(), s.sc->session->session_id, s.sc->session->session_id + r.id_len);
    want.insert(want.end(), {0xC0, 0x2F, 0x00});
    ASSERT_GE(body.size(), want.size());
    // Only the start is compared, because extensions may follow it.
    EXPECT_EQ(Bytes(body.begin(), body.begin() + static_cast<long>(want.size())), want);
  }
}

// Each post-handshake request has a fresh random context, which the
// client must echo, and takes the transcript back to the end of the
// handshake; one within the handshake has none. Each request is counted.
TEST(CertificateRequest, Contexts) {
  Server s(tlsv1_3_server_method);
  Bytes in_handshake;
  ASSERT_EQ(s.construct(tls_construct_certificate_request, &in_handshake), KRVN_CONSTRUCT_SUCCESS);
  // The first byte is the length of the context, so 0 means an empty one.
  EXPECT_EQ(in_handshake.at(0), 0);
  EXPECT_EQ(s.sc->s3.tmp.cert_request, 1);

  // The handshake ends: the client's Finished is read and the transcript
  // as it stands is kept for later requests.
  s.sc->s3.tmp.new_cipher = ssl3_get_cipher_by_id(SSL3_CK_CIPHERSUITE_FLAG | 0x1301);
  const unsigned char handshake[] = "the whole handshake";
  // The order matters. The suite set above decides the digest, the transcript is started before
  // bytes are added, and the state is saved only once they are in. The hash taken afterwards
  // describes that same point and is the reference for the comparison below.
  ASSERT_EQ(ssl3_init_finished_mac(s.sc), 1);
  ASSERT_EQ(ssl3_finish_mac(s.sc, handshake, sizeof handshake), 1);
  ASSERT_EQ(tls13_save_handshake_digest_for_pha(s.sc), 1);
  unsigned char at_end[EVP_MAX_MD_SIZE];
  size_t at_end_len = 0;
  ASSERT_EQ(ssl_handshake_hash(s.sc, at_end, sizeof at_end, &at_end_len), 1);

  Bytes first;
  Bytes second;
  s.sc->post_handshake_auth = SSL_PHA_REQUEST_PENDING;
  ASSERT_EQ(s.construct(tls_construct_certificate_request, &first), KRVN_CONSTRUCT_SUCCESS);
  // Stands in for the messages of a first post-handshake exchange. Without these added bytes the
  // transcript would not have moved, and the comparison after the second request would prove
  // nothing about going back.
  const unsigned char exchange[] = "request, certificate, verify, finished";
  ASSERT_EQ(ssl3_finish_mac(s.sc, exchange, sizeof exchange), 1);
  ASSERT_EQ(s.construct(tls_construct_certificate_request, &second), KRVN_CONSTRUCT_SUCCESS);
  unsigned char now[EVP_MAX_MD_SIZE];
  size_t now_len = 0;
  ASSERT_EQ(ssl_handshake_hash(s.sc, now, sizeof now, &now_len), 1);
  EXPECT_EQ(Bytes(now, now + now_len), Bytes(at_end, at_end + at_end_len));
  // One length byte and 32 context bytes, which is as far as the checks below read.
  ASSERT_GE(first.size(), 33u);
  ASSERT_GE(second.size(), 33u);
  EXPECT_EQ(first[0], 32);
  EXPECT_EQ(second[0], 32);
  EXPECT_NE(Bytes(first.begin() + 1, first.begin() + 33), Bytes(second.begin() + 1, second.begin() + 33));
  ASSERT_EQ(s.sc->pha_context_len, 32u);
  // The connection keeps the context of the latest request, not of the first.
  EXPECT_EQ(Bytes(s.sc->pha_context, s.sc->pha_context + 32), Bytes(second.begin() + 1, second.begin() + 33));
  // One request within the handshake and two after it.
  EXPECT_EQ(s.sc->certreqs_sent, 3u);
}

TEST(CertificateRequest, Tls12Lists) {
  Server s(tlsv1_2_server_method);
  s.sc->version = TLS1_2_VERSION;
  s.sc->s3.tmp.new_cipher = ssl3_get_cipher_by_id(SSL3_CK_CIPHERSUITE_FLAG | 0xC02F);
  Bytes body;
  ASSERT_EQ(s.construct(tls_construct_certificate_request, &body), KRVN_CONSTRUCT_SUCCESS);
  // certificate types, then a non-empty list of schemes, then CA names
  const size_t ntypes = body.at(0);
  ASSERT_GT(ntypes, 0u);
  // The types take bytes 1 to ntypes, so the 16-bit list length comes right after them: with three
  // types it is in bytes 4 and 5, high byte first.
  const size_t nsig = static_cast<size_t>(body.at(1 + ntypes)) << 8 | body.at(2 + ntypes);
  EXPECT_GT(nsig, 0u);
  // A scheme is two bytes, so an odd length could not be a whole list.
  EXPECT_EQ(nsig % 2, 0u);
  // The final 2 is the length field of the CA names, which is present even when there are no
  // names.
  EXPECT_GE(body.size(), 1 + ntypes + 2 + nsig + 2);
}

// --- ServerKeyExchange ---

EVP_PKEY *read_key(const char *file) {
  // A file that cannot be opened or parsed ends as a null key, which sign_with turns into false.
  // Otherwise the caller owns the key.
  BIO *b = BIO_new_file((std::string(QUORIX_VECTORS_DIR "/x509_verify/") + file).c_str(), "r");
  EVP_PKEY *k = b != nullptr ? PEM_read_bio_PrivateKey(b, nullptr, nullptr, nullptr) : nullptr;
  BIO_free(b);
  return k;
}

// The certificate's public key, apart from the private key that signed.
EVP_PKEY *read_public_key(const char *file) {
  BIO *b = BIO_new_file((std::string(QUORIX_VECTORS_DIR "/x509_verify/") + file).c_str(), "r");
  X509 *x = b != nullptr ? PEM_read_bio_X509(b, nullptr, nullptr, nullptr) : nullptr;
  BIO_free(b);
  EVP_PKEY *k = x != nullptr ? X509_get0_public_key(x) : nullptr;
  // The certificate only lends its key, so a reference is taken before the certificate is freed;
  // the caller releases it with EVP_PKEY_free.
  if (k != nullptr) EVP_PKEY_up_ref(k);
  X509_free(x);
  return k;
}

// Replaces a list the connection holds. The new array comes from KRVN_malloc because the old one
// is released with KRVN_free, and a later call may release this one the same way.
void set_list(uint16_t **list, size_t *len, std::initializer_list<uint16_t> ids) {
  KRVN_free(*list);
  *list = static_cast<uint16_t *>(KRVN_malloc(ids.size() * sizeof(uint16_t)));
  std::copy(ids.begin(), ids.end(), *list);
  *len = ids.size();
}

// A server of the version with the suite pending and both randoms set.
struct KexServer : Server {
  KexServer(MethodFn m, int version, uint32_t cipher) : Server(m) {
    sc->version = version;
    // Callers pass the two-byte suite number, such as 0xC02F, and the flag completes the id. An
    // unknown number would leave a null pointer, which several tests check for before going on.
    sc->s3.tmp.new_cipher = ssl3_get_cipher_by_id(SSL3_CK_CIPHERSUITE_FLAG | cipher);
    SSL_SESSION_free(sc->session);
    sc->session = qtest::session_with_id(version, 0x52);
    // The client's random is 00 to 1F and the server's A0 to BF, so a signature over the two in
    // the wrong order could not pass.
    for (int i = 0; i < 32; ++i) {
      sc->s3.client_random[i] = static_cast<unsigned char>(i);
      sc->s3.server_random[i] = static_cast<unsigned char>(0xA0 + i);
    }
    // The client lists 0x001D first but the server has only 0x0017, so the shared group is the
    // client's second entry. Taking the client's first choice would show in the body.
    set_list(&sc->ext.supportedgroups, &sc->ext.supportedgroups_len, {0x0017});
    set_list(&sc->ext.peer_supportedgroups, &sc->ext.peer_supportedgroups_len, {0x001D, 0x0017});
  }
  // Signs with the key of the file under the scheme (0: the version's
  // legacy form).
  bool sign_with(const char *keyfile, uint16_t scheme) {
    // The RSA slot serves for the EC and Ed25519 files too, because tmp.cert is pointed straight
    // at it and the scheme is set by hand instead of being negotiated.
    CERT_PKEY *slot = &sc->cert->pkeys[SSL_PKEY_RSA];
    slot->privatekey = read_key(keyfile);
    sc->s3.tmp.cert = slot;
    sc->s3.tmp.sigalg = scheme != 0 ? tls1_lookup_sigalg(ctx, scheme) : krvn_ssl_legacy_rsa_sigalg();
    // False for an unreadable key file or an unknown scheme, so that a caller can stop before it
    // constructs anything.
    return slot->privatekey != nullptr && sc->s3.tmp.sigalg != nullptr;
  }
};

// The body's signature over both randoms and the parameters (the first
// paramlen bytes), checked with the certificate's public key.
void expect_signed(KexServer &s, const Bytes &body, size_t paramlen, const char *certfile, uint16_t scheme,
                   const char *mdname, bool pss) {
  // After the parameters come two bytes of scheme, if there is one, and two of signature length. A
  // failed ASSERT leaves only this function; the calling test carries on.
  ASSERT_GE(body.size(), paramlen + (scheme != 0 ? 4 : 2));
  size_t at = paramlen;
  if (scheme != 0) {
    EXPECT_EQ(size_t{body[at]} << 8 | body[at + 1], scheme);
    at += 2;
  }
  const size_t siglen = size_t{body[at]} << 8 | body[at + 1];
  // The signature must end exactly where the message does, with no bytes left over.
  ASSERT_EQ(body.size(), at + 2 + siglen);
  Bytes tbs(s.sc->s3.client_random, s.sc->s3.client_random + 32);
  tbs.insert(tbs.end(), s.sc->s3.server_random, s.sc->s3.server_random + 32);
  tbs.insert(tbs.end(), body.begin(), body.begin() + static_cast<long>(paramlen));
  EVP_PKEY *pub = read_public_key(certfile);
  ASSERT_NE(pub, nullptr);
  EVP_MD_CTX *md = EVP_MD_CTX_new();
  EVP_PKEY_CTX *pctx = nullptr;
  // The digest name is null for Ed25519, which does its own hashing.
  ASSERT_EQ(EVP_DigestVerifyInit_ex(md, &pctx, mdname, nullptr, nullptr, pub, nullptr), 1);
  if (pss) {
    EVP_PKEY_CTX_set_rsa_pad_mode(pctx, RSA_PKCS1_PSS_PADDING);
    // TLS fixes the PSS salt at the length of the digest, 32 bytes for SHA-256.
    EVP_PKEY_CTX_set_rsa_pss_saltlen(pctx, RSA_PSS_SALTLEN_DIGEST);
  }
  EXPECT_EQ(EVP_DigestVerify(md, body.data() + at + 2, siglen, tbs.data(), tbs.size()), 1);
  // One changed parameter byte no longer verifies.
  tbs[64] ^= 1;
  // Byte 64 is the first one after the two 32-byte randoms, so the flipped bit lies in the
  // parameters. Both a plain mismatch and an error result count as not verified.
  EXPECT_NE(EVP_DigestVerify(md, body.data() + at + 2, siglen, tbs.data(), tbs.size()), 1);
  EVP_MD_CTX_free(md);
  EVP_PKEY_free(pub);
}

// ECDHE on the server's first shared group: named curve 3, the 16-bit id
// 0x0017, the ephemeral key's point; then the signature in each form.
TEST(ServerKeyExchange, EcdheSigned) {
  const struct {
    const char *name;
    MethodFn method;
    int version;
    uint32_t cipher;
    const char *key, *cert;
    uint16_t scheme;
    const char *md;
    bool pss;
  } rows[] = {
      {"ecdsa p-256", tlsv1_2_server_method, TLS1_2_VERSION, 0xC02B, "ec_leaf.key", "ec_leaf.pem", 0x0403, "SHA256",
       false},
      {"rsa-pss", tlsv1_2_server_method, TLS1_2_VERSION, 0xC02F, "rsa_leaf.key", "rsa_leaf.pem", 0x0804, "SHA256",
       true},
      {"ed25519", tlsv1_2_server_method, TLS1_2_VERSION, 0xC02B, "ed_leaf.key", "ed_leaf.pem", 0x0807, nullptr,
       false},
      {"tls 1.0 md5+sha1", tlsv1_server_method, TLS1_VERSION, 0xC013, "rsa_leaf.key", "rsa_leaf.pem", 0, "MD5-SHA1",
       false},
  };
  // A row with scheme 0 has no scheme bytes in the message, so its signature length follows the
  // point directly.
  for (const auto &r : rows) {
    SCOPED_TRACE(r.name);
    KexServer s(r.method, r.version, r.cipher);
    ASSERT_NE(s.sc->s3.tmp.new_cipher, nullptr);
    ASSERT_TRUE(s.sign_with(r.key, r.scheme));
    Bytes body;
    ASSERT_EQ(s.construct(tls_construct_server_key_exchange, &body), KRVN_CONSTRUCT_SUCCESS);
    ASSERT_GE(body.size(), 5u);
    EXPECT_EQ(Bytes(body.begin(), body.begin() + 3), (Bytes{3, 0x00, 0x17}));
    ASSERT_NE(s.sc->s3.tmp.pkey, nullptr);
    unsigned char *point = nullptr;
    // The point is compared with the ephemeral key the constructor left on the connection. An
    // uncompressed P-256 point has 65 bytes, so it fills body bytes 4 to 68 and the signed
    // parameters are the first 69. The encoding is a separate allocation, freed below.
    const size_t plen = EVP_PKEY_get1_encoded_public_key(s.sc->s3.tmp.pkey, &point);
    ASSERT_EQ(body[3], plen);
    EXPECT_EQ(Bytes(body.begin() + 4, body.begin() + 4 + static_cast<long>(plen)), Bytes(point, point + plen));
    KRVN_free(point);
    EXPECT_EQ(s.sc->session->kex_group, 0x0017);
    expect_signed(s, body, 4 + plen, r.cert, r.scheme, r.md, r.pss);
  }
}

// The -1 values cannot be mistaken for the arguments expected from a real call, so they show when
// the callback was not reached.
struct DhCallback {
  DH *dh = nullptr;
  int is_export = -1;
  int keylength = -1;
} dh_cb;
// Hands out the same object on every call and keeps ownership with the test, which frees it after
// its checks.
DH *give_dh(SSL *, int is_export, int keylength) {
  dh_cb.is_export = is_export;
  dh_cb.keylength = keylength;
  return dh_cb.dh;
}

// DHE with the automatic parameters, or the callback's (asked with 0 and
// 1024, and left to the application): p, g and the public value, that
// value as long as p (zero bytes in front when shorter), RSA-PSS signed.
TEST(ServerKeyExchange, DheSigned) {
  for (const bool callback : {false, true}) {
    SCOPED_TRACE(callback ? "callback" : "automatic");
    KexServer s(tlsv1_2_server_method, TLS1_2_VERSION, 0x009E);
    ASSERT_TRUE(s.sign_with("rsa_leaf.key", 0x0804));
    EVP_PKEY *params = nullptr;
    if (callback) {
      params = ssl_generate_param_group(s.sc, 0x0100);
      ASSERT_NE(params, nullptr);
      // Assigning a whole new record also puts the two recorded arguments back to -1. The DH is a
      // reference of its own, which is why both it and params are freed at the end.
      dh_cb = DhCallback{EVP_PKEY_get1_DH(params)};
      ASSERT_NE(dh_cb.dh, nullptr);
      SSL_set_tmp_dh_callback(s.ssl, give_dh);
    } else {
      s.sc->cert->dh_tmp_auto = 1;
    }
    Bytes body;
    ASSERT_EQ(s.construct(tls_construct_server_key_exchange, &body), KRVN_CONSTRUCT_SUCCESS);
    BIGNUM *p = nullptr;
    BIGNUM *pub = nullptr;
    ASSERT_EQ(EVP_PKEY_get_bn_param(s.sc->s3.tmp.pkey, "p", &p), 1);
    ASSERT_EQ(EVP_PKEY_get_bn_param(s.sc->s3.tmp.pkey, "pub", &pub), 1);
    const size_t plen = static_cast<size_t>(BN_num_bytes(p));
    size_t at = 0;
    std::vector<Bytes> fields;
    // Each field is a 16-bit length and its bytes, both checked against the end of the body before
    // they are read. After three rounds, at is the length of the parameters, which expect_signed
    // needs.
    for (int i = 0; i < 3; ++i) {
      ASSERT_LE(at + 2, body.size());
      const size_t n = size_t{body[at]} << 8 | body[at + 1];
      ASSERT_LE(at + 2 + n, body.size());
      fields.emplace_back(body.begin() + static_cast<long>(at + 2), body.begin() + static_cast<long>(at + 2 + n));
      at += 2 + n;
    }
    Bytes want_p(plen);
    BN_bn2bin(p, want_p.data());
    EXPECT_EQ(fields[0], want_p);
    EXPECT_EQ(fields[1], Bytes{2});
    Bytes want_pub(plen);
    // Pads in front up to the length of p: a public value of 255 bytes against a 256-byte p gets
    // one leading zero. An unpadded comparison would fail only now and then, as the key is random.
    ASSERT_EQ(BN_bn2binpad(pub, want_pub.data(), static_cast<int>(plen)), static_cast<int>(plen));
    EXPECT_EQ(fields[2], want_pub);
    BN_free(p);
    BN_free(pub);
    expect_signed(s, body, at, "rsa_leaf.pem", 0x0804, "SHA256", true);
    if (callback) {
      EXPECT_EQ(dh_cb.is_export, 0);
      EXPECT_EQ(dh_cb.keylength, 1024);
      // The callback was asked for 1024 bits but gave a 2048-bit group, and its 256-byte p is used
      // as it is.
      EXPECT_EQ(plen, 256u);
      DH_free(dh_cb.dh);
      EVP_PKEY_free(params);
    }
  }
}

// Unsigned kinds: the PSK identity hint (empty when none), SRP's N, g,
// the salt with its one-byte length, and B.
TEST(ServerKeyExchange, UnsignedBodies) {
  const auto word = [](unsigned long w) {
    BIGNUM *b = BN_new();
    BN_set_word(b, w);
    return b;
  };
  const struct {
    const char *name;
    uint32_t cipher;
    const char *hint;
    bool srp;
    Bytes want;
  } rows[] = {
      {"psk hint", 0x00A8, "hint", false, {0, 4, 'h', 'i', 'n', 't'}},
      {"psk without a hint", 0x00A8, nullptr, false, {0, 0}},
      {"srp", 0xC01D, nullptr, true, {0, 1, 0xC5, 0, 1, 2, 1, 0xAB, 0, 2, 0x01, 0x07}},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.name);
    KexServer s(tlsv1_2_server_method, TLS1_2_VERSION, r.cipher);
    ASSERT_NE(s.sc->s3.tmp.new_cipher, nullptr);
    if (r.hint != nullptr) s.sc->cert->psk_identity_hint = KRVN_strdup(r.hint);
    if (r.srp) {
      krvn_srp_ctx &srp = s.sc->srp_ctx;
      srp.N = word(0xC5);
      srp.g = word(2);
      srp.s = word(0xAB);
      // 0x107 does not fit in one byte, so B appears as 0, 2, 1, 7, while the salt 0xAB is just 1,
      // AB.
      srp.B = word(0x107);
    }
    Bytes body;
    ASSERT_EQ(s.construct(tls_construct_server_key_exchange, &body), KRVN_CONSTRUCT_SUCCESS);
    // Comparing the whole body also shows that no signature follows; no key was set for one.
    EXPECT_EQ(body, r.want);
  }
}

TEST(ServerKeyExchange, Refusals) {
  const struct {
    const char *name;
    uint32_t cipher;
    // Runs after the KexServer constructor, so it can override the defaults. An empty one leaves
    // out what the suite needs, such as parameters or a scheme.
    std::function<void(KexServer &)> setup;
    int alert;
    int reason;
  } rows[] = {
      {"no shared group", 0xC02F,
       [](KexServer &s) { set_list(&s.sc->ext.peer_supportedgroups, &s.sc->ext.peer_supportedgroups_len, {0x0018}); },
       SSL_AD_HANDSHAKE_FAILURE, SSL_R_UNSUPPORTED_ELLIPTIC_CURVE},
      {"dh parameters below the security level", 0x009E,
       [](KexServer &s) {
         s.sc->cert->dh_tmp = ssl_generate_param_group(s.sc, 0x0100);  // ffdhe2048, 112 bits
         SSL_set_security_level(s.ssl, 3);
       },
       SSL_AD_HANDSHAKE_FAILURE, SSL_R_DH_KEY_TOO_SMALL},
      {"no dh parameters", 0x009E, [](KexServer &) {}, SSL_AD_INTERNAL_ERROR, SSL_R_MISSING_TMP_DH_KEY},
      {"signing suite without a scheme", 0xC02F, [](KexServer &) {}, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR},
      {"srp without b", 0xC01D, [](KexServer &) {}, SSL_AD_INTERNAL_ERROR, SSL_R_CAN_T_FIND_SRP_SERVER_PARAM},
      {"psk hint of 257 bytes", 0x00A8,
       [](KexServer &s) { s.sc->cert->psk_identity_hint = KRVN_strdup(std::string(257, 'h').c_str()); },
       SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.name);
    KexServer s(tlsv1_2_server_method, TLS1_2_VERSION, r.cipher);
    r.setup(s);
    // Empties the error queue so that the reason read below comes from this row.
    ERR_clear_error();
    Bytes body;
    EXPECT_EQ(s.construct(tls_construct_server_key_exchange, &body), KRVN_CONSTRUCT_ERROR);
    EXPECT_EQ(s.alert(), r.alert);
    // The expected code goes through ERR_GET_REASON as well, so that general codes such as
    // ERR_R_INTERNAL_ERROR are compared in the same form as the SSL ones.
    EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), ERR_GET_REASON(r.reason));
  }
}

}  // namespace
