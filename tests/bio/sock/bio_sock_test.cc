// Socket operations on 127.0.0.1: creating, binding, listening, connecting,
// accepting and waiting, and how each failure is recorded.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>

#include "include/korvane/bio.h"
#include "include/korvane/crypto.h"
#include "runtime/runtime.h"
#include "tests/support/err_records.h"
#include "tests/support/loopback.h"
#include "tests/support/socket_task.h"

namespace {

using qtest::drain_errors;
using qtest::ErrRecord;

// Adds nothing to the shared fixture; the type only gives these tests a suite name of their own.
class BioSockTest : public qtest::SocketTaskTest {};

// Builds the whole packed code, so a single == checks library and reason together: the right
// reason under another library does not match.
uint32_t bio(int reason) { return ERR_PACK(ERR_LIB_BIO, 0, reason); }
uint32_t sys(int number) { return ERR_PACK(ERR_LIB_SYS, 0, number); }

// The failure of one socket call: the system error naming the call, then the stream reason.
void expect_sys_then(const std::vector<ErrRecord> &errors, int number, const char *data, int reason) {
  // A wrong count returns here, before the indexing below could run past the vector. It returns
  // from this helper only; the calling test goes on with its next line.
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0].code, sys(number));
  EXPECT_EQ(errors[0].data, data);
  EXPECT_EQ(errors[1].code, bio(reason));
}

// Whole seconds from the runtime's clock. Deadlines below are offsets from it, such as now() + 30
// for half a minute ahead.
time_t now() { return static_cast<time_t>(rt_time(nullptr)); }

TEST_F(BioSockTest, OnlyTheTemporaryErrorNumbersAskForARetry) {
  // Zero is among the hundred numbers tried and must answer 0 like the other permanent ones.
  for (int e = 0; e < 100; ++e) {
    const bool temporary = e == BSD_EINTR || e == BSD_EAGAIN || e == BSD_EINPROGRESS || e == BSD_EALREADY ||
                           e == BSD_ENOTCONN;
    EXPECT_EQ(BIO_sock_non_fatal_error(e), temporary ? 1 : 0) << e;
  }
  // The answer rests on both the return value and the last error number, so the number is set by
  // hand first. In BSD numbering EWOULDBLOCK equals EAGAIN, one of the temporary ones.
  rt_set_errno(BSD_EWOULDBLOCK);
  EXPECT_EQ(BIO_sock_should_retry(-1), 1);
  EXPECT_EQ(BIO_sock_should_retry(0), 1);
  EXPECT_EQ(BIO_sock_should_retry(5), 0) << "a byte count is never a retry";
  EXPECT_EQ(BIO_sock_should_retry(-2), 0);
  // The return value is -1 as in the first check, yet no retry follows: the error number alone
  // turns the answer.
  rt_set_errno(BSD_ECONNRESET);
  EXPECT_EQ(BIO_sock_should_retry(-1), 0);
}

TEST_F(BioSockTest, SocketWaitRefusesBadDescriptorsAndKeepsToTheDeadline) {
  // A bad descriptor answers -1, which keeps it apart from the 0 of a deadline that ran out.
  EXPECT_EQ(BIO_socket_wait(256, 1, now() + 10), -1);
  EXPECT_EQ(BIO_socket_wait(-1, 1, now() + 10), -1);
  const int s = qtest::loopback_listener();
  ASSERT_NE(s, -1);
  // No deadline answers at once: the socket library is not even asked.
  qx_fault_arm(0);
  // The 1 says nothing about readiness here: nobody has connected, so the listener is not
  // readable.
  EXPECT_EQ(BIO_socket_wait(s, 1, 0), 1);
  EXPECT_EQ(qx_fault_fired(), 0);
  qx_fault_disarm();
  EXPECT_EQ(BIO_socket_wait(s, 1, now() - 1), 0) << "a deadline already past";
  EXPECT_EQ(BIO_socket_wait(s, 1, now()), 0) << "nobody connects: not readable";

  const int c = BIO_socket(BSD_AF_INET, BSD_SOCK_STREAM, 0, 0);
  BIO_ADDR *a = qtest::loopback_addr(qtest::local_port(s));
  // The connect completes although nobody has called accept. The connection then sits pending on
  // the listener, which is what makes it readable below.
  ASSERT_EQ(BIO_connect(c, a, 0), 1);
  // The second argument picks the direction: 1 waits for reading, 0 for writing. The 30 seconds
  // are an upper bound, since both sockets are ready already.
  EXPECT_EQ(BIO_socket_wait(s, 1, now() + 30), 1) << "a pending connection reads";
  EXPECT_EQ(BIO_socket_wait(c, 0, now() + 30), 1) << "a connected socket writes";
  BIO_ADDR_free(a);
  BIO_closesocket(c);
  BIO_closesocket(s);
  // Covers the whole test: neither the refused descriptors nor the expired deadlines leave a
  // record.
  EXPECT_TRUE(drain_errors().empty());
}

