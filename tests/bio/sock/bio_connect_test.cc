// The connect stream against listeners on 127.0.0.1: blocking and
// non-blocking connections, trying addresses in turn, its controls and the
// info callback.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "include/korvane/bio.h"
#include "include/korvane/crypto.h"
#include "platform/timer/timer.h"
#include "runtime/runtime.h"
#include "tests/support/err_records.h"
#include "tests/support/loopback.h"
#include "tests/support/socket_task.h"

namespace {

using qtest::drain_errors;

// Drives the connect stream against sockets on the loopback network and checks its results, retry
// flags and queued errors. The fixture opens a fresh listener for each test and puts its port into
// the target text. Most tests connect and accept in one thread, which works because the system
// completes a connection while it waits in the listener's queue. For connections that must hang,
// the fixture fills that queue and lets a second thread accept late. The callback test records
// states in two globals, which it resets before each run.
uint32_t bio(int reason) { return ERR_PACK(ERR_LIB_BIO, 0, reason); }

// The base fixture is set up first and torn down last, so its socket task encloses the whole life
// of the listener and the fillers.
class ConnectTest : public qtest::SocketTaskTest {
 protected:
  void SetUp() override {
    qtest::SocketTaskTest::SetUp();
    listener_ = qtest::loopback_listener();
    // A fatal failure in SetUp makes the test framework skip the test body, so no test runs with
    // an empty port.
    ASSERT_NE(listener_, -1);
    port_ = std::to_string(qtest::local_port(listener_));
  }
  void TearDown() override {
    for (int s : fillers_) BIO_closesocket(s);
    BIO_closesocket(listener_);
    qtest::SocketTaskTest::TearDown();
  }
  // A connect stream to the listener, not yet connected.
  BIO *to_listener() { return BIO_new_connect(("127.0.0.1:" + port_).c_str()); }
  // A listener whose queue is full drops further connection requests, so
  // a connection to it stays in progress (until the system tries again).
  void fill_queue() {
    BIO_ADDR *a = qtest::loopback_addr(qtest::local_port(listener_));
    for (int i = 0; i < 12; ++i) {
      // The connect results are ignored on purpose: some requests fill the queue and the rest stay
      // in progress. The sockets are kept until TearDown, because closing them here would give up
      // the places they hold.
      fillers_.push_back(BIO_socket(BSD_AF_INET, BSD_SOCK_STREAM, 0, 0));
      BIO_connect(fillers_.back(), a, BIO_SOCK_NONBLOCK);
    }
    BIO_ADDR_free(a);
  }
  // A peer that starts accepting late: after a moment it takes every
  // connection that arrives until `through` is set.
  std::thread accept_late(std::atomic<bool> &through) {
    // The descriptor is copied so that the thread does not reach into the fixture. The flag is
    // captured by reference, so the caller must join the thread before the flag goes out of scope.
    const int listener = listener_;
    return std::thread([listener, &through] {
      // The thread begins a socket task of its own before it touches the listener, and ends it on
      // the way out.
      qtest::SocketTask task;
      ASSERT_TRUE(task.begin());
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      while (!through) {
        // The deadline is the current time plus one second, so the thread looks at the flag again
        // after about a second even when nobody connects.
        if (BIO_socket_wait(listener, 1, static_cast<time_t>(rt_time(nullptr)) + 1) == 1)
          BIO_closesocket(BIO_accept(listener, nullptr));
      }
      task.end();
    });
  }
  // Connects the blocking stream while the peer accepts late, counting
  // what this task asks of the socket library meanwhile; no nap is taken.
  void connect_counting(BIO *b, long *connects, long *waits) {
    // The recorded pauses are cleared before the connect and read after it, so a nap in between
    // would show up in the count. The last line sets the waits back to 1 for later tests.
    qx_timer_set_waits(0);
    qx_timer_clear_pauses();
    std::atomic<bool> through{false};
    std::thread peer = accept_late(through);
    qx_fault_count_start();
    EXPECT_EQ(BIO_do_connect(b), 1);
    *connects = qx_fault_count("bsdsocket.connect");
    *waits = qx_fault_count("bsdsocket.WaitSelect");
    qx_fault_count_stop();
    // Set only after the connect has returned. The fillers are ahead in the queue, so the peer has
    // to go on accepting until the stream's own connection is through; the join then keeps the
    // flag alive long enough.
    through = true;
    peer.join();
    TimeVal pauses[1];
    EXPECT_EQ(qx_timer_pauses(pauses, 1), 0);
    qx_timer_set_waits(1);
  }
  int listener_ = -1;
  std::string port_;
  std::vector<int> fillers_;
};

TEST_F(ConnectTest, ABlockingConnectionCarriesBytesBothWays) {
  BIO *b = to_listener();
  ASSERT_NE(b, nullptr);
  EXPECT_STREQ(BIO_method_name(b), "socket connect");
  EXPECT_EQ(BIO_get_fd(b, nullptr), -1) << "no socket before connecting";
  // This returns before anyone accepts, because the finished connection waits in the listener's
  // queue until the accept below.
  ASSERT_EQ(BIO_do_connect(b), 1);
  EXPECT_EQ(BIO_do_connect(b), 1) << "connected stays connected";
  const int conn = BIO_accept(listener_, nullptr);
  ASSERT_GE(conn, 0);

  EXPECT_STREQ(BIO_get_conn_hostname(b), "127.0.0.1");
  EXPECT_EQ(BIO_get_conn_port(b), port_);
  EXPECT_EQ(BIO_get_conn_ip_family(b), BIO_FAMILY_IPV4);
  EXPECT_EQ(BIO_get_conn_mode(b), 0);
  const BIO_ADDR *peer = BIO_get_conn_address(b);
  ASSERT_NE(peer, nullptr);
  EXPECT_EQ(std::to_string(BIO_ADDR_rawport(peer)), port_);
  EXPECT_GE(BIO_get_fd(b, nullptr), 0);

  EXPECT_EQ(BIO_puts(b, "GET /\n"), 6);
  char buf[16] = {};
  EXPECT_EQ(krvn::rt::recv(conn, buf, sizeof buf, 0), 6);
  EXPECT_STREQ(buf, "GET /\n");
  // Nine bytes for the line with its newline plus four for "rest" make 13; the terminator is not
  // sent.
  EXPECT_EQ(krvn::rt::send(conn, "line one\nrest", 13, 0), 13);

  char line[32];
  EXPECT_EQ(BIO_gets(b, line, 1), 0) << "room for the terminator only: nothing read";
  EXPECT_STREQ(line, "");
  EXPECT_EQ(BIO_gets(b, line, sizeof line), 9);
  EXPECT_STREQ(line, "line one\n");
  // Room for three means two characters and the terminator, so "re" is returned and "st" stays for
  // the next call.
  EXPECT_EQ(BIO_gets(b, line, 3), 2);
  EXPECT_STREQ(line, "re");
  BIO_closesocket(conn);
  EXPECT_EQ(BIO_gets(b, line, sizeof line), 2) << "the end of input returns what came before it";
  EXPECT_STREQ(line, "st");
  EXPECT_EQ(BIO_read(b, buf, sizeof buf), 0);
  EXPECT_EQ(BIO_eof(b), 1);

  // Starts at 7 so that the 0 checked below must have been written by the call.
  size_t done = 7;
  BIO_MSG msg{};
  EXPECT_EQ(BIO_sendmmsg(b, &msg, sizeof msg, 1, 0, &done), 0);
  EXPECT_EQ(done, 0u);
  EXPECT_EQ(drain_errors().at(0).code, bio(ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED));
  BIO_free(b);
  EXPECT_TRUE(drain_errors().empty());
}

TEST_F(ConnectTest, ANonBlockingConnectionAsksForARetryThenCompletes) {
  BIO *b = to_listener();
  ASSERT_EQ(BIO_set_nbio(b, 1), 1);
  EXPECT_EQ(BIO_get_conn_mode(b), BIO_SOCK_NONBLOCK);
  // A connection in progress returns 0, as a failed one does. The retry flags and the empty error
  // queue tell the two apart.
  EXPECT_EQ(BIO_do_connect(b), 0);
  EXPECT_TRUE(BIO_should_retry(b));
  EXPECT_TRUE(BIO_should_io_special(b));
  EXPECT_EQ(BIO_get_retry_reason(b), BIO_RR_CONNECT);
  EXPECT_TRUE(drain_errors().empty());

  const int fd = static_cast<int>(BIO_get_fd(b, nullptr));
  // The 0 asks for writability, which is how a socket reports that a pending connect has finished.
  // The time is an absolute deadline, 30 seconds from now.
  ASSERT_EQ(BIO_socket_wait(fd, 0, static_cast<time_t>(rt_time(nullptr)) + 30), 1);
  EXPECT_EQ(BIO_do_connect(b), 1);
  const int conn = BIO_accept(listener_, nullptr);
  ASSERT_GE(conn, 0);

  char buf[4];
  EXPECT_EQ(BIO_read(b, buf, sizeof buf), -1);
  EXPECT_TRUE(BIO_should_read(b)) << "a non-blocking read with nothing there";
  EXPECT_EQ(krvn::rt::send(conn, "ok", 2, 0), 2);
  ASSERT_EQ(BIO_wait(b, static_cast<time_t>(rt_time(nullptr)) + 30, 100), 1);
  EXPECT_EQ(BIO_read(b, buf, sizeof buf), 2);
  BIO_closesocket(conn);
  BIO_free(b);
  EXPECT_TRUE(drain_errors().empty());
}

TEST_F(ConnectTest, ANonBlockingConnectionStillInProgressReturnsInsteadOfSpinning) {
  // With the queue full the connection cannot finish, so a call that polled until it was connected
  // would not come back to the loop below.
  fill_queue();
  BIO *b = to_listener();
  BIO_set_nbio(b, 1);
  EXPECT_EQ(BIO_do_connect(b), 0);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(BIO_do_connect(b), 0) << "blocked, and back to the caller at once";
    EXPECT_TRUE(BIO_should_retry(b));
    EXPECT_TRUE(BIO_should_io_special(b));
    EXPECT_EQ(BIO_get_retry_reason(b), BIO_RR_CONNECT);
  }
  EXPECT_TRUE(drain_errors().empty());
  BIO_free(b);
}

