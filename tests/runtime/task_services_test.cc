// The per-task services and the socket wrappers, called directly against
// the implicit opener, over the socket library stand-in on 127.0.0.1.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "runtime/sockets.h"
#include "frame/task_entries.h"
#include "include/quorix/quorix.h"
#include "platform/bsdsocket/bsdsocket.h"
#include "platform/common/system_libs.h"
#include "platform/exec/exec.h"

namespace {

QX_WORD W(const void *p) { return reinterpret_cast<QX_WORD>(p); }

ExecIFace *X() { return qx_exec_iface(); }

// Writes the port as two bytes, high byte first, whatever the host's byte order: 443 is 0x01BB and
// becomes 1, 187. Port 0 leaves the choice to the system when binding.
bsd_sockaddr_in loopback(uint16_t port) {
  bsd_sockaddr_in a{};
  a.sin_family = BSD_AF_INET;
  a.sin_port[0] = static_cast<uint8_t>(port >> 8);
  a.sin_port[1] = static_cast<uint8_t>(port);
  const uint8_t ip[4] = {127, 0, 0, 1};
  std::memcpy(a.sin_addr, ip, 4);
  return a;
}
bsd_sockaddr *sa(bsd_sockaddr_in *a) { return reinterpret_cast<bsd_sockaddr *>(a); }

// Opens the socket library for each test and leaves registration to the test, since several of
// them look at the unregistered state or need tags of their own.
class TaskServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qx_bsdsocket_reset_task();
    socket_base = X()->OpenLibrary(X(), BSDSOCKET_NAME, 4);
    ASSERT_NE(socket_base, nullptr);
  }
  void TearDown() override {
    // Runs before the library is closed, because the record may hold an interface obtained from
    // it. For a test that never registered, or has already cleaned up, it does nothing and returns
    // 0.
    frame_task_cleanup(nullptr);
    X()->CloseLibrary(X(), socket_base);
    qx_bsdsocket_reset_task();
  }
  Library *socket_base = nullptr;
};

TEST_F(TaskServicesTest, AnUnregisteredTaskHasNoServices) {
  EXPECT_EQ(rt_current_task_record(), nullptr);
  // There is no record to hold the number, so the 7 is dropped and reading gives -1 instead.
  rt_set_errno(7);
  EXPECT_EQ(rt_get_errno(), -1);
  EXPECT_EQ(rt_get_socket_iface(), nullptr);
  EXPECT_EQ(krvn::rt::socket(BSD_AF_INET, BSD_SOCK_STREAM, 0), -1);
  EXPECT_EQ(krvn::rt::gethostbyname("127.0.0.1"), nullptr);
  EXPECT_EQ(frame_task_cleanup(nullptr), 0);
}

