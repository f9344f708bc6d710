// The socket stream over a connected pair of sockets on 127.0.0.1, and
// waiting on a stream's socket.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include <unistd.h>

#include "include/internal/bio_addr.h"
#include "include/korvane/bio.h"
#include "platform/timer/timer.h"
#include "runtime/runtime.h"
#include "tests/support/err_records.h"
#include "tests/support/loopback.h"
#include "tests/support/socket_task.h"

namespace {

using qtest::drain_errors;

// A connected pair: the client's and the accepted server's socket.
class SocketPairTest : public qtest::SocketTaskTest {
 protected:
  // The listener lives only long enough to make the pair: the connect leaves a connection pending,
  // the accept takes it, and the accepted socket stays usable once the listener is closed. A
  // failed ASSERT here skips the test body, but TearDown still runs.
  void SetUp() override {
    qtest::SocketTaskTest::SetUp();
    const int listener = qtest::loopback_listener();
    ASSERT_NE(listener, -1);
    BIO_ADDR *a = qtest::loopback_addr(qtest::local_port(listener));
    client_ = BIO_socket(BSD_AF_INET, BSD_SOCK_STREAM, 0, 0);
    ASSERT_EQ(BIO_connect(client_, a, 0), 1);
    server_ = BIO_accept(listener, nullptr);
    ASSERT_GE(server_, 0);
    BIO_ADDR_free(a);
    BIO_closesocket(listener);
  }
  // Sockets are closed before the base class ends its part, the reverse of SetUp.
  void TearDown() override {
    BIO_closesocket(client_);
    BIO_closesocket(server_);
    qtest::SocketTaskTest::TearDown();
  }
  // Here -1 means no socket held. A test that closes one itself sets the member back to -1, so
  // TearDown cannot close a number that has since been given to another socket.
  int client_ = -1, server_ = -1;
};

TEST_F(SocketPairTest, BytesCrossAndAClosedPeerEndsTheInput) {
  BIO *b = BIO_new_socket(server_, BIO_NOCLOSE);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(BIO_method_type(b), BIO_TYPE_SOCKET);
  EXPECT_STREQ(BIO_method_name(b), "socket");
  // The descriptor is the return value, and is also stored through the pointer when that is not
  // null.
  EXPECT_EQ(BIO_get_fd(b, nullptr), server_);
  int fd = -1;
  EXPECT_EQ(BIO_get_fd(b, &fd), server_);
  EXPECT_EQ(fd, server_);
  EXPECT_EQ(BIO_puts(b, "hello\n"), 6);
  char buf[16] = {};
  EXPECT_EQ(krvn::rt::recv(client_, buf, sizeof buf, 0), 6);
  EXPECT_STREQ(buf, "hello\n");

  EXPECT_EQ(krvn::rt::send(client_, "abc", 3, 0), 3);
  // The next text is shorter than the last: without clearing, buf would read "abclo\n".
  std::memset(buf, 0, sizeof buf);
  EXPECT_EQ(BIO_read(b, buf, sizeof buf), 3);
  EXPECT_STREQ(buf, "abc");
  // Having read all there is does not count as the end; only a read that meets the closed peer
  // sets it.
  EXPECT_EQ(BIO_eof(b), 0);
  // Counts received bytes only: the 6 written earlier are not in the 3.
  EXPECT_EQ(BIO_number_read(b), 3u);

  BIO_POLL_DESCRIPTOR d{};
  EXPECT_EQ(BIO_get_rpoll_descriptor(b, &d), 1);
  EXPECT_EQ(d.type, static_cast<uint32_t>(BIO_POLL_DESCRIPTOR_TYPE_SOCK_FD));
  EXPECT_EQ(d.value.fd, server_);

  BIO_closesocket(client_);
  client_ = -1;
  // A closed peer gives 0 with no retry, unlike an open but silent one, which gives -1 and asks
  // for a retry in the next test.
  EXPECT_EQ(BIO_read(b, buf, sizeof buf), 0);
  EXPECT_EQ(BIO_eof(b), 1);
  EXPECT_EQ(BIO_should_retry(b), 0);
  BIO_free(b);
  EXPECT_EQ(BIO_closesocket(server_), 1) << "a stream without the close flag leaves the socket open";
  server_ = -1;
  EXPECT_TRUE(drain_errors().empty());
}

TEST_F(SocketPairTest, ANonBlockingReadWithNothingThereAsksForARetry) {
  // Set on the socket itself, before the stream wraps it. The client never sends in this test, so
  // a blocking read would not return.
  ASSERT_EQ(BIO_socket_nbio(server_, 1), 1);
  BIO *b = BIO_new_socket(server_, BIO_NOCLOSE);
  char buf[4];
  EXPECT_EQ(BIO_read(b, buf, sizeof buf), -1);
  EXPECT_TRUE(BIO_should_retry(b));
  EXPECT_TRUE(BIO_should_read(b));
  EXPECT_EQ(BIO_eof(b), 0);
  BIO_free(b);
  EXPECT_TRUE(drain_errors().empty());
}

TEST_F(SocketPairTest, SettingASocketClosesTheOneHeldUnderTheCloseFlag) {
  BIO *b = BIO_new_socket(server_, BIO_CLOSE);
  // Opened before the swap: a socket made afterwards could be given the freed number of server_,
  // and the close check below would then hit a live socket.
  const int other = BIO_socket(BSD_AF_INET, BSD_SOCK_STREAM, 0, 0);
  // The stream owns server_ under BIO_CLOSE, so taking another socket closes it. The flag passed
  // here replaces the old one, and other stays with the test.
  EXPECT_EQ(BIO_set_fd(b, other, BIO_NOCLOSE), 1);
  EXPECT_EQ(BIO_closesocket(server_), 0) << "already closed by the stream";
  server_ = -1;
  EXPECT_EQ(BIO_get_close(b), BIO_NOCLOSE);
  BIO_free(b);
  EXPECT_EQ(BIO_closesocket(other), 1);
  BIO *empty = BIO_new(BIO_s_socket());
  // A stream that was never given a socket reports -1, and its poll request fails with 0.
  EXPECT_EQ(BIO_get_fd(empty, nullptr), -1);
  BIO_POLL_DESCRIPTOR d{};
  EXPECT_EQ(BIO_get_wpoll_descriptor(empty, &d), 0);
  BIO_free(empty);
}

TEST_F(SocketPairTest, AFastOpenPeerIsKeptWhenItIsIpv4) {
  BIO *b = BIO_new_socket(server_, BIO_NOCLOSE);
  BIO_ADDR *a = qtest::loopback_addr(4433);
  // The 2 selects the peer address for both set and get; with 0 both are refused, as the end of
  // the test shows. The pointer from the get is borrowed: the test frees a and b but not peer.
  EXPECT_EQ(BIO_ctrl(b, BIO_C_SET_CONNECT, 2, a), 1);
  BIO_ADDR *peer = nullptr;
  EXPECT_EQ(BIO_ctrl(b, BIO_C_GET_CONNECT, 2, &peer), 1);
  ASSERT_NE(peer, nullptr);
  EXPECT_EQ(BIO_ADDR_rawport(peer), 4433);
  // A fresh address record has no family yet, so it is refused as not IPv4 although the pointer is
  // valid.
  BIO_ADDR *empty = BIO_ADDR_new();
  EXPECT_EQ(BIO_ctrl(b, BIO_C_SET_CONNECT, 2, empty), 0);
  EXPECT_EQ(BIO_ctrl(b, BIO_C_SET_CONNECT, 0, a), 0);
  EXPECT_EQ(BIO_ctrl(b, BIO_C_GET_CONNECT, 0, &peer), 0);
  BIO_ADDR_free(empty);
  BIO_ADDR_free(a);
  BIO_free(b);
}

TEST_F(SocketPairTest, WaitingOnASocketStreamEndsWhenDataArrivesWithoutANap) {
  ASSERT_EQ(BIO_socket_nbio(server_, 1), 1);
  BIO *b = BIO_new_socket(server_, BIO_NOCLOSE);
  char buf[8];
  // This failed read sets the retry-for-reading state from which BIO_wait takes its direction.
  ASSERT_EQ(BIO_read(b, buf, sizeof buf), -1);
  ASSERT_TRUE(BIO_should_read(b)) << "the wait is for reading";
  // Naps are recorded, not slept: a nap would end the wait at once.
  qx_timer_set_waits(0);
  qx_timer_clear_pauses();
  const int client = client_;
  // BIO_wait blocks this thread, so the byte has to come from another, which begins a socket task
  // of its own. The 50 ms let the wait start first; a byte that came sooner would still end it
  // with 1.
  std::thread writer([client] {
    qtest::SocketTask task;
    ASSERT_TRUE(task.begin());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(krvn::rt::send(client, "x", 1, 0), 1);
    task.end();
  });
  const auto deadline = static_cast<time_t>(rt_time(nullptr)) + 60;
  EXPECT_EQ(BIO_wait(b, deadline, 60000), 1);
  writer.join();
  TimeVal pauses[1];
  EXPECT_EQ(qx_timer_pauses(pauses, 1), 0) << "waited on the socket, not napped";
  EXPECT_EQ(BIO_read(b, buf, sizeof buf), 1);
  qx_timer_set_waits(1);
  BIO_free(b);
  EXPECT_TRUE(drain_errors().empty());
}

TEST_F(SocketPairTest, SocketZeroIsWaitedOnButAKindWithoutDescriptorsNaps) {
  qx_timer_set_waits(0);
  qx_timer_clear_pauses();
  const auto deadline = static_cast<time_t>(rt_time(nullptr)) + 60;
  // A memory stream answers 0 to the descriptor question too: it naps.
  BIO *mem = BIO_new(BIO_s_mem());
  // With no descriptor to wait on, a single nap is taken and the answer is 1.
  EXPECT_EQ(BIO_wait(mem, deadline, 10), 1);
  TimeVal pauses[2];
  EXPECT_EQ(qx_timer_pauses(pauses, 2), 1);
  BIO_free(mem);

  // The server's socket as descriptor 0, with a byte waiting: a socket
  // stream on it waits on the socket and finds it readable.
  const int saved = ::dup(0);
  // Makes descriptor 0 a second name for the server's socket, with the former one kept in saved.
  // Zero is a valid descriptor and must not be taken for "no socket".
  ASSERT_EQ(::dup2(server_, 0), 0);
  ASSERT_EQ(krvn::rt::send(client_, "z", 1, 0), 1);
  BIO *zero = BIO_new_socket(0, BIO_NOCLOSE);
  // No read has failed on this stream, so the state the wait goes by is set by hand.
  BIO_set_retry_read(zero);
  qx_timer_clear_pauses();
  EXPECT_EQ(BIO_wait(zero, deadline, 60000), 1);
  EXPECT_EQ(qx_timer_pauses(pauses, 2), 0) << "waited on socket 0, not napped";
  BIO_free(zero);
  // Descriptor 0 goes back to what it was, or is closed if nothing was open there before. The
  // server's socket keeps its own number for TearDown.
  if (saved >= 0) {
    ::dup2(saved, 0);
    ::close(saved);
  } else {
    ::close(0);
  }
  qx_timer_set_waits(1);
  EXPECT_TRUE(drain_errors().empty());
}

}  // namespace
