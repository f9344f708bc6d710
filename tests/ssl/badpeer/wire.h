// A scripted peer's wire: our client and our server each on a BIO pair
// whose other end the test holds, so that every record one side writes
// passes through the test, which hands it on whole, one at a time, cut,
// changed or replaced. An honest peer of our own writes the real flights;
// the test drives the side under test into a state and then gives it what
// a bad peer would. Protected records the test writes itself are sealed as
// the peer would seal them: TLS 1.3 with the traffic secrets of the key
// log, TLS 1.2 with the handshake's key block.
#ifndef QUORIX_TESTS_SSL_BADPEER_WIRE_H
#define QUORIX_TESTS_SSL_BADPEER_WIRE_H

#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "include/korvane/evp.h"
#include "ssl/ssl_local.h"
#include "tests/ssl/handshake/stepped_pair.h"
#include "tests/support/tls_record_seal.h"

namespace qtest::badpeer {

using Bytes = tls_seal::Bytes;
using tls_seal::kAlert, tls_seal::kAppData, tls_seal::kCcs, tls_seal::kHandshake;

struct Rec {
  unsigned char type;
  unsigned int version;
  Bytes body;
  Bytes wire() const {
    Bytes out = {type, static_cast<unsigned char>(version >> 8), static_cast<unsigned char>(version),
                 static_cast<unsigned char>(body.size() >> 8), static_cast<unsigned char>(body.size())};
    out.insert(out.end(), body.begin(), body.end());
    return out;
  }
};

// A handshake message: type, 24-bit length, body.
inline Bytes message(unsigned char type, const Bytes &body = {}) {
  Bytes m = {type, static_cast<unsigned char>(body.size() >> 16), static_cast<unsigned char>(body.size() >> 8),
             static_cast<unsigned char>(body.size())};
  m.insert(m.end(), body.begin(), body.end());
  return m;
}

// The key log of one handshake: label → secret (both sides log the same).
class KeyLog {
 public:
  static void on(SSL_CTX *ctx) { SSL_CTX_set_keylog_callback(ctx, on_line); }
  static void clear() { secrets().clear(); }
  static std::optional<Bytes> secret(const std::string &label) {
    const auto it = secrets().find(label);
    if (it == secrets().end()) return std::nullopt;
    return it->second;
  }

 private:
  static std::map<std::string, Bytes> &secrets() {
    static std::map<std::string, Bytes> m;
    return m;
  }
  static void on_line(const SSL *, const char *line) {
    std::string label;
    Bytes secret;
    if (tls_seal::read_keylog_line(line, &label, &secret)) secrets()[label] = secret;
  }
};

// One direction's TLS 1.3 protection under TLS_AES_128_GCM_SHA256: the
// record sequence follows the records opened, so that a record sealed
// next takes the place of the peer's next one.
class Tls13Protection {
 public:
  explicit Tls13Protection(const Bytes &secret) : p_(secret, {EVP_aes_128_gcm(), EVP_sha256()}) {}
  bool ok() const { return p_.ok(); }
  // Whether the record is one of this direction's, counted if so.
  bool open(const Rec &r) {
    Bytes inner;
    return r.type == kAppData && p_.open(r.body.data(), r.body.size(), &inner);
  }
  Rec seal(unsigned char inner_type, const Bytes &content) {
    Rec r{kAppData, 0x0303, p_.seal(inner_type, content.data(), content.size())};
    EXPECT_FALSE(r.body.empty());
    return r;
  }

 private:
  tls_seal::Tls13Protection p_;
};

// The records one direction carried since its last ChangeCipherSpec.
struct Tls12Sequence {
  bool epoch = false;
  uint64_t seq = 0;
  void count(const Rec &r) {
    if (r.type == kCcs) {
      epoch = true;
      seq = 0;
    } else if (epoch) {
      seq++;
    }
  }
};

// One direction's TLS 1.2 protection under an AES-128-GCM suite, from the
// handshake's key block (client key, server key, client and server
// implicit IVs).
class Tls12Protection {
 public:
  Tls12Protection(const Bytes &key_block, bool to_client)
      : p_(EVP_aes_128_gcm(), key_block.data(), key_block.size(), to_client) {}
  bool ok() const { return p_.ok(); }
  Rec seal(unsigned char type, const Bytes &pt, uint64_t seq) {
    p_.set_sequence(seq);
    Rec r{type, 0x0303, p_.seal(type, pt.data(), pt.size())};
    EXPECT_FALSE(r.body.empty());
    return r;
  }