TEST_F(TaskServicesTest, WithoutASocketLibraryTheWrappersFailAndLeaveErrnoAlone) {
  // A value that none of the calls would produce, so any write to errno shows up.
  int32_t program_errno = 1234;
  TagItem tags[] = {{QUORIX_ErrnoAddr, W(&program_errno)}, {TAG_END, 0}};
  ASSERT_EQ(frame_task_init(nullptr, tags), 0);
  bsd_sockaddr_in a = loopback(1);
  bsd_socklen_t len = sizeof a;
  char buf[4];
  int32_t on = 1;
  bsd_fd_set set;
  BSD_FD_ZERO(&set);
  // The initializers of a braced list run in order, so the index in a failure message names the
  // call: 0 is socket, 3 is accept, 9 is shutdown. Descriptor 3 is just a number here, as no call
  // gets as far as a socket library.
  const int32_t results[] = {
      krvn::rt::socket(BSD_AF_INET, BSD_SOCK_STREAM, 0),
      krvn::rt::bind(3, sa(&a), len),
      krvn::rt::listen(3, 5),
      krvn::rt::accept(3, sa(&a), &len),
      krvn::rt::connect(3, sa(&a), len),
      krvn::rt::send(3, buf, 1, 0),
      krvn::rt::sendto(3, buf, 1, 0, sa(&a), len),
      krvn::rt::recv(3, buf, 1, 0),
      krvn::rt::recvfrom(3, buf, 1, 0, sa(&a), &len),
      krvn::rt::shutdown(3, BSD_SHUT_RDWR),
      krvn::rt::setsockopt(3, BSD_SOL_SOCKET, BSD_SO_REUSEADDR, &on, 4),
      krvn::rt::getsockopt(3, BSD_SOL_SOCKET, BSD_SO_TYPE, &on, &len),
      krvn::rt::getsockname(3, sa(&a), &len),
      krvn::rt::getpeername(3, sa(&a), &len),
      krvn::rt::ioctlsocket(3, BSD_FIONBIO, &on),
      krvn::rt::closesocket(3),
      krvn::rt::select(4, &set, nullptr, nullptr, nullptr),
  };
  for (size_t i = 0; i < sizeof results / sizeof results[0]; ++i) EXPECT_EQ(results[i], -1) << "call " << i;
  EXPECT_EQ(krvn::rt::gethostbyname("localhost"), nullptr);
  EXPECT_EQ(krvn::rt::getservbyname("https", "tcp"), nullptr);
  EXPECT_EQ(krvn::rt::inet_ntoa(0x7F000001u), nullptr);
  EXPECT_EQ(program_errno, 1234);
  EXPECT_EQ(rt_get_errno(), 1234);
  // Setting goes through the address given at registration, so the program's variable changes and
  // not just the record.
  rt_set_errno(5);
  EXPECT_EQ(program_errno, 5);
}

TEST_F(TaskServicesTest, ErrnoLandsInTheRecordWithoutAnErrnoAddress) {
  TagItem tags[] = {{QUORIX_SocketBase, W(socket_base)}, {TAG_END, 0}};
  ASSERT_EQ(frame_task_init(nullptr, tags), 0);
  task_record *rec = rt_current_task_record();
  ASSERT_NE(rec, nullptr);
  // No errno address was given, so the socket library was told to use the record's own field, and
  // the failing close must show up there and through rt_get_errno alike.
  EXPECT_EQ(krvn::rt::closesocket(-1), -1);
  EXPECT_EQ(rec->own_errno, BSD_EBADF);
  EXPECT_EQ(rt_get_errno(), BSD_EBADF);
  rt_set_errno(0);
  EXPECT_EQ(rec->own_errno, 0);
}

TEST_F(TaskServicesTest, TasksKeepTheirOwnRecordsAndErrorNumbers) {
  TagItem tags[] = {{QUORIX_SocketBase, W(socket_base)}, {TAG_END, 0}};
  ASSERT_EQ(frame_task_init(nullptr, tags), 0);
  // Marks this task's errno, so that the other task's failure would be noticed if it were written
  // here.
  rt_set_errno(11);
  task_record *mine = rt_current_task_record();
  // The thread registers, fails a call and cleans up while this task's record stays in place. An
  // ASSERT inside it leaves just the lambda, and the checks after the join still run.
  std::thread([&] {
    EXPECT_EQ(rt_current_task_record(), nullptr) << "another task is not registered by ours";
    ASSERT_EQ(frame_task_init(nullptr, tags), 0);
    EXPECT_NE(rt_current_task_record(), mine);
    EXPECT_EQ(rt_get_errno(), 0);
    EXPECT_EQ(krvn::rt::closesocket(-1), -1);
    EXPECT_EQ(rt_get_errno(), BSD_EBADF);
    // A thread has to remove its own record: the fixture's TearDown cleans up for the main task
    // alone.
    frame_task_cleanup(nullptr);
    qx_bsdsocket_reset_task();
  }).join();
  EXPECT_EQ(rt_current_task_record(), mine);
  EXPECT_EQ(rt_get_errno(), 11);
}

