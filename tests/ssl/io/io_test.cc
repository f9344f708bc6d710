// The front ends over the test method: what each refuses before reaching
// a slot, the count and clamped forms, the handshake calls and their role
// starts, the stateless start, shutdown, renegotiation, key update, extra
// tickets, post-handshake authentication, pending bytes and the job
// wrapper of asynchronous mode.
#include <functional>

#include "tests/ssl/io/io_method.h"

namespace {

using qtest::io::Answer;
using qtest::io::Conn;
using qtest::io::kShouldNotCall;
using qtest::io::reason;
using qtest::io::script;

// Drives the public SSL calls over a scripted method, so a result can be traced either to the
// front end or to an answer the test queued. Most tests build a fresh Conn, set connection fields
// straight through its arrow operator, make a call, then compare the return value, the reason left
// on the error queue and the call counters in script(). Answers go into script() after the Conn is
// built, and the counters start again with each new Conn. Tables hold the inputs; in those with
// varied outcomes a reason of 0 marks the rows that must succeed.
struct Refusal {
  const char *name;
  std::function<void(SSL_CONNECTION *)> setup;
  std::function<int(SSL *)> call;
  int result;
  int reason;
};

// The table's lambdas sit at namespace scope with no locals to capture, so the buffer and count
// they pass live here. Their contents are not checked.
unsigned char g_buf[16];
size_t g_count;

// Rows pin the return value as well as the reason, because refusals do not share one value: a
// negative length gives -1, while the write-flag and early-data rows give 0. A null setup leaves
// the connection as Conn built it. The two write-flag rows take both ends of the 64-bit argument,
// so a check that cut it to 32 bits would miss the second.
const Refusal kRefusals[] = {
    {"read of a negative length", nullptr, [](SSL *s) { return SSL_read(s, g_buf, -1); }, -1, SSL_R_BAD_LENGTH},
    {"peek of a negative length", nullptr, [](SSL *s) { return SSL_peek(s, g_buf, -1); }, -1, SSL_R_BAD_LENGTH},
    {"write of a negative length", nullptr, [](SSL *s) { return SSL_write(s, g_buf, -1); }, -1, SSL_R_BAD_LENGTH},
    {"read without a role", [](SSL_CONNECTION *c) { c->handshake_func = nullptr; },
     [](SSL *s) { return SSL_read(s, g_buf, 4); }, -1, SSL_R_UNINITIALIZED},
    {"peek without a role", [](SSL_CONNECTION *c) { c->handshake_func = nullptr; },
     [](SSL *s) { return SSL_peek(s, g_buf, 4); }, -1, SSL_R_UNINITIALIZED},
    {"write without a role", [](SSL_CONNECTION *c) { c->handshake_func = nullptr; },
     [](SSL *s) { return SSL_write(s, g_buf, 4); }, -1, SSL_R_UNINITIALIZED},
    {"write after close_notify was sent", [](SSL_CONNECTION *c) { c->shutdown = SSL_SENT_SHUTDOWN; },
     [](SSL *s) { return SSL_write(s, g_buf, 4); }, -1, SSL_R_PROTOCOL_IS_SHUTDOWN},
    {"any write flag", nullptr, [](SSL *s) { return SSL_write_ex2(s, g_buf, 4, 1, &g_count); }, 0,
     SSL_R_UNSUPPORTED_WRITE_FLAG},
    {"the top write flag", nullptr,
     [](SSL *s) { return SSL_write_ex2(s, g_buf, 4, uint64_t{1} << 63, &g_count); }, 0,
     SSL_R_UNSUPPORTED_WRITE_FLAG},
    {"read before the early-data start", [](SSL_CONNECTION *c) { c->early_data_state = SSL_EARLY_DATA_ACCEPT_RETRY; },
     [](SSL *s) { return SSL_read(s, g_buf, 4); }, 0, kShouldNotCall},
    {"write before the early-data start",
     [](SSL_CONNECTION *c) { c->early_data_state = SSL_EARLY_DATA_CONNECT_RETRY; },
     [](SSL *s) { return SSL_write(s, g_buf, 4); }, 0, kShouldNotCall},
    {"write while early data may still be read",
     [](SSL_CONNECTION *c) { c->early_data_state = SSL_EARLY_DATA_READ_RETRY; },
     [](SSL *s) { return SSL_write(s, g_buf, 4); }, 0, kShouldNotCall},
    {"handshake without a role", [](SSL_CONNECTION *c) { c->handshake_func = nullptr; },
     [](SSL *s) { return SSL_do_handshake(s); }, -1, SSL_R_CONNECTION_TYPE_NOT_SET},
    {"shutdown in init", [](SSL_CONNECTION *c) { c->statem.in_init = 1; }, [](SSL *s) { return SSL_shutdown(s); }, -1,
     SSL_R_SHUTDOWN_WHILE_IN_INIT},
    {"shutdown without a role", [](SSL_CONNECTION *c) { c->handshake_func = nullptr; },
     [](SSL *s) { return SSL_shutdown(s); }, -1, SSL_R_UNINITIALIZED},
    {"sendfile on an established connection", nullptr,
     [](SSL *s) { return static_cast<int>(SSL_sendfile(s, 0, 0, 4, 0)); }, -1, SSL_R_UNINITIALIZED},
    {"sendfile after close_notify was sent", [](SSL_CONNECTION *c) { c->shutdown = SSL_SENT_SHUTDOWN; },
     [](SSL *s) { return static_cast<int>(SSL_sendfile(s, 0, 0, 4, 0)); }, -1, SSL_R_PROTOCOL_IS_SHUTDOWN},
};

TEST(FrontEnds, RefuseBeforeAnySlot) {
  for (const Refusal &r : kRefusals) {
    SCOPED_TRACE(r.name);
    Conn c;
    // A null setup becomes an empty std::function, and calling one of those throws, hence the test
    // first.
    if (r.setup) r.setup(c.operator->());
    EXPECT_EQ(r.call(c.ssl()), r.result);
    EXPECT_EQ(reason(), r.reason);
    const auto &sc = script();
    // The counters only go up, so one sum of 0 shows that none of the four slots was entered.
    EXPECT_EQ(sc.read_calls + sc.write_calls + sc.handshake_calls + sc.shutdown_calls, 0);
  }
}

// The value for a null object differs from call to call and is fixed here one by one: SSL_read
// gives -1 where SSL_peek and SSL_write give 0. None of it may leave an entry on the error queue.
TEST(FrontEnds, NullObjects) {
  unsigned char b[4];
  size_t n = 0;
  EXPECT_EQ(SSL_read(nullptr, b, 4), -1);
  EXPECT_EQ(SSL_peek(nullptr, b, 4), 0);
  EXPECT_EQ(SSL_write(nullptr, b, 4), 0);
  EXPECT_EQ(SSL_read_ex(nullptr, b, 4, &n), 0);
  EXPECT_EQ(SSL_sendfile(nullptr, 0, 0, 4, 0), 0);
  EXPECT_EQ(SSL_do_handshake(nullptr), -1);
  EXPECT_EQ(SSL_shutdown(nullptr), -1);
  EXPECT_EQ(SSL_want(nullptr), SSL_NOTHING);
  EXPECT_EQ(SSL_pending(nullptr), 0);
  EXPECT_EQ(ERR_peek_error(), 0u);
}

TEST(Read, CountsAndTheClampedForms) {
  Conn c;
  unsigned char b[16];
  size_t n = 99;
  // Answers are used up in order: the first read takes the 5, the second takes the -1 with
  // SSL_READING. SSL_read hands back the count itself, while SSL_read_ex turns the -1 into 0 and
  // leaves the cause to SSL_want.
  script().read = {{5}, {-1, SSL_READING}};
  EXPECT_EQ(SSL_read(c.ssl(), b, 16), 5);

  EXPECT_EQ(SSL_read_ex(c.ssl(), b, 16, &n), 0);
  EXPECT_EQ(SSL_want(c.ssl()), SSL_READING);
  EXPECT_EQ(SSL_net_read_desired(c.ssl()), 1);
  EXPECT_EQ(SSL_net_write_desired(c.ssl()), 0);
  // Peeks draw on the same list as reads. The _ex form returns 1 for success and passes the 7
  // through n.
  script().read = {{7}};
  EXPECT_EQ(SSL_peek_ex(c.ssl(), b, 16, &n), 1);
  EXPECT_EQ(n, 7u);
  // The slot answers 1 but SSL_write returns 12: the caller gets the number of bytes taken, not
  // the slot's status.
  script().write = {{1, SSL_NOTHING, false}};
  EXPECT_EQ(SSL_write(c.ssl(), b, 12), 12);
  script().write = {{-1, SSL_WRITING, false}};
  EXPECT_EQ(SSL_write_ex(c.ssl(), b, 12, &n), 0);
  EXPECT_EQ(SSL_net_write_desired(c.ssl()), 1);
}

TEST(Read, AfterCloseNotifyIsAnOrderlyClose) {
  Conn c;
  unsigned char b[4];
  c->shutdown = SSL_RECEIVED_SHUTDOWN;
  // Set to SSL_READING so that the reset can be seen. Had it started as SSL_NOTHING, the check
  // after the read would pass even if the read never touched it.
  c->rwstate = SSL_READING;
  c->s3.warn_alert = SSL_AD_CLOSE_NOTIFY;
  EXPECT_EQ(SSL_read(c.ssl(), b, 4), 0);
  EXPECT_EQ(c->rwstate, SSL_NOTHING);
  EXPECT_EQ(SSL_get_error_kind(c.ssl(), 0), SSL_ERROR_ZERO_RETURN);
  // A peek answers the same and leaves rwstate as it was.
  c->rwstate = SSL_READING;
  EXPECT_EQ(SSL_peek(c.ssl(), b, 4), 0);
  EXPECT_EQ(c->rwstate, SSL_READING);
  EXPECT_EQ(script().read_calls, 0);
}

TEST(Pending, NeverNegative) {
  Conn c;
  // The slot reports a size_t but SSL_pending returns an int. A plain cast would typically turn
  // SIZE_MAX into -1 and INT_MAX + 1 into INT_MIN, so both must come back as INT_MAX, and 7 passes
  // unchanged.
  script().pending = SIZE_MAX;
  EXPECT_EQ(SSL_pending(c.ssl()), INT_MAX);
  script().pending = static_cast<size_t>(INT_MAX) + 1;
  EXPECT_EQ(SSL_pending(c.ssl()), INT_MAX);
  script().pending = 7;
  EXPECT_EQ(SSL_pending(c.ssl()), 7);
  // The slot still reports 7 here, yet the answer is 0, because SSL_has_pending goes by the read
  // layer, which holds nothing.
  EXPECT_EQ(SSL_has_pending(c.ssl()), 0);
}

// A read layer that reports what a case gives it.
struct PendingLayer {
  // The two lambdas in the test below return these numbers as they stand, so a case decides
  // exactly what the library hears.
  int processed = 0;
  int unprocessed = 0;
};
// The library only passes the layer pointer along, so it can point at a PendingLayer, provided
// every function that receives it comes from the same test's method table and casts it back here.
PendingLayer *pending_of(KRVN_RECORD_LAYER *rl) { return reinterpret_cast<PendingLayer *>(rl); }

TEST(Pending, HasPendingAsksTheReadLayer) {
  // Zeroed first, with three slots filled in; any other slot is a null pointer and must not be
  // reached. The free slot releases nothing, because the layer is a local of the loop.
  KRVN_RECORD_METHOD m{};
  m.free = [](KRVN_RECORD_LAYER *) { return 1; };
  m.processed_read_pending = [](KRVN_RECORD_LAYER *rl) { return pending_of(rl)->processed; };
  m.unprocessed_read_pending = [](KRVN_RECORD_LAYER *rl) { return pending_of(rl)->unprocessed; };
  // The result is yes or no, not a count: 5 unprocessed gives 1, and so do both kinds together.
  const struct {
    int processed, unprocessed, result;
  } cases[] = {{0, 0, 0}, {1, 0, 1}, {0, 5, 1}, {1, 1, 1}};
  for (const auto &k : cases) {
    SCOPED_TRACE(testing::Message() << k.processed << " " << k.unprocessed);
    Conn c;
    PendingLayer layer{k.processed, k.unprocessed};
    // The layer the connection came with has to be dropped before its pointers are overwritten,
    // since nothing else here holds on to it.
    qtest::drop_layer(c->rlayer.rrlmethod, c->rlayer.rrl);
    c->rlayer.rrlmethod = &m;
    c->rlayer.rrl = reinterpret_cast<KRVN_RECORD_LAYER *>(&layer);
    EXPECT_EQ(SSL_has_pending(c.ssl()), k.result);
    // The layer is declared after the Conn and so goes away before it. Clearing both pointers
    // keeps the connection's teardown from using a dead object.
    c->rlayer.rrlmethod = nullptr;
    c->rlayer.rrl = nullptr;
  }
}

TEST(Handshake, RunsOnlyWhileInInitOrBefore) {
  Conn c(tlsv1_2_server_method(), false);
  // One answer is enough: the first call is in init and takes it, and the second must return 1
  // without asking the slot, so the count stays at 1.
  script().handshake = {{-1, SSL_READING}};
  EXPECT_EQ(SSL_do_handshake(c.ssl()), -1);
  EXPECT_EQ(script().handshake_calls, 1);
  c->statem.in_init = 0;
  c->statem.hand_state = KRVN_HS_OK;
  EXPECT_EQ(SSL_do_handshake(c.ssl()), 1);
  EXPECT_EQ(script().handshake_calls, 1);
  // A pending renegotiation is looked at every time, never as a start.
  EXPECT_EQ(script().renegotiate_checks, 2);
  EXPECT_EQ(script().initok_seen, 0);
}

TEST(Handshake, AcceptAndConnectTakeTheirRoleWhenNoneIsSet) {
  for (bool client : {false, true}) {
    SCOPED_TRACE(client ? "connect" : "accept");
    Conn c(TLS_any_version_method(), false);
    // A null handshake_func is what tells the calls that no role is set; the server field alone
    // does not.
    c->handshake_func = nullptr;
    // Starts as the opposite role, so the value checked afterwards can only come from the call:
    // SSL_connect has to turn 1 into 0.
    c->server = client ? 1 : 0;
    EXPECT_EQ(client ? SSL_connect(c.ssl()) : SSL_accept(c.ssl()), 1);
    EXPECT_EQ(c->server, client ? 0 : 1);
    EXPECT_EQ(script().handshake_calls, 1);
  }
  // A role already set stays.
  Conn c(TLS_any_version_method(), false);
  // With handshake_func already set, SSL_connect runs the handshake in the existing role, so a
  // server stays a server.
  EXPECT_EQ(SSL_connect(c.ssl()), 1);
  EXPECT_EQ(c->server, 1);
}

// The fields from accept to failed are loaded into script() before the start; result is what
// SSL_stateless must return, one of 1, 0 and -1.
struct StatelessCase {
  const char *name;
  Answer accept;
  bool cookie;
  int hrr;
  bool failed;
  int result;
};

// The second row shows that a handshake answer of 1 is not enough without a valid cookie. The last
// shows that a pending HelloRetryRequest no longer gives 0 once the state machine has failed.
const StatelessCase kStateless[] = {
    {"a valid cookie", {1}, true, SSL_HRR_NONE, false, 1},
    {"done without a cookie", {1}, false, SSL_HRR_NONE, false, -1},
    {"a HelloRetryRequest went out", {-1, SSL_READING}, false, SSL_HRR_PENDING, false, 0},
    {"a HelloRetryRequest, then a fatal error", {-1}, false, SSL_HRR_PENDING, true, -1},
};

TEST(Handshake, StatelessStart) {
  for (const StatelessCase &k : kStateless) {
    SCOPED_TRACE(k.name);
    Conn c(tlsv1_3_server_method(), false);
    script().handshake = {k.accept};
    script().cookie = k.cookie;
    script().hrr_after = k.hrr;
    script().fatal_after = k.failed;
    // An error is put on the queue beforehand; without it, the empty queue at the end would prove
    // nothing.
    ERR_raise(ERR_LIB_SSL, SSL_R_BAD_LENGTH);
    EXPECT_EQ(SSL_stateless(c.ssl()), k.result);
    // The flag has to be up while the slot runs and down once the call returns, so that a later
    // handshake on this connection is not taken for a stateless one.
    EXPECT_EQ(script().s3_flags_seen & TLS1_FLAGS_STATELESS, TLS1_FLAGS_STATELESS);
    EXPECT_EQ(c->s3.flags & TLS1_FLAGS_STATELESS, 0u);
    // The queue was cleared before the start.
    EXPECT_EQ(ERR_peek_error(), 0u);
  }
}

// The counterpart of the shutdown rows among the refusals: with a role set and init over, the same
// call gets through to the slot once, and the connection then shows close_notify as sent but not
// as received.
TEST(Shutdown, ReachesTheSlotOnceEstablished) {
  Conn c;
  EXPECT_EQ(SSL_shutdown(c.ssl()), 1);
  EXPECT_EQ(script().shutdown_calls, 1);
  EXPECT_EQ(SSL_get_shutdown(c.ssl()), SSL_SENT_SHUTDOWN);
  SSL_set_shutdown_flags(c.ssl(), SSL_SENT_SHUTDOWN | SSL_RECEIVED_SHUTDOWN);
  EXPECT_EQ(SSL_get_shutdown(c.ssl()), SSL_SENT_SHUTDOWN | SSL_RECEIVED_SHUTDOWN);
}

// The row field is the function that yields the method table, called afresh for each Conn. A
// reason of 0 means the request must be accepted.
struct RenegotiationCase {
  const char *name;
  const SSL_METHOD *(*row)(void);
  uint64_t options;
  int reason;
};

// The option row uses TLS 1.2, which the first row shows to be allowed, so its refusal can only
// come from the option.
const RenegotiationCase kRenegotiation[] = {
    {"TLS 1.2", tlsv1_2_server_method, 0, 0},
    {"the any-version method before negotiation", TLS_any_version_method, 0, 0},
    {"TLS 1.3 has none", tlsv1_3_server_method, 0, SSL_R_WRONG_SSL_VERSION},
    {"refused by option", tlsv1_2_server_method, SSL_OP_NO_RENEGOTIATION, SSL_R_NO_RENEGOTIATION},
};

TEST(Renegotiation, AllowedOnlyBelowTls13AndWithoutTheOption) {
  for (const RenegotiationCase &k : kRenegotiation) {
    for (bool abbreviated : {false, true}) {
      SCOPED_TRACE(testing::Message() << k.name << (abbreviated ? ", abbreviated" : ""));
      Conn c(k.row());
      c->options = k.options;
      // A value that neither form writes: a full request leaves 1 and an abbreviated one 0, so an
      // untouched field would show.
      c->new_session = -1;
      const int ok = abbreviated ? SSL_renegotiate_abbreviated(c.ssl()) : SSL_renegotiate(c.ssl());
      EXPECT_EQ(reason(), k.reason);
      EXPECT_EQ(ok, k.reason == 0 ? 1 : 0);
      // The result doubles as the expected flag and count: a refused request returns 0, marks
      // nothing pending and never enters the slot, while an accepted one gives 1 for all three.
      EXPECT_EQ(SSL_renegotiate_pending(c.ssl()), ok);
      EXPECT_EQ(script().renegotiate_calls, ok);
      if (ok != 0) {
        EXPECT_EQ(c->new_session, abbreviated ? 0 : 1);
      }
    }
  }
}

struct KeyUpdateCase {
  const char *name;
  const SSL_METHOD *(*row)(void);
  int type;
  bool established;
  bool write_pending;
  int reason;
};

// Where two things are wrong at once, the row fixes which is reported: type 2 on the any-version
// method gives the version reason, not the type one.
const KeyUpdateCase kKeyUpdate[] = {
    {"requested", tlsv1_3_server_method, SSL_KEY_UPDATE_REQUESTED, true, false, 0},
    {"not requested", tlsv1_3_server_method, SSL_KEY_UPDATE_NOT_REQUESTED, true, false, 0},
    {"type 2", tlsv1_3_server_method, 2, true, false, SSL_R_INVALID_KEY_UPDATE_TYPE},
    {"type -1", tlsv1_3_server_method, -1, true, false, SSL_R_INVALID_KEY_UPDATE_TYPE},
    {"the version goes before the type", TLS_any_version_method, 2, true, false, SSL_R_WRONG_SSL_VERSION},
    {"TLS 1.2", tlsv1_2_server_method, SSL_KEY_UPDATE_REQUESTED, true, false, SSL_R_WRONG_SSL_VERSION},
    {"still in init", tlsv1_3_server_method, SSL_KEY_UPDATE_REQUESTED, false, false, SSL_R_STILL_IN_INIT},
    {"a write to retry", tlsv1_3_server_method, SSL_KEY_UPDATE_REQUESTED, true, true, SSL_R_BAD_WRITE_RETRY},
};

TEST(KeyUpdate, RefusalsInOrderAndTheRequest) {
  for (const KeyUpdateCase &k : kKeyUpdate) {
    SCOPED_TRACE(k.name);
    Conn c(k.row(), k.established);
    // A nonzero total stands for a write that was begun and must be retried; it is set back to 0
    // before the connection is destroyed.
    if (k.write_pending) c->rlayer.wpend_tot = 1;
    EXPECT_EQ(SSL_key_update(c.ssl(), k.type), k.reason == 0 ? 1 : 0);
    EXPECT_EQ(reason(), k.reason);
    EXPECT_EQ(SSL_get_key_update_type(c.ssl()), k.reason == 0 ? k.type : SSL_KEY_UPDATE_NONE);
    // The conditional binds last, so this reads as (accepted or never established) ? 1 : 0. An
    // accepted update puts the connection back into init, a refused one leaves it where it was.
    EXPECT_EQ(SSL_in_init(c.ssl()), k.reason == 0 || !k.established ? 1 : 0);
    c->rlayer.wpend_tot = 0;
  }
}

TEST(Tickets, OnlyAnEstablishedTls13ServerAsksForMore) {
  Conn c(tlsv1_3_server_method());
  // No first handshake recorded yet.
  EXPECT_EQ(SSL_new_session_ticket(c.ssl()), 0);
  // Both lengths being nonzero is what records a first handshake: the call that returned 0 just
  // above now returns 1.
  c->s3.tmp.finish_md_len = 32;
  c->s3.tmp.peer_finish_md_len = 32;
  EXPECT_EQ(SSL_new_session_ticket(c.ssl()), 1);
  EXPECT_EQ(c->extra_tickets_expected, 1u);
  EXPECT_EQ(SSL_in_init(c.ssl()), 1);
  // While those are due, more can be asked for.
  EXPECT_EQ(SSL_new_session_ticket(c.ssl()), 1);
  EXPECT_EQ(c->extra_tickets_expected, 2u);
  // With none due any more but init still on, the request is refused, so it was the outstanding
  // tickets that let the second request through.
  c->extra_tickets_expected = 0;
  EXPECT_EQ(SSL_new_session_ticket(c.ssl()), 0);
  // Init is switched off first, so that the next refusal is down to the client role and not to
  // init.
  c->statem.in_init = 0;
  c->server = 0;
  EXPECT_EQ(SSL_new_session_ticket(c.ssl()), 0);
  Conn old(tlsv1_2_server_method());
  // The lengths are filled in here too, which leaves the version as the reason for the refusal.
  old->s3.tmp.finish_md_len = old->s3.tmp.peer_finish_md_len = 12;
  EXPECT_EQ(SSL_new_session_ticket(old.ssl()), 0);
  // A write still to finish leaves init to the handshake.
  Conn w(tlsv1_3_server_method());
  w->s3.tmp.finish_md_len = w->s3.tmp.peer_finish_md_len = 32;
  // The request is still accepted and returns 1, but init stays off while a write is outstanding.
  w->rlayer.wpend_tot = 1;
  EXPECT_EQ(SSL_new_session_ticket(w.ssl()), 1);
  EXPECT_EQ(SSL_in_init(w.ssl()), 0);
  w->rlayer.wpend_tot = 0;
}

struct PhaCase {
  const char *name;
  const SSL_METHOD *(*row)(void);
  bool established;
  int state;
  uint32_t verify_mode;
  int reason;
};

// Both bits belong to a valid request; the last row of the table drops them and must be refused as
// a bad configuration.
constexpr uint32_t kAskPha = SSL_VERIFY_PEER | SSL_VERIFY_POST_HANDSHAKE;

// Every refusal row changes one input of the first, accepted row, so its reason can be pinned to
// that change. Keep to this when adding rows.
const PhaCase kPha[] = {
    {"extension received", tlsv1_3_server_method, true, SSL_PHA_EXT_RECEIVED, kAskPha, 0},
    {"TLS 1.2", tlsv1_2_server_method, true, SSL_PHA_EXT_RECEIVED, kAskPha, SSL_R_WRONG_SSL_VERSION},
    {"a client", tlsv1_3_client_method, true, SSL_PHA_EXT_RECEIVED, kAskPha, SSL_R_NOT_SERVER},
    {"still in init", tlsv1_3_server_method, false, SSL_PHA_EXT_RECEIVED, kAskPha, SSL_R_STILL_IN_INIT},
    {"no extension", tlsv1_3_server_method, true, SSL_PHA_NONE, kAskPha, SSL_R_EXTENSION_NOT_RECEIVED},
    {"a request pending", tlsv1_3_server_method, true, SSL_PHA_REQUEST_PENDING, kAskPha, SSL_R_REQUEST_PENDING},
    {"a request sent", tlsv1_3_server_method, true, SSL_PHA_REQUESTED, kAskPha, SSL_R_REQUEST_SENT},
    {"extension sent is a client's state", tlsv1_3_server_method, true, SSL_PHA_EXT_SENT, kAskPha,
     ERR_GET_REASON(ERR_R_INTERNAL_ERROR)},
    {"no peer verification configured", tlsv1_3_server_method, true, SSL_PHA_EXT_RECEIVED, SSL_VERIFY_NONE,
     SSL_R_INVALID_CONFIG},
};

TEST(PostHandshakeAuth, StatesAndReasons) {
  // Only the authentication field is filled in. It is declared outside the loop because each
  // connection keeps a pointer to it.
  SSL_CIPHER suite{};
  suite.algorithm_auth = SSL_aRSA;
  for (const PhaCase &k : kPha) {
    SCOPED_TRACE(k.name);
    Conn c(k.row(), k.established);
    // Conn sets up a server by default, so the client row has to be switched over before its call.
    if (k.row == tlsv1_3_client_method) SSL_set_connect_state(c.ssl());
    c->post_handshake_auth = k.state;
    c->verify_mode = k.verify_mode;
    c->s3.tmp.new_cipher = &suite;
    EXPECT_EQ(SSL_verify_client_post_handshake(c.ssl()), k.reason == 0 ? 1 : 0);
    EXPECT_EQ(reason(), k.reason);
    // A refused request leaves the state; a sent one is pending.
    EXPECT_EQ(c->post_handshake_auth, k.reason == 0 ? SSL_PHA_REQUEST_PENDING : k.state);
    if (k.reason == 0) {
      EXPECT_EQ(SSL_in_init(c.ssl()), 1);
    }
  }
}

TEST(PostHandshakeAuth, Settings) {
  Conn c;
  SSL_set_post_handshake_auth(c.ssl(), 1);
  EXPECT_EQ(c->pha_enabled, 1);
  SSL_CTX_set_post_handshake_auth(c->ssl.ctx, 1);
  EXPECT_EQ(c->ssl.ctx->pha_enabled, 1);
}

// Every wrapped call in asynchronous mode: no job can start here.
TEST(Async, WrappedCallsFindNoJobs) {
  const std::function<int(SSL *)> calls[] = {
      [](SSL *s) { return SSL_do_handshake(s); },
      [](SSL *s) { return SSL_read(s, g_buf, 4); },
      [](SSL *s) { return SSL_peek(s, g_buf, 4); },
      [](SSL *s) { return SSL_write(s, g_buf, 4); },
      [](SSL *s) { return SSL_shutdown(s); },
  };
  int i = 0;
  for (const auto &call : calls) {
    SCOPED_TRACE(i++);
    // The counter has already moved on by this line: it is 1 in the first pass, so the handshake
    // call gets a connection still in init, and the later calls get an established one.
    Conn c(tlsv1_2_server_method(), i > 1);
    c->mode |= SSL_MODE_ASYNC;
    SSL_set_async_callback(c.ssl(), [](SSL *, void *) { return 1; });
    int status = -1;
    // Before any wrapped call there is no wait context, so this returns 0. The same query after
    // the call returns 1, which shows that the context is made even though no job could start.
    EXPECT_EQ(SSL_get_async_status(c.ssl(), &status), 0);
    EXPECT_EQ(call(c.ssl()), -1);
    EXPECT_EQ(SSL_want(c.ssl()), SSL_ASYNC_NO_JOBS);
    EXPECT_EQ(SSL_get_error_kind(c.ssl(), -1), SSL_ERROR_WANT_ASYNC_JOB);
    EXPECT_EQ(SSL_waiting_for_async(c.ssl()), 0);
    EXPECT_EQ(SSL_get_async_status(c.ssl(), &status), 1);
    // The 99 makes sure the 0 below was written by the call.
    size_t fds = 99;
    EXPECT_EQ(SSL_get_all_async_fds(c.ssl(), nullptr, &fds), 1);
    EXPECT_EQ(fds, 0u);
    const auto &sc = script();
    EXPECT_EQ(sc.read_calls + sc.write_calls + sc.handshake_calls + sc.shutdown_calls, 0);
  }
}

TEST(Async, CallbacksAndWithoutWaitContext) {
  Conn c;
  size_t n = 0;
  // Asynchronous mode was never used on this connection, so it has no wait context and both
  // descriptor queries return 0.
  EXPECT_EQ(SSL_get_all_async_fds(c.ssl(), nullptr, &n), 0);
  EXPECT_EQ(SSL_get_changed_async_fds(c.ssl(), nullptr, &n, nullptr, &n), 0);
  int marker = 0;
  SSL_CTX *ctx = c->ssl.ctx;
  EXPECT_EQ(SSL_CTX_set_async_callback_arg(ctx, &marker), 1);
  EXPECT_EQ(ctx->async_cb_arg, &marker);
  EXPECT_EQ(SSL_set_async_callback_arg(c.ssl(), &marker), 1);
  EXPECT_EQ(c->async_cb_arg, &marker);
  EXPECT_EQ(SSL_set_async_callback(nullptr, nullptr), 0);
  EXPECT_EQ(SSL_set_async_callback_arg(nullptr, nullptr), 0);
}

}  // namespace
