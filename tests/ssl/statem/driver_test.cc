// The handshake driver over scripted role functions: the error discipline
// (one alert per failure, "missing fatal" for a silent one), the size
// check before the body, resuming after a blocked send or an unfinished
// step, the version check at the start, the information events and the
// state queries.
#include "tests/ssl/statem/statem_fixture.h"

namespace {

using qtest::hs::Bytes;
using qtest::hs::Conn;
using qtest::hs::message;
using qtest::hs::new_script;
using qtest::hs::script;

// A single log for the whole process, outliving each test, so a test clears it before the run
// whose events it compares.
std::vector<std::pair<int, int>> &events() {
  static std::vector<std::pair<int, int>> e;
  return e;
}
// The connection argument is ignored, so events of two connections would land in one list in call
// order.
void info(const SSL *, int type, int val) { events().emplace_back(type, val); }

// The code also packs the library number, so it is cut down to the part that compares with the
// SSL_R_ constants.
int reason_of(const qtest::ErrRecord &e) { return ERR_GET_REASON(e.code); }

// The alerts among the records written.
std::vector<Bytes> alerts(const Conn &c) {
  // Handshake records are passed over, so a test can compare alerts whether or not a ClientHello
  // went out before them.
  std::vector<Bytes> out;
  for (const auto &r : c.written())
    if (r.type == SSL3_RT_ALERT) out.push_back(r.body);
  return out;
}

// Three body bytes that are no real ServerHello: the scripted processing takes them as they come,
// and their count is what the size check is tested against.
const Bytes kServerHello = message(SSL3_MT_SERVER_HELLO, {7, 7, 7});

// The error state is set by hand, and one error is queued as if an earlier failure had left it.
// The driver must neither add to the queue nor empty it, and must not report an event.
TEST(Driver, AConnectionInErrorReturnsAtOnceTouchingNothing) {
  Conn c(TLS_any_version_client_method());
  new_script();
  SSL_set_info_callback(c.ssl(), info);
  events().clear();
  c->statem.state = KRVN_FLOW_ERROR;
  ERR_raise(ERR_LIB_SSL, SSL_R_LENGTH_MISMATCH);
  EXPECT_EQ(krvn_statem_connect(c.ssl()), -1);
  EXPECT_TRUE(events().empty());
  const auto errs = qtest::drain_errors();
  // A count of 0 would mean that the driver cleared the queue on entry, 2 that it raised an error
  // of its own.
  ASSERT_EQ(errs.size(), 1u);
  EXPECT_EQ(reason_of(errs[0]), SSL_R_LENGTH_MISMATCH);
}

TEST(Driver, TwoFatalErrorsLeaveTwoRecordsAndSendOnlyTheFirstAlert) {
  Conn c(TLS_any_version_client_method());
  auto &sc = new_script();
  // The one scripted write is the ClientHello; with the script used up, the driver turns to
  // reading and meets the ServerHello laid below.
  sc.wtran = {{KRVN_WTRAN_CONTINUE, KRVN_HS_CW_CLIENT_HELLO}};
  sc.process = {KRVN_PROCESS_ERROR};
  sc.second_fatal = true;
  c.feed_record(SSL3_RT_HANDSHAKE, kServerHello);
  EXPECT_EQ(krvn_statem_connect(c.ssl()), -1);
  const auto errs = qtest::drain_errors();
  ASSERT_EQ(errs.size(), 2u);
  EXPECT_EQ(reason_of(errs[0]), SSL_R_LENGTH_MISMATCH);
  EXPECT_EQ(reason_of(errs[1]), SSL_R_BAD_LEGACY_VERSION);
  const auto out = c.written();
  // The ClientHello and one alert. The second fatal error adds to the error queue but not to the
  // records.
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].body, message(SSL3_MT_CLIENT_HELLO, sc.body));
  EXPECT_EQ(alerts(c), std::vector<Bytes>({{SSL3_AL_FATAL, SSL_AD_DECODE_ERROR}}));
  EXPECT_EQ(sc.processed, std::vector<Bytes>({{7, 7, 7}}));
  EXPECT_EQ(krvn_statem_in_error(c.c()), 1);
}

