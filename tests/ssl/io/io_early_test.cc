// Early data through its states: the server's reads around its handshake
// start, the client's writes around its own, the retries each leaves, and
// the writes a server makes before its peer is authenticated.
#include "tests/ssl/io/io_method.h"

namespace {

using qtest::io::Conn;
using qtest::io::kShouldNotCall;
using qtest::io::reason;
using qtest::io::script;

TEST(ReadEarlyData, OnlyAServerBeforeItsHandshake) {
  unsigned char b[8];
  size_t n = 0;
  Conn client(tlsv1_3_client_method(), false);
  // Conn puts the connection in accept state whatever method row it gets, so a client has to
  // change its role here, after construction.
  SSL_set_connect_state(client.ssl());
  EXPECT_EQ(SSL_read_early_data(client.ssl(), b, 8, &n), SSL_READ_EARLY_DATA_ERROR);
  EXPECT_EQ(reason(), kShouldNotCall);
  // A server that has started its handshake another way.
  Conn started(tlsv1_3_server_method());
  // The default Conn is already past its handshake (in_init 0, hand_state KRVN_HS_OK), so this one
  // is refused although it is a server.
  EXPECT_EQ(SSL_read_early_data(started.ssl(), b, 8, &n), SSL_READ_EARLY_DATA_ERROR);
  EXPECT_EQ(reason(), kShouldNotCall);
  Conn writing(tlsv1_3_server_method(), false);
  writing->early_data_state = SSL_EARLY_DATA_UNAUTH_WRITING;
  EXPECT_EQ(SSL_read_early_data(writing.ssl(), b, 8, &n), SSL_READ_EARLY_DATA_ERROR);
  EXPECT_EQ(reason(), kShouldNotCall);
}

TEST(ReadEarlyData, NoneSentFinishesAtOnce) {
  Conn c(tlsv1_3_server_method(), false);
  unsigned char b[8];
  // Starts at 99 so that the zero checked below must have been written by the call.
  size_t n = 99;
  // With nothing scripted the handshake slot answers its default 1. The status was not set to
  // accepted, so the call finishes without reaching the read slot.
  EXPECT_EQ(SSL_read_early_data(c.ssl(), b, 8, &n), SSL_READ_EARLY_DATA_FINISH);
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(c->early_data_state, SSL_EARLY_DATA_FINISHED_READING);
  EXPECT_EQ(script().handshake_calls, 1);
  EXPECT_EQ(script().read_calls, 0);
}

TEST(ReadEarlyData, AStartThatMustWaitIsRetried) {
  Conn c(tlsv1_3_server_method(), false);
  unsigned char b[8];
  size_t n = 0;
  // Two answers for two calls: the first start fails waiting to read, the second succeeds. The
  // script must be filled after the Conn exists, because its constructor clears it.
  script().handshake = {{-1, SSL_READING}, {1}};
  EXPECT_EQ(SSL_read_early_data(c.ssl(), b, 8, &n), SSL_READ_EARLY_DATA_ERROR);
  EXPECT_EQ(c->early_data_state, SSL_EARLY_DATA_ACCEPT_RETRY);
  // The test gives the connection no stream with a retry flag, so a wait to read comes out as a
  // system error rather than SSL_ERROR_WANT_READ.
  EXPECT_EQ(SSL_get_error_kind(c.ssl(), -1), SSL_ERROR_SYSCALL);
  // The handshake has left its initial state: only the retry state lets
  // the start run again.
  c->statem.state = KRVN_FLOW_READING;
  c->early_data_status = KRVN_EARLY_DATA_ACCEPTED;
  // A positive result is a byte count here: the slot reports the smaller of 5 and the 8 asked for,
  // and returns 1. It leaves the buffer untouched, so only the count can be checked.
  script().read = {{5}};
  EXPECT_EQ(SSL_read_early_data(c.ssl(), b, 8, &n), SSL_READ_EARLY_DATA_SUCCESS);
  EXPECT_EQ(n, 5u);
  EXPECT_EQ(c->early_data_state, SSL_EARLY_DATA_READ_RETRY);
  EXPECT_EQ(script().handshake_calls, 2);
}

TEST(ReadEarlyData, AcceptedDataUntilItsEnd) {
  Conn c(tlsv1_3_server_method(), false);
  c->early_data_status = KRVN_EARLY_DATA_ACCEPTED;
  unsigned char b[8];
  size_t n = 0;
  // A read that must wait, then the end of the client's early data.
  script().read = {{3}, {-1, SSL_READING}, {-1, SSL_NOTHING, false, SSL_EARLY_DATA_FINISHED_READING}};
  // One call does both the start and the first read, and takes 3 bytes from the first answer.
  EXPECT_EQ(SSL_read_early_data(c.ssl(), b, 8, &n), SSL_READ_EARLY_DATA_SUCCESS);
  EXPECT_EQ(n, 3u);
  EXPECT_EQ(SSL_read_early_data(c.ssl(), b, 8, &n), SSL_READ_EARLY_DATA_ERROR);
  // The failed read puts the state back to the retry state, so the next call goes straight to
  // reading.
  EXPECT_EQ(c->early_data_state, SSL_EARLY_DATA_READ_RETRY);
  n = 99;
  // The slot again returns -1, but it also leaves the state at finished reading. That state is
  // what turns the failure into a finish with zero bytes.
  EXPECT_EQ(SSL_read_early_data(c.ssl(), b, 8, &n), SSL_READ_EARLY_DATA_FINISH);
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(c->early_data_state, SSL_EARLY_DATA_FINISHED_READING);
  EXPECT_EQ(script().handshake_calls, 1);
  // Once finished, reading early data again is refused.
  EXPECT_EQ(SSL_read_early_data(c.ssl(), b, 8, &n), SSL_READ_EARLY_DATA_ERROR);
  EXPECT_EQ(reason(), kShouldNotCall);
}

// The scripted handshake slot does not ask for a session, so the outputs stay unset. What counts
// is that a callback is set, which lets a client without a session write early data.
int use_psk(SSL *, const EVP_MD *, const unsigned char **, size_t *, SSL_SESSION **) { return 1; }

// A client able to send early data, over a memory stream it flushes to.
class EarlyClient {
 public:
  EarlyClient() : c(tlsv1_3_client_method(), false) {
    SSL_set_connect_state(c.ssl());
    c->psk_use_session_cb = use_psk;
    BIO *mem = BIO_new(BIO_s_mem());
    // One stream serves both directions and now belongs to the connection, so the class needs no
    // destructor.
    SSL_set_bio(c.ssl(), mem, mem);
  }
  Conn c;
};

TEST(WriteEarlyData, RefusedWithoutSomethingToResume) {
  unsigned char b[4] = {};
  size_t n = 0;
  Conn server(tlsv1_3_server_method(), false);
  EXPECT_EQ(SSL_write_early_data(server.ssl(), b, 4, &n), 0);
  EXPECT_EQ(reason(), kShouldNotCall);
  Conn bare(tlsv1_3_client_method(), false);
  SSL_set_connect_state(bare.ssl());
  // Neither a session nor a callback is set, so there is nothing to resume.
  EXPECT_EQ(SSL_write_early_data(bare.ssl(), b, 4, &n), 0);
  EXPECT_EQ(reason(), kShouldNotCall);
  // A session that allows early data will do.
  SSL_SESSION *sess = SSL_SESSION_new();
  ASSERT_NE(sess, nullptr);
  sess->ext.max_early_data = 16384;
  // Stored without taking another reference: the connection owns the session from here, and the
  // test must not free it.
  bare->session = sess;
  script().write = {{-1, SSL_WRITING, false}};
  EXPECT_EQ(SSL_write_early_data(bare.ssl(), b, 4, &n), 0);
  // No error is queued: this 0 comes from the write that must wait, not from a refusal. The retry
  // state below shows that the start itself went through.
  EXPECT_EQ(reason(), 0);
  EXPECT_EQ(bare->early_data_state, SSL_EARLY_DATA_WRITE_RETRY);
  EarlyClient late;
  // The callback would allow early data, but the handshake has already left its initial state.
  late.c->statem.state = KRVN_FLOW_WRITING;
  EXPECT_EQ(SSL_write_early_data(late.c.ssl(), b, 4, &n), 0);
  EXPECT_EQ(reason(), kShouldNotCall);
}

TEST(WriteEarlyData, StartWriteAndFlush) {
  EarlyClient e;
  SSL_CONNECTION *sc = e.c.operator->();
  // Set beforehand so the test can see the mode taken away during the write and put back
  // afterwards.
  sc->mode = SSL_MODE_ENABLE_PARTIAL_WRITE;
  unsigned char b[6] = {'e', 'a', 'r', 'l', 'y', '!'};
  size_t n = 0;
  script().handshake = {{-1, SSL_WRITING}};
  EXPECT_EQ(SSL_write_early_data(e.c.ssl(), b, 6, &n), 0);
  EXPECT_EQ(sc->early_data_state, SSL_EARLY_DATA_CONNECT_RETRY);
  script().write = {{-1, SSL_WRITING, false}};
  // The handshake script is used up, so the repeated start gets the default 1, and the call goes
  // on to the write, which must wait.
  EXPECT_EQ(SSL_write_early_data(e.c.ssl(), b, 6, &n), 0);
  EXPECT_EQ(sc->early_data_state, SSL_EARLY_DATA_WRITE_RETRY);
  // From the write retry state no handshake runs, which keeps the count at 2. The default write
  // answer moves the 6 bytes into the memory stream.
  EXPECT_EQ(SSL_write_early_data(e.c.ssl(), b, 6, &n), 1);
  EXPECT_EQ(n, 6u);
  EXPECT_EQ(sc->early_data_state, SSL_EARLY_DATA_WRITE_RETRY);
  EXPECT_EQ(sc->rwstate, SSL_NOTHING);
  // Early data never goes out in part, and the mode comes back.
  EXPECT_EQ(script().mode_seen & SSL_MODE_ENABLE_PARTIAL_WRITE, 0u);
  EXPECT_EQ(sc->mode, SSL_MODE_ENABLE_PARTIAL_WRITE);
  EXPECT_EQ(script().early_state_seen, SSL_EARLY_DATA_WRITING);
  EXPECT_EQ(BIO_pending(SSL_get_wbio(e.c.ssl())), 6);
  EXPECT_EQ(script().handshake_calls, 2);
}

TEST(WriteEarlyData, AServerWritesBeforeItsPeerIsAuthenticated) {
  for (int state : {SSL_EARLY_DATA_READ_RETRY, SSL_EARLY_DATA_FINISHED_READING}) {
    SCOPED_TRACE(state);
    Conn c(tlsv1_3_server_method(), false);
    BIO *mem = BIO_new(BIO_s_mem());
    SSL_set_bio(c.ssl(), mem, mem);
    // Set directly, as if the server had already read early data, either with more to come or to
    // its end.
    c->early_data_state = state;
    unsigned char b[3] = {1, 2, 3};
    size_t n = 0;
    EXPECT_EQ(SSL_write_early_data(c.ssl(), b, 3, &n), 1);
    EXPECT_EQ(n, 3u);
    EXPECT_EQ(script().early_state_seen, SSL_EARLY_DATA_UNAUTH_WRITING);
    // The unauthenticated writing state lasts only for the write. Putting the old state back lets
    // reading go on from where it stood.
    EXPECT_EQ(c->early_data_state, state);
  }
}

TEST(EarlyData, StatusIsTheConnections) {
  Conn c(tlsv1_3_server_method());
  EXPECT_EQ(SSL_get_early_data_status(c.ssl()), SSL_EARLY_DATA_NOT_SENT);
  c->early_data_status = KRVN_EARLY_DATA_ACCEPTED;
  EXPECT_EQ(SSL_get_early_data_status(c.ssl()), SSL_EARLY_DATA_ACCEPTED);
  EXPECT_EQ(SSL_get_early_data_status(nullptr), SSL_EARLY_DATA_NOT_SENT);
}

}  // namespace