// The record a task looked up, or its having none, is remembered; every
// change of the registry, by this task or another, makes it look again.
TEST_F(TaskServicesTest, ALookedUpRecordFollowsTheRegistry) {
  EXPECT_EQ(rt_current_task_record(), nullptr) << "none yet, and that is remembered too";
  // Must undo the remembered absence from the line before, or the next lookup would still answer
  // null.
  ASSERT_EQ(frame_task_init(nullptr, nullptr), 0);
  task_record *first = rt_current_task_record();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(rt_current_task_record(), first) << "asked again, the same record";
  // Marks the first record. The replacement may be given the same address, so comparing pointers
  // could not tell the two apart, while an errno of 0 afterwards can.
  rt_set_errno(5);
  ASSERT_EQ(frame_task_init(nullptr, nullptr), 0) << "registering again replaces the record";
  task_record *second = rt_current_task_record();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(rt_get_errno(), 0) << "the fresh record's own errno, not the freed one's";
  // A second mark, which shows after the other task's changes that the lookup still leads to this
  // record and its contents.
  second->toolkit_errno = 77;
  std::thread([] {
    ASSERT_EQ(frame_task_init(nullptr, nullptr), 0);
    frame_task_cleanup(nullptr);
  }).join();
  EXPECT_EQ(rt_current_task_record(), second) << "another task's changes leave ours standing";
  EXPECT_EQ(rt_get_toolkit_errno(), 77);
  frame_task_cleanup(nullptr);
  EXPECT_EQ(rt_current_task_record(), nullptr) << "after clean-up the task has no record";
  EXPECT_EQ(rt_get_errno(), -1);
}

TEST_F(TaskServicesTest, AVariableFilledLaterIsSetUpAndReadAtEveryCall) {
  Interface *variable = nullptr;
  int32_t program_errno = 0;
  TagItem tags[] = {{QUORIX_SocketIFaceAddr, W(&variable)}, {QUORIX_ErrnoAddr, W(&program_errno)}, {TAG_END, 0}};
  ASSERT_EQ(frame_task_init(nullptr, tags), 0);
  // The variable is still null, so the call fails before any socket library is reached and
  // program_errno is left as it was.
  EXPECT_EQ(krvn::rt::closesocket(-1), -1);
  EXPECT_EQ(program_errno, 0) << "no interface yet";

  // Filling the variable is all the program does. The next wrapper call finds the interface,
  // performs the set-up that registration put off, and only then makes the call, so its error
  // already lands in program_errno.
  variable = qx_bsdsocket_main_iface();
  EXPECT_EQ(krvn::rt::closesocket(-1), -1);
  EXPECT_EQ(program_errno, BSD_EBADF) << "the set-up ran when the interface arrived";
  EXPECT_EQ(qx_bsdsocket_errno_ptr(), &program_errno);
  EXPECT_EQ(rt_current_task_record()->socket_setup_done, 1);

  // The finished set-up doesn't pin the interface: with the variable emptied again the wrappers
  // fail as before.
  variable = nullptr;
  EXPECT_EQ(rt_get_socket_iface(), nullptr) << "the variable is read at every call";
  EXPECT_EQ(krvn::rt::socket(BSD_AF_INET, BSD_SOCK_STREAM, 0), -1);
}