// A blocking connection to a peer that accepts late waits in the socket
// library: one connect call that blocks, or, for a stream made blocking
// while its connection is in progress, one wait without a time-out; never a
// loop of polls or naps.
TEST_F(ConnectTest, ABlockingConnectToALatePeerWaitsWithoutSpinning) {
  fill_queue();
  BIO *b = to_listener();
  long connects = 0, waits = 0;
  connect_counting(b, &connects, &waits);
  // The stream was blocking from the start, so the single connect call does the waiting inside the
  // socket library and no separate wait is needed.
  EXPECT_EQ(connects, 1);
  EXPECT_EQ(waits, 0);
  EXPECT_TRUE(drain_errors().empty());
  BIO_free(b);
}

TEST_F(ConnectTest, ABlockingStreamWaitsOutAConnectionInProgress) {
  fill_queue();
  BIO *b = to_listener();
  BIO_set_nbio(b, 1);
  // The first call starts the connection while the stream is non-blocking and the second finds it
  // still pending. Only then is the stream made blocking, so the counted call meets a connection
  // it did not start.
  ASSERT_EQ(BIO_do_connect(b), 0);
  ASSERT_EQ(BIO_do_connect(b), 0) << "in progress: the listener's queue is full";
  BIO_set_nbio(b, 0);
  long connects = 0, waits = 0;
  connect_counting(b, &connects, &waits);
  EXPECT_EQ(connects, 0) << "the connection in progress is waited out, not started again";
  EXPECT_EQ(waits, 1);
  EXPECT_TRUE(drain_errors().empty());
  BIO_free(b);
}

