// The server's pre_shared_key parser on a ClientHello held in the message
// buffer: external keys of the application, tickets from the cache with
// single use and freshness for early data, the digest rule, the binder.
// The binders are made with the framework's own binder routine, so these
// cases wait for it; tests/ssl/handshake/rfc8448_resumed_test.cc holds a
// binder made without it, from RFC 8448's values.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "include/internal/time.h"
#include "include/korvane/sslerr.h"
#include "tests/runtime/runtime_fixture.h"
#include "tests/ssl/srvr_ext/srvr_ext_support.h"

namespace {

using namespace qtest::srvr_ext;

Bytes u16(size_t v) { return {static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)}; }
Bytes u32(uint32_t v) {
  return {static_cast<unsigned char>(v >> 24), static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 8),
          static_cast<unsigned char>(v)};
}

struct Identity {
  Bytes id;
  uint32_t age = 0;
};

SSL_SESSION *psk_session(const char *suite, unsigned char fill) {
  SSL_SESSION *sess = SSL_SESSION_new();
  const Bytes key(32, fill);
  EXPECT_EQ(SSL_SESSION_set1_master_key(sess, key.data(), key.size()), 1);
  EXPECT_EQ(SSL_SESSION_set_cipher(sess, ssl3_get_cipher_by_std_name(suite)), 1);
  EXPECT_EQ(SSL_SESSION_set_protocol_version(sess, TLS1_3_VERSION), 1);
  return sess;
}

// The application's external keys: "ext-a" and "ext-b", each with its suite.
struct External {
  const char *suite_a = "TLS_AES_128_GCM_SHA256";
  const char *suite_b = "TLS_AES_128_GCM_SHA256";
};
External *external_keys = nullptr;
int find_session(SSL *, const unsigned char *id, size_t len, SSL_SESSION **sess) {
  const std::string name(reinterpret_cast<const char *>(id), len);
  *sess = nullptr;
  if (name == "ext-a") *sess = psk_session(external_keys->suite_a, 0xAA);
  if (name == "ext-b") *sess = psk_session(external_keys->suite_b, 0xBB);
  return 1;
}

// A TLS 1.3 server reading a ClientHello whose pre_shared_key comes last;
// the binders are made over the message up to them with each identity's
// own key and label.
class PskServer : public Server {
 public:
  PskServer() : Server(TLS1_3_VERSION) {
    set_suite("TLS_AES_128_GCM_SHA256");
    get()->ext.psk_kex_mode = TLSEXT_KEX_MODE_FLAG_KE_DHE;
  }

  // The binder of one identity; binder_session is the key the client binds
  // with.
  Outcome offer(const std::vector<Identity> &ids, const std::vector<SSL_SESSION *> &keys, bool external,
                std::function<void(std::vector<Bytes> &)> tamper = {}) {
    Bytes list;
    for (const Identity &i : ids) list = cat({list, u16(i.id.size()), i.id, u32(i.age)});
    const Bytes identities = cat({u16(list.size()), list});
    const Bytes prefix = bytes("0303 0102030405060708");
    // binders: one per identity, hash-sized
    size_t binders_len = 0;
    for (size_t i = 0; i < ids.size(); ++i) binders_len += 33;
    const size_t body_len = prefix.size() + identities.size() + 2 + binders_len;
    const Bytes head = cat({bytes("01"), Bytes{0, static_cast<unsigned char>(body_len >> 8),
                                               static_cast<unsigned char>(body_len)},
                            prefix, identities});
    std::vector<Bytes> binders;
    for (size_t i = 0; i < ids.size(); ++i) {
      unsigned char out[64] = {0};
      SSL_SESSION *key = keys[i];
      if (key != nullptr) {
        EXPECT_EQ(
            tls_psk_do_binder(get(), EVP_sha256(), head.data(), head.size(), nullptr, out, key, 1, external ? 1 : 0),
            1);
      }
      binders.push_back(Bytes(out, out + 32));
    }
    if (tamper) tamper(binders);
    Bytes bl;
    for (const Bytes &b : binders) bl = cat({bl, Bytes{static_cast<unsigned char>(b.size())}, b});
    message_ = cat({head, u16(bl.size()), bl});
    get()->init_buf = BUF_MEM_new();
    BUF_MEM_grow(get()->init_buf, message_.size());
    memcpy(get()->init_buf->data, message_.data(), message_.size());
    PACKET pkt;
    packet_buf_init(&pkt, reinterpret_cast<unsigned char *>(get()->init_buf->data) + 4 + prefix.size(),
                    message_.size() - 4 - prefix.size());
    before_ = get()->session;
    const int ret = tls_parse_ctos_psk(get(), &pkt, EXT_CTX_CLIENT_HELLO, nullptr, 0);
    const int alert = get()->s3.send_alert[0] == SSL3_AL_FATAL ? get()->s3.send_alert[1] : -1;
    // Sessions made without a task's clock queue a system error; the
    // refusal is the newest error of this library.
    int reason = 0;
    for (const auto &e : qtest::drain_errors())
      if (ERR_GET_LIB(e.code) == ERR_LIB_SSL) reason = ERR_GET_REASON(e.code);
    return {ret, alert, reason};
  }
  bool resumed() const { return get()->session != before_; }

 private:
  Bytes message_;
  SSL_SESSION *before_ = nullptr;
};

Bytes text(const char *t) { return Bytes(t, t + strlen(t)); }