// Plays both ends of a TCP connection in a single thread. This works because the system completes
// the connection in the listen queue, so connect returns before accept is called. The steps depend
// on each other, so those that later ones need use ASSERT.
TEST_F(TaskServicesTest, ATaskTalksToItselfOverLoopback) {
  TagItem tags[] = {{QUORIX_SocketBase, W(socket_base)}, {TAG_END, 0}};
  ASSERT_EQ(frame_task_init(nullptr, tags), 0);
  using namespace krvn::rt;
  int32_t server = socket(BSD_AF_INET, BSD_SOCK_STREAM, BSD_IPPROTO_TCP);
  ASSERT_GE(server, 0);
  int32_t one = 1;
  EXPECT_EQ(setsockopt(server, BSD_SOL_SOCKET, BSD_SO_REUSEADDR, &one, 4), 0);
  // Binding to port 0 lets the system pick a free port, and getsockname then tells which one, so
  // the test doesn't depend on a fixed port being free.
  bsd_sockaddr_in any_port = loopback(0);
  ASSERT_EQ(bind(server, sa(&any_port), sizeof any_port), 0);
  ASSERT_EQ(listen(server, 5), 0);
  bsd_sockaddr_in bound{};
  bsd_socklen_t len = sizeof bound;
  ASSERT_EQ(getsockname(server, sa(&bound), &len), 0);
  EXPECT_EQ(len, 16u);
  EXPECT_EQ(bound.sin_len, 16);
  EXPECT_EQ(bound.sin_family, BSD_AF_INET);
  EXPECT_EQ(std::memcmp(bound.sin_addr, any_port.sin_addr, 4), 0);
  EXPECT_FALSE(bound.sin_port[0] == 0 && bound.sin_port[1] == 0);

  int32_t client = socket(BSD_AF_INET, BSD_SOCK_STREAM, 0);
  ASSERT_GE(client, 0);
  ASSERT_EQ(connect(client, sa(&bound), sizeof bound), 0);
  bsd_sockaddr_in peer{};
  // The length is both input and output: it gives the room available and comes back as the size
  // written, so it is set again before it is reused for an address.
  len = sizeof peer;
  int32_t conn = accept(server, sa(&peer), &len);
  ASSERT_GE(conn, 0);
  EXPECT_EQ(peer.sin_family, BSD_AF_INET);
  bsd_sockaddr_in client_name{};
  len = sizeof client_name;
  ASSERT_EQ(getsockname(client, sa(&client_name), &len), 0);
  EXPECT_EQ(std::memcmp(&peer, &client_name, 16), 0) << "accept names the client's address";
  len = sizeof peer;
  ASSERT_EQ(getpeername(client, sa(&peer), &len), 0);
  EXPECT_EQ(std::memcmp(peer.sin_port, bound.sin_port, 2), 0);

  EXPECT_EQ(setsockopt(client, BSD_IPPROTO_TCP, BSD_TCP_NODELAY, &one, 4), 0);
  int32_t value = 0;
  // One length serves the three queries, because each option is a 4-byte integer and leaves it at
  // 4.
  len = 4;
  ASSERT_EQ(getsockopt(client, BSD_IPPROTO_TCP, BSD_TCP_NODELAY, &value, &len), 0);
  // Checked against zero and not one, since an option that is on may be reported as any non-zero
  // value.
  EXPECT_NE(value, 0);
  ASSERT_EQ(getsockopt(client, BSD_SOL_SOCKET, BSD_SO_TYPE, &value, &len), 0);
  EXPECT_EQ(value, BSD_SOCK_STREAM);
  ASSERT_EQ(getsockopt(client, BSD_SOL_SOCKET, BSD_SO_ERROR, &value, &len), 0);
  EXPECT_EQ(value, 0);

  const char hello[] = "hello";
  EXPECT_EQ(send(client, hello, 5, 0), 5);
  bsd_fd_set readable;
  BSD_FD_ZERO(&readable);
  BSD_FD_SET(conn, &readable);
  // The limit just keeps a lost message from hanging the test. Normally select returns as soon as
  // the data is there.
  bsd_timeval limit{5, 0};
  EXPECT_EQ(select(conn + 1, &readable, nullptr, nullptr, &limit), 1);
  EXPECT_TRUE(BSD_FD_ISSET(conn, &readable));
  int32_t pending = 0;
  // Reports how many bytes wait without taking them, so the recv below still gets all five.
  EXPECT_EQ(ioctlsocket(conn, BSD_FIONREAD, &pending), 0);
  EXPECT_EQ(pending, 5);
  // Zero-filled and longer than the message, so the five bytes received are already followed by a
  // terminator for the string comparison.
  char got[8] = {};
  EXPECT_EQ(recv(conn, got, sizeof got, 0), 5);
  EXPECT_STREQ(got, "hello");

  // A non-blocking socket with nothing to read asks to try again, in BSD numbering.
  int32_t on = 1;
  ASSERT_EQ(ioctlsocket(conn, BSD_FIONBIO, &on), 0);
  EXPECT_EQ(recv(conn, got, sizeof got, 0), -1);
  EXPECT_EQ(rt_get_errno(), BSD_EWOULDBLOCK);
  // Select overwrites the set with its answer, so it has to be filled again before each call.
  BSD_FD_ZERO(&readable);
  BSD_FD_SET(conn, &readable);
  // Two zeros make select look once and return without waiting.
  bsd_timeval none{0, 0};
  EXPECT_EQ(select(conn + 1, &readable, nullptr, nullptr, &none), 0);
  EXPECT_FALSE(BSD_FD_ISSET(conn, &readable));

  EXPECT_EQ(shutdown(client, BSD_SHUT_WR), 0);
  // Back to blocking before reading the end of the stream: recv then waits for it to arrive, where
  // a non-blocking socket could still answer BSD_EWOULDBLOCK.
  on = 0;
  ASSERT_EQ(ioctlsocket(conn, BSD_FIONBIO, &on), 0);
  EXPECT_EQ(recv(conn, got, sizeof got, 0), 0) << "the peer's end of stream";
  EXPECT_EQ(closesocket(conn), 0);
  EXPECT_EQ(closesocket(client), 0);
  EXPECT_EQ(closesocket(server), 0);
}

