// The datagram stream over datagram sockets of the task's socket library,
// on 127.0.0.1 with ports the system picks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "include/internal/bio_addr.h"
#include "include/internal/time.h"
#include "include/korvane/bio.h"
#include "include/korvane/err.h"
#include "runtime/sockets.h"
#include "runtime/task_registry.h"
#include "tests/support/err_records.h"
#include "tests/support/socket_task.h"
#include "tests/support/udp_loopback.h"

namespace {

using qtest::udp_loopback_socket;

// Holds the raw bytes with their count, so zeros inside an address do not cut the comparison
// short.
std::string addr_bytes(const void *p, size_t n) { return std::string(static_cast<const char *>(p), n); }

// Two unconnected sockets on the loopback address, each owned by its BIO through BIO_CLOSE.
// TearDown runs in reverse order: the BIOs close their sockets before the base class undoes its
// own set-up.
class DgramSocket : public qtest::SocketTaskTest {
 protected:
  void SetUp() override {
    qtest::SocketTaskTest::SetUp();
    BIO_ADDR_clear(&server_addr_);
    BIO_ADDR_clear(&client_addr_);
    int s = udp_loopback_socket(&server_addr_);
    int c = udp_loopback_socket(&client_addr_);
    ASSERT_GE(s, 0);
    ASSERT_GE(c, 0);
    server_ = BIO_new_dgram(s, BIO_CLOSE);
    client_ = BIO_new_dgram(c, BIO_CLOSE);
    ASSERT_NE(server_, nullptr);
    ASSERT_NE(client_, nullptr);
  }
  void TearDown() override {
    BIO_free(server_);
    BIO_free(client_);
    qtest::SocketTaskTest::TearDown();
  }
  BIO_ADDR server_addr_, client_addr_;
  BIO *server_ = nullptr, *client_ = nullptr;
};

TEST_F(DgramSocket, AnUnconnectedReadLearnsThePeerAndTheWriteAnswersIt) {
  EXPECT_STREQ(BIO_method_name(server_), "datagram socket");
  EXPECT_EQ(BIO_method_type(server_), 0x515);
  // Only the client is told where to send. The server has no peer until its first read stores the
  // sender's address.
  ASSERT_EQ(BIO_ctrl(client_, BIO_CTRL_DGRAM_SET_PEER, 0, &server_addr_), 1);
  ASSERT_EQ(BIO_write(client_, "ping", 4), 4);
  char buf[16];
  ASSERT_EQ(BIO_read(server_, buf, sizeof buf), 4);
  EXPECT_EQ(std::string(buf, 4), "ping");

  const std::string client = addr_bytes(&client_addr_, 16);
  unsigned char peer[16];
  // A count of 0 asks for the whole address, and a count above its 16 bytes is cut to 16. The 0xEE
  // fill shows which bytes were really written.
  for (long larg : {0L, 100L}) {
    std::memset(peer, 0xEE, sizeof peer);
    EXPECT_EQ(BIO_ctrl(server_, BIO_CTRL_DGRAM_GET_PEER, larg, peer), 16) << larg;
    EXPECT_EQ(addr_bytes(peer, 16), client) << larg;
  }
  std::memset(peer, 0xEE, sizeof peer);
  EXPECT_EQ(BIO_ctrl(server_, BIO_CTRL_DGRAM_GET_PEER, 8, peer), 8);
  EXPECT_EQ(addr_bytes(peer, 8), client.substr(0, 8));
  EXPECT_EQ(peer[8], 0xEE) << "only the bytes asked for";
  std::memset(peer, 0xEE, sizeof peer);
  EXPECT_EQ(BIO_ctrl(server_, BIO_CTRL_DGRAM_GET_PEER, -1, peer), 0) << "a negative count copies nothing";
  EXPECT_EQ(peer[0], 0xEE);
  EXPECT_EQ(BIO_ctrl(server_, BIO_CTRL_DGRAM_DETECT_PEER_ADDR, 0, peer), 16);
  EXPECT_EQ(addr_bytes(peer, 16), client);

  // Sent to the address learnt by the read. The string's terminator is not sent, so the client
  // gets 5 bytes.
  ASSERT_EQ(BIO_puts(server_, "pong!"), 5);
  ASSERT_EQ(BIO_read(client_, buf, sizeof buf), 5);
  EXPECT_EQ(std::string(buf, 5), "pong!");
  EXPECT_EQ(ERR_peek_error(), 0u);
}

TEST_F(DgramSocket, AConnectedSocketKeepsItsPeer) {
  int fd = -1;
  // The descriptor comes back both as the return value and through the pointer, and the two must
  // agree.
  ASSERT_EQ(BIO_get_fd(client_, &fd), fd);
  ASSERT_EQ(krvn::rt::connect(fd, BIO_ADDR_sockaddr(&server_addr_), 16), 0);
  // Made after the connect, so the BIO takes its peer from the socket itself and no SET_PEER is
  // needed. BIO_NOCLOSE is required because client_ already owns the descriptor and will close it.
  BIO *connected = BIO_new_dgram(fd, BIO_NOCLOSE);
  ASSERT_NE(connected, nullptr);
  unsigned char peer[16];
  ASSERT_EQ(BIO_ctrl(connected, BIO_CTRL_DGRAM_GET_PEER, 0, peer), 16);
  EXPECT_EQ(addr_bytes(peer, 16), addr_bytes(&server_addr_, 16));
  ASSERT_EQ(BIO_write(connected, "over send", 9), 9);
  char buf[16];
  ASSERT_EQ(BIO_read(server_, buf, sizeof buf), 9);
  EXPECT_EQ(std::string(buf, 9), "over send");
  BIO_free(connected);  // leaves the socket to client_

  // Forgetting the connection clears the peer.
  ASSERT_EQ(BIO_ctrl(server_, BIO_CTRL_DGRAM_SET_CONNECTED, 0, nullptr), 1);
  EXPECT_EQ(BIO_ctrl(server_, BIO_CTRL_DGRAM_DETECT_PEER_ADDR, 0, peer), 0)
      << "an unconnected socket with no peer has nothing to detect";
}

TEST_F(DgramSocket, PeekModeLeavesTheDatagramQueued) {
  ASSERT_EQ(BIO_ctrl(client_, BIO_CTRL_DGRAM_SET_PEER, 0, &server_addr_), 1);
  ASSERT_EQ(BIO_write(client_, "twice", 5), 5);
  char buf[8];
  ASSERT_EQ(BIO_ctrl(server_, BIO_CTRL_DGRAM_SET_PEEK_MODE, 1, nullptr), 1);
  ASSERT_EQ(BIO_read(server_, buf, sizeof buf), 5);
  // Turns peeking off, so the read that follows gets the same datagram once more and this time
  // takes it off the queue.
  ASSERT_EQ(BIO_ctrl(server_, 50, 0, nullptr), 1) << "the older number of the same command";
  ASSERT_EQ(BIO_read(server_, buf, sizeof buf), 5);
  EXPECT_EQ(std::string(buf, 5), "twice");
  // The queue is empty now, and a blocking read would wait for a datagram that does not come.
  ASSERT_EQ(BIO_ctrl(server_, BIO_C_SET_NBIO, 1, nullptr), 1);
  EXPECT_EQ(BIO_read(server_, buf, sizeof buf), -1);
  EXPECT_TRUE(BIO_should_retry(server_));
  EXPECT_TRUE(BIO_should_read(server_));
  // No timer was set in this test: a read that would block is enough to raise this flag.
  EXPECT_EQ(BIO_ctrl(server_, BIO_CTRL_DGRAM_GET_RECV_TIMER_EXP, 0, nullptr), 1);
}

// The socket's own receive time-out is ten minutes: a read that did not
// shorten it would outlast the test's time limit.
class DgramTimer : public DgramSocket {
 protected:
  void SetUp() override {
    DgramSocket::SetUp();
    const bsd_timeval long_wait = {600, 0};
    // Setting a time-out answers 0 on success, where most of the other commands used here answer
    // 1.
    ASSERT_EQ(BIO_ctrl(server_, BIO_CTRL_DGRAM_SET_RECV_TIMEOUT, 0,
                       const_cast<bsd_timeval *>(&long_wait)),
              0);
  }
  void expect_timeout_restored() {
    bsd_timeval tv = {0, 0};
    // The answer is the number of bytes stored: two fields of four bytes each.
    ASSERT_EQ(BIO_ctrl(server_, BIO_CTRL_DGRAM_GET_RECV_TIMEOUT, 0, &tv), 8);
    EXPECT_EQ(tv.tv_sec, 600);
    EXPECT_EQ(tv.tv_usec, 0);
  }
  // Takes a point in time, not a duration, in nanoseconds and splits it into seconds and
  // microseconds. For 1234567890 the fields are 1 and 234567; the last 890 nanoseconds are
  // dropped.
  void set_timer(KRVN_TIME at) {
    bsd_timeval tv = {static_cast<int32_t>(at / 1000000000u),
                      static_cast<int32_t>(at % 1000000000u / 1000u)};
    ASSERT_EQ(BIO_ctrl(server_, BIO_CTRL_DGRAM_SET_NEXT_TIMEOUT, 0, &tv), 1);
  }
};

TEST_F(DgramTimer, ARunningTimerEndsTheReadWithARetry) {
  // A deadline 50 milliseconds from now.
  set_timer(krvn_time_now() + 50u * 1000000u);
  char buf[8];
  EXPECT_EQ(BIO_read(server_, buf, sizeof buf), -1);
  EXPECT_TRUE(BIO_should_retry(server_));
  EXPECT_TRUE(BIO_should_read(server_));
  EXPECT_EQ(BIO_ctrl(server_, BIO_CTRL_DGRAM_GET_RECV_TIMER_EXP, 0, nullptr), 1);
  // Asking clears the flag, so one expiry is reported to one caller.
  EXPECT_EQ(BIO_ctrl(server_, BIO_CTRL_DGRAM_GET_RECV_TIMER_EXP, 0, nullptr), 0) << "once";
  expect_timeout_restored();
  EXPECT_EQ(ERR_peek_error(), 0u);
}

TEST_F(DgramTimer, ATimerAlreadyPastWaitsOneMicrosecond) {
  // One second in the past. The wait cannot simply become zero, because a zero receive time-out
  // tells a BSD socket to wait without limit; hence the smallest wait that is not zero.
  set_timer(krvn_time_now() - 1000000000u);
  char buf[8];
  EXPECT_EQ(BIO_read(server_, buf, sizeof buf), -1);
  EXPECT_TRUE(BIO_should_retry(server_));
  expect_timeout_restored();
  // A datagram already queued is read all the same.
  ASSERT_EQ(BIO_ctrl(client_, BIO_CTRL_DGRAM_SET_PEER, 0, &server_addr_), 1);
  ASSERT_EQ(BIO_write(client_, "late", 4), 4);
  // The deadline is still in the past, but it limits the waiting and does not stop a datagram that
  // has already arrived.
  EXPECT_EQ(BIO_read(server_, buf, sizeof buf), 4);
  expect_timeout_restored();
}

// A socket library that reports a time-out option longer than the room it
// was given: the answer cannot be trusted, so the query fails.
SocketIFace *g_real = nullptr;
// Passes the call to the real library through g_real and changes the answer only for a time-out
// query that succeeded. The stored value stays right; just the length is raised to 12, more than
// the 8 bytes of a timeval.
LONG long_getsockopt(SocketIFace *, LONG s, LONG level, LONG name, void *val, bsd_socklen_t *len) {
  LONG ret = g_real->getsockopt(g_real, s, level, name, val, len);
  if (ret == 0 && (name == BSD_SO_RCVTIMEO || name == BSD_SO_SNDTIMEO)) *len = 12;
  return ret;
}

TEST_F(DgramTimer, ATimeOutLongerThanATimevalIsAnInternalError) {
  task_record *rec = rt_current_task_record();
  ASSERT_NE(rec, nullptr);
  g_real = reinterpret_cast<SocketIFace *>(*rec->socket_iface_ptr);
  // A copy with one entry replaced, so the other socket calls still reach the real library. It
  // lives on this function's stack, which is why the real pointer must be back in the task record
  // before TearDown closes the sockets.
  SocketIFace liar = *g_real;
  liar.getsockopt = long_getsockopt;
  *rec->socket_iface_ptr = reinterpret_cast<Interface *>(&liar);
  bsd_timeval tv = {0, 0};
  EXPECT_EQ(BIO_ctrl(server_, BIO_CTRL_DGRAM_GET_RECV_TIMEOUT, 0, &tv), -1);
  EXPECT_EQ(BIO_ctrl(server_, BIO_CTRL_DGRAM_GET_SEND_TIMEOUT, 0, &tv), -1);
  auto errs = qtest::drain_errors();
  ASSERT_EQ(errs.size(), 2u);
  for (const auto &e : errs) EXPECT_EQ(e.code, ERR_PACK(ERR_LIB_BIO, 0, ERR_R_INTERNAL_ERROR));
  // Inside a read the failed query is recorded and the read goes on.
  set_timer(krvn_time_now() - 1000000000u);
  char buf[8];
  // The socket's own time-out is still ten minutes, so returning at all shows that the short wait
  // was set even though the old value could not be read.
  EXPECT_EQ(BIO_read(server_, buf, sizeof buf), -1);
  EXPECT_TRUE(BIO_should_retry(server_));
  errs = qtest::drain_errors();
  // One record means that the failed query was the only step of the read to report an error.
  ASSERT_EQ(errs.size(), 1u);
  EXPECT_EQ(ERR_GET_REASON(errs[0].code), ERR_GET_REASON(ERR_R_INTERNAL_ERROR));
  *rec->socket_iface_ptr = reinterpret_cast<Interface *>(g_real);
}

TEST_F(DgramSocket, FailedOptionsRecordTheCallAndTheSystemError) {
  // Creating the BIO does not check the descriptor, so the failure appears with the first option
  // call. BIO_NOCLOSE keeps the free from closing a descriptor the test did not open.
  BIO *closed = BIO_new_dgram(4000, BIO_NOCLOSE);
  ASSERT_NE(closed, nullptr);
  bsd_timeval tv = {1, 0};
  EXPECT_EQ(BIO_ctrl(closed, BIO_CTRL_DGRAM_SET_SEND_TIMEOUT, 0, &tv), -1);
  EXPECT_EQ(BIO_ctrl(closed, BIO_CTRL_DGRAM_GET_SEND_TIMEOUT, 0, &tv), -1);
  auto errs = qtest::drain_errors();
  ASSERT_EQ(errs.size(), 2u);
  // The record carries the system's error number as its reason, and the data text names the call
  // that failed.
  EXPECT_EQ(ERR_GET_LIB(errs[0].code), ERR_LIB_SYS);
  EXPECT_EQ(ERR_GET_REASON(errs[0].code), BSD_EBADF);
  EXPECT_EQ(errs[0].data, "calling setsockopt()");
  EXPECT_EQ(errs[1].data, "calling getsockopt()");
  int fd = 0;
  EXPECT_EQ(BIO_get_fd(closed, &fd), 4000);
  EXPECT_EQ(BIO_ctrl(closed, BIO_CTRL_DGRAM_GET_LOCAL_ADDR_CAP, 0, nullptr), 0);
  EXPECT_EQ(BIO_ctrl(closed, BIO_CTRL_DGRAM_MTU_DISCOVER, 0, nullptr), -1);
  EXPECT_EQ(BIO_ctrl(closed, BIO_CTRL_DGRAM_SET_MTU, -5, nullptr), -1) << "negative is -1";
  // This command answers with the value it stored, not with 1.
  EXPECT_EQ(BIO_ctrl(closed, BIO_CTRL_DGRAM_SET_MTU, 1400, nullptr), 1400);
  EXPECT_EQ(BIO_ctrl(closed, BIO_CTRL_DGRAM_GET_MTU, 0, nullptr), 1400);
  // The two numbers belong together: 548 + 28 = 576, the IPv4 datagram size that every host must
  // accept, with 28 for the IP and UDP headers.
  EXPECT_EQ(BIO_ctrl(closed, BIO_CTRL_DGRAM_GET_FALLBACK_MTU, 0, nullptr), 548);
  EXPECT_EQ(BIO_ctrl(closed, BIO_CTRL_DGRAM_GET_MTU_OVERHEAD, 0, nullptr), 28);
  EXPECT_EQ(BIO_ctrl(closed, BIO_CTRL_DGRAM_GET_EFFECTIVE_CAPS, 0, nullptr), 15);
  EXPECT_EQ(BIO_ctrl(closed, BIO_CTRL_DGRAM_MTU_EXCEEDED, 0, nullptr), 0);
  BIO_POLL_DESCRIPTOR desc;
  ASSERT_EQ(BIO_get_rpoll_descriptor(closed, &desc), 1);
  EXPECT_EQ(desc.type, BIO_POLL_DESCRIPTOR_TYPE_SOCK_FD);
  EXPECT_EQ(desc.value.fd, 4000);
  BIO_free(closed);
  EXPECT_EQ(BIO_dgram_non_fatal_error(BSD_EAGAIN), 1);
  EXPECT_EQ(BIO_dgram_non_fatal_error(BSD_ENOTCONN), 0) << "unlike a stream socket";
}

TEST_F(DgramSocket, MessageCallsMoveOneDatagramEach) {
  char a[] = "first", b[] = "second";
  // The flags start at 9, so a message that was handled can be told by its 0 and one that was not
  // by its 9.
  BIO_MSG out[2] = {{a, 5, &server_addr_, nullptr, 9}, {b, 6, &server_addr_, nullptr, 9}};
  size_t done = 7;
  EXPECT_EQ(BIO_sendmmsg(client_, out, sizeof(BIO_MSG), 0, 0, &done), 1);
  EXPECT_EQ(done, 0u);
  // The call succeeds with a count below the two it was given, so a caller has to look at the
  // count and send the rest again.
  ASSERT_EQ(BIO_sendmmsg(client_, out, sizeof(BIO_MSG), 2, 0, &done), 1);
  EXPECT_EQ(done, 1u) << "one message per call";
  EXPECT_EQ(out[0].flags, 0u);
  EXPECT_EQ(out[1].flags, 9u);

  char buf[16];
  BIO_ADDR from;
  BIO_ADDR_clear(&from);
  BIO_MSG in = {buf, sizeof buf, &from, nullptr, 9};
  // Only "first" was sent, and the room for three messages does not make the call wait for more.
  ASSERT_EQ(BIO_recvmmsg(server_, &in, sizeof in, 3, 0, &done), 1);
  EXPECT_EQ(done, 1u);
  EXPECT_EQ(in.data_len, 5u);
  EXPECT_EQ(in.flags, 0u);
  EXPECT_EQ(std::string(buf, 5), "first");
  EXPECT_EQ(addr_bytes(&from, 16), addr_bytes(&client_addr_, 16));

  // The address is not filled in, because naming a local address without enabling it is refused
  // whatever it holds.
  BIO_ADDR local;
  out[1].local = &local;
  EXPECT_EQ(BIO_sendmmsg(client_, &out[1], sizeof(BIO_MSG), 1, 0, &done), 0);
  EXPECT_EQ(done, 0u);
  auto errs = qtest::drain_errors();
  ASSERT_EQ(errs.size(), 1u);
  EXPECT_EQ(ERR_GET_REASON(errs[0].code), BIO_R_LOCAL_ADDRESS_NOT_AVAILABLE);

  // Nothing is queued, so without this the next receive would block.
  ASSERT_EQ(BIO_ctrl(server_, BIO_C_SET_NBIO, 1, nullptr), 1);
  EXPECT_EQ(BIO_recvmmsg(server_, &in, sizeof in, 1, 0, &done), 0);
  errs = qtest::drain_errors();
  ASSERT_EQ(errs.size(), 1u);
  // A receive that would block is recorded as the plain system error, with no text attached.
  EXPECT_EQ(errs[0].code, ERR_PACK(ERR_LIB_SYS, 0, BSD_EAGAIN));
  EXPECT_EQ(errs[0].data, "");
}

}  // namespace
