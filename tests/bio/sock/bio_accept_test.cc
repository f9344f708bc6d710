// The accept stream on 127.0.0.1 with a connect stream as its peer:
// listening, accepting blocking and not, template chains and controls.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "include/korvane/bio.h"
#include "include/korvane/crypto.h"
#include "runtime/runtime.h"
#include "tests/support/err_records.h"
#include "tests/support/loopback.h"
#include "tests/support/socket_task.h"

namespace {

using qtest::drain_errors;

// Builds the packed code for a BIO library reason, to compare with the code of a recorded error.
uint32_t bio(int reason) { return ERR_PACK(ERR_LIB_BIO, 0, reason); }

// The waits take a point in time and not a duration, so this is a deadline 30 seconds from now.
time_t soon() { return static_cast<time_t>(rt_time(nullptr)) + 30; }

class AcceptTest : public qtest::SocketTaskTest {
 protected:
  // An accept stream listening on 127.0.0.1 at a port the system picked,
  // set up the way a caller's own listening socket is handed over.
  BIO *listening(int close_flag = BIO_CLOSE) {
    // The socket and its port are kept in the fixture: client() connects to port_, and tests
    // compare or close listener_. With the default flag the stream closes the socket when it is
    // freed.
    listener_ = qtest::loopback_listener();
    port_ = std::to_string(qtest::local_port(listener_));
    BIO *b = BIO_new(BIO_s_accept());
    BIO_set_fd(b, listener_, close_flag);
    return b;
  }
  // Needs port_ to be set first, by listening() or by the test. The stream does not connect until
  // BIO_do_connect or its first I/O.
  BIO *client() { return BIO_new_connect(("127.0.0.1:" + port_).c_str()); }
  int listener_ = -1;
  std::string port_;
};

TEST_F(AcceptTest, AnAcceptedConnectionTakesTheIoUntilItIsPopped) {
  BIO *a = listening();
  EXPECT_STREQ(BIO_method_name(a), "socket accept");
  EXPECT_EQ(BIO_get_fd(a, nullptr), listener_);
  EXPECT_EQ(BIO_eof(a), 0) << "no connection yet";
  BIO *c = client();
  // A blocking connect can finish in this single thread before anything is accepted, because the
  // system completes connections to a listening socket and queues them.
  ASSERT_EQ(BIO_do_connect(c), 1);
  EXPECT_EQ(BIO_puts(c, "hello"), 5);

  // Zero-filled, so that the 5 bytes read below end in a terminator for the text comparison.
  char buf[16] = {};
  EXPECT_EQ(BIO_read(a, buf, sizeof buf), 5) << "the read accepts, then reads the connection";
  EXPECT_STREQ(buf, "hello");
  // The accepted connection is linked behind the accept stream, which is why reads and writes on
  // `a` reach it.
  BIO *conn = BIO_next(a);
  ASSERT_NE(conn, nullptr);
  EXPECT_EQ(BIO_method_type(conn), BIO_TYPE_SOCKET);
  EXPECT_STREQ(BIO_get_peer_name(a), "127.0.0.1");
  // Seen from the accepting side, the peer's port is the client's own local port.
  EXPECT_EQ(std::string(BIO_get_peer_port(a)), std::to_string(qtest::local_port(BIO_get_fd(c, nullptr))));
  EXPECT_EQ(BIO_write(a, "world", 5), 5);
  EXPECT_EQ(BIO_read(c, buf, sizeof buf), 5);

  BIO_free(c);
  EXPECT_EQ(BIO_read(a, buf, sizeof buf), 0);
  EXPECT_EQ(BIO_eof(a), 1) << "the connection's end of input";

  // Popped off, the next I/O accepts the next connection.
  BIO_pop(a);
  // Once popped, the connection is no longer reached through `a`, so the test must free it. The
  // second connection stays linked and goes with BIO_free_all.
  BIO_free(conn);
  BIO *c2 = client();
  ASSERT_EQ(BIO_do_connect(c2), 1);
  EXPECT_EQ(BIO_puts(c2, "two"), 3);
  EXPECT_EQ(BIO_read(a, buf, sizeof buf), 3);
  BIO_free(c2);
  BIO_free_all(a);
  EXPECT_TRUE(drain_errors().empty());
}

TEST_F(AcceptTest, NonBlockingAcceptsAskForARetryUntilAConnectionComes) {
  BIO *a = BIO_new_accept(("127.0.0.1:" + std::to_string(qtest::free_port())).c_str());
  ASSERT_NE(a, nullptr);
  // Two separate settings: this one makes accepting non-blocking, the next applies to the
  // connections that are accepted.
  BIO_set_nbio_accept(a, 1);
  BIO_set_nbio(a, 1);
  EXPECT_EQ(BIO_get_bind_mode(a), BIO_SOCK_NONBLOCK);
  // The first call binds and listens and answers 1 without waiting for a peer, so a 1 alone does
  // not mean there is a connection: BIO_next is still null.
  EXPECT_EQ(BIO_do_accept(a), 1) << "the first run only listens";
  EXPECT_EQ(BIO_next(a), nullptr);
  // Read back from the stream, because listening() was not used here and client() needs the port.
  port_ = BIO_get_accept_port(a);
  EXPECT_STREQ(BIO_get_accept_name(a), "127.0.0.1");
  EXPECT_EQ(BIO_get_accept_ip_family(a), BIO_FAMILY_IPV4);

  // Now listening with nobody waiting: the call asks for a retry with the accept reason, and must
  // leave no error record behind, since this is no failure.
  EXPECT_EQ(BIO_do_accept(a), -1);
  EXPECT_TRUE(BIO_should_retry(a));
  EXPECT_TRUE(BIO_should_io_special(a));
  EXPECT_EQ(BIO_get_retry_reason(a), BIO_RR_ACCEPT);
  EXPECT_TRUE(drain_errors().empty());

  // A non-blocking connect stream meets it.
  BIO *c = client();
  BIO_set_nbio(c, 1);
  // A non-blocking connect on loopback may finish at once or still be under way, so both outcomes
  // are allowed here.
  int crv = static_cast<int>(BIO_do_connect(c));
  ASSERT_TRUE(crv == 1 || BIO_should_retry(c));
  // The listening socket becomes readable when a connection is queued, so after this wait the
  // accept below cannot come too early.
  ASSERT_EQ(BIO_socket_wait(static_cast<int>(BIO_get_fd(a, nullptr)), 1, soon()), 1);
  EXPECT_EQ(BIO_do_accept(a), 1);
  ASSERT_NE(BIO_next(a), nullptr);
  // Finishes the client's side if it was still under way. The limit of 100 tries keeps a
  // connection that never completes from looping forever.
  for (int tries = 0; crv <= 0 && tries < 100; ++tries) {
    BIO_wait(c, soon(), 10);
    crv = static_cast<int>(BIO_do_connect(c));
  }
  ASSERT_EQ(crv, 1);

  char buf[8];
  EXPECT_EQ(BIO_read(a, buf, sizeof buf), -1) << "accepted non-blocking: nothing yet";
  EXPECT_TRUE(BIO_should_read(a)) << "the connection's retry state, copied";
  EXPECT_EQ(BIO_write(c, "nb", 2), 2);
  // Waits on the connection behind `a`, because that is the socket the data arrives on; the accept
  // stream's own socket only signals new peers.
  ASSERT_EQ(BIO_wait(BIO_next(a), soon(), 10), 1);
  EXPECT_EQ(BIO_read(a, buf, sizeof buf), 2);
  BIO_free(c);
  BIO_free_all(a);
  EXPECT_TRUE(drain_errors().empty());
}

TEST_F(AcceptTest, ATemplateChainIsCopiedInFrontOfEveryConnection) {
  BIO *a = listening();
  // The test keeps no pointer to this buffer stream: it serves as the template from which the
  // accept stream makes a copy for a connection. The resulting chain is accept, buffer, socket.
  BIO_set_accept_bios(a, BIO_new(BIO_f_buffer()));
  BIO *c = client();
  ASSERT_EQ(BIO_do_connect(c), 1);
  ASSERT_EQ(BIO_do_accept(a), 1);
  BIO *buffer = BIO_next(a);
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(BIO_method_type(buffer), BIO_TYPE_BUFFER);
  ASSERT_NE(BIO_next(buffer), nullptr);
  EXPECT_EQ(BIO_method_type(BIO_next(buffer)), BIO_TYPE_SOCKET);
  EXPECT_EQ(BIO_next(BIO_next(buffer)), nullptr);
  EXPECT_EQ(BIO_puts(a, "buffered"), 8);
  EXPECT_EQ(BIO_flush(a), 1) << "answered by the accept stream itself";
  // All 8 bytes are still in the buffer, so the flush on `a` moved nothing. The client's blocking
  // read below would wait for data if the buffer itself were not flushed first.
  EXPECT_EQ(BIO_ctrl_wpending(buffer), 8u);
  EXPECT_EQ(BIO_flush(buffer), 1);
  char buf[16] = {};
  EXPECT_EQ(BIO_read(c, buf, sizeof buf), 8);
  BIO_free(c);
  BIO_free_all(a);
  EXPECT_TRUE(drain_errors().empty());
}

// The callback is a plain function and cannot capture, so its count lives in a global that the
// test resets.
long g_calls = 0;
long count_calls(BIO *, int, const char *, size_t, int, long, int ret, size_t *) {
  ++g_calls;
  // What a callback returns can change the result of the operation, so it hands `ret` back
  // untouched.
  return ret;
}

TEST_F(AcceptTest, TheConnectionGetsTheAcceptStreamsCallbacks) {
  BIO *a = listening();
  char arg[] = "arg";
  BIO_set_callback_ex(a, count_calls);
  BIO_set_callback_arg(a, arg);
  BIO *c = client();
  ASSERT_EQ(BIO_do_connect(c), 1);
  ASSERT_EQ(BIO_do_accept(a), 1);
  BIO *conn = BIO_next(a);
  EXPECT_EQ(BIO_get_callback_ex(conn), &count_calls);
  EXPECT_EQ(BIO_get_callback_arg(conn), arg);
  // The callback was installed before the connect and accept, so earlier calls have been counted
  // too; from here on just the write is.
  g_calls = 0;
  EXPECT_EQ(BIO_write(conn, "x", 1), 1);
  EXPECT_EQ(g_calls, 2) << "before and after the write";
  BIO_free(c);
  BIO_free_all(a);
}

TEST_F(AcceptTest, AServiceAloneListensOnTheAnyAddress) {
  // Every address of the port must be free: another program may take it
  // between the look and the listen, so a few ports are tried.
  std::string port;
  BIO *a = nullptr;
  for (int tries = 0; tries < 5 && a == nullptr; ++tries) {
    port = std::to_string(qtest::free_port());
    a = BIO_new_accept(port.c_str());
    ASSERT_NE(a, nullptr);
    // A failed attempt is freed and its errors are cleared, so they cannot mix with the records
    // the later cases look at. The loop ends with a listening stream or with null, which the check
    // after it catches.
    if (BIO_do_accept(a) != 1) {
      BIO_free_all(a);
      a = nullptr;
      ERR_clear_error();
    }
  }
  ASSERT_NE(a, nullptr);
  EXPECT_STREQ(BIO_get_accept_name(a), "0.0.0.0");
  EXPECT_EQ(std::string(BIO_get_accept_port(a)), port);
  BIO_free_all(a);

  BIO *zero = BIO_new_accept("0");
  // Creating the stream takes any text; the port is checked when it first tries to listen, and 0
  // is refused there.
  EXPECT_EQ(BIO_do_accept(zero), -1);
  EXPECT_EQ(drain_errors().at(0).code, bio(BIO_R_MALFORMED_HOST_OR_SERVICE));
  EXPECT_EQ(BIO_get_accept_port(zero), nullptr);
  BIO_free(zero);

  BIO *nothing = BIO_new(BIO_s_accept());
  // A family says which kind of address to use but names neither host nor service, so there is
  // nothing to listen on. Exactly one error is expected, and its data shows both missing names.
  BIO_set_accept_ip_family(nothing, BIO_FAMILY_IPV4);
  EXPECT_EQ(BIO_do_accept(nothing), -1);
  auto errors = drain_errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].code, bio(BIO_R_NO_ACCEPT_ADDR_OR_SERVICE_SPECIFIED));
  EXPECT_EQ(errors[0].data, "hostname=<NULL>, service=<NULL>");
  EXPECT_EQ(BIO_get_accept_name(nothing), nullptr) << "not initialised by a family alone";
  BIO_free(nothing);

  // The family is stored without complaint and can be read back; the refusal comes from the
  // attempt to listen.
  BIO *v6 = BIO_new_accept("4433");
  BIO_set_accept_ip_family(v6, BIO_FAMILY_IPV6);
  EXPECT_EQ(BIO_do_accept(v6), -1);
  EXPECT_EQ(drain_errors().at(0).code, bio(BIO_R_UNAVAILABLE_IP_FAMILY));
  EXPECT_EQ(BIO_get_accept_ip_family(v6), BIO_FAMILY_IPV6);
  BIO_free(v6);
}

