// The TLS filter stream over a memory BIO pair and the test method: its
// method record, the retry state of reads, writes and handshakes, the
// automatic renegotiation thresholds, its commands, the close flag, and
// the constructors of filter chains.
#include <cstring>
#include <vector>

#include "platform/common/local_clock.h"
#include "tests/runtime/runtime_fixture.h"
#include "tests/ssl/io/io_method.h"

namespace {

using qtest::io::Conn;
using qtest::io::script;

// A filter over an established connection whose streams are one end of a
// BIO pair; the test talks through the other end.
class Filter {
 public:
  explicit Filter(long close_flag = BIO_NOCLOSE) {
    EXPECT_EQ(BIO_new_bio_pair(&near_, 0, &far_, 0), 1);
    SSL_set_bio(c.ssl(), near_, near_);
    f = BIO_new(BIO_f_ssl());
    EXPECT_NE(f, nullptr);
    EXPECT_EQ(BIO_ctrl(f, BIO_C_SET_SSL, close_flag, c.ssl()), 1);
  }
  ~Filter() {
    BIO_free_all(f);
    BIO_free(far_);
  }
  Conn c;
  BIO *f = nullptr;
  BIO *far() const { return far_; }
  BIO *near() const { return near_; }

 private:
  BIO *near_ = nullptr;
  BIO *far_ = nullptr;
};

int retry_bits(BIO *b) { return BIO_get_retry_flags(b); }

TEST(SslFilter, MethodRecord) {
  const BIO_METHOD *m = BIO_f_ssl();
  EXPECT_EQ(m->type, 0x207);
  EXPECT_EQ(BIO_TYPE_SSL, 0x207);
  EXPECT_STREQ(m->name, "ssl");
  EXPECT_EQ(m->bwrite_old, nullptr);
  EXPECT_EQ(m->bread_old, nullptr);
  EXPECT_EQ(m->bgets, nullptr);
}

TEST(SslFilter, BytesThroughTheConnection) {
  Filter t;
  char out[8] = {};
  EXPECT_EQ(BIO_write(t.f, "hello", 5), 5);
  EXPECT_EQ(BIO_read(t.far(), out, sizeof(out)), 5);
  EXPECT_EQ(std::memcmp(out, "hello", 5), 0);
  EXPECT_EQ(BIO_puts(t.f, "abc"), 3);
  EXPECT_EQ(BIO_write(t.far(), "back", 4), 4);
  // The read stream's bytes count as pending when the connection holds none.
  EXPECT_EQ(BIO_pending(t.f), 4);
  script().pending = 9;
  EXPECT_EQ(BIO_pending(t.f), 9);
  EXPECT_EQ(BIO_read(t.f, out, sizeof(out)), 4);
  EXPECT_EQ(std::memcmp(out, "back", 4), 0);
}

TEST(SslFilter, AReadThatWouldBlock) {
  Filter t;
  char out[4];
  EXPECT_EQ(BIO_read(t.f, out, sizeof(out)), -1);
  EXPECT_EQ(retry_bits(t.f), 0x09);
  EXPECT_EQ(BIO_get_retry_reason(t.f), 0);
  EXPECT_EQ(BIO_should_retry(t.f), BIO_FLAGS_SHOULD_RETRY);
}

struct Classification {
  const char *name;
  int rwstate;
  int flags, reason;  // of the connection's streams
  int read_flags, read_reason;
  int write_flags, write_reason;
};

constexpr int R = BIO_FLAGS_READ | BIO_FLAGS_SHOULD_RETRY;
constexpr int W = BIO_FLAGS_WRITE | BIO_FLAGS_SHOULD_RETRY;
constexpr int S = BIO_FLAGS_IO_SPECIAL | BIO_FLAGS_SHOULD_RETRY;

const Classification kClassification[] = {
    {"want read", SSL_READING, R, 0, 0x09, 0, 0x09, 0},
    {"want write", SSL_WRITING, W, 0, 0x0A, 0, 0x0A, 0},
    {"certificate lookup", SSL_X509_LOOKUP, 0, 0, 0x0C, 1, 0x0C, 1},
    {"want connect", SSL_READING, S, BIO_RR_CONNECT, 0x0C, 2, 0x0C, 2},
    {"want accept: a write does not retry", SSL_READING, S, BIO_RR_ACCEPT, 0x0C, 3, 0, 0},
    {"no job", SSL_ASYNC_NO_JOBS, 0, 0, 0, 0, 0, 0},
};

TEST(SslFilter, RetryStateOfAFailedTransfer) {
  for (const Classification &k : kClassification) {
    for (bool writing : {false, true}) {
      SCOPED_TRACE(testing::Message() << k.name << (writing ? ", write" : ", read"));
      Filter t;
      BIO_set_flags(t.near(), k.flags);
      BIO_set_retry_reason(t.near(), k.reason);
      // A stale retry state is cleared first.
      BIO_set_flags(t.f, BIO_FLAGS_IO_SPECIAL | BIO_FLAGS_SHOULD_RETRY);
      BIO_set_retry_reason(t.f, 7);
      char b[4] = {};
      if (writing) {
        script().write = {{-1, k.rwstate, false}};
        EXPECT_EQ(BIO_write(t.f, b, 4), -1);
      } else {
        script().read = {{-1, k.rwstate, false}};
        EXPECT_EQ(BIO_read(t.f, b, 4), -1);
      }
      EXPECT_EQ(retry_bits(t.f), writing ? k.write_flags : k.read_flags);
      EXPECT_EQ(BIO_get_retry_reason(t.f), writing ? k.write_reason : k.read_reason);
    }
  }
}

TEST(SslFilter, HandshakeCommand) {
  Filter t;
  t.c->statem.in_init = 1;
  script().handshake = {{-1, SSL_WRITING}, {1}};
  BIO_set_flags(t.near(), W);
  EXPECT_EQ(BIO_do_handshake(t.f), -1);
  EXPECT_EQ(retry_bits(t.f), 0x0A);
  EXPECT_EQ(BIO_do_handshake(t.f), 1);
  EXPECT_EQ(retry_bits(t.f), 0);
  // A connect still to finish below: the reason is the stream's own.
  BIO_clear_flags(t.near(), W);
  BIO_set_flags(t.near(), S);
  BIO_set_retry_reason(t.near(), BIO_RR_CONNECT);
  script().handshake = {{-1, SSL_READING}};
  EXPECT_EQ(BIO_do_handshake(t.f), -1);
  EXPECT_EQ(retry_bits(t.f), 0x0C);
  EXPECT_EQ(BIO_get_retry_reason(t.f), BIO_RR_CONNECT);
}

TEST(SslFilter, RenegotiationByteThreshold) {
  Filter t;
  EXPECT_EQ(BIO_ctrl(t.f, BIO_C_SET_SSL_RENEGOTIATE_BYTES, 511, nullptr), 0);
  EXPECT_EQ(BIO_ctrl(t.f, BIO_C_SET_SSL_RENEGOTIATE_BYTES, 1024, nullptr), 0);
  // Below 512 is ignored: the old value answers and stays.
  EXPECT_EQ(BIO_ctrl(t.f, BIO_C_SET_SSL_RENEGOTIATE_BYTES, 511, nullptr), 1024);
  EXPECT_EQ(BIO_ctrl(t.f, BIO_C_SET_SSL_RENEGOTIATE_BYTES, 1024, nullptr), 1024);
  std::vector<char> data(1024, 'x');
  char sink[2048];
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    EXPECT_EQ(BIO_write(t.f, data.data(), 1024), 1024);
    EXPECT_EQ(BIO_ctrl(t.f, BIO_C_GET_SSL_NUM_RENEGOTIATES, 0, nullptr), round - 1);
    EXPECT_EQ(BIO_write(t.f, "y", 1), 1);
    EXPECT_EQ(BIO_ctrl(t.f, BIO_C_GET_SSL_NUM_RENEGOTIATES, 0, nullptr), round);
    EXPECT_EQ(script().renegotiate_calls, round);
    BIO_read(t.far(), sink, sizeof(sink));
  }
}

