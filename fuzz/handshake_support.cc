/*
 * Plays one side of a TLS or DTLS connection against a peer whose messages come from the input.
 * run reads a settings byte, builds an Endpoint from it, then hands over each part with give and
 * advances the connection with step. A TLS part may be plain content: give seals it under the key
 * the real peer would write with, taken from logged secrets in TLS 1.3 and from the key block in
 * TLS 1.2, so changed bytes still get past decryption. begin_input must come before an Endpoint is
 * made, since it resets the clock and the random stream that make a run repeatable. part_of and
 * taken do the reverse work, for recording seeds.
 */
#include "fuzz/handshake_support.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "frame/task_entries.h"
#include "fuzz/fuzz_support.h"
#include "include/internal/ssl_ctrl.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/x509_vfy.h"
#include "platform/common/local_clock.h"
#include "ssl/ssl_local.h"
#include "tests/support/fixed_rand.h"

namespace qfuzz::hs {

namespace {

namespace ctrl = krvn::ssl::ctrl;

// 1 January 2027, local time since 1978: inside every fixture
// certificate's validity.
constexpr ULONG kClock = 1798761600u - QX_EPOCH_1978;

// The external PSK both roles know, for TLS 1.3 with AES-256-GCM: the
// suite both sides put first, whose hash the PSK's must match.
constexpr unsigned char kPskIdentity[] = "quorix fuzz psk";
constexpr unsigned char kPskKey[32] = {0x5f, 0x1c, 0x93, 0x2e, 0x07, 0xb4, 0x6a, 0xd8, 0x41, 0xc0, 0x3e,
                                       0x95, 0x7a, 0x22, 0xef, 0x18, 0x63, 0xb9, 0x04, 0xd7, 0x8e, 0x31,
                                       0xa6, 0x5b, 0xf2, 0x0d, 0x79, 0xc4, 0x16, 0xe8, 0x2b, 0x90};
// Used both for the server's limit and for the PSK session, so the two sides agree on how much
// early data may be sent.
constexpr uint32_t kMaxEarlyData = 1024;
constexpr unsigned char kEarlyBytes[] = "early data from the fuzz client";
// The handshake messages that change the key a peer writes with.
constexpr uint8_t kEndOfEarlyData = 5, kKeyUpdate = 24;
// Fixed, so a cookie echoed in a recorded input is still accepted when that input is replayed.
constexpr unsigned char kCookie[] = {0xc0, 0x0c, 0x1e, 0x02};

struct Credentials {
  X509 *cert;
  EVP_PKEY *key;
};

// This and the two loaders below read their files at first use and keep the objects for the life
// of the process, so later inputs cost no file access.
const Credentials &server_rsa() {
  static const Credentials c{vector_cert("ssl/clnt_kex/rsa_cert.pem"), vector_key("ssl/clnt_kex/rsa_key.pem")};
  return c;
}
const Credentials &server_ec() {
  static const Credentials c{vector_cert("ssl/clnt_kex/ec_cert.pem"), vector_key("ssl/clnt_kex/ec_key.pem")};
  return c;
}
const Credentials &client_cred() {
  static const Credentials c{vector_cert("ssl/handshake/client_cert.pem"),
                             vector_key("ssl/handshake/client_key.pem")};
  return c;
}

bool use(SSL_CTX *ctx, const Credentials &c) {
  return SSL_CTX_use_certificate(ctx, c.cert) == 1 && SSL_CTX_use_PrivateKey(ctx, c.key) == 1;
}

// Builds a new TLS 1.3 session around the shared key on each call, for the client's and the
// server's callback alike. Version, suite and early data limit are set by hand because no earlier
// handshake supplied them.
SSL_SESSION *psk_session(SSL *ssl) {
  static const unsigned char kAes256GcmSha384[] = {0x13, 0x02};
  const SSL_CIPHER *cipher = SSL_CIPHER_find(ssl, kAes256GcmSha384);
  SSL_SESSION *sess = SSL_SESSION_new();
  if (sess == nullptr || cipher == nullptr || SSL_SESSION_set1_master_key(sess, kPskKey, sizeof kPskKey) != 1 ||
      SSL_SESSION_set_cipher(sess, cipher) != 1 || SSL_SESSION_set_protocol_version(sess, TLS1_3_VERSION) != 1 ||
      SSL_SESSION_set_max_early_data(sess, kMaxEarlyData) != 1) {
    SSL_SESSION_free(sess);
    return nullptr;
  }
  return sess;
}

int find_psk(SSL *ssl, const unsigned char *identity, size_t len, SSL_SESSION **sess) {
  *sess = nullptr;
  // An unknown identity returns 1 with no session, which lets the handshake go on without the PSK.
  // Returning 0 is kept for a session that could not be built. The length is compared first so
  // that memcmp stays inside the identity.
  if (len != sizeof kPskIdentity - 1 || std::memcmp(identity, kPskIdentity, len) != 0) return 1;
  *sess = psk_session(ssl);
  return *sess != nullptr;
}

int use_psk(SSL *ssl, const EVP_MD *md, const unsigned char **id, size_t *len, SSL_SESSION **sess) {
  *sess = nullptr;
  // After a HelloRetryRequest for another hash the key no longer fits.
  if (md != nullptr && md != EVP_sha384()) return 1;
  *sess = psk_session(ssl);
  *id = kPskIdentity;
  *len = sizeof kPskIdentity - 1;
  return *sess != nullptr;
}

// The same key for the key exchanges of TLS 1.2 that take a PSK. TLS 1.3
// asks this callback too about identities the other one does not know, a
// ticket's among them: answering for any would shadow the tickets.
unsigned int server_psk(SSL *, const char *identity, unsigned char *psk, unsigned int max) {
  // Zero means no key. Here the identity is a C string and is compared up to its terminator,
  // unlike the counted bytes find_psk receives.
  if (max < sizeof kPskKey || identity == nullptr ||
      std::strcmp(identity, reinterpret_cast<const char *>(kPskIdentity)) != 0)
    return 0;
  std::memcpy(psk, kPskKey, sizeof kPskKey);
  return sizeof kPskKey;
}
unsigned int client_psk(SSL *, const char *, char *identity, unsigned int max_identity, unsigned char *psk,
                        unsigned int max) {
  // The identity is copied with its terminator, so the buffer needs 16 bytes for the 15
  // characters.
  if (max < sizeof kPskKey || max_identity < sizeof kPskIdentity) return 0;
  std::memcpy(identity, kPskIdentity, sizeof kPskIdentity);
  std::memcpy(psk, kPskKey, sizeof kPskKey);
  return sizeof kPskKey;
}

int make_cookie(SSL *, unsigned char *cookie, unsigned int *len) {
  std::memcpy(cookie, kCookie, sizeof kCookie);
  *len = sizeof kCookie;
  return 1;
}
int check_cookie(SSL *, const unsigned char *cookie, unsigned int len) {
  // The length test comes first, so a short cookie is never read past its end.
  return len == sizeof kCookie && std::memcmp(cookie, kCookie, len) == 0;
}

struct Versions {
  int min, max;
};

// The low two bits of the settings choose the range, and a value that is neither of the two named
// ones allows both versions. set_versions and the final check in run both use this result, so they
// cannot drift apart.
Versions versions(bool dtls, uint8_t settings) {
  const int newest = dtls ? DTLS1_2_VERSION : TLS1_3_VERSION;
  const int older = dtls ? DTLS1_VERSION : TLS1_2_VERSION;
  switch (settings & 3) {
    case kNewestOnly: return {newest, newest};
    case kOlderOnly: return {older, older};
    default: return {older, newest};
  }
}

bool set_versions(SSL_CTX *ctx, bool dtls, uint8_t settings) {
  const Versions v = versions(dtls, settings);
  return SSL_CTX_control(ctx, ctrl::SET_MIN_PROTO_VERSION, v.min, nullptr) == 1 &&
         SSL_CTX_control(ctx, ctrl::SET_MAX_PROTO_VERSION, v.max, nullptr) == 1;
}

// DTLS numbers its versions downwards.
bool within(bool dtls, const Versions &v, int version) {
  // DTLS 1.0 is 0xfeff and DTLS 1.2 is 0xfefd, so the older version, held in min, is the larger
  // number and both comparisons turn round.
  return dtls ? version <= v.min && version >= v.max : version >= v.min && version <= v.max;
}

SSL_CTX *server_ctx(bool dtls, uint8_t settings) {
  SSL_CTX *ctx = SSL_CTX_new(dtls ? DTLS_any_version_server_method() : TLS_any_version_server_method());
  if (ctx == nullptr) return nullptr;
  static const unsigned char kSidCtx[] = "handshake fuzz";
  // The session id context matters for resumption: a server that verifies clients refuses to
  // resume a session without one.
  bool ok = set_versions(ctx, dtls, settings) && use(ctx, (settings & kEcdsa) != 0 ? server_ec() : server_rsa()) &&
            SSL_CTX_set_session_id_context(ctx, kSidCtx, sizeof kSidCtx - 1) == 1;
  if ((settings & kClientCert) != 0) {
    static X509 *const client_ca = vector_cert("ssl/handshake/client_ca.pem");
    // SSL_VERIFY_PEER alone asks for a certificate but lets a client that sends none go on, so
    // both paths stay open to the input.
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
    ok = ok && X509_STORE_add_cert(SSL_CTX_get_cert_store(ctx), client_ca) == 1;
  }
  if (dtls) {
    // The callbacks are set for every DTLS server, but the cookie exchange itself runs only when
    // the option below is on.
    SSL_CTX_set_cookie_generate_cb(ctx, make_cookie);
    SSL_CTX_set_cookie_verify_cb(ctx, check_cookie);
    if ((settings & kCookies) != 0) SSL_CTX_set_options(ctx, SSL_OP_COOKIE_EXCHANGE);
  } else {
    SSL_CTX_set_psk_find_session_callback(ctx, find_psk);
    SSL_CTX_set_psk_server_callback(ctx, server_psk);
    // The default list is widened by the PSK suites, without which the TLS 1.2 callback above
    // would have no suite to serve.
    ok = ok && SSL_CTX_set_cipher_list(ctx, "DEFAULT:PSK") == 1 && SSL_CTX_use_psk_identity_hint(ctx, "fuzz") == 1;
    // Taking early data makes the tickets stateful (the replay guard keeps
    // them in the context's cache), so it is not on by default: a fresh
    // context per input resumes only from a stateless ticket.
    if ((settings & kEarlyData) != 0) ok = ok && SSL_CTX_set_max_early_data(ctx, kMaxEarlyData) == 1;
    // With P-256 as its only group, the server answers a client whose key share is for another
    // group with a HelloRetryRequest.
    if ((settings & kServerP256) != 0)
      ok = ok && SSL_CTX_control(ctx, ctrl::SET_GROUPS_LIST, 0, const_cast<char *>("P-256")) == 1;
    if ((settings & kNoTickets) != 0) SSL_CTX_set_options(ctx, SSL_OP_NO_TICKET);
  }
  // Every setup failure is gathered in ok, so the context is freed in this one place.
  if (!ok) {
    SSL_CTX_free(ctx);
    return nullptr;
  }
  return ctx;
}

SSL_CTX *client_ctx(bool dtls, uint8_t settings) {
  SSL_CTX *ctx = SSL_CTX_new(dtls ? DTLS_any_version_client_method() : TLS_any_version_client_method());
  if (ctx == nullptr) return nullptr;
  // The certificate is read but not insisted on: a failed check would end
  // every input with a changed certificate before the rest is reached.
  SSL_CTX_set_verify(ctx, SSL_VERIFY_NONE, nullptr);
  bool ok = set_versions(ctx, dtls, settings);
  if ((settings & kClientCert) != 0) ok = ok && use(ctx, client_cred());
  if (!dtls && (settings & kClientPsk) != 0) SSL_CTX_set_psk_use_session_callback(ctx, use_psk);
  if (!dtls && (settings & kClientPsk12) != 0) {
    SSL_CTX_set_psk_client_callback(ctx, client_psk);
    // Leaves the client only PSK suites for TLS 1.2, so a handshake at that version has to use the
    // shared key. The TLS 1.3 suites are configured separately and stay as they are.
    ok = ok && SSL_CTX_set_cipher_list(ctx, "PSK-AES128-GCM-SHA256:ECDHE-PSK-AES128-CBC-SHA256") == 1;
  }
  if (!ok) {
    SSL_CTX_free(ctx);
    return nullptr;
  }
  return ctx;
}

// Waiting on an empty stream is the normal pause between parts. Any other kind, a close by the
// peer included, makes step give up the connection.
bool want_more(SSL *ssl, int ret) {
  const int kind = SSL_get_error_kind(ssl, ret);
  return kind == SSL_ERROR_WANT_READ || kind == SSL_ERROR_WANT_WRITE;
}

}  // namespace

void begin_input() {
  // Runs once per process. Building a server and a client for both protocols gets their first-use
  // work done before the first input, so that input does not behave differently from later ones.
  static const bool warmed = [] {
    KORVANE_init_ssl(0, nullptr);
    if (frame_task_init(nullptr, nullptr) != 0) std::abort();
    qx_clock_freeze(kClock, 0);
    for (bool dtls : {false, true}) {
      Endpoint s(true, dtls, 0), c(false, dtls, 0);
      if (!s.ok() || !c.ok()) std::abort();
    }
    ERR_clear_error();
    return true;
  }();
  (void)warmed;
  // Repeated for each input, and after the warm-up, so every input starts at the same time and at
  // the same point of the random stream.
  qx_clock_freeze(kClock, 0);
  qtest::fixed_rand::install();
}

void end_input() { ERR_clear_error(); }

// Reading and setting the state lets a caller run two endpoints in one process and still give each
// its own stream, as the seed recorder does.
uint64_t random_state() { return qtest::fixed_rand::g_state; }
void set_random_state(uint64_t state) { qtest::fixed_rand::g_state = state; }

// Early data needs a key from before the handshake, so on the client the setting counts only
// together with the PSK. On the server the setting alone is enough. A failed step returns early
// with ssl_ unset, which give, step and taken check before doing anything.
Endpoint::Endpoint(bool server, bool dtls, uint8_t settings)
    : dtls_(dtls),
      server_(server),
      early_(!dtls && (settings & kEarlyData) != 0 && (server || (settings & kClientPsk) != 0)) {
  ctx_ = server ? server_ctx(dtls, settings) : client_ctx(dtls, settings);
  if (ctx_ == nullptr) return;
  BIO *near = nullptr;
  if (dtls) {
    // The pair keeps datagram boundaries, which plain memory streams would lose. The connection
    // gets the near end, while in_ is the far end and serves both directions: give writes to it
    // and taken reads from it.
    if (BIO_new_bio_dgram_pair(&near, 0, &in_, 0) != 1) return;
  } else {
    in_ = BIO_new(BIO_s_mem());
    out_ = BIO_new(BIO_s_mem());
    if (in_ == nullptr || out_ == nullptr) return;
    // An empty stream asks for more instead of ending the connection.
    BIO_set_mem_eof_return(in_, -1);
  }
  // Set before the connection starts, because the secrets are reported once, as they are derived.
  // DTLS parts are passed on unsealed, so no secrets are needed there.
  if (!dtls) SSL_CTX_set_keylog_callback(ctx_, on_keylog);
  ssl_ = SSL_new(ctx_);
  if (ssl_ == nullptr) {
    // Nothing owns the near end until SSL_set_bio, so it is freed here. The other streams are left
    // to the destructor.
    BIO_free(near);
    return;
  }
  // The map stores this object's address, so an Endpoint must not move while it lives.
  by_ssl()[ssl_] = this;
  if (dtls) {
    SSL_set_bio(ssl_, near, near);
  } else {
    SSL_set_bio(ssl_, in_, out_);
  }
  if (server)
    SSL_set_accept_state(ssl_);
  else
    SSL_set_connect_state(ssl_);
}

Endpoint::~Endpoint() {
  // A TLS connection owns both its streams; a DTLS one the near end only.
  if (ssl_ != nullptr) {
    // The entry goes before the connection does. Otherwise a later connection at the same address
    // could lead to a dead Endpoint.
    by_ssl().erase(ssl_);
    SSL_free(ssl_);
    if (dtls_) BIO_free(in_);
  } else {
    // Without a connection nothing has taken over the streams, so both are still owned here.
    BIO_free(in_);
    BIO_free(out_);
  }
  SSL_CTX_free(ctx_);
}

std::map<const SSL *, Endpoint *> &Endpoint::by_ssl() {
  static std::map<const SSL *, Endpoint *> m;
  return m;
}

// The library passes only the connection, so the map leads back to the Endpoint. Secrets are kept
// by label, and a later line with the same label replaces the earlier one.
void Endpoint::on_keylog(const SSL *ssl, const char *line) {
  const auto it = by_ssl().find(ssl);
  std::string label;
  tls_seal::Bytes secret;
  if (it != by_ssl().end() && tls_seal::read_keylog_line(line, &label, &secret))
    it->second->secrets_[label] = std::move(secret);
}

// Picks the key the peer would be writing with now, trying early, then application, then
// handshake. A server looks for labels such as CLIENT_HANDSHAKE_TRAFFIC_SECRET, a client for the
// SERVER_ ones. Null means that the content goes out unsealed.
tls_seal::Tls13Protection *Endpoint::read_key() {
  // The peer's secrets: a server reads what the client writes.
  const std::string peer = server_ ? "CLIENT_" : "SERVER_";
  const auto logged = [&](const char *name) { return secrets_.find(peer + name); };
  Key want = Key::none;
  auto secret = secrets_.end();
  // Accepted early data is read under the early key until give has seen an EndOfEarlyData message
  // go by.
  if (server_ && !early_ended_ && SSL_get_early_data_status(ssl_) == SSL_EARLY_DATA_ACCEPTED &&
      (secret = logged("EARLY_TRAFFIC_SECRET")) != secrets_.end()) {
    want = Key::early;
  } else if (SSL_is_init_finished(ssl_) == 1 && (secret = logged("TRAFFIC_SECRET_0")) != secrets_.end()) {
    want = Key::application;
  } else if ((secret = logged("HANDSHAKE_TRAFFIC_SECRET")) != secrets_.end()) {
    want = Key::handshake;
  }
  if (want == Key::none) return nullptr;
  // The protection is rebuilt only when the stage changes. It carries the record count that goes
  // into each nonce, and any key updates, so a fresh one in mid-stage would no longer match the
  // connection.
  if (want != key_) {
    key_ = want;
    const SSL_CIPHER *suite = SSL_get_pending_cipher(ssl_);
    read_ = tls_seal::Tls13Protection(secret->second,
                                      tls_seal::suite13(suite != nullptr ? suite : SSL_get_current_cipher(ssl_)));
  }
  return read_.ok() ? &read_ : nullptr;
}

// The key block lasts only while the handshake runs: the key is taken
// from it at the first record after the peer's ChangeCipherSpec.
tls_seal::Tls12GcmProtection *Endpoint::read_key12() {
  // Before the peer's ChangeCipherSpec its records are in the clear, so there is no key to use.
  if (!ccs_) return nullptr;
  // Once made, the key is kept, so it goes on working after the handshake has dropped the key
  // block.
  if (!read12_.ok()) {
    const SSL_CONNECTION *sc = krvn::ssl::connection_of(ssl_);
    const SSL_CIPHER *suite = SSL_get_pending_cipher(ssl_);
    if (sc->s3.tmp.key_block == nullptr) return nullptr;
    const EVP_CIPHER *gcm = tls_seal::suite12_gcm(suite != nullptr ? suite : SSL_get_current_cipher(ssl_));
    read12_ = tls_seal::Tls12GcmProtection(gcm, sc->s3.tmp.key_block, sc->s3.tmp.key_block_length, !server_);
  }
  return read12_.ok() ? &read12_ : nullptr;
}

namespace {

// A part: its mark, then its bytes. Sized once and copied into, rather than
// grown by insert, which GCC's bounds warning misreads after one element.
std::vector<uint8_t> marked(uint8_t mark, const uint8_t *begin, const uint8_t *end) {
  std::vector<uint8_t> out(1 + static_cast<size_t>(end - begin));
  out[0] = mark;
  std::copy(begin, end, out.begin() + 1);
  return out;
}

}  // namespace

// The reverse of give for TLS: opens a whole record with the current key and returns its content
// behind a mark for the content type. A record that cannot be opened, or that came before any key,
// is returned whole behind the raw mark, header included.
std::vector<uint8_t> Endpoint::part_of(const std::vector<uint8_t> &record) {
  const uint8_t *all = record.data(), *all_end = record.data() + record.size();
  if (dtls_ || ssl_ == nullptr || record.size() < 5) return marked(kRawPart, all, all_end);
  const uint8_t type = record[0];
  const uint8_t *body = record.data() + 5;
  const size_t len = record.size() - 5;
  tls_seal::Bytes inner;
  uint8_t mark = kRawPart;
  if (type == tls_seal::kCcs) {
    mark = type;
    inner.assign(body, body + len);
  } else if (SSL_version(ssl_) == TLS1_3_VERSION) {
    tls_seal::Tls13Protection *key = read_key();
    if (key != nullptr && type == tls_seal::kAppData && key->open(body, len, &inner, false) && !inner.empty()) {
      // TLS 1.3 puts the real content type after the content, inside the encryption. A handshake
      // message thus ends in 0x16, which is taken off and becomes the mark.
      mark = inner.back();
      inner.pop_back();
    }
  } else {
    tls_seal::Tls12GcmProtection *key = read_key12();
    if (key != nullptr && key->open(type, body, len, &inner, false)) mark = type;
  }
  if (mark == kRawPart) return marked(kRawPart, all, all_end);
  return marked(mark, inner.data(), inner.data() + inner.size());
}

void Endpoint::give(const uint8_t *data, size_t len) {
  if (ssl_ == nullptr || len == 0) return;
  if (dtls_ || data[0] == kRawPart) {
    // The mark belongs to TLS parts only. A DTLS part is one datagram from its first byte.
    if (!dtls_) data++, len--;
    if (len > 0) BIO_write(in_, data, static_cast<int>(len));
    return;
  }
  const uint8_t type = data[0];
  // The sealed record's length must fit its header.
  const size_t n = std::min(len - 1, size_t{0xffff} - tls_seal::kTag - 8);
  const uint8_t *content = data + 1;
  const bool tls13 = SSL_version(ssl_) == TLS1_3_VERSION;
  // In TLS 1.2 this message starts protection for the records after it, so any earlier key is
  // dropped and read_key12 derives a new one on demand. In TLS 1.3 it changes no key.
  if (type == tls_seal::kCcs && !tls13) {
    ccs_ = true;
    read12_ = {};
  }
  // At most one of the two keys is set, and neither for a ChangeCipherSpec, which is sent in the
  // clear.
  tls_seal::Tls12GcmProtection *key12 = type == tls_seal::kCcs || tls13 ? nullptr : read_key12();
  tls_seal::Tls13Protection *key = type == tls_seal::kCcs || !tls13 ? nullptr : read_key();
  // TLS 1.3 also writes the TLS 1.2 version number in its record headers, so one constant serves
  // both.
  const auto put = [&](uint8_t outer, const uint8_t *body, size_t body_len) {
    const tls_seal::Bytes r = tls_seal::record(outer, TLS1_2_VERSION, body, body_len);
    BIO_write(in_, r.data(), static_cast<int>(r.size()));
  };
  if (key12 != nullptr) {
    const tls_seal::Bytes body = key12->seal(type, content, n);
    put(type, body.data(), body.size());
    return;
  }
  if (key == nullptr) {
    // With no key yet, as for the first hello, the content gets a header and nothing more.
    put(type, content, n);
    return;
  }
  const tls_seal::Bytes body = key->seal(type, content, n);
  // The outer type is application data whatever the content is, since seal takes the real type
  // inside.
  put(tls_seal::kAppData, body.data(), body.size());
  if (type != tls_seal::kHandshake) return;
  // The messages that change the peer's key take effect after their
  // record: an EndOfEarlyData ends the early key, a KeyUpdate moves on.
  for (size_t at = 0; at + 4 <= n; at += 4 + (size_t{content[at + 1]} << 16 | size_t{content[at + 2]} << 8 |
                                              content[at + 3])) {
    if (content[at] == kEndOfEarlyData && key_ == Key::early) early_ended_ = true;
    if (content[at] == kKeyUpdate && key_ == Key::application) key->update();
  }
}

// Returns true when step should go round again. On false, ret holds the value from which want_more
// tells a pause from a failure.
bool Endpoint::early_step(int *ret) {
  if (server_) {
    unsigned char buf[256];
    size_t n = 0;
    const int r = SSL_read_early_data(ssl_, buf, sizeof buf, &n);
    // Only this result ends the early stage. Earlier successful reads leave early_over_ unset, so
    // step calls again for more early data.
    if (r == SSL_READ_EARLY_DATA_FINISH) early_over_ = true;
    *ret = r == SSL_READ_EARLY_DATA_ERROR ? -1 : 1;
    return r != SSL_READ_EARLY_DATA_ERROR;
  }
  size_t written = 0;
  const int r = SSL_write_early_data(ssl_, kEarlyBytes, sizeof kEarlyBytes - 1, &written);
  // One complete write is all the client sends early, after which step goes on to the handshake.
  if (r == 1) early_over_ = true;
  *ret = r;
  return r == 1;
}

// Goes through early data, handshake and application reads in that order, as far as the available
// bytes allow. True means that it waits for more input or has used up its passes, and false that
// the connection is over, which stays so for later calls.
bool Endpoint::step() {
  if (ssl_ == nullptr || failed_) return false;
  // Each pass makes progress or returns; the bound only keeps a peer that
  // sends a stream of small records from taking one step for ever.
  for (int pass = 0; pass < 64; pass++) {
    int r;
    if (early_ && !early_over_) {
      if (early_step(&r)) continue;
    } else if (!done_) {
      r = SSL_do_handshake(ssl_);
      if (r == 1) {
        done_ = true;
        continue;
      }
    } else {
      unsigned char buf[512];
      // Reading goes on after the handshake because tickets, key updates and alerts are handled
      // inside SSL_read.
      r = SSL_read(ssl_, buf, sizeof buf);
      if (r > 0) continue;
    }
    if (want_more(ssl_, r)) return true;
    // done_ is left as it is, so a connection that breaks after its handshake still counts as
    // finished.
    failed_ = true;
    return false;
  }
  return true;
}

std::vector<std::vector<uint8_t>> Endpoint::taken() {
  std::vector<std::vector<uint8_t>> out;
  if (ssl_ == nullptr) return out;
  BIO *from = dtls_ ? in_ : out_;
  std::vector<uint8_t> all;
  unsigned char buf[20000];
  for (int n; (n = BIO_read(from, buf, sizeof buf)) > 0;) {
    // One read returns one datagram, so each becomes an element of its own. TLS output has no such
    // borders and is joined into a single element, or none when nothing was written.
    if (dtls_)
      out.emplace_back(buf, buf + n);
    else
      all.insert(all.end(), buf, buf + n);
  }
  if (!all.empty()) out.push_back(std::move(all));
  return out;
}

void Endpoint::drop_output() {
  if (ssl_ == nullptr) return;
  if (dtls_) {
    unsigned char buf[20000];
    // The far end also carries input towards the connection, so the output is read away one
    // datagram at a time.
    while (BIO_read(in_, buf, sizeof buf) > 0) {
    }
  } else {
    (void)BIO_reset(out_);
  }
}

bool run(bool server, bool dtls, const uint8_t *data, size_t size) {
  // An empty input has no settings byte to build from.
  if (size < 1) return false;
  begin_input();
  bool finished = false;
  {
    // The inner scope destroys the endpoint before end_input, so errors raised while it is torn
    // down are cleared as well.
    Endpoint e(server, dtls, data[0]);
    // A client speaks first, so it takes one step to write its hello before any part arrives. A
    // server waits for the first part.
    if (e.ok() && (server || e.step())) {
      e.drop_output();
      Reader parts{data + 1, size - 1};
      const uint8_t *part = nullptr;
      size_t len = 0;
      while (parts.next(&part, &len)) {
        e.give(part, len);
        const bool going = e.step();
        e.drop_output();
        // Once the connection has failed, the remaining parts could not reach it and are skipped.
        if (!going) break;
      }
    }
    finished = e.done();
    // A finished handshake stands on a suite and on a version the
    // settings allow, whatever the peer asked for.
    if (finished && (SSL_get_current_cipher(e.ssl()) == nullptr ||
                     !within(dtls, versions(dtls, data[0]), SSL_version(e.ssl()))))
      std::abort();
  }
  end_input();
  return finished;
}

}  // namespace qfuzz::hs