 private:
  tls_seal::Tls12GcmProtection p_;
};

class Wire {
  static constexpr const char *kServerHandshake = "SERVER_HANDSHAKE_TRAFFIC_SECRET";
  static constexpr const char *kClientHandshake = "CLIENT_HANDSHAKE_TRAFFIC_SECRET";

 public:
  Wire(SSL_CTX *client_ctx, SSL_CTX *server_ctx, SSL_SESSION *resume = nullptr)
      : client_(SSL_new(client_ctx)), server_(SSL_new(server_ctx)) {
    if (resume != nullptr) {
      EXPECT_EQ(SSL_set_session(client_.get(), resume), 1);
    }
    attach(client_.get(), client_end_);
    attach(server_.get(), server_end_);
    SSL_set_connect_state(client_.get());
    SSL_set_accept_state(server_.get());
    hs::AlertLog::watch(client_.get());
    hs::AlertLog::watch(server_.get());
  }
  ~Wire() {
    hs::AlertLog::forget(client_.get());
    hs::AlertLog::forget(server_.get());
    BIO_free(client_end_);
    BIO_free(server_end_);
  }
  Wire(const Wire &) = delete;
  Wire &operator=(const Wire &) = delete;

  SSL *client() const { return client_.get(); }
  SSL *server() const { return server_.get(); }
  SSL *peer_of(SSL *s) const { return s == client() ? server() : client(); }
  hs::SideState &state_of(SSL *s) { return s == client() ? client_state_ : server_state_; }

  void step(SSL *s) {
    hs::step_side(s, state_of(s));
    // Both sides hold the same key block while their handshake runs.
    const SSL_CONNECTION *sc = krvn::ssl::connection_of(s);
    if (key_block_.empty() && sc->s3.tmp.key_block != nullptr)
      key_block_.assign(sc->s3.tmp.key_block, sc->s3.tmp.key_block + sc->s3.tmp.key_block_length);
  }

  // s reads what it was given: through the handshake while that runs,
  // through the application read once it has finished.
  void read_on(SSL *s) {
    if (SSL_is_init_finished(s) != 1) {
      step(s);
      return;
    }
    hs::SideState &st = state_of(s);
    ERR_clear_error();
    unsigned char buf[64];
    const int r = SSL_read(s, buf, sizeof buf);
    st.done = false;
    st.kind = r > 0 ? SSL_ERROR_NONE : SSL_get_error_kind(s, r);
    st.reason = hs::take_ssl_reason();
  }

  // Records s wrote that the test has not handed on yet.
  std::deque<Rec> &from(SSL *s) {
    collect(s);
    return s == client() ? from_client_ : from_server_;
  }
  void give_bytes(SSL *to, const Bytes &b) {
    if (b.empty()) return;
    EXPECT_EQ(BIO_write(end_of(to), b.data(), static_cast<int>(b.size())), static_cast<int>(b.size()));
  }
  void give(SSL *to, const Rec &r) {
    give_bytes(to, r.wire());
    (to == client() ? tls12_to_client_ : tls12_to_server_).count(r);
    for (Tls13Protection *p : {hs_.get(to), app_.get(to)})
      if (p != nullptr && p->open(r)) break;
  }
  // The stream towards s ends.
  void close_towards(SSL *s) { BIO_shutdown_wr(end_of(s)); }

  // The peer's next record to s, handed on, and s stepped.
  bool pass_one(SSL *to) {
    std::deque<Rec> &q = from(peer_of(to));
    if (q.empty()) return false;
    give(to, q.front());
    q.pop_front();
    step(to);
    return true;
  }
  // Everything s wrote to its peer, handed on, and the peer stepped.
  void pass_all(SSL *from_side) {
    SSL *to = peer_of(from_side);
    std::deque<Rec> &q = from(from_side);
    while (!q.empty()) {
      give(to, q.front());
      q.pop_front();
    }
    step(to);
  }

  // The client starts by writing early data, before any handshake step.
  bool write_early_data(const std::string &data) {
    size_t written = 0;
    started_ = SSL_write_early_data(client(), data.data(), data.size(), &written) == 1 && written == data.size();
    return started_;
  }

  // Steps the handshake, the peer's records handed to s one at a time,
  // until s has just taken or written the message of `state` (the nth
  // time it comes there); false if the handshake ended or stopped first.
  bool drive_to(SSL *s, int state, int nth = 1) {
    if (!started_) step(client());
    started_ = true;
    bool stepped = true;  // s moved since it was last looked at
    for (int i = 0; i < 200; i++) {
      if (stepped && SSL_get_state(s) == state && --nth == 0) return true;
      stepped = false;
      if (state_of(s).stopped() || state_of(peer_of(s)).stopped()) return false;
      if (pass_one(s)) {
        stepped = true;
        continue;
      }
      if (from(s).empty() && state_of(s).done && state_of(peer_of(s)).done) return false;
      pass_all(s);
      note_keys(s);
    }
    return false;
  }

