// The version-3 layer through a scripted record layer: alerts mapped, sent,
// retried and reported, shutdown, renegotiation requests, the hello
// random, the handshake header, ChangeCipherSpec and the state's reset.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "include/internal/time.h"
#include "include/korvane/buffer.h"
#include "include/korvane/sslerr.h"
#include "tests/ssl/ssl_fixture.h"

namespace {

using qtest::Connection;
using qtest::ScriptedLayer;

// A connection on a copy of a row whose record read is the scripted one.
class Scripted {
 public:
  // The copied row goes to the connection by address, then the layer is installed on that
  // connection, so every Scripted reads through scripted_read_bytes and writes into its own layer.
  explicit Scripted(const SSL_METHOD *row) : method_(with_scripted_read(row)), c_(&method_) {
    layer.install(c_.operator->());
    // Past the handshake unless a case says otherwise.
    c_->statem.hand_state = KRVN_HS_OK;
  }
  SSL *ssl() { return c_.ssl(); }
  SSL_CONNECTION *operator->() { return c_.operator->(); }
  // Declared ahead of the connection, so it is destroyed after it and is still there when the
  // connection lets go of its record layer.
  ScriptedLayer layer;

 private:
  // Works on a copy because the rows are shared constants: changing the read slot in place would
  // reach other connections of the same method.
  static SSL_METHOD with_scripted_read(const SSL_METHOD *row) {
    SSL_METHOD m = *row;
    m.ssl_read_bytes = qtest::scripted_read_bytes;
    return m;
  }
  // Must stay above c_: members are built in declaration order, and c_ is given this row's
  // address. Destruction runs the other way, so the row outlives the connection.
  SSL_METHOD method_;
  Connection c_;
};

// One row of the table below: the connection's state before the alert, the alert asked for, and
// what must reach the record layer.
struct AlertCase {
  const char *name;
  const SSL_METHOD *(*method)(void);
  int version;  // 0: as the method left it
  int hand_state;
  int hello_retry;
  int early_data;
  int level, desc;
  int result;         // of ssl3_send_alert
  // The description byte after mapping, which may differ from desc: 70 asked on version 3 is
  // written as 40.
  int wire;           // -1: nothing written
  // The version on the alert's record, not the negotiated one: 0x0303 for TLS 1.3, and 0x0301 for
  // a first ClientHello on a TLS 1.2 method.
  unsigned int record_version;
};

const AlertCase kAlertCases[] = {
    {"close notify on TLS 1.2", tlsv1_2_client_method, 0, KRVN_HS_OK, SSL_HRR_NONE, 0, 1, 0, 1, 0, 0x0303},
    {"TLS 1.3 writes its records as TLS 1.2", tlsv1_3_client_method, 0, KRVN_HS_OK, SSL_HRR_NONE, 0, 2, 40, 1, 40,
     0x0303},
    {"first ClientHello on TLS 1.2", tlsv1_2_client_method, 0, KRVN_HS_CW_CLIENT_HELLO, SSL_HRR_NONE, 0, 2, 40, 1,
     40, 0x0301},
    {"ClientHello after a HelloRetryRequest", tlsv1_2_client_method, 0, KRVN_HS_CW_CLIENT_HELLO,
     SSL_HRR_COMPLETE, 0, 2, 40, 1, 40, 0x0303},
    {"protocol version on version 3", tlsv1_2_client_method, 0x0300, KRVN_HS_OK, SSL_HRR_NONE, 0, 2, 70, 1, 40,
     0x0300},
    {"protocol version on TLS 1.2", tlsv1_2_client_method, 0, KRVN_HS_OK, SSL_HRR_NONE, 0, 2, 70, 1, 70, 0x0303},
    {"certificate required folds before TLS 1.3", tlsv1_2_client_method, 0, KRVN_HS_OK, SSL_HRR_NONE, 0, 2, 116, 1,
     40, 0x0303},
    {"certificate required on TLS 1.3", tlsv1_3_client_method, 0, KRVN_HS_OK, SSL_HRR_NONE, 0, 2, 116, 1, 116,
     0x0303},
    {"a pending HelloRetryRequest speaks TLS 1.3", TLS_any_version_client_method, 0x0303, KRVN_HS_OK,
     SSL_HRR_PENDING, 0, 2, 109, 1, 109, 0x0303},
    {"early data speaks TLS 1.3", TLS_any_version_client_method, 0x0303, KRVN_HS_OK, SSL_HRR_NONE,
     SSL_EARLY_DATA_WRITING, 2, 116, 1, 116, 0x0303},
    {"no certificate does not exist in TLS", tlsv1_2_client_method, 0, KRVN_HS_OK, SSL_HRR_NONE, 0, 2, 41, -1, -1, 0},
};

TEST(SendAlert, MappedAndWrittenWithTheRecordVersionOfTheMoment) {
  for (const AlertCase &c : kAlertCases) {
    SCOPED_TRACE(c.name);
    // A new connection for each row, since a sent alert leaves state behind that would change the
    // next result.
    Scripted s(c.method());
    if (c.version != 0) s->version = c.version;
    s->statem.hand_state = c.hand_state;
    s->hello_retry_request = c.hello_retry;
    s->early_data_state = c.early_data;
    EXPECT_EQ(ssl3_send_alert(s.operator->(), c.level, c.desc), c.result);
    // An alert with no mapping must fail before anything is queued; a nonzero alert_dispatch here
    // would make a later dispatch send it.
    if (c.wire < 0) {
      EXPECT_TRUE(s.layer.written.empty());
      EXPECT_EQ(s->s3.alert_dispatch, 0);
      continue;
    }
    ASSERT_EQ(s.layer.written.size(), 1u);
    const qtest::Record &r = s.layer.written[0];
    EXPECT_EQ(r.type, SSL3_RT_ALERT);
    EXPECT_EQ(r.version, c.record_version);
    EXPECT_EQ(r.data, (std::vector<unsigned char>{static_cast<unsigned char>(c.level),
                                                  static_cast<unsigned char>(c.wire)}));
    // Zero means nothing is left to dispatch: the alert went out within the send call itself.
    EXPECT_EQ(s->s3.alert_dispatch, 0);
  }
}

// What the two callbacks were told. Each call overwrites the vectors, so they hold the last call
// and not a history.
struct Seen {
  std::vector<int> msg;  // write_p, version, content type, length, then the bytes
  std::vector<int> info;  // where, value
  SSL *msg_ssl = nullptr;
};
// The information callback has no argument pointer of its own, so it finds the test's record
// through this global; it must be set before an alert is sent.
Seen *g_seen = nullptr;

// Reads b[0] and b[1] without looking at len, so it suits messages of at least two bytes, such as
// an alert.
void msg_cb(int write_p, int version, int type, const void *buf, size_t len, SSL *ssl, void *arg) {
  auto *seen = static_cast<Seen *>(arg);
  const auto *b = static_cast<const unsigned char *>(buf);
  seen->msg = {write_p, version, type, static_cast<int>(len), b[0], b[1]};
  seen->msg_ssl = ssl;
}
void info_cb(const SSL *, int where, int value) { g_seen->info = {where, value}; }

TEST(DispatchAlert, TellsTheMessageAndInformationCallbacks) {
  Scripted s(tlsv1_2_client_method());
  Seen seen;
  g_seen = &seen;
  s->msg_callback = msg_cb;
  s->msg_callback_arg = &seen;
  s.ssl()->ctx->info_callback = info_cb;
  ASSERT_EQ(ssl3_send_alert(s.operator->(), SSL3_AL_FATAL, SSL_AD_HANDSHAKE_FAILURE), 1);
  // Written (1), version 0x0303, content type 21 for an alert, length 2, then the bytes: level 2
  // and description 40.
  EXPECT_EQ(seen.msg, (std::vector<int>{1, 0x0303, 21, 2, 2, 40}));
  EXPECT_EQ(seen.msg_ssl, s.ssl());
  // The value packs level and description as level << 8 | description: 2 and 40 (0x28) give
  // 0x0228. The 0x4008 combines the alert bit 0x4000 with the write bit 0x08.
  EXPECT_EQ(seen.info, (std::vector<int>{0x4008, 0x0228}));
  // seen is a local, so the global must not keep pointing at it once the test returns.
  g_seen = nullptr;
}

// Follows alert_dispatch through a blocked write: 2 while the record layer holds the alert
// unfinished, then 0 once a retry has completed it.
TEST(DispatchAlert, AWriteThatWouldBlockIsRetriedAndCompletes) {
  Scripted s(tlsv1_2_client_method());
  // Only the first write is scripted to block; later attempts go through the layer's retry path,
  // which retry_result governs.
  s.layer.write_results = {KRVN_RECORD_RETURN_RETRY};
  EXPECT_EQ(ssl3_send_alert(s.operator->(), SSL3_AL_FATAL, SSL_AD_HANDSHAKE_FAILURE), -1);
  EXPECT_EQ(s->s3.alert_dispatch, 2);
  EXPECT_EQ(s->rwstate, SSL_WRITING);
  // Two bytes pending, the whole alert, and the pending type says they are an alert's. That is how
  // a later dispatch can tell its own blocked write from another record's.
  EXPECT_EQ(s->rlayer.wpend_tot, 2u);
  EXPECT_EQ(s->rlayer.wpend_type, SSL3_RT_ALERT);

  s.layer.retry_result = KRVN_RECORD_RETURN_RETRY;
  EXPECT_EQ(ssl3_dispatch_alert(s.ssl()), -1) << "still blocked";
  EXPECT_EQ(s->s3.alert_dispatch, 2);
  s.layer.retry_result = KRVN_RECORD_RETURN_SUCCESS;
  EXPECT_EQ(ssl3_dispatch_alert(s.ssl()), 1);
  // Both dispatch calls retried the write already held by the layer; starting a new one could put
  // the alert on the wire twice.
  EXPECT_EQ(s.layer.retries, 2);
  EXPECT_EQ(s->s3.alert_dispatch, 0);
  EXPECT_EQ(s->rlayer.wpend_tot, 0u);
  // rwstate has to leave SSL_WRITING after success, or the caller would go on being told to wait
  // for the socket.
  EXPECT_EQ(s->rwstate, SSL_NOTHING);
}

// The difference from the case before is whose write is pending: here alert_dispatch stops at 1,
// as the record layer never took the alert.
TEST(DispatchAlert, BehindAnotherRecordsPendingWriteTheAlertWaitsThenIsDropped) {
  Scripted s(tlsv1_2_client_method());
  // Stands for 100 bytes of some other record still unsent. No alert type is set with them, so a
  // dispatch must not take them for its own.
  s->rlayer.wpend_tot = 100;
  EXPECT_EQ(ssl3_send_alert(s.operator->(), SSL3_AL_WARNING, SSL_AD_CLOSE_NOTIFY), -1);
  EXPECT_EQ(s->s3.alert_dispatch, 1);
  EXPECT_EQ(ssl3_dispatch_alert(s.ssl()), -1);
  // The second attempt also returns -1 but clears the mark, so the alert is not tried again after
  // it.
  EXPECT_EQ(s->s3.alert_dispatch, 0);
  EXPECT_EQ(s.layer.retries, 0);
  EXPECT_TRUE(s.layer.written.empty());
}

// The layer's own alert goes out through the same dispatch; a layer that
// fails that too ends the recursion, as the connection is in error by then.
TEST(DispatchAlert, AFatalLayerErrorSendsTheLayersAlertOnce) {
  Scripted s(tlsv1_2_client_method());
  // Two failures are queued, one for the close-notify and one for the alert the layer asks for in
  // response. An empty queue at the end shows that both writes were made.
  s.layer.write_results = {KRVN_RECORD_RETURN_FATAL, KRVN_RECORD_RETURN_FATAL};
  s.layer.alert_code = SSL_AD_INTERNAL_ERROR;
  ERR_clear_error();
  EXPECT_EQ(ssl3_send_alert(s.operator->(), SSL3_AL_WARNING, SSL_AD_CLOSE_NOTIFY), -1);
  EXPECT_EQ(krvn_statem_in_error(s.operator->()), 1);
  // ERR_get_error takes the oldest entry, so the layer failure must be the first error recorded.
  const uint32_t e = ERR_get_error();
  EXPECT_EQ(ERR_GET_REASON(e), SSL_R_RECORD_LAYER_FAILURE);
  EXPECT_TRUE(s.layer.write_results.empty()) << "the layer's alert was tried";
  EXPECT_TRUE(s.layer.written.empty());
  ERR_clear_error();
}

TEST(DispatchAlert, WithoutAWriteLayerThereIsNothingToSend) {
  Connection c(tlsv1_2_client_method());
  // Takes away the write layer the connection was built with, leaving the dispatch no place to
  // write to.
  qtest::drop_layer(c->rlayer.wrlmethod, c->rlayer.wrl);
  c->statem.hand_state = KRVN_HS_OK;
  // Reports success and clears the mark, so a caller does not keep retrying an alert that has
  // nowhere to go.
  EXPECT_EQ(ssl3_send_alert(c.operator->(), SSL3_AL_WARNING, SSL_AD_CLOSE_NOTIFY), 1);
  EXPECT_EQ(c->s3.alert_dispatch, 0);
}

// Walks through the three results: 0 once our close-notify is out, -1 while reading for the peer's
// finds nothing, 1 when both have been seen.
TEST(Shutdown, SendsCloseNotifyThenWaitsForThePeers) {
  Scripted s(tlsv1_2_client_method());
  EXPECT_EQ(ssl3_shutdown(s.ssl()), 0);
  ASSERT_EQ(s.layer.written.size(), 1u);
  EXPECT_EQ(s.layer.written[0].data, (std::vector<unsigned char>{1, 0}));
  EXPECT_EQ(ssl3_shutdown(s.ssl()), -1) << "nothing came yet";
  // Level 1 and description 0 are the peer's close-notify; the next shutdown call reads it through
  // the scripted layer.
  s.layer.incoming.push_back({SSL3_RT_ALERT, 0x0303, {1, 0}});
  EXPECT_EQ(ssl3_shutdown(s.ssl()), 1);
  EXPECT_EQ(s.layer.written.size(), 1u) << "close-notify goes once";
  EXPECT_EQ(ssl3_send_alert(s.operator->(), SSL3_AL_FATAL, SSL_AD_HANDSHAKE_FAILURE), -1)
      << "nothing but close-notify after it";
}

TEST(Shutdown, QuietOrBeforeAnyHandshakeEndsAtOnce) {
  Scripted quiet(tlsv1_2_client_method());
  quiet->quiet_shutdown = 1;
  EXPECT_EQ(ssl3_shutdown(quiet.ssl()), 1);
  // 3 is the sent bit 1 and the received bit 2 together: a quiet shutdown marks both directions
  // closed although no alert was written or read.
  EXPECT_EQ(quiet->shutdown, 3);
  EXPECT_TRUE(quiet.layer.written.empty());
  Scripted fresh(tlsv1_2_client_method());
  // Overrides the finished state that Scripted sets, putting the connection back to where no
  // handshake has begun.
  fresh->statem.hand_state = KRVN_HS_BEFORE;
  EXPECT_EQ(ssl3_shutdown(fresh.ssl()), 1);
  EXPECT_TRUE(fresh.layer.written.empty());
  EXPECT_EQ(ssl3_shutdown(nullptr), 0);
}

// The first call returns -1 because its alert is blocked, not because it waits for the peer. The
// second finishes that write and returns 0, as the peer's close-notify is still to come.
TEST(Shutdown, ABlockedCloseNotifyIsRetriedByTheNextCall) {
  Scripted s(tlsv1_2_client_method());
  s.layer.write_results = {KRVN_RECORD_RETURN_RETRY};
  EXPECT_EQ(ssl3_shutdown(s.ssl()), -1);
  EXPECT_EQ(ssl3_shutdown(s.ssl()), 0) << "the retry sends it";
  EXPECT_EQ(s.layer.retries, 1);
  EXPECT_EQ(s->s3.alert_dispatch, 0);
}

// What the read and write slots hand the record layer, and what a read
// does when the layer met application data inside a handshake.
struct IoSeen {
  // Three numbers are appended per call, so a size of 3 marks the first read and 6 the second.
  std::vector<int> reads;  // content type, peek, in-handshake count, per call
  std::vector<int> writes;  // content type, length
  // The first read returns this and later ones return 5, so the result of ssl3_read shows which of
  // the reads it passed on.
  int first_result = 7;
};
IoSeen *g_io = nullptr;

// Stands in for the record read: it notes how it was called and reports no bytes, without touching
// the caller's buffer.
int io_read_bytes(SSL *s, uint8_t type, uint8_t *, unsigned char *, size_t, int peek, size_t *readbytes) {
  SSL_CONNECTION *sc = qtest::conn(s);
  g_io->reads.insert(g_io->reads.end(), {type, peek, krvn_statem_get_in_handshake(sc)});
  *readbytes = 0;
  // Imitates a record layer that met application data during a handshake: it fails once and leaves
  // 2 in in_read_app_data, which tells ssl3_read to read again.
  if (g_io->reads.size() == 3 && g_io->first_result == -1) {
    sc->s3.in_read_app_data = 2;
    return -1;
  }
  return g_io->reads.size() == 3 ? g_io->first_result : 5;
}
// Accepts the whole length at once, so a write through this slot is never partial.
int io_write_bytes(SSL *, uint8_t type, const void *, size_t len, size_t *written) {
  g_io->writes.insert(g_io->writes.end(), {type, static_cast<int>(len)});
  *written = len;
  return 1;
}

TEST(ReadAndWrite, ApplicationDataThroughTheRecordSlots) {
  // The changed row must outlive the connection that points to it, hence a local declared before
  // c.
  SSL_METHOD m = *tlsv1_2_client_method();
  m.ssl_read_bytes = io_read_bytes;
  m.ssl_write_bytes = io_write_bytes;
  Connection c(&m);
  IoSeen seen;
  g_io = &seen;
  unsigned char buf[8];
  size_t n = 0;
  EXPECT_EQ(ssl3_read(c.ssl(), buf, sizeof buf, &n), 7);
  EXPECT_EQ(ssl3_peek(c.ssl(), buf, sizeof buf, &n), 5);
  // Two calls of three numbers: type 23, no peek, then type 23 with peek set. Both have an
  // in-handshake count of 0.
  EXPECT_EQ(seen.reads, (std::vector<int>{23, 0, 0, 23, 1, 0}));
  EXPECT_EQ(c->s3.in_read_app_data, 0);
  EXPECT_EQ(ssl3_write(c.ssl(), "abc", 3, &n), 1);
  EXPECT_EQ(seen.writes, (std::vector<int>{23, 3}));

  // Application data inside a handshake: read again, inside it.
  seen = IoSeen{};
  seen.first_result = -1;
  EXPECT_EQ(ssl3_read(c.ssl(), buf, sizeof buf, &n), 5);
  // The second read runs with an in-handshake count of 1, where the first had 0. The count must be
  // back at 0 afterwards, or later calls would think a handshake was still running.
  EXPECT_EQ(seen.reads, (std::vector<int>{23, 0, 0, 23, 0, 1}));
  EXPECT_EQ(krvn_statem_get_in_handshake(c.operator->()), 0);

  // A requested renegotiation starts with the next read.
  c->handshake_func = c.ssl()->method->ssl_connect;
  ASSERT_EQ(ssl3_renegotiate(c.ssl()), 1);
  // Assigned in place, so g_io still points at the same object; the first_result of 7 is restored
  // too.
  seen = IoSeen{};
  ssl3_read(c.ssl(), buf, sizeof buf, &n);
  EXPECT_EQ(c->s3.num_renegotiations, 1);
  EXPECT_EQ(c->s3.renegotiate, 0);

  // An object typed as a QUIC connection whose inner TLS connection is c. Read and write must
  // return 0 for it instead of reaching through to c.
  krvn_quic_conn_head quic{};
  quic.ssl.type = KRVN_SSL_TYPE_QUIC_CONNECTION;
  quic.tls = c.ssl();
  EXPECT_EQ(ssl3_read(&quic.ssl, buf, sizeof buf, &n), 0) << "only the connection itself is served";
  EXPECT_EQ(ssl3_write(&quic.ssl, "abc", 3, &n), 0);
  g_io = nullptr;
}

// Takes away one obstacle at a time, a missing handshake function, an open handshake and a pending
// write, until the check starts the renegotiation.
TEST(Renegotiation, ARequestStartsWhenTheRecordsAreQuiet) {
  Scripted s(tlsv1_2_client_method());
  EXPECT_EQ(ssl3_renegotiate(s.ssl()), 1);
  EXPECT_EQ(s->s3.renegotiate, 0) << "no handshake function yet";
  s->handshake_func = s.ssl()->method->ssl_connect;
  ASSERT_EQ(ssl3_renegotiate(s.ssl()), 1);
  EXPECT_EQ(s->s3.renegotiate, 1);
  // The count stays at 1 for the rest of the test, so the check that later succeeds with 1 as its
  // second argument does so in spite of it.
  krvn_statem_set_in_handshake(s.operator->(), 1);
  EXPECT_EQ(ssl3_renegotiate_check(s.ssl(), 0), 0) << "inside a handshake";
  s->rlayer.wpend_tot = 1;
  EXPECT_EQ(ssl3_renegotiate_check(s.ssl(), 1), 0) << "a write is pending";
  s->rlayer.wpend_tot = 0;
  // Cleared first so that SSL_in_init returning 1 further down can come only from the check having
  // started a handshake.
  krvn_statem_set_in_init(s.operator->(), 0);
  EXPECT_EQ(ssl3_renegotiate_check(s.ssl(), 1), 1);
  // Starting uses up the request, which is why the last check returns 0 and one request cannot
  // start two handshakes.
  EXPECT_EQ(s->s3.renegotiate, 0);
  EXPECT_EQ(s->s3.num_renegotiations, 1);
  EXPECT_EQ(s->s3.total_renegotiations, 1);
  EXPECT_EQ(s->statem.request_state, KRVN_HS_SW_HELLO_REQUEST);
  EXPECT_EQ(SSL_in_init(s.ssl()), 1);
  EXPECT_EQ(ssl3_renegotiate_check(s.ssl(), 1), 0) << "nothing asked any more";
}

TEST(HelloRandom, DowngradeSentinelsAndShortBuffers) {
  Connection c(tlsv1_2_client_method());
  struct Case {
    size_t len;
    int dgrd;
    int result;
    // Kept apart from result because a failed call may still have written: with 8 bytes the buffer
    // is filled and then refused, with 3 it is left untouched.
    bool filled;
    const char *tail;  // the last 8 bytes, or null
  };
  // The sentinel takes the last 8 bytes and must leave room before it: 9 bytes pass with one
  // random byte ahead, while 8 fail even when no downgrade is asked for.
  const Case cases[] = {
      {32, DOWNGRADE_TO_1_2, 1, true, "DOWNGRD\x01"},
      {32, DOWNGRADE_TO_1_1, 1, true, "DOWNGRD"},  // and its terminator as the 8th byte
      {32, DOWNGRADE_NONE, 1, true, nullptr},
      {9, DOWNGRADE_TO_1_2, 1, true, "DOWNGRD\x01"},
      {8, DOWNGRADE_TO_1_2, 0, true, nullptr},
      {8, DOWNGRADE_NONE, 0, true, nullptr},
      {3, DOWNGRADE_TO_1_2, 0, false, nullptr},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(testing::Message() << k.len << " bytes, downgrade " << k.dgrd);
    // A known pattern makes a fill visible. Eight or more random bytes match it by chance at most
    // once in 2^64 runs.
    std::vector<unsigned char> buf(k.len, 0xA5), before = buf;
    EXPECT_EQ(ssl_fill_hello_random(c.operator->(), 1, buf.data(), buf.size(), k.dgrd), k.result);
    EXPECT_EQ(buf != before, k.filled);
    if (k.tail != nullptr) {
      // Compares 8 bytes, so for the seven-letter text the string's own zero terminator is
      // compared as well. Rows with a tail have at least 9 bytes, so the subtraction stays in
      // range.
      EXPECT_EQ(std::memcmp(buf.data() + k.len - 8, k.tail, 8), 0);
    }
  }
}

TEST(HelloRandom, TheTimeLeadsWhenTheSidesModeAsksForIt) {
  Connection c(tlsv1_2_client_method());
  c->mode = SSL_MODE_SEND_SERVERHELLO_TIME;
  unsigned char buf[32];
  // Nanoseconds cut down to whole seconds, the unit of the hello's time. Clock readings on both
  // sides of the call bound the value without needing an exact match.
  const uint64_t before = krvn_time_now() / 1000000000u;
  ASSERT_EQ(ssl_fill_hello_random(c.operator->(), 1, buf, sizeof buf, DOWNGRADE_NONE), 1);
  const uint64_t after = krvn_time_now() / 1000000000u;
  // The first four bytes are the time, most significant byte first; the bounds are cut to 32 bits
  // to match.
  const uint32_t t = (uint32_t{buf[0]} << 24) | (uint32_t{buf[1]} << 16) | (uint32_t{buf[2]} << 8) | buf[3];
  EXPECT_GE(t, static_cast<uint32_t>(before));
  EXPECT_LE(t, static_cast<uint32_t>(after));
}

TEST(HandshakeHeader, ChangeCipherSpecWritesNothing) {
  Connection c(tlsv1_2_client_method());
  unsigned char out[16];
  WPACKET pkt;
  ASSERT_EQ(wpacket_init_static_len(&pkt, out, sizeof out, 0), 1);
  // Succeeds without opening a sub-packet, because ChangeCipherSpec is not a handshake message and
  // carries no type and length header.
  ASSERT_EQ(ssl3_set_handshake_header(c.operator->(), &pkt, SSL3_MT_CHANGE_CIPHER_SPEC), 1);
  size_t written = 0;
  ASSERT_EQ(wpacket_get_total_written(&pkt, &written), 1);
  EXPECT_EQ(written, 0u);
  ASSERT_EQ(ssl3_set_handshake_header(c.operator->(), &pkt, 1), 1);
  ASSERT_EQ(wpacket_put_bytes(&pkt, 0xABCD, 2), 1);
  // The three length bytes are reserved by the header call and filled in here: two body bytes give
  // 00 00 02 after the type 01.
  ASSERT_EQ(wpacket_close(&pkt), 1);
  ASSERT_EQ(wpacket_finish(&pkt), 1);
  ASSERT_EQ(wpacket_get_total_written(&pkt, &written), 1);
  EXPECT_EQ(std::vector<unsigned char>(out, out + written),
            (std::vector<unsigned char>{0x01, 0x00, 0x00, 0x02, 0xAB, 0xCD}));
}

TEST(ChangeCipherSpec, BeforeAMasterSecretIsTooEarly) {
  Connection c(tlsv1_2_client_method());
  ERR_clear_error();
  EXPECT_EQ(ssl3_do_change_cipher_spec(c.operator->()), 0);
  EXPECT_EQ(qtest::take_reason(), SSL_R_CCS_RECEIVED_EARLY);
  // A zeroed session has a master key length of 0, so having a session is not enough to change
  // ciphers.
  SSL_SESSION empty{};
  c->session = &empty;
  EXPECT_EQ(ssl3_do_change_cipher_spec(c.operator->()), 0);
  EXPECT_EQ(qtest::take_reason(), SSL_R_CCS_RECEIVED_EARLY);
  // The session lives on the stack, so it must be detached before the connection is destroyed and
  // releases what it holds.
  c->session = nullptr;
}

TEST(State, ClearKeepsTheQuicBitFreesWhatItHoldsAndGoesBackToVersion3) {
  Connection c(tlsv1_2_client_method());
  // Allocates with the library's allocator, because ssl3_clear and not the test frees these
  // buffers.
  auto owned = [](size_t n) { return static_cast<unsigned char *>(CRYPTO_zalloc(n, __FILE__, __LINE__)); };
  // Two bits go in so that the check after the clear shows the QUIC one kept and the other
  // dropped.
  c->s3.flags = TLS1_FLAGS_QUIC | 0x1;
  c->s3.alert_dispatch = 1;
  c->s3.tmp.pms = owned(48);
  c->s3.tmp.pmslen = 48;
  c->s3.tmp.psk = owned(32);
  c->s3.tmp.psklen = 32;
  c->s3.alpn_selected = owned(2);
  c->s3.tmp.key_block = owned(40);
  c->s3.tmp.key_block_length = 40;
  c->ext.npn = owned(3);
  c->ext.npn_len = 3;
  ASSERT_EQ(ssl3_clear(c.ssl()), 1);
  EXPECT_EQ(c->s3.flags, TLS1_FLAGS_QUIC);
  EXPECT_EQ(c->s3.alert_dispatch, 0);
  EXPECT_EQ(c->s3.tmp.pms, nullptr);
  EXPECT_EQ(c->s3.tmp.psk, nullptr);
  EXPECT_EQ(c->s3.alpn_selected, nullptr);
  EXPECT_EQ(c->ext.npn, nullptr);
  EXPECT_EQ(c->ext.npn_len, 0u);
  // The version falls back to SSL3_VERSION although the method is TLS 1.2; a caller that needs
  // another one has to set it after the clear.
  EXPECT_EQ(c->version, SSL3_VERSION);
  EXPECT_EQ(ssl3_clear(nullptr), 0);
}

// The scripted layer sits outside the inner scope so that its freed flag can still be read after
// the connection is gone.
TEST(State, TheStatesOwnedMembersAndTheRecordLayerGoWithTheConnection) {
  ScriptedLayer layer;
  {
    Connection c(TLS_any_version_method());
    c->s3.tmp.ciphers_raw = static_cast<unsigned char *>(CRYPTO_zalloc(6, __FILE__, __LINE__));
    c->s3.tmp.peer_sigalgs = static_cast<uint16_t *>(CRYPTO_zalloc(8, __FILE__, __LINE__));
    c->s3.alpn_proposed = static_cast<unsigned char *>(CRYPTO_zalloc(8, __FILE__, __LINE__));
    layer.install(c.operator->());
    // The extra reference is dropped by the SSL_free that follows. The one Connection holds goes
    // at the end of the scope, and only that may free the record layer.
    ASSERT_EQ(SSL_up_ref(c.ssl()), 1);
    SSL_free(c.ssl());
    EXPECT_FALSE(layer.freed) << "one reference is still held";
  }
  EXPECT_TRUE(layer.freed);
}

// The first fatal error sends its alert and puts the state machine in error; the second finds it
// there and adds to the error queue without writing.
TEST(Fatal, OneAlertPerFailedHandshake) {
  Scripted s(tlsv1_2_client_method());
  ERR_clear_error();
  KRVN_SSLFATAL(s.operator->(), SSL_AD_HANDSHAKE_FAILURE, SSL_R_NO_SHARED_CIPHER);
  KRVN_SSLFATAL(s.operator->(), SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  EXPECT_EQ(krvn_statem_in_error(s.operator->()), 1);
  EXPECT_EQ(SSL_in_init(s.ssl()), 1);
  ASSERT_EQ(s.layer.written.size(), 1u);
  EXPECT_EQ(s.layer.written[0].data, (std::vector<unsigned char>{2, 40}));
  const uint32_t first = ERR_get_error();
  const uint32_t second = ERR_get_error();
  EXPECT_EQ(ERR_GET_REASON(first), SSL_R_NO_SHARED_CIPHER);
  EXPECT_EQ(ERR_GET_REASON(second), ERR_R_INTERNAL_ERROR) << "each error is recorded";
  ERR_clear_error();
  // Leaves the error state, so that the error seen after the next call is set by that call and not
  // left from the first failure.
  krvn_statem_clear(s.operator->());
  krvn_statem_send_fatal(s.operator->(), -1);
  EXPECT_EQ(krvn_statem_in_error(s.operator->()), 1);
  EXPECT_EQ(s.layer.written.size(), 1u) << "-1: no alert";
  // Sending a fatal with -1 changes the state alone: it queues no error, so the caller has to
  // record the reason.
  EXPECT_EQ(ERR_peek_error(), 0u);
}

}  // namespace