TEST_F(TaskServicesTest, DatagramsCarryTheirSender) {
  TagItem tags[] = {{QUORIX_SocketBase, W(socket_base)}, {TAG_END, 0}};
  ASSERT_EQ(frame_task_init(nullptr, tags), 0);
  using namespace krvn::rt;
  // Both sockets are bound, so each has an address of its own: b's is where the message goes, and
  // a's is what the receiver should see as the sender.
  int32_t a = socket(BSD_AF_INET, BSD_SOCK_DGRAM, 0), b = socket(BSD_AF_INET, BSD_SOCK_DGRAM, 0);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  bsd_sockaddr_in any = loopback(0), a_name{}, b_name{};
  ASSERT_EQ(bind(a, sa(&any), 16), 0);
  ASSERT_EQ(bind(b, sa(&any), 16), 0);
  bsd_socklen_t len = 16;
  ASSERT_EQ(getsockname(a, sa(&a_name), &len), 0);
  len = 16;
  ASSERT_EQ(getsockname(b, sa(&b_name), &len), 0);
  // The receive timeout stops recvfrom from waiting forever if the datagram is lost, and reading
  // it back checks that the option is answered in the 8-byte BSD layout.
  bsd_timeval wait{5, 0};
  ASSERT_EQ(setsockopt(b, BSD_SOL_SOCKET, BSD_SO_RCVTIMEO, &wait, sizeof wait), 0);
  bsd_timeval back{};
  len = sizeof back;
  ASSERT_EQ(getsockopt(b, BSD_SOL_SOCKET, BSD_SO_RCVTIMEO, &back, &len), 0);
  EXPECT_EQ(len, 8u);
  EXPECT_EQ(back.tv_sec, 5);
  EXPECT_EQ(sendto(a, "ping", 4, 0, sa(&b_name), 16), 4);
  char buf[8] = {};
  bsd_sockaddr_in from{};
  len = sizeof from;
  // Peeking leaves the datagram in the queue, so the next call returns the same four bytes.
  // Without the flag that second call would wait for another datagram until the timeout.
  EXPECT_EQ(recvfrom(b, buf, sizeof buf, BSD_MSG_PEEK, sa(&from), &len), 4);
  EXPECT_EQ(recvfrom(b, buf, sizeof buf, 0, sa(&from), &len), 4);
  EXPECT_EQ(std::memcmp(buf, "ping", 4), 0);
  EXPECT_EQ(len, 16u);
  // Compares all 16 bytes, so the length, family, port, address and padding must match what
  // getsockname reported for a.
  EXPECT_EQ(std::memcmp(&from, &a_name, 16), 0);
  EXPECT_EQ(closesocket(a), 0);
  EXPECT_EQ(closesocket(b), 0);
}