TEST(SslFilter, RenegotiationTimeout) {
  Filter t;
  EXPECT_EQ(BIO_ctrl(t.f, BIO_C_SET_SSL_RENEGOTIATE_TIMEOUT, 30, nullptr), 0);
  EXPECT_EQ(BIO_ctrl(t.f, BIO_C_SET_SSL_RENEGOTIATE_TIMEOUT, 60, nullptr), 5);
  EXPECT_EQ(BIO_ctrl(t.f, BIO_C_SET_SSL_RENEGOTIATE_TIMEOUT, 59, nullptr), 60);
  EXPECT_EQ(BIO_ctrl(t.f, BIO_C_SET_SSL_RENEGOTIATE_TIMEOUT, 0, nullptr), 5);
  // Just set: no renegotiation is due yet.
  EXPECT_EQ(BIO_write(t.f, "z", 1), 1);
  EXPECT_EQ(script().renegotiate_calls, 0);
}

// The timeout counts whole seconds on the task's clock, stopped here: a
// write after more than the timeout since the last renegotiation (or the
// setting) asks for one, and the count starts again from that write.
class SslFilterClock : public qtest::RuntimeTest {};

TEST_F(SslFilterClock, RenegotiationAfterTheTimeout) {
  constexpr ULONG kStart = 1000000;
  qx_clock_freeze(kStart, 0);
  Filter t;
  EXPECT_EQ(BIO_ctrl(t.f, BIO_C_SET_SSL_RENEGOTIATE_TIMEOUT, 60, nullptr), 0);
  const struct {
    ULONG after;  // seconds since the setting
    int renegotiations;
  } steps[] = {{0, 0}, {60, 0}, {61, 1}, {61, 1}, {121, 1}, {122, 2}};
  char sink[64];
  for (const auto &step : steps) {
    SCOPED_TRACE(step.after);
    qx_clock_freeze(kStart + step.after, 500000);
    EXPECT_EQ(BIO_write(t.f, "z", 1), 1);
    EXPECT_EQ(BIO_ctrl(t.f, BIO_C_GET_SSL_NUM_RENEGOTIATES, 0, nullptr), step.renegotiations);
    EXPECT_EQ(script().renegotiate_calls, step.renegotiations);
    BIO_read(t.far(), sink, sizeof(sink));
  }
}