TEST_F(ConnectTest, ConnectingWithRetriesWaitsOnTheSocket) {
  BIO *b = to_listener();
  EXPECT_EQ(BIO_do_connect_retry(b, 30, 10), 1);
  // The mode stays non-blocking after success, so later reads on this stream can ask for a retry.
  EXPECT_EQ(BIO_get_conn_mode(b), BIO_SOCK_NONBLOCK) << "a time-out makes the stream non-blocking";
  BIO_closesocket(BIO_accept(listener_, nullptr));
  BIO_free(b);
  EXPECT_TRUE(drain_errors().empty());
}

TEST_F(ConnectTest, ARefusingFirstAddressGivesWayToTheNextWithoutAnError) {
  // 127.0.0.2 listens on the port, 127.0.0.1 refuses it.
  const int second = BIO_socket(BSD_AF_INET, BSD_SOCK_STREAM, 0, 0);
  const unsigned char two[4] = {127, 0, 0, 2};
  BIO_ADDR *a = BIO_ADDR_new();
  // Port 0 lets the system choose; the number is read back once the socket listens.
  BIO_ADDR_rawmake(a, BSD_AF_INET, two, 4, 0);
  ASSERT_EQ(BIO_listen(second, a, 0), 1);
  const std::string port = std::to_string(qtest::local_port(second));
  // Two addresses of four bytes each, with the refusing one first so that the stream has to move
  // on to the second.
  const unsigned char addrs[8] = {127, 0, 0, 1, 127, 0, 0, 2};
  ASSERT_EQ(qx_bsdsocket_set_host("two.test", addrs, 2), 1);

  for (int nbio : {0, 1}) {
    SCOPED_TRACE(nbio);
    BIO *b = BIO_new_connect(("two.test:" + port).c_str());
    BIO_set_nbio(b, nbio);
    int rv = static_cast<int>(BIO_do_connect(b));
    // The blocking round connects in the call above and skips this loop. The non-blocking one
    // repeats while a retry is asked for, up to 100 times, so a stuck connection fails the test
    // instead of hanging it.
    for (int tries = 0; rv <= 0 && BIO_should_retry(b) && tries < 100; ++tries) {
      BIO_wait(b, static_cast<time_t>(rt_time(nullptr)) + 30, 10);
      rv = static_cast<int>(BIO_do_connect(b));
    }
    EXPECT_EQ(rv, 1);
    char host[16] = {};
    BIO_ADDR_rawaddress(BIO_get_conn_address(b), host, nullptr);
    EXPECT_EQ(std::memcmp(host, two, 4), 0) << "the second address is current";
    // The refusal by the first address must not stay in the queue once a later address has worked.
    EXPECT_TRUE(drain_errors().empty());
    BIO_closesocket(BIO_accept(second, nullptr));
    BIO_free(b);
  }
  qx_bsdsocket_set_host("two.test", nullptr, 0);
  BIO_ADDR_free(a);
  BIO_closesocket(second);
}

