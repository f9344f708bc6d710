// The error kind of a failed call, in its decision order: the result,
// the error queue, the stream the connection waits on and its retry
// flags, what the connection waits for, and an orderly close.
#include "tests/ssl/io/io_method.h"

namespace {

using qtest::io::Conn;

// What a row puts in the error queue before asking; the library of the entry decides between a TLS
// and a system error.
enum QueueEntry { kEmpty, kSslError, kSystemError };

// One row: the result passed in, the state set on the connection and its two streams, and the kind
// expected. The reasons matter only with the special retry flag.
struct KindCase {
  const char *name;
  int ret;
  QueueEntry queue;
  int rwstate;
  int rbio_flags, rbio_reason;
  int wbio_flags, wbio_reason;
  int shutdown;
  int warn_alert;
  int kind;
};

constexpr int R = BIO_FLAGS_READ | BIO_FLAGS_SHOULD_RETRY;
constexpr int W = BIO_FLAGS_WRITE | BIO_FLAGS_SHOULD_RETRY;
constexpr int S = BIO_FLAGS_IO_SPECIAL | BIO_FLAGS_SHOULD_RETRY;
// TLS numbers close_notify 0, so a zero here would read as that alert; -1 matches none.
constexpr int kNoAlert = -1;

// Many rows also meet a later condition, to show that the earlier one wins. The first has a queued
// error and a waiting read stream, yet a result of 1 gives SSL_ERROR_NONE. Retry reason 1 is
// neither connect (2) nor accept (3), so it falls through to a system error. An orderly close
// needs both the received shutdown and close_notify as the last warning; the rows with just one of
// them end as system errors.
const KindCase kKinds[] = {
    {"success ignores everything", 1, kSslError, SSL_READING, R, 0, 0, 0, 0, kNoAlert, SSL_ERROR_NONE},
    {"a queued TLS error", -1, kSslError, SSL_READING, R, 0, 0, 0, 0, kNoAlert, SSL_ERROR_SSL},
    {"a queued system error", -1, kSystemError, SSL_READING, R, 0, 0, 0, 0, kNoAlert, SSL_ERROR_SYSCALL},
    {"a queued system error with nothing else", 0, kSystemError, SSL_NOTHING, 0, 0, 0, 0, SSL_RECEIVED_SHUTDOWN,
     SSL_AD_CLOSE_NOTIFY, SSL_ERROR_SYSCALL},
    {"reading, the read stream waits to read", -1, kEmpty, SSL_READING, R, 0, 0, 0, 0, kNoAlert,
     SSL_ERROR_WANT_READ},
    {"reading, the read stream waits to write", -1, kEmpty, SSL_READING, W, 0, 0, 0, 0, kNoAlert,
     SSL_ERROR_WANT_WRITE},
    {"reading, read comes before write", -1, kEmpty, SSL_READING, R | W, 0, 0, 0, 0, kNoAlert,
     SSL_ERROR_WANT_READ},
    {"reading, a connect to finish", -1, kEmpty, SSL_READING, S, BIO_RR_CONNECT, 0, 0, 0, kNoAlert,
     SSL_ERROR_WANT_CONNECT},
    {"reading, an accept to finish", -1, kEmpty, SSL_READING, S, BIO_RR_ACCEPT, 0, 0, 0, kNoAlert,
     SSL_ERROR_WANT_ACCEPT},
    {"reading, another special retry", -1, kEmpty, SSL_READING, S, 1, 0, 0, 0, kNoAlert, SSL_ERROR_SYSCALL},
    {"reading ignores the write stream", -1, kEmpty, SSL_READING, 0, 0, W, 0, 0, kNoAlert, SSL_ERROR_SYSCALL},
    {"writing, the write stream waits to write", -1, kEmpty, SSL_WRITING, 0, 0, W, 0, 0, kNoAlert,
     SSL_ERROR_WANT_WRITE},
    {"writing, write comes before read", -1, kEmpty, SSL_WRITING, 0, 0, R | W, 0, 0, kNoAlert,
     SSL_ERROR_WANT_WRITE},
    {"writing, the write stream waits to read", -1, kEmpty, SSL_WRITING, 0, 0, R, 0, 0, kNoAlert,
     SSL_ERROR_WANT_READ},
    {"writing, an accept to finish", -1, kEmpty, SSL_WRITING, 0, 0, S, BIO_RR_ACCEPT, 0, kNoAlert,
     SSL_ERROR_WANT_ACCEPT},
    {"a certificate to look up", -1, kEmpty, SSL_X509_LOOKUP, 0, 0, 0, 0, 0, kNoAlert, SSL_ERROR_WANT_X509_LOOKUP},
    {"a verification to retry", -1, kEmpty, SSL_RETRY_VERIFY, 0, 0, 0, 0, 0, kNoAlert,
     SSL_ERROR_WANT_RETRY_VERIFY},
    {"a paused job", -1, kEmpty, SSL_ASYNC_PAUSED, 0, 0, 0, 0, 0, kNoAlert, SSL_ERROR_WANT_ASYNC},
    {"no job", -1, kEmpty, SSL_ASYNC_NO_JOBS, 0, 0, 0, 0, 0, kNoAlert, SSL_ERROR_WANT_ASYNC_JOB},
    {"the client-hello callback", -1, kEmpty, SSL_CLIENT_HELLO_CB, 0, 0, 0, 0, 0, kNoAlert,
     SSL_ERROR_WANT_CLIENT_HELLO_CB},
    {"close_notify received", 0, kEmpty, SSL_NOTHING, 0, 0, 0, 0, SSL_RECEIVED_SHUTDOWN, SSL_AD_CLOSE_NOTIFY,
     SSL_ERROR_ZERO_RETURN},
    {"shutdown received after another warning", 0, kEmpty, SSL_NOTHING, 0, 0, 0, 0, SSL_RECEIVED_SHUTDOWN,
     SSL_AD_UNEXPECTED_MESSAGE, SSL_ERROR_SYSCALL},
    {"close_notify as last warning, no shutdown", 0, kEmpty, SSL_NOTHING, 0, 0, 0, 0, 0, SSL_AD_CLOSE_NOTIFY,
     SSL_ERROR_SYSCALL},
    {"a waiting stream goes before the close", 0, kEmpty, SSL_READING, R, 0, 0, 0, SSL_RECEIVED_SHUTDOWN,
     SSL_AD_CLOSE_NOTIFY, SSL_ERROR_WANT_READ},
};

TEST(ErrorKind, DecisionOrder) {
  for (const KindCase &k : kKinds) {
    SCOPED_TRACE(k.name);
    // A new connection for each row, so no flags, shutdown bits or queued errors carry over from
    // the row before.
    Conn c;
    BIO *rb = BIO_new(BIO_s_mem());
    BIO *wb = BIO_new(BIO_s_mem());
    // Separate streams for reading and writing let a row mark just one of them and show that the
    // other direction is not consulted.
    SSL_set_bio(c.ssl(), rb, wb);
    BIO_set_flags(rb, k.rbio_flags);
    BIO_set_retry_reason(rb, k.rbio_reason);
    BIO_set_flags(wb, k.wbio_flags);
    BIO_set_retry_reason(wb, k.wbio_reason);
    // The state is written straight into the connection instead of being reached through a failed
    // call, so each row controls exactly what the decision sees.
    c->rwstate = k.rwstate;
    c->shutdown = k.shutdown;
    c->s3.warn_alert = k.warn_alert;
    if (k.queue == kSslError) ERR_raise(ERR_LIB_SSL, SSL_R_BAD_LENGTH);
    if (k.queue == kSystemError) ERR_raise(ERR_LIB_SYS, 104);
    EXPECT_EQ(SSL_get_error_kind(c.ssl(), k.ret), k.kind);
    // Without the queue check, the queue is not looked at.
    if (k.queue != kEmpty && k.ret <= 0) {
      // With the last argument 0 the decision falls through to the later steps: the queued TLS
      // error row then gives SSL_ERROR_WANT_READ, and the system error with a received close gives
      // SSL_ERROR_ZERO_RETURN. Rows with a positive result are left out, since success is decided
      // before the queue either way.
      EXPECT_NE(krvn_ssl_get_error(c.ssl(), k.ret, 0), k.kind);
    }
    ERR_clear_error();
  }
}

TEST(ErrorKind, WithoutAConnection) {
  EXPECT_EQ(SSL_get_error_kind(nullptr, -1), SSL_ERROR_SSL);
  // The result is looked at before the connection, so success needs no connection.
  EXPECT_EQ(SSL_get_error_kind(nullptr, 1), SSL_ERROR_NONE);
}

TEST(ErrorKind, AWriteSeesTheBufferingStream) {
  Conn c;
  BIO *mem = BIO_new(BIO_s_mem());
  SSL_set_bio(c.ssl(), mem, mem);
  // Puts the buffering stream in front of the memory stream, so the connection's writes now wait
  // on bbio.
  ASSERT_EQ(ssl_init_wbio_buffer(c.operator->()), 1);
  c->rwstate = SSL_WRITING;
  BIO_set_flags(c->bbio, W);
  EXPECT_EQ(SSL_get_error_kind(c.ssl(), -1), SSL_ERROR_WANT_WRITE);
  // Must be cleared before the second check, or the old flags would still answer
  // SSL_ERROR_WANT_WRITE.
  BIO_clear_flags(c->bbio, W);
  BIO_set_flags(mem, W);
  // The flags set directly on the memory stream do not show through the buffering stream, so no
  // retry is found.
  EXPECT_EQ(SSL_get_error_kind(c.ssl(), -1), SSL_ERROR_SYSCALL);
}

}  // namespace