TEST(SslFilter, Commands) {
  Filter t;
  SSL *got = nullptr;
  EXPECT_EQ(BIO_ctrl(t.f, BIO_C_GET_SSL, 0, nullptr), 0);
  EXPECT_EQ(BIO_ctrl(t.f, BIO_C_GET_SSL, 0, &got), 1);
  EXPECT_EQ(got, t.c.ssl());
  EXPECT_EQ(BIO_ctrl(t.f, BIO_CTRL_INFO, 0, nullptr), 0);
  EXPECT_EQ(BIO_ctrl(t.f, BIO_CTRL_SET_CALLBACK, 0, nullptr), 0);
  EXPECT_EQ(BIO_get_close(t.f), BIO_NOCLOSE);
  EXPECT_EQ(BIO_set_close(t.f, BIO_CLOSE), 1);
  EXPECT_EQ(BIO_get_close(t.f), BIO_CLOSE);
  EXPECT_EQ(BIO_set_close(t.f, BIO_NOCLOSE), 1);
  EXPECT_EQ(BIO_ctrl(t.f, BIO_C_SSL_MODE, 1, nullptr), 1);
  EXPECT_EQ(t.c->server, 0);
  EXPECT_EQ(BIO_ctrl(t.f, BIO_C_SSL_MODE, 0, nullptr), 1);
  EXPECT_EQ(t.c->server, 1);
  // The read stream is the filter's next stream.
  EXPECT_EQ(BIO_next(t.f), t.near());
  EXPECT_EQ(BIO_flush(t.f), 1);
  // A filter without a connection answers nothing.
  BIO *empty = BIO_new(BIO_f_ssl());
  EXPECT_EQ(BIO_ctrl(empty, BIO_CTRL_PENDING, 0, nullptr), 0);
  EXPECT_EQ(BIO_ctrl(empty, BIO_C_GET_SSL, 0, &got), 0);
  BIO_free(empty);
}