TEST_F(ConnectTest, TheLastAddressRefusingIsAConnectError) {
  const std::string port = std::to_string(qtest::free_port());
  BIO *b = BIO_new_connect(("127.0.0.1:" + port).c_str());
  EXPECT_EQ(BIO_do_connect(b), 0);
  auto errors = drain_errors();
  // Two pairs: the first comes from the connect call itself, the second names the host and port
  // that were tried.
  ASSERT_EQ(errors.size(), 4u);
  EXPECT_EQ(errors[0].code, ERR_PACK(ERR_LIB_SYS, 0, BSD_ECONNREFUSED));
  EXPECT_EQ(errors[0].data, "calling connect()");
  EXPECT_EQ(errors[1].code, bio(BIO_R_CONNECT_ERROR));
  EXPECT_EQ(errors[2].code, ERR_PACK(ERR_LIB_SYS, 0, BSD_ECONNREFUSED));
  EXPECT_EQ(errors[2].data, "calling connect(127.0.0.1, " + port + ")");
  EXPECT_EQ(errors[3].code, bio(BIO_R_CONNECT_ERROR));
  // A non-blocking one learns it from the socket's pending error.
  BIO_free(b);
  b = BIO_new_connect(("127.0.0.1:" + port).c_str());
  BIO_set_nbio(b, 1);
  int rv = static_cast<int>(BIO_do_connect(b));
  // Both "in progress" and "refused" return 0, so the retry flag is what ends the loop when the
  // refusal arrives.
  for (int tries = 0; rv == 0 && BIO_should_retry(b) && tries < 100; ++tries) {
    BIO_wait(b, static_cast<time_t>(rt_time(nullptr)) + 30, 10);
    rv = static_cast<int>(BIO_do_connect(b));
  }
  EXPECT_EQ(rv, 0);
  errors = drain_errors();
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0].code, ERR_PACK(ERR_LIB_SYS, 0, BSD_ECONNREFUSED));
  EXPECT_EQ(errors[0].data, "calling connect(127.0.0.1, " + port + ")");
  EXPECT_EQ(errors[1].code, bio(BIO_R_NBIO_CONNECT_ERROR));
  BIO_free(b);
}