TEST_F(TaskServicesTest, RefusedCallsReportBsdErrorNumbers) {
  int32_t program_errno = 0;
  TagItem tags[] = {{QUORIX_SocketBase, W(socket_base)}, {QUORIX_ErrnoAddr, W(&program_errno)}, {TAG_END, 0}};
  ASSERT_EQ(frame_task_init(nullptr, tags), 0);
  using namespace krvn::rt;
  // One socket serves every case, and the cases run in table order. The ones for a missing
  // connection rely on s never having been connected, which is why the connect attempt stands
  // last.
  int32_t s = socket(BSD_AF_INET, BSD_SOCK_STREAM, 0);
  ASSERT_GE(s, 0);
  // Port 0 can't have a listener, so the connect in the last case is refused. The same address is
  // valid input for the cases that spoil just one thing.
  bsd_sockaddr_in a = loopback(0);
  struct Again {
    const char *what;
    // The lambdas capture nothing, so they convert to plain function pointers and take the socket
    // and address as arguments.
    int32_t (*call)(int32_t s, bsd_sockaddr_in *a);
    int32_t bsd_errno;
  } again[] = {
      {"unknown family", [](int32_t, bsd_sockaddr_in *) { return socket(30, BSD_SOCK_STREAM, 0); }, BSD_EAFNOSUPPORT},
      {"unknown type", [](int32_t, bsd_sockaddr_in *) { return socket(BSD_AF_INET, 9, 0); }, BSD_ESOCKTNOSUPPORT},
      {"address family",
       [](int32_t s, bsd_sockaddr_in *a) {
         // Changes a copy, because the cases after it use the same address and need its family
         // intact.
         bsd_sockaddr_in x = *a;
         x.sin_family = 28;
         return bind(s, sa(&x), 16);
       },
       BSD_EAFNOSUPPORT},
      {"address too short", [](int32_t s, bsd_sockaddr_in *a) { return bind(s, sa(a), 8); }, BSD_EINVAL},
      {"unknown option",
       [](int32_t s, bsd_sockaddr_in *) {
         int32_t one = 1;
         return setsockopt(s, BSD_SOL_SOCKET, 0x7777, &one, 4);
       },
       BSD_ENOPROTOOPT},
      {"option too short",
       [](int32_t s, bsd_sockaddr_in *) {
         int32_t v = 0;
         // Claims two bytes of room where the option needs four, which must be refused and not cut
         // short.
         bsd_socklen_t n = 2;
         return getsockopt(s, BSD_SOL_SOCKET, BSD_SO_TYPE, &v, &n);
       },
       BSD_EINVAL},
      {"unknown request",
       [](int32_t s, bsd_sockaddr_in *) {
         int32_t v = 0;
         return ioctlsocket(s, 0x12345678u, &v);
       },
       BSD_EINVAL},
      {"not connected", [](int32_t s, bsd_sockaddr_in *) { return send(s, "x", 1, 0); }, BSD_EPIPE},
      {"no peer",
       [](int32_t s, bsd_sockaddr_in *a) {
         bsd_socklen_t n = 16;
         return getpeername(s, sa(a), &n);
       },
       BSD_ENOTCONN},
      {"refused", [](int32_t s, bsd_sockaddr_in *a) { return connect(s, sa(a), 16); }, BSD_ECONNREFUSED},
  };
  for (const Again &c : again) {
    SCOPED_TRACE(c.what);
    // Cleared before each case, so a call that fails without setting errno can't pass on the
    // number left by the case before.
    program_errno = 0;
    EXPECT_EQ(c.call(s, &a), -1);
    EXPECT_EQ(program_errno, c.bsd_errno);
  }
  EXPECT_EQ(closesocket(s), 0);
}