// A role function that fails without raising: the driver raises for it.
// (A read transition may refuse silently: a DTLS client drops a stray
// ChangeCipherSpec that way.)
TEST(Driver, ASilentFailureOfAnyRoleFunctionIsMissingFatal) {
  // The lambdas capture nothing, so they convert to plain function pointers and get the script to
  // change as an argument.
  struct Case {
    const char *where;
    void (*arrange)(qtest::hs::Script &);
  };
  // The cases follow the driver's path, from choosing a message to write to the work after one is
  // read.
  const Case cases[] = {
      {"write transition", [](qtest::hs::Script &s) { s.wtran = {{KRVN_WTRAN_ERROR, 0}}; }},
      {"pre-work", [](qtest::hs::Script &s) { s.pre = {KRVN_WORK_ERROR}; }},
      {"construction", [](qtest::hs::Script &s) { s.construct_result = KRVN_CONSTRUCT_ERROR; }},
      {"post-work", [](qtest::hs::Script &s) { s.post = {KRVN_WORK_ERROR}; }},
      {"processing", [](qtest::hs::Script &s) { s.process = {KRVN_PROCESS_ERROR}; }},
      {"post-processing",
       [](qtest::hs::Script &s) {
         // Post-processing is reached only if processing asks for it, so this case needs both
         // values.
         s.process = {KRVN_PROCESS_CONTINUE_PROCESSING};
         s.post_process = {KRVN_WORK_ERROR};
       }},
  };
  for (const Case &k : cases) {
    Conn c(TLS_any_version_client_method());
    auto &sc = new_script();
    // With a zero alert the scripted functions fail without raising anything, so the one error
    // found below is the driver's.
    sc.fail_alert = 0;
    sc.wtran = {{KRVN_WTRAN_CONTINUE, KRVN_HS_CW_CLIENT_HELLO}};
    // Runs after the common write script is set, because the first case replaces that script.
    k.arrange(sc);
    // Laid down for every case, though only the two processing cases get as far as reading it.
    c.feed_record(SSL3_RT_HANDSHAKE, kServerHello);
    EXPECT_EQ(krvn_statem_connect(c.ssl()), -1) << k.where;
    const auto errs = qtest::drain_errors();
    ASSERT_EQ(errs.size(), 1u) << k.where;
    EXPECT_EQ(reason_of(errs[0]), SSL_R_MISSING_FATAL) << k.where;
    EXPECT_EQ(alerts(c), std::vector<Bytes>({{SSL3_AL_FATAL, SSL_AD_INTERNAL_ERROR}})) << k.where;
  }
}

// No write is scripted, so the run goes straight to reading. The declared length of 3 is over the
// maximum of 2, and the header alone is enough to refuse it.
TEST(Driver, ADeclaredLengthAboveTheRolesMaximumIsRefusedBeforeTheBody) {
  Conn c(TLS_any_version_client_method());
  auto &sc = new_script();
  sc.max_size = 2;
  c.feed_record(SSL3_RT_HANDSHAKE, kServerHello);
  EXPECT_EQ(krvn_statem_connect(c.ssl()), -1);
  EXPECT_EQ(qtest::hs::first_reason(), SSL_R_EXCESSIVE_MESSAGE_SIZE);
  EXPECT_EQ(alerts(c), std::vector<Bytes>({{SSL3_AL_FATAL, SSL_AD_ILLEGAL_PARAMETER}}));
  EXPECT_EQ(c->init_num, 0u);
  EXPECT_TRUE(sc.processed.empty());
  // The role was asked about the type before the size was judged, so the type is noted although
  // nothing was processed.
  EXPECT_EQ(sc.read_types, std::vector<int>({SSL3_MT_SERVER_HELLO}));
}

// A write slot that blocks the first time it is called.
int blocks_left = 0;
// The count is a global because a method slot is a plain function pointer with no place for a
// test's own data. At zero, calls pass through to the real write.
int blocking_write(SSL *s, uint8_t type, const void *buf, size_t len, size_t *written) {
  if (blocks_left > 0) {
    blocks_left--;
    // This is what tells a blocked send from a failure; the caller sees -1 in both cases.
    krvn::ssl::connection_of(s)->rwstate = SSL_WRITING;
    return -1;
  }
  return ssl3_write_bytes(s, type, buf, len, written);
}