TEST_F(ConnectTest, WithoutHostOrServiceNothingIsTried) {
  BIO *b = BIO_new(BIO_s_connect());
  BIO_set_conn_ip_family(b, BIO_FAMILY_IPANY);  // initialised, still without a target
  char buf[4];
  // Reading from an unconnected stream first tries to connect it, so the absent target shows up
  // here although no connect was asked for.
  EXPECT_EQ(BIO_read(b, buf, sizeof buf), -1);
  auto errors = drain_errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].code, bio(BIO_R_NO_HOSTNAME_OR_SERVICE_SPECIFIED));
  EXPECT_EQ(errors[0].data, "hostname=<NULL> service=<NULL>");

  struct FamilyCase {
    int family;
    int reason;
  };
  // IPv6 is a known family that is not available, while 5 is not a known one, hence the different
  // reasons. Both fail with -1, and the family that was set can still be read back afterwards.
  for (FamilyCase c : {FamilyCase{BIO_FAMILY_IPV6, BIO_R_UNAVAILABLE_IP_FAMILY},
                       FamilyCase{5, BIO_R_UNSUPPORTED_IP_FAMILY}}) {
    BIO *f = to_listener();
    BIO_set_conn_ip_family(f, c.family);
    EXPECT_EQ(BIO_do_connect(f), -1);
    EXPECT_EQ(drain_errors().at(0).code, bio(c.reason));
    EXPECT_EQ(BIO_get_conn_ip_family(f), c.family);
    BIO_free(f);
  }
  EXPECT_EQ(BIO_new_connect("a:b:c"), nullptr);
  EXPECT_EQ(drain_errors().at(0).code, bio(BIO_R_AMBIGUOUS_HOST_OR_SERVICE));
  BIO_free(b);
}