// Commands the filter does not know go to the read stream; a pending
// write is the write stream's.
TEST(SslFilter, CommandsPassedBelow) {
  Filter t;
  EXPECT_EQ(BIO_ctrl(t.f, BIO_C_GET_WRITE_GUARANTEE, 0, nullptr), BIO_ctrl(t.near(), BIO_C_GET_WRITE_GUARANTEE, 0, nullptr));
  EXPECT_EQ(BIO_write(t.near(), "abc", 3), 3);
  EXPECT_EQ(BIO_wpending(t.f), 3);
  EXPECT_EQ(BIO_ctrl(t.f, BIO_C_GET_WRITE_GUARANTEE, 0, nullptr), BIO_ctrl(t.near(), BIO_C_GET_WRITE_GUARANTEE, 0, nullptr));
}

// The poll descriptors are the connection's streams': a socket stream's
// descriptor for both directions, none behind a memory pair.
TEST(SslFilter, PollDescriptorsOfTheConnectionsStreams) {
  Filter t;
  BIO_POLL_DESCRIPTOR d{};
  EXPECT_EQ(BIO_ctrl(t.f, BIO_CTRL_GET_RPOLL_DESCRIPTOR, 0, &d), 0);
  BIO *sock = BIO_new_socket(7, BIO_NOCLOSE);
  ASSERT_NE(sock, nullptr);
  SSL_set_bio(t.c.ssl(), sock, sock);
  for (int cmd : {BIO_CTRL_GET_RPOLL_DESCRIPTOR, BIO_CTRL_GET_WPOLL_DESCRIPTOR}) {
    d = BIO_POLL_DESCRIPTOR{};
    EXPECT_EQ(BIO_ctrl(t.f, cmd, 0, &d), 1) << cmd;
    EXPECT_EQ(d.type, static_cast<uint32_t>(BIO_POLL_DESCRIPTOR_TYPE_SOCK_FD));
    EXPECT_EQ(d.value.fd, 7);
  }
}

// A reset shuts the connection down, keeps its role, clears it and
// answers what the reset of the stream below answers.
TEST(SslFilter, Reset) {
  Conn c;
  BIO *mem = BIO_new(BIO_s_mem());
  SSL_set_bio(c.ssl(), mem, mem);
  BIO *f = BIO_new(BIO_f_ssl());
  ASSERT_EQ(BIO_ctrl(f, BIO_C_SET_SSL, BIO_NOCLOSE, c.ssl()), 1);
  EXPECT_EQ(BIO_write(mem, "abc", 3), 3);
  EXPECT_EQ(BIO_reset(f), 1);
  EXPECT_EQ(script().shutdown_calls, 1);
  EXPECT_EQ(c->server, 1);
  EXPECT_EQ(SSL_in_before(c.ssl()), 1);
  EXPECT_EQ(BIO_pending(mem), 0);
  BIO_free_all(f);
  // No connection: nothing happens.
  BIO *empty = BIO_new(BIO_f_ssl());
  EXPECT_EQ(BIO_reset(empty), 0);
  BIO_free(empty);
}

TEST(SslFilter, PushAndPop) {
  Conn c;
  BIO *f = BIO_new(BIO_f_ssl());
  ASSERT_EQ(BIO_ctrl(f, BIO_C_SET_SSL, BIO_NOCLOSE, c.ssl()), 1);
  BIO *mem = BIO_new(BIO_s_mem());
  BIO_push(f, mem);
  EXPECT_EQ(SSL_get_rbio(c.ssl()), mem);
  EXPECT_EQ(SSL_get_wbio(c.ssl()), mem);
  BIO_pop(f);
  EXPECT_EQ(SSL_get_rbio(c.ssl()), nullptr);
  BIO_free(mem);
  BIO_free(f);
}