TEST_F(BioSockTest, AConnectionIsAcceptedWithThePeersAddressAsText) {
  const int s = qtest::loopback_listener(BSD_SOCK_STREAM, BIO_SOCK_REUSEADDR | BIO_SOCK_KEEPALIVE | BIO_SOCK_NODELAY);
  ASSERT_NE(s, -1);
  BIO_ADDR *a = qtest::loopback_addr(qtest::local_port(s));
  const int c = BIO_socket(BSD_AF_INET, BSD_SOCK_STREAM, BSD_IPPROTO_TCP, 0);
  // The IPv6-only and fast-open flags are set on a plain IPv4 connect too; it must still answer 1
  // and leave no record.
  ASSERT_EQ(BIO_connect(c, a, BIO_SOCK_KEEPALIVE | BIO_SOCK_NODELAY | BIO_SOCK_V6_ONLY | BIO_SOCK_TFO), 1);
  char *text = nullptr;
  const int conn = BIO_accept(s, &text);
  ASSERT_GE(conn, 0);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::string(text), "127.0.0.1:" + std::to_string(qtest::local_port(c)));
  KRVN_free(text);

  EXPECT_EQ(krvn::rt::send(c, "ping", 4, 0), 4);
  // Zero-filled, so the four bytes received end in a terminator and can be compared as a string.
  char buf[8] = {};
  EXPECT_EQ(krvn::rt::recv(conn, buf, sizeof buf, 0), 4);
  EXPECT_STREQ(buf, "ping");
  EXPECT_EQ(BIO_sock_error(conn), 0);

  // A second connection, accepted without text and with the peer as a record.
  const int c2 = BIO_socket(BSD_AF_INET, BSD_SOCK_STREAM, 0, 0);
  ASSERT_EQ(BIO_connect(c2, a, 0), 1);
  BIO_ADDR *peer = BIO_ADDR_new();
  // The non-blocking flag acts on the accepted socket, as the empty recv below shows. The peer
  // record belongs to the caller, who makes it beforehand and frees it at the end.
  const int conn2 = BIO_accept_ex(s, peer, BIO_SOCK_NONBLOCK);
  ASSERT_GE(conn2, 0);
  EXPECT_EQ(BIO_ADDR_rawport(peer), qtest::local_port(c2));
  EXPECT_EQ(krvn::rt::recv(conn2, buf, 1, 0), -1) << "accepted non-blocking: nothing to read yet";
  EXPECT_EQ(rt_get_errno(), BSD_EWOULDBLOCK);

  const int c3 = BIO_socket(BSD_AF_INET, BSD_SOCK_STREAM, 0, 0);
  ASSERT_EQ(BIO_connect(c3, a, 0), 1);
  // A null text pointer is allowed: the connection is accepted and no address is handed back.
  const int conn3 = BIO_accept(s, nullptr);
  EXPECT_GE(conn3, 0);
  for (int sock : {c, c2, c3, conn, conn2, conn3, s}) EXPECT_EQ(BIO_closesocket(sock), 1);
  BIO_ADDR_free(peer);
  BIO_ADDR_free(a);
  EXPECT_TRUE(drain_errors().empty());
}