TEST_F(ConnectTest, TheServiceSetLaterIsTheOneConnectedTo) {
  // Port 1 is a placeholder: the next call replaces the service and keeps the host.
  BIO *b = BIO_new_connect("127.0.0.1:1");
  ASSERT_EQ(BIO_set_conn_port(b, port_.c_str()), 1);
  EXPECT_EQ(BIO_do_connect(b), 1);
  BIO_closesocket(BIO_accept(listener_, nullptr));
  EXPECT_EQ(BIO_set_sock_type(b, BSD_SOCK_DGRAM), 0) << "too late once the lookup has run";
  EXPECT_EQ(BIO_get_sock_type(b), BSD_SOCK_STREAM);

  // A reset starts over and forgets the address it had.
  EXPECT_EQ(BIO_reset(b), 0);
  EXPECT_EQ(BIO_get_conn_address(b), nullptr);
  EXPECT_EQ(BIO_get_fd(b, nullptr), -1);
  EXPECT_EQ(BIO_set_sock_type(b, 3), 0);
  EXPECT_EQ(BIO_do_connect(b), 1);
  BIO_closesocket(BIO_accept(listener_, nullptr));

  // An address record as the target replaces host and service.
  BIO *c = BIO_new(BIO_s_connect());
  BIO_ADDR *a = qtest::loopback_addr(static_cast<unsigned short>(std::stoi(port_)));
  EXPECT_EQ(BIO_set_conn_address(c, a), 1);
  // Host and service texts are derived from the record, so the getters answer as if they had been
  // set as text.
  EXPECT_STREQ(BIO_get_conn_hostname(c), "127.0.0.1");
  EXPECT_EQ(BIO_get_conn_port(c), port_);
  EXPECT_EQ(BIO_do_connect(c), 1);
  BIO_closesocket(BIO_accept(listener_, nullptr));
  BIO_ADDR_free(a);
  BIO_free(c);
  BIO_free(b);
  EXPECT_TRUE(drain_errors().empty());
}

TEST_F(ConnectTest, ThePeerAddressIsCopiedAsFarAsTheCallerAsks) {
  BIO *b = to_listener();
  unsigned char out[100];
  struct SizeCase {
    long asked, copied;
  };
  // A request of 8 copies 8 bytes, 0 asks for the whole record of 16, 100 is cut to 16, and a
  // negative count copies nothing.
  for (SizeCase c : {SizeCase{8, 8}, SizeCase{0, 16}, SizeCase{100, 16}, SizeCase{-1, 0}}) {
    std::memset(out, 0xAA, sizeof out);
    // Nothing has connected the stream before the first round, so the control has to do it; the
    // accept after the loop takes that one connection.
    EXPECT_EQ(BIO_ctrl(b, BIO_CTRL_DGRAM_GET_PEER, c.asked, out), c.copied) << c.asked;
    if (c.copied > 0) {
      EXPECT_EQ(out[1], BSD_AF_INET);
      // The largest count is 16, so this index stays inside the 100-byte buffer, and 0xAA is the
      // fill written before the call.
      EXPECT_EQ(out[c.copied], 0xAA) << "nothing beyond the count";
    }
  }
  BIO_closesocket(BIO_accept(listener_, nullptr));
  BIO_free(b);
  BIO *none = BIO_new(BIO_s_connect());
  EXPECT_EQ(BIO_ctrl(none, BIO_CTRL_DGRAM_GET_PEER, 16, out), 0);
  BIO_POLL_DESCRIPTOR d{};
  EXPECT_EQ(BIO_get_rpoll_descriptor(none, &d), 0);
  BIO_free(none);
  // Empties the queue without judging it, since this test is about the returned values.
  drain_errors();
}

std::vector<std::pair<int, int>> g_seen;
int g_stop_at = 0;

// Handing back the result unchanged lets the stream carry on, even when it is -1, while 0 at the
// chosen state stops it. With g_stop_at at 0 the first run passes through to the end.
int record_state(BIO *, int state, int res) {
  g_seen.emplace_back(state, res);
  return state == g_stop_at ? 0 : res;
}