TEST(SslFilter, CloseFlag) {
  Conn c;
  BIO *f = BIO_new(BIO_f_ssl());
  ASSERT_EQ(BIO_ctrl(f, BIO_C_SET_SSL, BIO_NOCLOSE, c.ssl()), 1);
  BIO_free(f);
  // Clear: the connection is left alone.
  EXPECT_EQ(c.ssl()->references, 1);
  EXPECT_EQ(script().shutdown_calls, 0);
  SSL_up_ref(c.ssl());
  f = BIO_new(BIO_f_ssl());
  ASSERT_EQ(BIO_ctrl(f, BIO_C_SET_SSL, BIO_CLOSE, c.ssl()), 1);
  BIO_free(f);
  // Set: shut down (it is established) and freed, one reference gone.
  EXPECT_EQ(c.ssl()->references, 1);
  EXPECT_EQ(script().shutdown_calls, 1);
}

TEST(SslFilter, DuplicateCopiesCountersAndConnection) {
  Filter t;
  t.c->statem.in_init = 1;
  t.c->statem.hand_state = KRVN_HS_BEFORE;
  BIO_ctrl(t.f, BIO_C_SET_SSL_RENEGOTIATE_BYTES, 4096, nullptr);
  BIO *d = BIO_new(BIO_f_ssl());
  EXPECT_EQ(BIO_ctrl(t.f, BIO_CTRL_DUP, 0, d), 1);
  SSL *copy = nullptr;
  ASSERT_EQ(BIO_ctrl(d, BIO_C_GET_SSL, 0, &copy), 1);
  EXPECT_NE(copy, nullptr);
  EXPECT_NE(copy, t.c.ssl());
  EXPECT_EQ(BIO_ctrl(d, BIO_C_SET_SSL_RENEGOTIATE_BYTES, 4096, nullptr), 4096);
  BIO_set_close(d, BIO_NOCLOSE);
  BIO_free(d);
  SSL_free(copy);
}

TEST(SslFilter, Constructors) {
  SSL_CTX *ctx = qtest::new_test_ctx(TLS_any_version_method());
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(BIO_new_ssl_connect(nullptr), nullptr);
  EXPECT_EQ(BIO_new_buffer_ssl_connect(nullptr), nullptr);
  for (int client : {0, 1}) {
    SCOPED_TRACE(client);
    BIO *f = BIO_new_ssl(ctx, client);
    ASSERT_NE(f, nullptr);
    SSL *s = nullptr;
    ASSERT_EQ(BIO_ctrl(f, BIO_C_GET_SSL, 0, &s), 1);
    EXPECT_EQ(qtest::conn(s)->server, client != 0 ? 0 : 1);
    EXPECT_EQ(BIO_get_close(f), BIO_CLOSE);
    BIO_free(f);
  }
  BIO *chain = BIO_new_buffer_ssl_connect(ctx);
  ASSERT_NE(chain, nullptr);
  EXPECT_EQ(BIO_method_type(chain), BIO_TYPE_BUFFER);
  BIO *f = BIO_next(chain);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(BIO_method_type(f), BIO_TYPE_SSL);
  ASSERT_NE(BIO_next(f), nullptr);
  EXPECT_EQ(BIO_method_type(BIO_next(f)), BIO_TYPE_CONNECT);
  BIO_free_all(chain);
  SSL_CTX_free(ctx);
}

TEST(SslFilter, CopySessionIdAndShutdownAlongAChain) {
  Filter a, b;
  BIO *buf = BIO_new(BIO_f_buffer());
  BIO *mem = BIO_new(BIO_s_mem());
  EXPECT_EQ(BIO_ssl_copy_session_id(mem, a.f), 0);
  EXPECT_EQ(BIO_ssl_copy_session_id(a.f, mem), 0);
  SSL_SESSION *sess = SSL_SESSION_new();
  ASSERT_EQ(SSL_set_session(b.c.ssl(), sess), 1);
  BIO_push(buf, a.f);
  EXPECT_EQ(BIO_ssl_copy_session_id(buf, b.f), 1);
  EXPECT_EQ(a.c->session, sess);
  BIO_ssl_shutdown(buf);
  EXPECT_EQ(script().shutdown_calls, 1);
  EXPECT_EQ(SSL_get_shutdown(a.c.ssl()), SSL_SENT_SHUTDOWN);
  BIO_pop(buf);
  BIO_free(buf);
  BIO_free(mem);
  SSL_SESSION_free(sess);
}

}  // namespace