TEST(ServerPsk, ExternalKeys) {
  External keys;
  external_keys = &keys;
  struct Case {
    const char *name;
    const char *suite_a, *suite_b;
    std::vector<const char *> offered;
    std::function<void(std::vector<Bytes> &)> tamper;
    int alert, reason;
    bool resumed;
    int identity, early_data_ok;
  };
  const std::vector<Case> cases = {
      {"the first identity", "TLS_AES_128_GCM_SHA256", "TLS_AES_128_GCM_SHA256", {"ext-a"}, {}, -1, 0, true, 0, 1},
      {"a second identity resumes without early data", "TLS_AES_128_GCM_SHA256", "TLS_AES_128_GCM_SHA256",
       {"unknown", "ext-b"}, {}, -1, 0, true, 1, 0},
      {"a wrong binder", "TLS_AES_128_GCM_SHA256", "TLS_AES_128_GCM_SHA256", {"ext-a"},
       [](std::vector<Bytes> &b) { b[0][5] ^= 1; }, SSL_AD_DECRYPT_ERROR, SSL_R_BINDER_DOES_NOT_VERIFY, false, 0, 1},
      {"a binder shorter than the hash", "TLS_AES_128_GCM_SHA256", "TLS_AES_128_GCM_SHA256", {"ext-a"},
       [](std::vector<Bytes> &b) { b[0].pop_back(); }, SSL_AD_DECODE_ERROR, SSL_R_BAD_EXTENSION, false, 0, 1},
      {"another hash is passed over", "TLS_AES_256_GCM_SHA384", "TLS_AES_128_GCM_SHA256", {"ext-a", "ext-b"}, {}, -1,
       0, true, 1, 0},
      {"another suite of the same hash resumes, early data refused", "TLS_CHACHA20_POLY1305_SHA256",
       "TLS_AES_128_GCM_SHA256", {"ext-a"}, {}, -1, 0, true, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    keys.suite_a = c.suite_a;
    keys.suite_b = c.suite_b;
    PskServer srv;
    SSL_set_psk_find_session_callback(srv.ssl(), find_session);
    std::vector<Identity> ids;
    std::vector<SSL_SESSION *> binder_keys;
    for (const char *name : c.offered) {
      ids.push_back({text(name)});
      const std::string n(name);
      binder_keys.push_back(n == "ext-a"   ? psk_session(c.suite_a, 0xAA)
                            : n == "ext-b" ? psk_session(c.suite_b, 0xBB)
                                           : nullptr);
    }
    const Outcome o = srv.offer(ids, binder_keys, true, c.tamper);
    for (SSL_SESSION *k : binder_keys) SSL_SESSION_free(k);
    EXPECT_EQ(o.ret, c.alert == -1 ? 1 : 0);
    EXPECT_EQ(o.alert, c.alert);
    EXPECT_EQ(o.reason, c.reason);
    EXPECT_EQ(srv.resumed(), c.resumed);
    if (c.resumed) {
      EXPECT_EQ(srv->ext.tick_identity, c.identity);
      EXPECT_EQ(srv->ext.early_data_ok, c.early_data_ok);
    }
  }
  external_keys = nullptr;
}

// A resumption session in the context's cache under a 32-byte id, issued
// `issued_ago` before now with the given age_add.
SSL_SESSION *cached_ticket(Server &srv, KRVN_TIME issued_ago, uint32_t age_add) {
  SSL_SESSION *sess = psk_session("TLS_AES_128_GCM_SHA256", 0x5A);
  const Bytes id(32, 0x1D);
  EXPECT_EQ(SSL_SESSION_set1_id(sess, id.data(), static_cast<unsigned int>(id.size())), 1);
  SSL_SESSION_set_timeout(sess, 7200);
  sess->time = krvn_time_now() - issued_ago;
  ssl_session_calculate_timeout(sess);
  sess->ext.tick_age_add = age_add;
  EXPECT_EQ(SSL_CTX_add_session(srv.ctx(), sess), 1);
  return sess;
}

// Ticket ages are measured on the task's clock.
class ServerPskTickets : public qtest::RuntimeTest {};

TEST_F(ServerPskTickets, FromTheCacheWithAntiReplay) {
  constexpr KRVN_TIME kSecond = 1000000000;
  const uint32_t age_add = 0xFFFFF000;  // the hidden age wraps
  struct Case {
    const char *name;
    int32_t reported_ms;  // the client's age against the 20 s the server measures
    int early_data_ok;
  } const cases[] = {
      {"12 s less than measured", 20000 - 12000, 0},
      {"5 s less than measured", 20000 - 5000, 1},
      {"as measured", 20000, 1},
      {"2 s more than measured", 22000, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Server owner(TLS1_3_VERSION);
    SSL_SESSION *sess = cached_ticket(owner, 20 * kSecond, age_add);
    for (int use = 0; use < 2; ++use) {
      SCOPED_TRACE(use);
      // Each use on a connection of its own, on the context holding the cache.
      PskServer srv;
      SSL_CTX_free(srv->session_ctx);
      srv->session_ctx = owner.ctx();
      SSL_CTX_up_ref(owner.ctx());
      srv->max_early_data = 16384;
      const Outcome o = srv.offer({{Bytes(32, 0x1D), static_cast<uint32_t>(c.reported_ms) + age_add}}, {sess}, false);
      EXPECT_EQ(o.ret, 1);
      EXPECT_EQ(o.alert, -1);
      // The first use takes the ticket out of the cache; the second finds none.
      EXPECT_EQ(srv.resumed(), use == 0);
      if (use == 0) {
        EXPECT_EQ(srv->ext.early_data_ok, c.early_data_ok);
      }
    }
    SSL_SESSION_free(sess);
  }
}

}  // namespace