TEST(Driver, ABlockedSendIsResumedWithoutBuildingTheMessageAgain) {
  Conn c(TLS_any_version_client_method());
  // The connection keeps a pointer to this table. As an automatic variable declared after the
  // connection it would be destroyed first, while the connection's teardown may still use it.
  static SSL_METHOD blocking;
  blocking = *TLS_any_version_client_method();
  blocking.ssl_write_bytes = blocking_write;
  // Both pointers are changed, so a return to the default method would not bring the unblocked
  // slot back.
  c->ssl.method = c->ssl.default_method = &blocking;
  auto &sc = new_script();
  sc.wtran = {{KRVN_WTRAN_CONTINUE, KRVN_HS_CW_CLIENT_HELLO}};
  blocks_left = 1;
  EXPECT_EQ(krvn_statem_connect(c.ssl()), -1);
  EXPECT_EQ(c->rwstate, SSL_WRITING);
  // The driver stays at the send step, which is where the next entry picks up; post-work has to
  // wait until the message is out.
  EXPECT_EQ(c->statem.write_state, KRVN_WRITE_SEND);
  EXPECT_TRUE(c.written().empty());
  EXPECT_TRUE(sc.post_seen.empty());
  // The second entry sends what was built and goes on to read.
  EXPECT_EQ(krvn_statem_connect(c.ssl()), -1);
  // This -1 is for want of input: the send went through and the driver is waiting for a reply.
  EXPECT_EQ(c->rwstate, SSL_READING);
  EXPECT_EQ(sc.constructs, 1);
  EXPECT_EQ(sc.post_seen, std::vector<int>({KRVN_WORK_MORE_A}));
  const auto out = c.written();
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].body, message(SSL3_MT_CLIENT_HELLO, sc.body));
  EXPECT_TRUE(qtest::drain_errors().empty());
}

// The first pre-work call gets MORE_A and answers MORE_B. The driver stores that, returns -1
// without an error, and hands MORE_B to the second call, which finishes. Only then is the message
// built, once.
TEST(Driver, AnUnfinishedWorkStepGetsItsValueBackOnTheNextEntry) {
  Conn c(TLS_any_version_client_method());
  auto &sc = new_script();
  sc.wtran = {{KRVN_WTRAN_CONTINUE, KRVN_HS_CW_CLIENT_HELLO}};
  sc.pre = {KRVN_WORK_MORE_B, KRVN_WORK_DONE_CONTINUE};
  EXPECT_EQ(krvn_statem_connect(c.ssl()), -1);
  EXPECT_TRUE(qtest::drain_errors().empty());
  EXPECT_EQ(c->statem.write_state_work, KRVN_WORK_MORE_B);
  EXPECT_EQ(krvn_statem_connect(c.ssl()), -1);
  EXPECT_EQ(sc.pre_seen, std::vector<int>({KRVN_WORK_MORE_A, KRVN_WORK_MORE_B}));
  EXPECT_EQ(sc.constructs, 1);
}

// The pre-standard DTLS version is a client's only.
TEST(Driver, OnlyADtlsClientMayRunAtThePreStandardVersion) {
  for (const bool server : {true, false}) {
    Conn c(server ? DTLS_any_version_server_method() : DTLS_any_version_client_method());
    auto &sc = new_script();
    // Doubles as a marker: the entry is used up only if the driver gets past its version check to
    // the write transition.
    sc.wtran = {{KRVN_WTRAN_ERROR, 0}};
    // Keeps the security level from being a reason to refuse so old a version.
    SSL_set_security_level(c.ssl(), 0);
    // A later handshake on a connection that ran one: no reset.
    c->statem.state = KRVN_FLOW_FINISHED;
    c->statem.hand_state = KRVN_HS_OK;
    c->version = DTLS1_BAD_VER;
    const int ret = server ? krvn_statem_accept(c.ssl()) : krvn_statem_connect(c.ssl());
    EXPECT_EQ(ret, -1);
    EXPECT_EQ(qtest::hs::first_reason(), server ? ERR_GET_REASON(ERR_R_INTERNAL_ERROR) : SSL_R_LENGTH_MISMATCH);
    // The client took the scripted failure, so its list is empty and the reason is the script's.
    // The server was refused earlier and its entry is still there.
    EXPECT_EQ(sc.wtran.empty(), !server);
    if (server) {
      // The refusal comes before anything can be sent, so not even an alert is written, yet the
      // state ends in error.
      EXPECT_TRUE(c.written().empty());
      EXPECT_EQ(c->statem.state, KRVN_FLOW_ERROR);
    }
  }
}