  // Whether the peer's records to s are protected by now: in TLS 1.3 once
  // the secret of the peer's handshake keys is known (a HelloRetryRequest
  // makes none).
  bool protected_towards(SSL *s) const {
    if (SSL_version(s) != TLS1_3_VERSION) return (s == client() ? tls12_to_client_ : tls12_to_server_).epoch;
    return KeyLog::secret(s == client() ? kServerHandshake : kClientHandshake).has_value();
  }

  // A record to s as its peer would seal it now; in TLS 1.3 with the
  // handshake keys until the peer's Finished went past, then with the
  // application keys.
  Rec sealed_to(SSL *s, unsigned char inner_type, const Bytes &content) {
    if (SSL_version(s) != TLS1_3_VERSION) return tls12_sealed_to(s, inner_type, content);
    note_keys(s);
    Tls13Protection *p = app_.get(s) != nullptr && use_app_keys(s) ? app_.get(s) : hs_.get(s);
    EXPECT_TRUE(p != nullptr && p->ok()) << "no traffic secret logged";
    if (p == nullptr) return {};
    return p->seal(inner_type, content);
  }

 private:
  struct Tls13Keys {
    std::unique_ptr<Tls13Protection> to_client, to_server;
    Wire *w;
    Tls13Protection *get(SSL *to) const { return (to == w->client() ? to_client : to_server).get(); }
    void set(SSL *to, const std::optional<Bytes> &secret) {
      std::unique_ptr<Tls13Protection> &p = to == w->client() ? to_client : to_server;
      if (p == nullptr && secret) p = std::make_unique<Tls13Protection>(*secret);
    }
  };

  // The protections towards s, made once their secrets are in the log.
  void note_keys(SSL *s) {
    const bool to_client = s == client();
    hs_.set(s, KeyLog::secret(to_client ? kServerHandshake : kClientHandshake));
    app_.set(s, KeyLog::secret(to_client ? "SERVER_TRAFFIC_SECRET_0" : "CLIENT_TRAFFIC_SECRET_0"));
  }
  // A TLS 1.2 record to s in the epoch the peer's ChangeCipherSpec began.
  Rec tls12_sealed_to(SSL *s, unsigned char type, const Bytes &content) {
    Tls12Sequence &sequence = s == client() ? tls12_to_client_ : tls12_to_server_;
    Tls12Protection keys(key_block_, s == client());
    EXPECT_TRUE(keys.ok() && sequence.epoch) << "no key block seen, or no ChangeCipherSpec passed";
    return keys.seal(type, content, sequence.seq++);
  }

  // Each side takes the peer's Finished and writes its own in one step:
  // the application keys are in use once its handshake is finished.
  static bool use_app_keys(SSL *s) { return SSL_is_init_finished(s) == 1; }

  static void attach(SSL *s, BIO *&test_end) {
    BIO *ssl_end = nullptr;
    EXPECT_EQ(BIO_new_bio_pair(&ssl_end, 1 << 17, &test_end, 1 << 17), 1);
    SSL_set_bio(s, ssl_end, ssl_end);
  }
  BIO *end_of(SSL *s) const { return s == client() ? client_end_ : server_end_; }
  void collect(SSL *s) {
    Bytes &buf = s == client() ? pending_client_ : pending_server_;
    std::deque<Rec> &q = s == client() ? from_client_ : from_server_;
    unsigned char chunk[4096];
    int n;
    while ((n = BIO_read(end_of(s), chunk, sizeof chunk)) > 0) buf.insert(buf.end(), chunk, chunk + n);
    while (buf.size() >= 5) {
      const size_t len = size_t{buf[3]} << 8 | buf[4];
      if (buf.size() < 5 + len) break;
      const auto body = buf.begin() + 5;
      q.push_back({buf[0], unsigned{buf[1]} << 8 | buf[2], Bytes(body, body + static_cast<long>(len))});
      buf.erase(buf.begin(), buf.begin() + 5 + static_cast<long>(len));
    }
  }

  hs::SslPtr client_, server_;
  BIO *client_end_ = nullptr, *server_end_ = nullptr;
  Bytes pending_client_, pending_server_;
  std::deque<Rec> from_client_, from_server_;
  hs::SideState client_state_, server_state_;
  bool started_ = false;
  Tls13Keys hs_{nullptr, nullptr, this}, app_{nullptr, nullptr, this};
  Bytes key_block_;
  Tls12Sequence tls12_to_client_, tls12_to_server_;
};

}  // namespace qtest::badpeer

#endif