TEST_F(BioSockTest, ANonBlockingAcceptWithNothingPendingAsksForARetry) {
  const int s = qtest::loopback_listener(BSD_SOCK_STREAM, BIO_SOCK_NONBLOCK);
  ASSERT_NE(s, -1);
  // BIO_accept separates its outcomes: -2 means try again, -1 means failure, as the closed
  // listener shows below. BIO_accept_ex answers -1 even for a retry, so its result alone does not
  // tell the two apart.
  EXPECT_EQ(BIO_accept(s, nullptr), -2);
  EXPECT_EQ(BIO_accept_ex(s, nullptr, 0), -1);
  EXPECT_TRUE(drain_errors().empty()) << "a retry is not an error";
  BIO_closesocket(s);
  EXPECT_EQ(BIO_accept(s, nullptr), -1);
  auto errors = drain_errors();
  // One failure is reported at two levels, so the accept reason stands at index 1 and again at
  // index 3.
  ASSERT_EQ(errors.size(), 4u) << "accept_ex's record, then accept's own";
  EXPECT_EQ(errors[0].code, sys(BSD_EBADF));
  EXPECT_EQ(errors[0].data, "calling accept()");
  EXPECT_EQ(errors[1].code, bio(BIO_R_ACCEPT_ERROR));
  EXPECT_EQ(errors[3].code, bio(BIO_R_ACCEPT_ERROR));
}

TEST_F(BioSockTest, ANonBlockingConnectInProgressLeavesNoError) {
  const int s = qtest::loopback_listener();
  BIO_ADDR *a = qtest::loopback_addr(qtest::local_port(s));
  const int c = BIO_socket(BSD_AF_INET, BSD_SOCK_STREAM, 0, 0);
  // The 0 is the same answer a refused connect gives, so the error number has to be read before
  // another call can change it. EINPROGRESS means the handshake is still running.
  EXPECT_EQ(BIO_connect(c, a, BIO_SOCK_NONBLOCK), 0);
  EXPECT_EQ(rt_get_errno(), BSD_EINPROGRESS);
  EXPECT_TRUE(drain_errors().empty());
  // The order completes a pending connect: wait until the socket can be written, then ask for its
  // error. Writable alone is not proof, because a refused connection becomes writable too.
  EXPECT_EQ(BIO_socket_wait(c, 0, now() + 30), 1);
  EXPECT_EQ(BIO_sock_error(c), 0);
  BIO_closesocket(c);
  BIO_closesocket(s);
  BIO_ADDR_free(a);
}