TEST_F(TaskServicesTest, NameLookupsAnswerInBsdForm) {
  TagItem tags[] = {{QUORIX_SocketBase, W(socket_base)}, {TAG_END, 0}};
  ASSERT_EQ(frame_task_init(nullptr, tags), 0);
  using namespace krvn::rt;
  // A numeric address is answered without asking a name server, so the test needs no network.
  bsd_hostent *h = gethostbyname("127.0.0.1");
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->h_addrtype, BSD_AF_INET);
  EXPECT_EQ(h->h_length, 4);
  ASSERT_NE(h->h_addr_list[0], nullptr);
  const uint8_t ip[4] = {127, 0, 0, 1};
  EXPECT_EQ(std::memcmp(h->h_addr_list[0], ip, 4), 0);
  EXPECT_EQ(h->h_addr_list[1], nullptr);
  // Names under invalid are reserved never to exist, so the lookup fails wherever the test runs.
  EXPECT_EQ(gethostbyname("no-such-host.invalid"), nullptr);

  // A port of -1 marks a lookup that must fail. A null protocol accepts any, and the answer then
  // names the one found, as for ssh; asking for http over udp fails although the name itself is
  // known.
  struct Service {
    const char *name, *proto;
    int32_t port;
    const char *answer_proto;
  } services[] = {{"https", "tcp", 443, "tcp"}, {"http", "tcp", 80, "tcp"}, {"domain", "udp", 53, "udp"},
                  {"ssh", nullptr, 22, "tcp"},   {"http", "udp", -1, nullptr}, {"nonesuch", "tcp", -1, nullptr}};
  for (const Service &c : services) {
    SCOPED_TRACE(c.name);
    bsd_servent *s = getservbyname(c.name, c.proto);
    if (c.port < 0) {
      EXPECT_EQ(s, nullptr);
      continue;
    }
    ASSERT_NE(s, nullptr);
    // The port is compared as the plain number, so https must give 443 and not its byte-swapped
    // form.
    EXPECT_EQ(s->s_port, c.port);
    EXPECT_STREQ(s->s_proto, c.answer_proto);
  }
  EXPECT_STREQ(inet_ntoa(0x7F000001u), "127.0.0.1");
  // The first octet is in the highest byte: C0, A8, 0A and FF are 192, 168, 10 and 255. Each text
  // is compared before the next call, as inet_ntoa commonly reuses one buffer.
  EXPECT_STREQ(inet_ntoa(0xC0A80AFFu), "192.168.10.255");
}

TEST(BsdSocketErrno, HostNumbersBecomeBsdNumbers) {
  // The expected BSD numbers are mostly written out, because the host's own constants may differ:
  // EAGAIN is 11 on Linux but must become 35. Zero stays zero, and a host error without a BSD
  // counterpart, here ENOTRECOVERABLE, becomes BSD_EIO.
  struct Case {
    int host;
    LONG bsd;
  } cases[] = {{0, 0},
               {EINTR, 4},
               {EAGAIN, 35},
               {EWOULDBLOCK, 35},
               {EINPROGRESS, 36},
               {EALREADY, 37},
               {ENOTSOCK, 38},
               {EADDRINUSE, 48},
               {ECONNRESET, 54},
               {ENOTCONN, 57},
               {ETIMEDOUT, 60},
               {ECONNREFUSED, 61},
               {EPIPE, 32},
               {EHOSTUNREACH, 65},
               {ENOTRECOVERABLE, BSD_EIO}};
  for (const Case &c : cases) EXPECT_EQ(qx_bsdsocket_errno_from_host(c.host), c.bsd) << c.host;
}

}  // namespace