TEST(Driver, TheInformationEventsOfARunAndOfALaterTls13Exchange) {
  Conn c(TLS_any_version_client_method());
  SSL_set_info_callback(c.ssl(), info);
  events().clear();
  auto &sc = new_script();
  // Write the ClientHello, stop writing so that the ServerHello is read, then move on to Finished.
  sc.wtran = {{KRVN_WTRAN_CONTINUE, KRVN_HS_CW_CLIENT_HELLO}, {KRVN_WTRAN_FINISHED, 0},
              {KRVN_WTRAN_CONTINUE, KRVN_HS_CW_FINISHED}};
  // One value for each message to write: the first lets the ClientHello be built, the second ends
  // the run, and so the call returns 1.
  sc.pre = {KRVN_WORK_DONE_CONTINUE, KRVN_WORK_DONE_STOP};
  c.feed_record(SSL3_RT_HANDSHAKE, kServerHello);
  EXPECT_EQ(krvn_statem_connect(c.ssl()), 1);
  const std::vector<std::pair<int, int>> first = {{0x10, 1},   {0x1001, 1}, {0x1001, 1},
                                                  {0x1001, 1}, {0x1001, 1}, {0x1002, 1}};
  EXPECT_EQ(events(), first);
  EXPECT_EQ(c->statem.state, KRVN_FLOW_FINISHED);
  // After a TLS 1.3 handshake a further run (a key update, say) does not
  // announce a handshake start.
  c->ssl.method = tlsv1_3_client_method();
  c->version = TLS1_3_VERSION;
  // The scripted run exchanged no real Finished messages, so both lengths are set by hand to make
  // the first handshake look complete.
  c->s3.tmp.finish_md_len = c->s3.tmp.peer_finish_md_len = 32;
  events().clear();
  sc.wtran = {{KRVN_WTRAN_CONTINUE, KRVN_HS_CW_KEY_UPDATE}};
  sc.pre = {KRVN_WORK_DONE_STOP};
  EXPECT_EQ(krvn_statem_connect(c.ssl()), 1);
  // The 0x10 entry that opened the first run is absent; one step and the exit remain.
  EXPECT_EQ(events(), (std::vector<std::pair<int, int>>{{0x1001, 1}, {0x1002, 1}}));
}

TEST(Driver, StateQueries) {
  Conn c(TLS_any_version_server_method());
  EXPECT_EQ(SSL_get_state(c.ssl()), KRVN_HS_BEFORE);
  // A connection that has not started counts as both before and in the handshake, so both queries
  // answer 1.
  EXPECT_EQ(SSL_in_before(c.ssl()), 1);
  EXPECT_EQ(SSL_in_init(c.ssl()), 1);
  EXPECT_EQ(SSL_is_init_finished(c.ssl()), 0);
  krvn_statem_set_hello_verify_done(c.c());
  EXPECT_EQ(SSL_get_state(c.ssl()), KRVN_HS_SR_CLIENT_HELLO);
  EXPECT_EQ(SSL_in_before(c.ssl()), 0);
  // No handshake ran, so the flag and the state are both set by hand to what a finished one
  // leaves.
  c->statem.in_init = 0;
  c->statem.hand_state = KRVN_HS_OK;
  EXPECT_EQ(SSL_is_init_finished(c.ssl()), 1);
  EXPECT_STREQ(SSL_state_string(c.ssl()), "SSLOK");
  c->statem.hand_state = KRVN_HS_SR_END_OF_EARLY_DATA;
  EXPECT_STREQ(SSL_state_string(c.ssl()), "TREOED");
  // No connection behind the object: nothing to report.
  SSL stream{};
  // A zeroed object of this type has no connection record, so the queries must answer 0 without
  // looking for one, just as for a null pointer.
  stream.type = KRVN_SSL_TYPE_QUIC_XSO;
  EXPECT_EQ(SSL_get_state(&stream), 0);
  EXPECT_EQ(SSL_get_state(nullptr), 0);
  EXPECT_EQ(SSL_in_init(&stream), 0);
  EXPECT_EQ(SSL_is_init_finished(nullptr), 0);
}

}  // namespace