TEST_F(BioSockTest, FailedCallsRecordTheSystemErrorThenTheStreamReason) {
  // Nothing listens on the port: refused.
  BIO_ADDR *a = qtest::loopback_addr(qtest::free_port());
  int c = BIO_socket(BSD_AF_INET, BSD_SOCK_STREAM, 0, 0);
  EXPECT_EQ(BIO_connect(c, a, 0), 0);
  // Draining empties the queue, so each check sees only the records of the call just before it.
  expect_sys_then(drain_errors(), BSD_ECONNREFUSED, "calling connect()", BIO_R_CONNECT_ERROR);
  BIO_closesocket(c);

  // A port taken by a listener cannot be bound again.
  const int s = qtest::loopback_listener();
  BIO_ADDR *taken = qtest::loopback_addr(qtest::local_port(s));
  c = BIO_socket(BSD_AF_INET, BSD_SOCK_STREAM, 0, 0);
  EXPECT_EQ(BIO_bind(c, taken, 0), 0);
  expect_sys_then(drain_errors(), BSD_EADDRINUSE, "calling bind()", BIO_R_UNABLE_TO_BIND_SOCKET);
  // BIO_listen binds before it listens, so its failure is named after bind(). Address reuse does
  // not help while another socket is listening on the port.
  EXPECT_EQ(BIO_listen(c, taken, BIO_SOCK_REUSEADDR), 0);
  expect_sys_then(drain_errors(), BSD_EADDRINUSE, "calling bind()", BIO_R_UNABLE_TO_BIND_SOCKET);
  BIO_closesocket(c);

  // No socket is made for an unsupported family, so there is nothing to close afterwards.
  EXPECT_EQ(BIO_socket(28, BSD_SOCK_STREAM, 0, 0), -1);
  expect_sys_then(drain_errors(), BSD_EAFNOSUPPORT, "calling socket()", BIO_R_UNABLE_TO_CREATE_SOCKET);

  // A closed descriptor fails every call in its own words.
  c = BIO_socket(BSD_AF_INET, BSD_SOCK_STREAM, 0, 0);
  // From here c is the number of a closed socket. Opening another one before the last use of c
  // could hand out the same number, and the calls below would then reach a live socket.
  BIO_closesocket(c);
  int32_t on = 1;
  // Passing through int32_t first makes a request with its top bit set, as BSD's FIONBIO has,
  // negative in a long of any width.
  EXPECT_EQ(BIO_socket_ioctl(c, static_cast<long>(static_cast<int32_t>(BSD_FIONBIO)), &on), -1);
  {
    auto errors = drain_errors();
    // The ioctl wrapper adds no stream reason of its own, hence one record and not two.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].code, sys(BSD_EBADF));
    EXPECT_EQ(errors[0].data, "calling ioctlsocket()");
  }
  EXPECT_EQ(BIO_socket_nbio(c, 1), 0);
  // Thrown away unchecked, so that they do not mix with the records of the next call.
  drain_errors();
  // With an open socket this call got as far as bind(). A closed one stops earlier, at the
  // getsockopt() that reads the socket type.
  EXPECT_EQ(BIO_listen(c, taken, 0), 0);
  expect_sys_then(drain_errors(), BSD_EBADF, "calling getsockopt()", BIO_R_GETTING_SOCKTYPE);
  EXPECT_EQ(BIO_connect(c, a, BIO_SOCK_KEEPALIVE), 0) << "the blocking switch fails first";
  {
    auto errors = drain_errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].data, "calling ioctlsocket()");
  }
  union BIO_sock_info_u info;
  // The union carries a pointer to an existing address record; the test keeps ownership and frees
  // it at the end.
  info.addr = a;
  EXPECT_EQ(BIO_sock_info(c, BIO_SOCK_INFO_ADDRESS, &info), 0);
  expect_sys_then(drain_errors(), BSD_EBADF, "calling getsockname()", BIO_R_GETSOCKNAME_ERROR);
  // The listener s is still open, so only the unknown info type can be the cause.
  EXPECT_EQ(BIO_sock_info(s, static_cast<BIO_sock_info_type>(1), &info), 0);
  EXPECT_EQ(drain_errors().at(0).code, bio(BIO_R_UNKNOWN_INFO_TYPE));
  EXPECT_EQ(BIO_sock_error(c), BSD_EBADF) << "the failed query's own error number";
  EXPECT_EQ(BIO_set_tcp_ndelay(c, 1), 0);
  EXPECT_EQ(BIO_closesocket(c), 0);
  EXPECT_EQ(BIO_closesocket(-1), 0);
  EXPECT_TRUE(drain_errors().empty()) << "no-delay and close record nothing";

  // The three functions share one signature, so one loop serves them. Descriptor -1 leaves the
  // stream's reason alone, with no system error in front of it.
  for (auto *op : {&BIO_connect, &BIO_bind, &BIO_listen}) {
    EXPECT_EQ(op(-1, a, 0), 0);
    auto errors = drain_errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].code, bio(BIO_R_INVALID_SOCKET));
  }
  BIO_closesocket(s);
  BIO_ADDR_free(taken);
  BIO_ADDR_free(a);
}

TEST_F(BioSockTest, ADatagramSocketIsBoundWithoutListening) {
  const int d = qtest::loopback_listener(BSD_SOCK_DGRAM);
  ASSERT_NE(d, -1);
  EXPECT_NE(qtest::local_port(d), 0) << "bound";
  // Starts at -1, so a 0 afterwards was written by getsockopt and is not a leftover.
  int32_t listening = -1;
  bsd_socklen_t len = sizeof listening;
  ASSERT_EQ(krvn::rt::getsockopt(d, BSD_SOL_SOCKET, BSD_SO_ACCEPTCONN, &listening, &len), 0);
  EXPECT_EQ(listening, 0);
  BIO_closesocket(d);
  EXPECT_TRUE(drain_errors().empty());
}