TEST_F(AcceptTest, ResetStopsListeningAndStartsOver) {
  BIO *a = BIO_new_accept(("127.0.0.1:" + std::to_string(qtest::free_port())).c_str());
  // Set before the first listen, the mode applies to both binds, so the second can take the port
  // again right after the first socket is closed.
  BIO_set_bind_mode(a, BIO_BIND_REUSEADDR);
  ASSERT_EQ(BIO_do_accept(a), 1);
  const int first = static_cast<int>(BIO_get_fd(a, nullptr));
  EXPECT_GE(first, 0);
  EXPECT_EQ(BIO_reset(a), 0);
  // The reset closes the listening socket but keeps the configured address, which is what lets the
  // next BIO_do_accept listen without being set up again.
  EXPECT_EQ(BIO_get_fd(a, nullptr), -1);
  EXPECT_EQ(BIO_get_accept_ip_family(a), BIO_FAMILY_IPANY) << "no current address after the reset";
  ASSERT_EQ(BIO_do_accept(a), 1) << "listens again on the same port";
  BIO_free(a);
  EXPECT_TRUE(drain_errors().empty());
}

TEST_F(AcceptTest, AStreamWithoutTheCloseFlagLeavesTheListenerOpen) {
  BIO *a = listening(BIO_NOCLOSE);
  BIO_free(a);  // its own data goes all the same
  // Closing succeeds only on a socket that is still open, so the 1 proves that freeing the stream
  // left it alone. It also releases the socket, which is the test's own duty under BIO_NOCLOSE.
  EXPECT_EQ(BIO_closesocket(listener_), 1);
}

}  // namespace
