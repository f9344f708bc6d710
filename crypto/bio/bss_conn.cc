// The connect stream: resolves a host and service, connects a socket to
// each resolved address in turn, blocking or not, and then reads and writes
// it as the socket stream does; a datagram connection hands its I/O to a
// datagram stream it owns. The connection is a table of states.
#include <cstring>

#include "include/internal/bio.h"
#include "include/internal/bio_sock.h"
#include "include/internal/err.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/err.h"

namespace {

// Runs a connection as a state machine: conn_state calls the kSteps entry for the current state,
// and each step stores the next state and says whether to go on or leave. Reads, writes and
// message calls pass through ensure_connected first, so the first I/O makes the connection if
// BIO_C_DO_STATE_MACHINE has not. What the steps share hangs from method_data, apart from the
// socket, which is b->num. The host or service must be set through conn_ctrl beforehand. A step
// that leaves early keeps its state, so a later call resumes there.
struct BIO_CONNECT {
  int32_t state;
  int32_t connect_family;
  int32_t connect_sock_type;
  char *param_hostname;
  char *param_service;
  int32_t connect_mode;
  int32_t tfo_first;
  BIO_ADDRINFO *addr_first;
  const BIO_ADDRINFO *addr_iter;
  BIO_info_cb *info_callback;
  BIO *dgram_bio;
};

BIO_CONNECT *data_of(BIO *b) { return static_cast<BIO_CONNECT *>(b->method_data); }

void close_socket(BIO *b, BIO_CONNECT *c) {
  // -1 stands for no socket, so a second close does nothing.
  if (b->num == -1) return;
  // Only an established connection is shut down before it is closed.
  if (c->state == BIO_CONN_S_OK) krvn::rt::shutdown(b->num, BSD_SHUT_RDWR);
  BIO_closesocket(b->num);
  b->num = -1;
}

// addr_iter points into the list that addr_first owns, so the two are cleared together; a kept
// addr_iter would point at freed memory.
void drop_addresses(BIO_CONNECT *c) {
  BIO_ADDRINFO_free(c->addr_first);
  c->addr_first = nullptr;
  c->addr_iter = nullptr;
}

// ---- the connection, one step per state ----

enum class Step { kNext, kLeave };
using StepFn = Step (*)(BIO *b, BIO_CONNECT *c, int *ret);

// A datagram connection moves its datagrams through a datagram stream over
// the connected socket, which the connect stream keeps.
Step finish_connection(BIO *b, BIO_CONNECT *c) {
  // Both outcomes return kNext, so the machine runs one more step: connected() supplies the result
  // 1, or connect_error() records the failure when no datagram stream could be made.
  if (c->connect_sock_type == BSD_SOCK_DGRAM) {
    c->dgram_bio = BIO_new_dgram(b->num, BIO_NOCLOSE);
    c->state = c->dgram_bio != nullptr ? BIO_CONN_S_OK : BIO_CONN_S_CONNECT_ERROR;
  } else {
    c->state = BIO_CONN_S_OK;
  }
  return Step::kNext;
}

// The next address of the list becomes current, on a fresh socket.
Step try_next(BIO *b, BIO_CONNECT *c, const BIO_ADDRINFO *next) {
  BIO_closesocket(b->num);
  c->addr_iter = next;
  // The next address may need another family or protocol, so the machine goes back to making a
  // socket instead of reusing the old one for another connect.
  c->state = BIO_CONN_S_CREATE_SOCKET;
  return Step::kNext;
}

Step before(BIO *, BIO_CONNECT *c, int *) {
  // One of the two is enough to go on. With neither, the state stays BEFORE, so the caller can set
  // a host and try again.
  if (c->param_hostname == nullptr && c->param_service == nullptr) {
    ERR_raise_data(ERR_LIB_BIO, BIO_R_NO_HOSTNAME_OR_SERVICE_SPECIFIED, "hostname=%s service=%s", c->param_hostname,
                   c->param_service);
    return Step::kLeave;
  }
  c->state = BIO_CONN_S_GET_ADDR;
  return Step::kNext;
}

Step get_addr(BIO *, BIO_CONNECT *c, int *) {
  // A list from an earlier lookup is freed first, since the lookup overwrites addr_first. If the
  // lookup fails, the state stays GET_ADDR and the next call looks up again.
  drop_addresses(c);
  if (!bio_lookup_family(c->param_hostname, c->param_service, BIO_LOOKUP_CLIENT, c->connect_family,
                         c->connect_sock_type, &c->addr_first))
    return Step::kLeave;
  c->addr_iter = c->addr_first;
  c->state = BIO_CONN_S_CREATE_SOCKET;
  return Step::kNext;
}

Step create_socket(BIO *b, BIO_CONNECT *c, int *ret) {
  *ret = BIO_socket(BIO_ADDRINFO_family(c->addr_iter), BIO_ADDRINFO_socktype(c->addr_iter),
                    BIO_ADDRINFO_protocol(c->addr_iter), 0);
  // The state is still CREATE_SOCKET on this way out, so another call tries the same address
  // again.
  if (*ret == -1) {
    KRVN_SOCK_RAISE("socket(%s, %s)", c->param_hostname, c->param_service);
    ERR_raise(ERR_LIB_BIO, BIO_R_UNABLE_TO_CREATE_SOCKET);
    return Step::kLeave;
  }
  b->num = *ret;
  c->state = BIO_CONN_S_CONNECT;
  return Step::kNext;
}

Step connect_step(BIO *b, BIO_CONNECT *c, int *ret) {
  BIO_clear_retry_flags(b);
  // The mark lets errors raised by BIO_connect be dropped when the attempt is merely pending or
  // another address remains. Each way out below must either pop to the mark or clear it, or it
  // would stay behind on the error queue.
  ERR_set_mark();
  int mode = c->connect_mode;
  // Keep-alive belongs to stream sockets, so a datagram address connects with the caller's mode
  // unchanged.
  if (BIO_ADDRINFO_socktype(c->addr_iter) == BSD_SOCK_STREAM) mode |= BIO_SOCK_KEEPALIVE;
  *ret = BIO_connect(b->num, BIO_ADDRINFO_address(c->addr_iter), mode);
  b->retry_reason = 0;
  if (*ret != 0) {
    ERR_clear_last_mark();
    return finish_connection(b, c);
  }
  if (BIO_sock_should_retry(*ret)) {
    // The caller sees a special retry with the reason BIO_RR_CONNECT, which tells a pending
    // connect from a read or write that would block. The next call enters blocked_connect instead
    // of connecting again.
    BIO_set_retry_special(b);
    c->state = BIO_CONN_S_BLOCKED_CONNECT;
    b->retry_reason = BIO_RR_CONNECT;
    ERR_pop_to_mark();
    return Step::kLeave;
  }
  if (const BIO_ADDRINFO *next = BIO_ADDRINFO_next(c->addr_iter); next != nullptr) {
    // Another address may answer: this one's refusal is no error.
    ERR_pop_to_mark();
    return try_next(b, c, next);
  }
  // This was the last address, so the errors from BIO_connect are kept and the host and service
  // are added to them. The machine then goes on to connect_error, which sets the result to 0.
  ERR_clear_last_mark();
  KRVN_SOCK_RAISE("connect(%s, %s)", c->param_hostname, c->param_service);
  c->state = BIO_CONN_S_CONNECT_ERROR;
  return Step::kNext;
}

Step blocked_connect(BIO *b, BIO_CONNECT *c, int *ret) {
  // A non-blocking stream looks once and asks its caller to come back; a
  // blocking one waits in the socket library until the socket writes.
  if ((c->connect_mode & BIO_SOCK_NONBLOCK) != 0) {
    // The current time as the deadline makes this a poll that does not wait. On 0 the state is
    // left at BLOCKED_CONNECT, so each further call polls once more.
    if (BIO_socket_wait(b->num, 0, static_cast<time_t>(rt_time(nullptr))) == 0) {
      BIO_set_retry_special(b);
      b->retry_reason = BIO_RR_CONNECT;
      *ret = 0;
      return Step::kLeave;
    }
  } else {
    bio_socket_wait_unlimited(b->num, 0);
  }
  // A writable socket only shows that the attempt has ended; the error held by the socket tells
  // whether it succeeded.
  const int error = BIO_sock_error(b->num);
  if (error == 0) return finish_connection(b, c);
  BIO_clear_retry_flags(b);
  if (const BIO_ADDRINFO *next = BIO_ADDRINFO_next(c->addr_iter); next != nullptr) return try_next(b, c, next);
  ERR_raise_data(ERR_LIB_SYS, error, "calling connect(%s, %s)", c->param_hostname, c->param_service);
  ERR_raise(ERR_LIB_BIO, BIO_R_NBIO_CONNECT_ERROR);
  *ret = 0;
  return Step::kLeave;
}

Step connect_error(BIO *, BIO_CONNECT *, int *ret) {
  ERR_raise(ERR_LIB_BIO, BIO_R_CONNECT_ERROR);
  *ret = 0;
  return Step::kLeave;
}

Step connected(BIO *, BIO_CONNECT *, int *ret) {
  *ret = 1;
  return Step::kLeave;
}

// Indexed by state.
constexpr StepFn kSteps[] = {
    nullptr, before, get_addr, create_socket, connect_step, connected, blocked_connect, connect_error,
};
// This checks the length only: eight entries, with CONNECT_ERROR as 7. The order of the entries
// must be kept in line with the state numbers by hand.
static_assert(sizeof kSteps / sizeof kSteps[0] == BIO_CONN_S_CONNECT_ERROR + 1, "one step per state");

// Runs the connection until a state leaves; the info callback sees every
// state reached and has the last word.
int conn_state(BIO *b, BIO_CONNECT *c) {
  // A step that leaves without setting a result, as before() does when no name is set, yields -1.
  // A blocking connect whose first address answers goes BEFORE, GET_ADDR, CREATE_SOCKET, CONNECT,
  // OK; an info callback is told of OK twice, once when it is reached and once more with the
  // result 1 as the machine leaves.
  int ret = -1;
  for (;;) {
    const bool known = c->state >= 0 && c->state <= BIO_CONN_S_CONNECT_ERROR;
    // State 0 and numbers outside the table give a null step, which ends the loop instead of
    // indexing past the array.
    StepFn step = known ? kSteps[c->state] : nullptr;
    if (step == nullptr || step(b, c, &ret) == Step::kLeave) break;
    if (c->info_callback != nullptr) {
      ret = krvn_call(c->info_callback, b, static_cast<int>(c->state), ret);
      // A callback that returns 0 stops the machine at once. The state just reached is kept, so
      // the next call carries on from it.
      if (ret == 0) return 0;
    }
  }
  if (c->info_callback != nullptr) ret = krvn_call(c->info_callback, b, static_cast<int>(c->state), ret);
  return ret;
}

// Connects unless connected: the machine's result when it is not positive.
bool ensure_connected(BIO *b, BIO_CONNECT *c, int *ret) {
  // *ret is not written when the stream is connected already, so callers set it to 0 beforehand.
  if (c->state == BIO_CONN_S_OK) return true;
  *ret = conn_state(b, c);
  return *ret > 0;
}

// ---- the method ----

int conn_new(BIO *b) {
  b->init = 0;
  // 0 is a valid descriptor, so "no socket" has to be set explicitly.
  b->num = -1;
  b->flags = 0;
  // Zeroed memory makes the strings, the address list, the callback and the datagram stream start
  // out null, which conn_free and the first lookup rely on.
  auto *c = static_cast<BIO_CONNECT *>(KRVN_zalloc(sizeof(BIO_CONNECT)));
  if (c == nullptr) return 0;
  c->state = BIO_CONN_S_BEFORE;
  c->connect_family = BIO_FAMILY_IPANY;
  c->connect_sock_type = BSD_SOCK_STREAM;
  b->method_data = c;
  return 1;
}

int conn_free(BIO *b) {
  if (b == nullptr) return 0;
  BIO_CONNECT *c = data_of(b);
  if (c == nullptr) return 1;
  // The datagram stream works on this stream's socket, so it goes before the socket is closed. It
  // was made with BIO_NOCLOSE and leaves the descriptor open.
  BIO_free(c->dgram_bio);
  c->dgram_bio = nullptr;
  // Without the shutdown flag the socket stays open for whoever else holds it. close_socket reads
  // the state, so it must run before c is freed.
  if (b->shutdown) {
    close_socket(b, c);
    b->init = 0;
    b->flags = 0;
  }
  // The connection's own data goes whatever becomes of the socket.
  KRVN_free(c->param_hostname);
  KRVN_free(c->param_service);
  BIO_ADDRINFO_free(c->addr_first);
  KRVN_free(c);
  b->method_data = nullptr;
  return 1;
}

// Read and write go through the datagram stream when there is one, with its retry state.
template <class Io>
int through_dgram(BIO *b, BIO *dgram, Io io) {
  BIO_clear_retry_flags(b);
  const int ret = io(dgram);
  // Callers ask the connect stream, not the inner one, whether to retry, so the inner flags are
  // copied out after each call.
  BIO_set_flags(b, BIO_get_retry_flags(dgram));
  return ret;
}

int conn_read(BIO *b, char *out, int n) {
  BIO_CONNECT *c = data_of(b);
  int ret = 0;
  if (!ensure_connected(b, c, &ret)) return ret;
  if (c->dgram_bio != nullptr)
    return through_dgram(b, c->dgram_bio, [&](BIO *d) { return BIO_read(d, out, n); });
  // A null buffer makes the read a plain connect request: the result is the machine's positive one
  // if it has just connected, or 0 if it was connected before.
  if (out == nullptr) return ret;
  return bio_sock_read(b, out, n);
}

int conn_write(BIO *b, const char *in, int n) {
  BIO_CONNECT *c = data_of(b);
  int ret = 0;
  if (!ensure_connected(b, c, &ret)) return ret;
  if (c->dgram_bio != nullptr)
    return through_dgram(b, c->dgram_bio, [&](BIO *d) { return BIO_write(d, in, n); });
  return bio_sock_write(b, in, n);
}

int conn_puts(BIO *b, const char *text) { return conn_write(b, text, static_cast<int>(std::strlen(text))); }

int conn_gets(BIO *b, char *buf, int size) {
  KRVN_RAISE_RETURN_IF(buf == nullptr, ERR_LIB_BIO, ERR_R_PASSED_NULL_PARAMETER, -1);
  KRVN_RAISE_RETURN_IF(size <= 0, ERR_LIB_BIO, BIO_R_INVALID_ARGUMENT, -1);
  *buf = '\0';
  BIO_CONNECT *c = data_of(b);
  KRVN_RAISE_RETURN_IF(c == nullptr, ERR_LIB_BIO, ERR_R_PASSED_NULL_PARAMETER, -1);
  int ret = 0;
  if (!ensure_connected(b, c, &ret)) return ret;
  // Reading byte by byte would lose the rest of each datagram, so line reads are refused on a
  // datagram connection.
  KRVN_RAISE_RETURN_IF(c->dgram_bio != nullptr, ERR_LIB_BIO, ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED, -1);

  // One byte at a time, so nothing after the newline is taken from the socket.
  char *at = buf;
  // One byte is kept for the terminator. With size 4 and "abcdef" waiting, three reads store
  // "abc", the call returns 3 and "def" stays in the socket; with size 1 nothing is read.
  while (size-- > 1) {
    ret = bio_sock_read(b, at, 1);
    if (ret <= 0) break;
    if (*at++ == '\n') break;
  }
  *at = '\0';
  // A last line without a newline still counts: after "ab" and then end of stream the last read
  // gives 0, but the end-of-stream flag makes the result 2.
  return ret > 0 || (b->flags & BIO_FLAGS_IN_EOF) != 0 ? static_cast<int>(at - buf) : ret;
}

// The message calls, for a datagram connection only.
template <int (*Pass)(BIO *, BIO_MSG *, size_t, size_t, uint64_t, size_t *)>
int conn_mmsg(BIO *b, BIO_MSG *msg, size_t stride, size_t num_msg, uint64_t flags, size_t *msgs_processed) {
  *msgs_processed = 0;
  KRVN_RAISE_RETURN_IF(b == nullptr, ERR_LIB_BIO, ERR_R_PASSED_NULL_PARAMETER, 0);
  BIO_CONNECT *c = data_of(b);
  int ret = 0;
  // The machine may report -1, but the message calls signal failure as 0 and leave the count at 0.
  if (!ensure_connected(b, c, &ret)) return 0;
  KRVN_RAISE_RETURN_IF(c->dgram_bio == nullptr, ERR_LIB_BIO, ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED, 0);
  return Pass(c->dgram_bio, msg, stride, num_msg, flags, msgs_processed);
}

long set_connect(BIO *b, BIO_CONNECT *c, long which, void *ptr) {
  if (ptr == nullptr) return 1;
  b->init = 1;
  switch (which) {
    case 0: {
      // The text may carry a service too, which then replaces the one held.
      char *held_service = c->param_service;
      KRVN_free(c->param_hostname);
      c->param_hostname = nullptr;
      const int ret = BIO_parse_hostserv(static_cast<const char *>(ptr), &c->param_hostname, &c->param_service,
                                         BIO_PARSE_PRIO_HOST);
      // The old service is freed only if parsing replaced the pointer. If "80" is held, the text
      // "host:443" puts a new "443" in its place and "80" is freed; while the pointer is
      // unchanged, freeing it would leave the stream with a dangling service.
      if (held_service != c->param_service) KRVN_free(held_service);
      return ret;
    }
    case 1:
      KRVN_free(c->param_service);
      c->param_service = KRVN_strdup(static_cast<const char *>(ptr));
      return c->param_service != nullptr ? 1 : 0;
    case 2: {
      const auto *addr = static_cast<const BIO_ADDR *>(ptr);
      char *host = BIO_ADDR_hostname_string(addr, 1);
      char *service = BIO_ADDR_service_string(addr, 1);
      // Both strings are made before the old pair is touched, so a failure leaves the previous
      // host and service in place.
      if (host == nullptr || service == nullptr) {
        KRVN_free(host);
        KRVN_free(service);
        return 0;
      }
      KRVN_free(c->param_hostname);
      KRVN_free(c->param_service);
      c->param_hostname = host;
      c->param_service = service;
      drop_addresses(c);
      return 1;
    }
    case 3:
      c->connect_family = *static_cast<const int *>(ptr);
      return 1;
    default:
      return 0;
  }
}

// The strings and the address handed out still belong to the stream; they last only until it is
// given new ones, is reset or is freed.
long get_connect(BIO_CONNECT *c, long which, void *ptr) {
  switch (which) {
    case 0:
    case 1:
    case 2:
      if (ptr == nullptr) return 0;
      if (which == 2)
        *static_cast<const BIO_ADDR **>(ptr) = BIO_ADDRINFO_address(c->addr_iter);
      else
        *static_cast<const char **>(ptr) = which == 0 ? c->param_hostname : c->param_service;
      return 1;
    case 3:
      // Before a lookup this is the family asked for; afterwards it is that of the current
      // address, where a family other than IPv4 gives -1.
      if (c->addr_iter == nullptr) return c->connect_family;
      return BIO_ADDRINFO_family(c->addr_iter) == BSD_AF_INET ? BIO_FAMILY_IPV4 : -1;
    case 4:
      return c->connect_mode;
    default:
      return 0;
  }
}

long conn_ctrl(BIO *b, int cmd, long num, void *ptr) {
  BIO_CONNECT *c = data_of(b);
  switch (cmd) {
    case BIO_CTRL_RESET:
      // Host, service, mode and callback survive a reset, so the next I/O looks up and connects
      // afresh with the same settings. Success is reported as 0 here.
      c->state = BIO_CONN_S_BEFORE;
      close_socket(b, c);
      // The datagram stream over the closed socket goes with it.
      BIO_free(c->dgram_bio);
      c->dgram_bio = nullptr;
      drop_addresses(c);
      b->flags = 0;
      return 0;
    case BIO_C_DO_STATE_MACHINE:
      return c->state != BIO_CONN_S_OK ? conn_state(b, c) : 1;
    case BIO_C_GET_CONNECT:
      return get_connect(c, num, ptr);
    case BIO_C_SET_CONNECT:
      return set_connect(b, c, num, ptr);
    case BIO_C_SET_SOCK_TYPE:
      // The lookup and finish_connection both depend on the type, so it can change only before the
      // machine has started, or after a reset.
      if ((num != BSD_SOCK_STREAM && num != BSD_SOCK_DGRAM) || c->state != BIO_CONN_S_BEFORE) return 0;
      c->connect_sock_type = static_cast<int32_t>(num);
      return 1;
    case BIO_C_GET_SOCK_TYPE:
      return c->connect_sock_type;
    case BIO_C_GET_DGRAM_BIO:
      if (c->dgram_bio == nullptr || ptr == nullptr) return 0;
      *static_cast<BIO **>(ptr) = c->dgram_bio;
      return 1;
    case BIO_CTRL_DGRAM_GET_PEER:
    case BIO_CTRL_DGRAM_DETECT_PEER_ADDR: {
      if (c->state != BIO_CONN_S_OK) conn_state(b, c);  // as far as it gets
      const BIO_ADDR *peer = BIO_ADDRINFO_address(c->addr_iter);
      // The comparison relies on the numbering of the states: those below CREATE_SOCKET have no
      // current address yet.
      if (c->state < BIO_CONN_S_CREATE_SOCKET || peer == nullptr || ptr == nullptr || num < 0) return 0;
      const long size = static_cast<long>(BIO_ADDR_sockaddr_size(peer));
      // 0 or too large a number means the whole address: if it takes 16 bytes, 0 and 64 both copy
      // 16, while 4 copies only the first 4.
      if (num == 0 || num > size) num = size;
      std::memcpy(ptr, peer, static_cast<size_t>(num));
      return num;
    }
    case BIO_CTRL_GET_RPOLL_DESCRIPTOR:
    case BIO_CTRL_GET_WPOLL_DESCRIPTOR:
      if (c->state != BIO_CONN_S_OK) conn_state(b, c);
      // The descriptor is given out while a connect is still pending too, so a non-blocking caller
      // can wait on it.
      return c->state >= BIO_CONN_S_CREATE_SOCKET ? bio_sock_poll_descriptor(b->num, ptr) : 0;
    case BIO_C_SET_CONNECT_MODE:
      // The whole mode is replaced, including a non-blocking bit set earlier through
      // BIO_C_SET_NBIO, so the order of the two commands matters.
      c->connect_mode = static_cast<int32_t>(num);
      c->tfo_first = (num & BIO_SOCK_TFO) != 0 ? 1 : 0;
      return 1;
    case BIO_C_SET_NBIO:
      if (num != 0)
        c->connect_mode |= BIO_SOCK_NONBLOCK;
      else
        c->connect_mode &= ~BIO_SOCK_NONBLOCK;
      return c->dgram_bio != nullptr ? BIO_set_nbio(c->dgram_bio, num) : 1;
    case BIO_CTRL_DUP: {
      BIO *copy = static_cast<BIO *>(ptr);
      if (copy == nullptr) return 0;
      // The copy receives settings but no socket and no resolved addresses, so it makes a
      // connection of its own.
      if (c->param_hostname != nullptr) BIO_set_conn_hostname(copy, c->param_hostname);
      if (c->param_service != nullptr) BIO_set_conn_port(copy, c->param_service);
      BIO_set_conn_ip_family(copy, c->connect_family);
      BIO_set_conn_mode(copy, c->connect_mode);
      BIO_set_info_callback(copy, c->info_callback);
      return 1;
    }
    case BIO_CTRL_GET_CALLBACK:
      if (ptr == nullptr) return 0;
      *static_cast<BIO_info_cb **>(ptr) = c->info_callback;
      return 1;
    default:
      return bio_sock_ctrl_common(b, cmd, num, ptr);
  }
}

long conn_callback_ctrl(BIO *b, int cmd, BIO_info_cb *fp) {
  if (cmd != BIO_CTRL_SET_CALLBACK) return 0;
  // A null fp turns the reports off, as conn_state tests the pointer before each call.
  data_of(b)->info_callback = fp;
  return 1;
}

constexpr BIO_METHOD kConnectMethod = {
    BIO_TYPE_CONNECT,
    "socket connect",
    bwrite_conv,
    conn_write,
    bread_conv,
    conn_read,
    conn_puts,
    conn_gets,
    conn_ctrl,
    conn_new,
    conn_free,
    conn_callback_ctrl,
    conn_mmsg<BIO_sendmmsg>,
    conn_mmsg<BIO_recvmmsg>,
};

}  // namespace

extern "C" {

const BIO_METHOD *BIO_s_connect(void) { return &kConnectMethod; }

// Nothing is resolved or connected here; that waits for the first I/O or an explicit handshake.
// Text that cannot be parsed frees the new stream and gives null.
BIO *BIO_new_connect(const char *host_port) {
  BIO *b = BIO_new(BIO_s_connect());
  if (b == nullptr) return nullptr;
  if (BIO_set_conn_hostname(b, host_port) <= 0) {
    BIO_free(b);
    return nullptr;
  }
  return b;
}

}  // extern "C"
