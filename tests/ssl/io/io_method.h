// A test method for the I/O front ends: a copy of a protocol row whose
// handshake, read, peek, write, shutdown, renegotiation and pending slots
// answer from a script, set what the connection waits for, and count their
// calls. The read and write slots move real bytes through the
// connection's streams when the script says so, so the filter stream can
// be driven over a memory BIO pair. The task is registered (the session
// fixture's environment): sessions and the filter read the clock.
#ifndef QUORIX_TESTS_SSL_IO_IO_METHOD_H
#define QUORIX_TESTS_SSL_IO_IO_METHOD_H

#include <gtest/gtest.h>

#include <climits>
#include <deque>

#include "include/korvane/bio.h"
#include "include/korvane/sslerr.h"
#include "ssl/ssl_io.h"
#include "tests/ssl/sess/sess_fixture.h"
#include "tests/ssl/ssl_fixture.h"

namespace qtest::io {

// One scripted answer of a slot: its result and the rwstate it leaves.
// A read or write answer with through_bio moves bytes through the stream
// instead and waits (-1, reading or writing) when the stream does.
struct Answer {
  int ret;
  int rwstate = SSL_NOTHING;
  bool through_bio = false;
  // early-data state the slot leaves (-1: unchanged)
  int early_state = -1;
};

struct Script {
  std::deque<Answer> handshake, read, write;
  size_t pending = 0;
  int handshake_calls = 0, read_calls = 0, write_calls = 0, shutdown_calls = 0, renegotiate_calls = 0;
  int renegotiate_checks = 0, initok_seen = -1;
  // what the write slot saw of the connection
  uint32_t mode_seen = 0;
  int early_state_seen = -1;
  uint32_t s3_flags_seen = 0;
  // what the handshake slot leaves: a valid cookie, a HelloRetryRequest
  // state (-1: unchanged), a fatal error
  bool cookie = false;
  int hrr_after = -1;
  bool fatal_after = false;
};

inline Script &script() {
  static Script s;
  return s;
}

inline Answer next(std::deque<Answer> &q, Answer dflt) {
  if (q.empty()) return dflt;
  Answer a = q.front();
  q.pop_front();
  return a;
}

inline int finish(SSL *s, const Answer &a) {
  SSL_CONNECTION *sc = conn(s);
  sc->rwstate = a.rwstate;
  if (a.early_state >= 0) sc->early_data_state = a.early_state;
  return a.ret;
}

inline int handshake_slot(SSL *s) {
  Script &sc = script();
  sc.handshake_calls++;
  sc.s3_flags_seen = conn(s)->s3.flags;
  if (sc.cookie) conn(s)->cookieok = 1;
  if (sc.hrr_after >= 0) conn(s)->hello_retry_request = sc.hrr_after;
  if (sc.fatal_after) conn(s)->statem.state = KRVN_FLOW_ERROR;
  return finish(s, next(sc.handshake, {1}));
}

// Two entries, so a connection's handshake function tells its role.
inline int accept_slot(SSL *s) { return handshake_slot(s); }
inline int connect_slot(SSL *s) { return handshake_slot(s); }

inline int read_slot(SSL *s, void *buf, size_t len, size_t *readbytes) {
  Script &sc = script();
  sc.read_calls++;
  Answer a = next(sc.read, {0, SSL_NOTHING, true});
  *readbytes = 0;
  if (a.through_bio) {
    const int n = BIO_read(SSL_get_rbio(s), buf, static_cast<int>(len));
    if (n <= 0) return finish(s, {-1, SSL_READING});
    *readbytes = static_cast<size_t>(n);
    return finish(s, {1});
  }
  if (a.ret > 0) *readbytes = static_cast<size_t>(a.ret) < len ? static_cast<size_t>(a.ret) : len;
  return finish(s, {a.ret > 0 ? 1 : a.ret, a.rwstate, false, a.early_state});
}

inline int write_slot(SSL *s, const void *buf, size_t len, size_t *written) {
  Script &sc = script();
  sc.write_calls++;
  sc.mode_seen = conn(s)->mode;
  sc.early_state_seen = conn(s)->early_data_state;
  Answer a = next(sc.write, {0, SSL_NOTHING, true});
  *written = 0;
  if (a.through_bio) {
    const int n = BIO_write(SSL_get_wbio(s), buf, static_cast<int>(len));
    if (n <= 0) return finish(s, {-1, SSL_WRITING});
    *written = static_cast<size_t>(n);
    return finish(s, {1});
  }
  if (a.ret > 0) *written = len;
  return finish(s, a);
}

inline int shutdown_slot(SSL *s) {
  script().shutdown_calls++;
  conn(s)->shutdown |= SSL_SENT_SHUTDOWN;
  return 1;
}

inline int renegotiate_slot(SSL *) {
  script().renegotiate_calls++;
  return 1;
}

inline int renegotiate_check_slot(SSL *, int initok) {
  script().renegotiate_checks++;
  script().initok_seen = initok;
  return 1;
}

inline size_t pending_slot(const SSL *) { return script().pending; }

inline SSL_METHOD scripted_method(const SSL_METHOD *row) {
  SSL_METHOD m = *row;
  m.ssl_accept = accept_slot;
  m.ssl_connect = connect_slot;
  m.ssl_read = read_slot;
  m.ssl_peek = read_slot;
  m.ssl_write = write_slot;
  m.ssl_shutdown = shutdown_slot;
  m.ssl_renegotiate = renegotiate_slot;
  m.ssl_renegotiate_check = renegotiate_check_slot;
  m.ssl_pending = pending_slot;
  return m;
}

// A connection on the test method of a row, its script cleared; by
// default a server past its handshake.
class Conn {
 public:
  explicit Conn(const SSL_METHOD *row = tlsv1_2_server_method(), bool established = true)
      : method_(scripted_method(row)), c_(&method_) {
    script() = Script{};
    ERR_clear_error();
    SSL_set_accept_state(ssl());
    if (established) {
      c_->statem.in_init = 0;
      c_->statem.hand_state = KRVN_HS_OK;
    }
  }
  SSL *ssl() const { return c_.ssl(); }
  SSL_CONNECTION *operator->() const { return c_.operator->(); }

 private:
  SSL_METHOD method_;
  Connection c_;
};

// The reason of the oldest error (0 for none), the queue emptied.
inline int reason() { return ERR_peek_error() == 0 ? 0 : take_reason(); }

inline constexpr int kShouldNotCall = ERR_GET_REASON(ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED);

}  // namespace qtest::io

#endif