TEST_F(ConnectTest, TheInfoCallbackSeesEveryStateAndHasTheLastWord) {
  g_seen.clear();
  g_stop_at = 0;
  BIO *b = to_listener();
  EXPECT_EQ(BIO_set_info_callback(b, record_state), 1);
  BIO_info_cb *cb = nullptr;
  EXPECT_EQ(BIO_get_info_callback(b, &cb), 1);
  EXPECT_EQ(cb, &record_state);
  EXPECT_EQ(BIO_do_connect(b), 1);
  // Built after the connect because it needs the descriptor, which is the result reported for the
  // connect state. The early states report -1, and the finished one is seen twice.
  const std::vector<std::pair<int, int>> want = {{BIO_CONN_S_GET_ADDR, -1},
                                                 {BIO_CONN_S_CREATE_SOCKET, -1},
                                                 {BIO_CONN_S_CONNECT, static_cast<int>(BIO_get_fd(b, nullptr))},
                                                 {BIO_CONN_S_OK, 1},
                                                 {BIO_CONN_S_OK, 1}};
  EXPECT_EQ(g_seen, want);
  BIO_closesocket(BIO_accept(listener_, nullptr));

  // A copy of the stream keeps target, mode and callback; a callback's 0 stops it.
  BIO *copy = BIO_dup_chain(b);
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(BIO_get_conn_hostname(copy), "127.0.0.1");
  EXPECT_EQ(BIO_get_conn_port(copy), port_);
  g_seen.clear();
  g_stop_at = BIO_CONN_S_CREATE_SOCKET;
  EXPECT_EQ(BIO_do_connect(copy), 0);
  // The address and socket states are seen and nothing after them, which also shows that the copy
  // of a connected stream starts from the beginning.
  EXPECT_EQ(g_seen.size(), 2u);
  BIO_free(copy);
  BIO_free(b);
  EXPECT_TRUE(drain_errors().empty());
}

TEST_F(ConnectTest, AStreamWithoutTheCloseFlagLeavesItsSocketOpen) {
  BIO *b = to_listener();
  ASSERT_EQ(BIO_do_connect(b), 1);
  // The descriptor is fetched while the stream still exists. That closing it succeeds after the
  // free shows the socket was left open.
  const int fd = static_cast<int>(BIO_get_fd(b, nullptr));
  BIO_set_close(b, BIO_NOCLOSE);
  BIO_free(b);  // its own data goes all the same
  EXPECT_EQ(BIO_closesocket(fd), 1);
  BIO_closesocket(BIO_accept(listener_, nullptr));
}

}  // namespace

TEST_F(ConnectTest, ADatagramConnectionMovesItsDatagramsThroughADatagramStream) {
  const int d = qtest::loopback_listener(BSD_SOCK_DGRAM);
  ASSERT_NE(d, -1);
  // With BIO_CLOSE the peer stream owns the socket, so freeing it closes the descriptor as well.
  BIO *peer = BIO_new_dgram(d, BIO_CLOSE);
  BIO *b = BIO_new_connect(("127.0.0.1:" + std::to_string(qtest::local_port(d))).c_str());
  // The type has to be set before connecting, because it is refused once the lookup has run.
  ASSERT_EQ(BIO_set_sock_type(b, BSD_SOCK_DGRAM), 1);
  ASSERT_EQ(BIO_do_connect(b), 1);
  BIO *dgram = nullptr;
  ASSERT_EQ(BIO_ctrl(b, BIO_C_GET_DGRAM_BIO, 0, &dgram), 1);
  ASSERT_NE(dgram, nullptr);

  // Each write is one datagram; the peer learns the sender and answers it.
  ASSERT_EQ(BIO_write(b, "ping", 4), 4);
  char buf[16];
  ASSERT_EQ(BIO_read(peer, buf, sizeof buf), 4);
  EXPECT_EQ(std::string(buf, 4), "ping");
  // The peer was given no address; it answers the sender of the datagram it has just read, so this
  // write must follow the read.
  ASSERT_EQ(BIO_write(peer, "pong!", 5), 5);
  ASSERT_EQ(BIO_read(b, buf, sizeof buf), 5);
  EXPECT_EQ(std::string(buf, 5), "pong!");
  BIO_free(b);
  BIO_free(peer);
  EXPECT_TRUE(drain_errors().empty());
}
