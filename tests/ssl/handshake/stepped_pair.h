// The contexts of the whole-handshake tests, and handshakes whose end is
// the point of the test: both sides stepped until both finish, one pauses
// for an application callback, or one fails; the failing side's first
// reason kept, and the alerts each side sent and read, seen through the
// info callback.
#ifndef QUORIX_TESTS_SSL_HANDSHAKE_STEPPED_PAIR_H
#define QUORIX_TESTS_SSL_HANDSHAKE_STEPPED_PAIR_H

#include <map>

#include "tests/ssl/handshake/handshake_pair.h"

namespace qtest::hs {

constexpr const char *kRsaCert = "clnt_kex/rsa_cert.pem";
constexpr const char *kRsaKey = "clnt_kex/rsa_key.pem";
constexpr const char *kEcCert = "clnt_kex/ec_cert.pem";
constexpr const char *kEcKey = "clnt_kex/ec_key.pem";

struct Contexts {
  CtxPtr client{SSL_CTX_new(TLS_any_version_client_method())};
  CtxPtr server{SSL_CTX_new(TLS_any_version_server_method())};

  // The server's certificate and key (none: null); the client trusts that
  // certificate and insists on verifying it.
  Contexts(const char *cert, const char *key) {
    EXPECT_TRUE(client && server);
    if (cert != nullptr) {
      EXPECT_TRUE(use_cert(server.get(), cert, key)) << drain_errors();
      EXPECT_TRUE(trust(client.get(), cert)) << drain_errors();
    }
    SSL_CTX_set_verify(client.get(), SSL_VERIFY_PEER, nullptr);
    static const unsigned char sid_ctx[] = "handshake tests";
    EXPECT_EQ(SSL_CTX_set_session_id_context(server.get(), sid_ctx, sizeof sid_ctx - 1), 1);
  }
  void both(bool (*f)(SSL_CTX *, int), int v) {
    EXPECT_TRUE(f(client.get(), v));
    EXPECT_TRUE(f(server.get(), v));
  }
};

// The last alert description each connection wrote and read (-1: none).
// Tests run one connection pair at a time in one thread.
class AlertLog {
 public:
  struct Seen {
    int sent = -1, read = -1;
  };
  static void watch(SSL *s) {
    table()[s] = Seen{};
    SSL_set_info_callback(s, on_info);
  }
  static Seen of(const SSL *s) {
    const auto it = table().find(s);
    return it == table().end() ? Seen{} : it->second;
  }
  static void forget(const SSL *s) { table().erase(s); }

 private:
  static std::map<const SSL *, Seen> &table() {
    static std::map<const SSL *, Seen> t;
    return t;
  }
  static void on_info(const SSL *s, int where, int val) {
    if ((where & SSL_CB_ALERT) == 0) return;
    Seen &seen = table()[s];
    ((where & SSL_CB_READ) != 0 ? seen.read : seen.sent) = val & 0xFF;
  }
};

// Where one side stands after its last step.
struct SideState {
  bool done = false;
  int kind = SSL_ERROR_NONE;  // of its last call, once it stopped
  int reason = 0;             // the first error it queued
  bool stopped() const { return !done && kind != SSL_ERROR_NONE; }
};

// The reason of the oldest error the TLS library queued (a lower layer's
// cause may come before it), and the queue emptied.
inline int take_ssl_reason() {
  int reason = 0;
  for (uint32_t e; (e = ERR_get_error()) != 0;)
    if (reason == 0 && ERR_GET_LIB(e) == ERR_LIB_SSL) reason = ERR_GET_REASON(e);
  return reason;
}

// One handshake call; a side that stops (anything but want-read or
// want-write) keeps its kind and its first reason.
inline void step_side(SSL *s, SideState &st) {
  if (st.done) return;
  ERR_clear_error();
  const int r = SSL_do_handshake(s);
  if (r == 1) {
    st = SideState{true, SSL_ERROR_NONE, 0};
    return;
  }
  const int kind = SSL_get_error_kind(s, r);
  if (kind == SSL_ERROR_WANT_READ || kind == SSL_ERROR_WANT_WRITE) {
    st.kind = SSL_ERROR_NONE;
    return;
  }
  st.kind = kind;
  st.reason = take_ssl_reason();
}

// Both sides in turn until both finish or one stops; a side that failed
// lets the other read what it sent. Call again to resume a paused side.
struct Outcome {
  SideState client, server;
};
inline void run_until_stop(SSL *client, SSL *server, Outcome &o) {
  o.client.kind = o.server.kind = SSL_ERROR_NONE;
  for (int round = 0; round < 64 && !(o.client.done && o.server.done); round++) {
    step_side(client, o.client);
    if (o.client.stopped()) break;
    step_side(server, o.server);
    if (o.server.stopped()) break;
  }
  SideState &failed = o.client.kind == SSL_ERROR_SSL ? o.client : o.server;
  if (failed.kind != SSL_ERROR_SSL) return;
  SSL *other = &failed == &o.client ? server : client;
  step_side(other, &failed == &o.client ? o.server : o.client);
}

}  // namespace qtest::hs

#endif