TEST_F(BioSockTest, AcceptSocketsListenOnTheAnyAddressForAServiceAlone) {
  // With port 8080 the two spellings are "*:8080" and "8080".
  for (const char *form : {"*:%u", "%u"}) {
    const unsigned short port = qtest::free_port();
    char text[32];
    std::snprintf(text, sizeof text, form, port);
    SCOPED_TRACE(text);
    const int s = BIO_get_accept_socket(text, 1);
    ASSERT_NE(s, -1);
    BIO_ADDR *local = BIO_ADDR_new();
    union BIO_sock_info_u info;
    info.addr = local;
    ASSERT_EQ(BIO_sock_info(s, BIO_SOCK_INFO_ADDRESS, &info), 1);
    EXPECT_EQ(qtest::drain_errors().size(), 0u);
    char *host = BIO_ADDR_hostname_string(local, 1);
    EXPECT_STREQ(host, "0.0.0.0");
    EXPECT_EQ(BIO_ADDR_rawport(local), port);
    KRVN_free(host);
    BIO_ADDR_free(local);
    // It listens: a connection to 127.0.0.1 arrives.
    BIO_ADDR *a = qtest::loopback_addr(port);
    const int c = BIO_socket(BSD_AF_INET, BSD_SOCK_STREAM, 0, 0);
    EXPECT_EQ(BIO_connect(c, a, 0), 1);
    BIO_ADDR_free(a);
    BIO_closesocket(c);
    BIO_closesocket(s);
  }
  // Two colons leave open where the host ends, so the text is ambiguous. The "0" below reads as a
  // service alone, but port zero is refused.
  char ambiguous[] = "a:b:c";
  EXPECT_EQ(BIO_get_accept_socket(ambiguous, 0), -1);
  EXPECT_EQ(drain_errors().at(0).code, bio(BIO_R_AMBIGUOUS_HOST_OR_SERVICE));
  char zero[] = "0";
  EXPECT_EQ(BIO_get_accept_socket(zero, 0), -1);
  EXPECT_EQ(drain_errors().at(0).code, bio(BIO_R_MALFORMED_HOST_OR_SERVICE));
}

TEST_F(BioSockTest, HostAddressesAndPortsComeFromTheLookup) {
  unsigned char ip[4] = {};
  // The address arrives as four raw bytes, first number first and without a terminator.
  EXPECT_EQ(BIO_get_host_ip("127.0.0.1", ip), 1);
  const unsigned char want[4] = {127, 0, 0, 1};
  EXPECT_EQ(std::memcmp(ip, want, 4), 0);
  unsigned short port = 0;
  // A service name and plain digits both work, and the port comes back in host byte order: 443
  // compares directly.
  EXPECT_EQ(BIO_get_port("https", &port), 1);
  EXPECT_EQ(port, 443);
  EXPECT_EQ(BIO_get_port("8443", &port), 1);
  EXPECT_EQ(port, 8443);
  EXPECT_TRUE(drain_errors().empty());

  EXPECT_EQ(BIO_get_port(nullptr, &port), 0);
  EXPECT_EQ(drain_errors().at(0).code, bio(BIO_R_NO_PORT_DEFINED));
  // The port is refused although it is all digits, and the record quotes the text that was given.
  EXPECT_EQ(BIO_get_port("0", &port), 0);
  {
    auto errors = drain_errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].code, bio(BIO_R_MALFORMED_HOST_OR_SERVICE));
    EXPECT_EQ(errors[0].data, "host=0");
  }
  const std::string long_name(300, 'h');
  EXPECT_EQ(BIO_get_host_ip(long_name.c_str(), ip), 0);
  auto errors = drain_errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].code, sys(1000));
  // The two pieces are joined without a space and the name is not cut: 23 + 5 + 300 = 328
  // characters.
  EXPECT_EQ(errors[0].data, "calling gethostbyname()host=" + long_name);
}

}  // namespace
