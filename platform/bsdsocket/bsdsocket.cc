// The task's socket library over the host's sockets: BSD values in, host
// calls, BSD values out. Error numbers go to the task's errno address.
#include "platform/bsdsocket/bsdsocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/common/fault.h"
#include "platform/common/system_libs.h"
#include "platform/common/tags.h"

namespace {

constexpr int kMaxAddrs = 8;

struct TaskState {
  LONG *errno_ptr;
  LONG own_errno;
  ULONG break_mask;
  // Answer storage of the look-ups, overwritten by the next one.
  bsd_hostent host;
  char host_name[256];
  unsigned char host_addr[kMaxAddrs][4];
  char *host_addr_list[kMaxAddrs + 1];
  char *no_aliases[1];
  bsd_servent serv;
  char serv_name[32];
  char serv_proto[8];
  char ntoa[16];
};

thread_local TaskState t_state;

// Names a test gave their addresses, for every task.
struct FixedHost {
  char name[64];
  int count;
  unsigned char addr[kMaxAddrs][4];
};
constexpr int kMaxFixedHosts = 8;
FixedHost g_fixed_hosts[kMaxFixedHosts];

const FixedHost *fixed_host(const char *name) {
  for (const FixedHost &h : g_fixed_hosts)
    if (h.count > 0 && std::strcmp(h.name, name) == 0) return &h;
  return nullptr;
}

void set_errno(LONG value) {
  t_state.own_errno = value;
  if (t_state.errno_ptr != nullptr) *t_state.errno_ptr = value;
}

LONG fail(LONG bsd_errno) {
  set_errno(bsd_errno);
  return -1;
}

LONG fail_host() { return fail(qx_bsdsocket_errno_from_host(errno)); }

struct ErrnoPair {
  int host;
  LONG bsd;
};

const ErrnoPair kErrnos[] = {
    {EPERM, BSD_EPERM},
    {ENOENT, BSD_ENOENT},
    {EINTR, BSD_EINTR},
    {EIO, BSD_EIO},
    {EBADF, BSD_EBADF},
    {ENOMEM, BSD_ENOMEM},
    {EACCES, BSD_EACCES},
    {EFAULT, BSD_EFAULT},
    {EINVAL, BSD_EINVAL},
    {ENFILE, BSD_ENFILE},
    {EMFILE, BSD_EMFILE},
    {ENOSPC, BSD_ENOSPC},
    {EPIPE, BSD_EPIPE},
    {EAGAIN, BSD_EAGAIN},
    {EWOULDBLOCK, BSD_EWOULDBLOCK},
    {EINPROGRESS, BSD_EINPROGRESS},
    {EALREADY, BSD_EALREADY},
    {ENOTSOCK, BSD_ENOTSOCK},
    {EDESTADDRREQ, BSD_EDESTADDRREQ},
    {EMSGSIZE, BSD_EMSGSIZE},
    {EPROTOTYPE, BSD_EPROTOTYPE},
    {ENOPROTOOPT, BSD_ENOPROTOOPT},
    {EPROTONOSUPPORT, BSD_EPROTONOSUPPORT},
    {ESOCKTNOSUPPORT, BSD_ESOCKTNOSUPPORT},
    {EOPNOTSUPP, BSD_EOPNOTSUPP},
    {EPFNOSUPPORT, BSD_EPFNOSUPPORT},
    {EAFNOSUPPORT, BSD_EAFNOSUPPORT},
    {EADDRINUSE, BSD_EADDRINUSE},
    {EADDRNOTAVAIL, BSD_EADDRNOTAVAIL},
    {ENETDOWN, BSD_ENETDOWN},
    {ENETUNREACH, BSD_ENETUNREACH},
    {ENETRESET, BSD_ENETRESET},
    {ECONNABORTED, BSD_ECONNABORTED},
    {ECONNRESET, BSD_ECONNRESET},
    {ENOBUFS, BSD_ENOBUFS},
    {EISCONN, BSD_EISCONN},
    {ENOTCONN, BSD_ENOTCONN},
    {ESHUTDOWN, BSD_ESHUTDOWN},
    {ETOOMANYREFS, BSD_ETOOMANYREFS},
    {ETIMEDOUT, BSD_ETIMEDOUT},
    {ECONNREFUSED, BSD_ECONNREFUSED},
    {ELOOP, BSD_ELOOP},
    {ENAMETOOLONG, BSD_ENAMETOOLONG},
    {EHOSTDOWN, BSD_EHOSTDOWN},
    {EHOSTUNREACH, BSD_EHOSTUNREACH},
};

// ---- addresses ----

// A BSD IPv4 address to the host's; false with the error number set.
bool to_host(const bsd_sockaddr *from, bsd_socklen_t len, sockaddr_in *to) {
  if (from == nullptr) return fail(BSD_EFAULT), false;
  if (len < sizeof(bsd_sockaddr_in)) return fail(BSD_EINVAL), false;
  const auto *in = reinterpret_cast<const bsd_sockaddr_in *>(from);
  if (in->sin_family != BSD_AF_INET) return fail(BSD_EAFNOSUPPORT), false;
  std::memset(to, 0, sizeof *to);
  to->sin_family = AF_INET;
  std::memcpy(&to->sin_port, in->sin_port, 2);  // both sides keep network order
  std::memcpy(&to->sin_addr.s_addr, in->sin_addr, 4);
  return true;
}

// The host's address into the caller's record, cut to its capacity as BSD does.
void to_bsd(const sockaddr_in &from, bsd_sockaddr *to, bsd_socklen_t *len) {
  if (to == nullptr || len == nullptr) return;
  bsd_sockaddr_in out{};
  out.sin_len = sizeof out;
  out.sin_family = BSD_AF_INET;
  std::memcpy(out.sin_port, &from.sin_port, 2);
  std::memcpy(out.sin_addr, &from.sin_addr.s_addr, 4);
  bsd_socklen_t n = *len < sizeof out ? *len : static_cast<bsd_socklen_t>(sizeof out);
  std::memcpy(to, &out, n);
  *len = sizeof out;
}

bool msg_flags(LONG bsd, int *host) {
  struct Bit {
    LONG bsd;
    int host;
  };
  static constexpr Bit kBits[] = {{BSD_MSG_OOB, MSG_OOB},
                                  {BSD_MSG_PEEK, MSG_PEEK},
                                  {BSD_MSG_DONTROUTE, MSG_DONTROUTE},
                                  {BSD_MSG_WAITALL, MSG_WAITALL},
                                  {BSD_MSG_DONTWAIT, MSG_DONTWAIT}};
  *host = 0;
  for (const Bit &b : kBits)
    if (bsd & b.bsd) {
      *host |= b.host;
      bsd &= ~b.bsd;
    }
  if (bsd != 0) return fail(BSD_EINVAL), false;
  return true;
}

// ---- options ----

enum class OptKind { kInt, kTime, kLinger, kError, kType };

struct Option {
  LONG level;
  LONG name;
  int host_level;
  int host_name;
  OptKind kind;
};

const Option kOptions[] = {
    {BSD_SOL_SOCKET, BSD_SO_DEBUG, SOL_SOCKET, SO_DEBUG, OptKind::kInt},
    {BSD_SOL_SOCKET, BSD_SO_ACCEPTCONN, SOL_SOCKET, SO_ACCEPTCONN, OptKind::kInt},
    {BSD_SOL_SOCKET, BSD_SO_REUSEADDR, SOL_SOCKET, SO_REUSEADDR, OptKind::kInt},
    {BSD_SOL_SOCKET, BSD_SO_KEEPALIVE, SOL_SOCKET, SO_KEEPALIVE, OptKind::kInt},
    {BSD_SOL_SOCKET, BSD_SO_DONTROUTE, SOL_SOCKET, SO_DONTROUTE, OptKind::kInt},
    {BSD_SOL_SOCKET, BSD_SO_BROADCAST, SOL_SOCKET, SO_BROADCAST, OptKind::kInt},
    {BSD_SOL_SOCKET, BSD_SO_LINGER, SOL_SOCKET, SO_LINGER, OptKind::kLinger},
    {BSD_SOL_SOCKET, BSD_SO_OOBINLINE, SOL_SOCKET, SO_OOBINLINE, OptKind::kInt},
    {BSD_SOL_SOCKET, BSD_SO_SNDBUF, SOL_SOCKET, SO_SNDBUF, OptKind::kInt},
    {BSD_SOL_SOCKET, BSD_SO_RCVBUF, SOL_SOCKET, SO_RCVBUF, OptKind::kInt},
    {BSD_SOL_SOCKET, BSD_SO_SNDLOWAT, SOL_SOCKET, SO_SNDLOWAT, OptKind::kInt},
    {BSD_SOL_SOCKET, BSD_SO_RCVLOWAT, SOL_SOCKET, SO_RCVLOWAT, OptKind::kInt},
    {BSD_SOL_SOCKET, BSD_SO_SNDTIMEO, SOL_SOCKET, SO_SNDTIMEO, OptKind::kTime},
    {BSD_SOL_SOCKET, BSD_SO_RCVTIMEO, SOL_SOCKET, SO_RCVTIMEO, OptKind::kTime},
    {BSD_SOL_SOCKET, BSD_SO_ERROR, SOL_SOCKET, SO_ERROR, OptKind::kError},
    {BSD_SOL_SOCKET, BSD_SO_TYPE, SOL_SOCKET, SO_TYPE, OptKind::kType},
    {BSD_IPPROTO_TCP, BSD_TCP_NODELAY, IPPROTO_TCP, TCP_NODELAY, OptKind::kInt},
    {BSD_IPPROTO_IP, BSD_IP_TOS, IPPROTO_IP, IP_TOS, OptKind::kInt},
    {BSD_IPPROTO_IP, BSD_IP_TTL, IPPROTO_IP, IP_TTL, OptKind::kInt},
};

const Option *find_option(LONG level, LONG name) {
  for (const Option &o : kOptions)
    if (o.level == level && o.name == name) return &o;
  return nullptr;
}

bsd_socklen_t bsd_size(OptKind kind) {
  switch (kind) {
    case OptKind::kTime:
      return sizeof(bsd_timeval);
    case OptKind::kLinger:
      return sizeof(bsd_linger);
    default:
      return sizeof(int32_t);
  }
}

LONG socket_type_to_bsd(int host) {
  switch (host) {
    case SOCK_STREAM:
      return BSD_SOCK_STREAM;
    case SOCK_DGRAM:
      return BSD_SOCK_DGRAM;
    case SOCK_RAW:
      return BSD_SOCK_RAW;
    default:
      return host;
  }
}

// ---- the calls ----

LONG sock_socket(SocketIFace *, LONG domain, LONG type, LONG protocol) {
  if (qx_fault_hit("bsdsocket.socket")) return fail(BSD_ENOBUFS);
  if (domain != BSD_AF_INET) return fail(BSD_EAFNOSUPPORT);
  int host_type;
  switch (type) {
    case BSD_SOCK_STREAM:
      host_type = SOCK_STREAM;
      break;
    case BSD_SOCK_DGRAM:
      host_type = SOCK_DGRAM;
      break;
    case BSD_SOCK_RAW:
      host_type = SOCK_RAW;
      break;
    default:
      return fail(BSD_ESOCKTNOSUPPORT);
  }
  int fd = ::socket(AF_INET, host_type | SOCK_CLOEXEC, protocol);
  if (fd < 0) return fail_host();
  if (fd >= BSD_FD_SETSIZE) {  // callers' descriptor sets could not hold it
    ::close(fd);
    return fail(BSD_EMFILE);
  }
  return fd;
}

LONG sock_bind(SocketIFace *, LONG s, const bsd_sockaddr *name, bsd_socklen_t len) {
  if (qx_fault_hit("bsdsocket.bind")) return fail(BSD_EADDRINUSE);
  sockaddr_in a;
  if (!to_host(name, len, &a)) return -1;
  return ::bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 ? 0 : fail_host();
}

LONG sock_listen(SocketIFace *, LONG s, LONG backlog) {
  if (qx_fault_hit("bsdsocket.listen")) return fail(BSD_EOPNOTSUPP);
  return ::listen(s, backlog) == 0 ? 0 : fail_host();
}

LONG sock_accept(SocketIFace *, LONG s, bsd_sockaddr *addr, bsd_socklen_t *len) {
  if (qx_fault_hit("bsdsocket.accept")) return fail(BSD_ECONNABORTED);
  sockaddr_in a{};
  socklen_t n = sizeof a;
  int fd = ::accept4(s, reinterpret_cast<sockaddr *>(&a), &n, SOCK_CLOEXEC);
  if (fd < 0) return fail_host();
  if (fd >= BSD_FD_SETSIZE) {
    ::close(fd);
    return fail(BSD_EMFILE);
  }
  to_bsd(a, addr, len);
  return fd;
}

LONG sock_connect(SocketIFace *, LONG s, const bsd_sockaddr *name, bsd_socklen_t len) {
  if (qx_fault_hit("bsdsocket.connect")) return fail(BSD_ECONNREFUSED);
  sockaddr_in a;
  if (!to_host(name, len, &a)) return -1;
  return ::connect(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 ? 0 : fail_host();
}

LONG sock_sendto(SocketIFace *, LONG s, const void *msg, LONG len, LONG flags, const bsd_sockaddr *to,
                 bsd_socklen_t tolen) {
  if (qx_fault_hit("bsdsocket.sendto")) return fail(BSD_ENOBUFS);
  if (len < 0) return fail(BSD_EINVAL);
  int hf;
  if (!msg_flags(flags, &hf)) return -1;
  sockaddr_in a;
  const sockaddr *dest = nullptr;
  socklen_t dest_len = 0;
  if (to != nullptr) {
    if (!to_host(to, tolen, &a)) return -1;
    dest = reinterpret_cast<const sockaddr *>(&a);
    dest_len = sizeof a;
  }
  // A peer that went away is an error number, never a signal that ends the program.
  ssize_t n = ::sendto(s, msg, static_cast<size_t>(len), hf | MSG_NOSIGNAL, dest, dest_len);
  return n < 0 ? fail_host() : static_cast<LONG>(n);
}

LONG sock_send(SocketIFace *self, LONG s, const void *msg, LONG len, LONG flags) {
  return sock_sendto(self, s, msg, len, flags, nullptr, 0);
}

LONG sock_recvfrom(SocketIFace *, LONG s, void *buf, LONG len, LONG flags, bsd_sockaddr *from,
                   bsd_socklen_t *fromlen) {
  if (qx_fault_hit("bsdsocket.recvfrom")) return fail(BSD_ECONNRESET);
  if (len < 0) return fail(BSD_EINVAL);
  int hf;
  if (!msg_flags(flags, &hf)) return -1;
  sockaddr_in a{};
  socklen_t n = sizeof a;
  ssize_t got = ::recvfrom(s, buf, static_cast<size_t>(len), hf, reinterpret_cast<sockaddr *>(&a), &n);
  if (got < 0) return fail_host();
  if (from != nullptr && fromlen != nullptr) {
    if (n >= sizeof a && a.sin_family == AF_INET)
      to_bsd(a, from, fromlen);
    else
      *fromlen = 0;  // a connected stream names no sender
  }
  return static_cast<LONG>(got);
}

LONG sock_recv(SocketIFace *self, LONG s, void *buf, LONG len, LONG flags) {
  return sock_recvfrom(self, s, buf, len, flags, nullptr, nullptr);
}

LONG sock_shutdown(SocketIFace *, LONG s, LONG how) {
  if (qx_fault_hit("bsdsocket.shutdown")) return fail(BSD_ENOTCONN);
  int h = how == BSD_SHUT_RD ? SHUT_RD : how == BSD_SHUT_WR ? SHUT_WR : how == BSD_SHUT_RDWR ? SHUT_RDWR : -1;
  if (h < 0) return fail(BSD_EINVAL);
  return ::shutdown(s, h) == 0 ? 0 : fail_host();
}

LONG sock_setsockopt(SocketIFace *, LONG s, LONG level, LONG name, const void *val, bsd_socklen_t len) {
  if (qx_fault_hit("bsdsocket.setsockopt")) return fail(BSD_ENOBUFS);
  const Option *o = find_option(level, name);
  if (o == nullptr || o->kind == OptKind::kError || o->kind == OptKind::kType) return fail(BSD_ENOPROTOOPT);
  if (val == nullptr) return fail(BSD_EFAULT);
  if (len < bsd_size(o->kind)) return fail(BSD_EINVAL);
  int r;
  if (o->kind == OptKind::kTime) {
    bsd_timeval tv;
    std::memcpy(&tv, val, sizeof tv);
    if (tv.tv_sec < 0 || tv.tv_usec < 0 || tv.tv_usec >= 1000000) return fail(BSD_EINVAL);
    timeval h{tv.tv_sec, tv.tv_usec};
    r = ::setsockopt(s, o->host_level, o->host_name, &h, sizeof h);
  } else if (o->kind == OptKind::kLinger) {
    bsd_linger l;
    std::memcpy(&l, val, sizeof l);
    linger h{l.l_onoff, l.l_linger};
    r = ::setsockopt(s, o->host_level, o->host_name, &h, sizeof h);
  } else {
    int32_t v;
    std::memcpy(&v, val, sizeof v);
    int h = v;
    r = ::setsockopt(s, o->host_level, o->host_name, &h, sizeof h);
  }
  return r == 0 ? 0 : fail_host();
}

LONG sock_getsockopt(SocketIFace *, LONG s, LONG level, LONG name, void *val, bsd_socklen_t *len) {
  if (qx_fault_hit("bsdsocket.getsockopt")) return fail(BSD_ENOBUFS);
  const Option *o = find_option(level, name);
  if (o == nullptr) return fail(BSD_ENOPROTOOPT);
  if (val == nullptr || len == nullptr) return fail(BSD_EFAULT);
  const bsd_socklen_t need = bsd_size(o->kind);
  if (*len < need) return fail(BSD_EINVAL);
  if (o->kind == OptKind::kTime) {
    timeval h{};
    socklen_t n = sizeof h;
    if (::getsockopt(s, o->host_level, o->host_name, &h, &n) != 0) return fail_host();
    bsd_timeval tv{static_cast<int32_t>(h.tv_sec), static_cast<int32_t>(h.tv_usec)};
    std::memcpy(val, &tv, sizeof tv);
  } else if (o->kind == OptKind::kLinger) {
    linger h{};
    socklen_t n = sizeof h;
    if (::getsockopt(s, o->host_level, o->host_name, &h, &n) != 0) return fail_host();
    bsd_linger l{h.l_onoff, h.l_linger};
    std::memcpy(val, &l, sizeof l);
  } else {
    int h = 0;
    socklen_t n = sizeof h;
    if (::getsockopt(s, o->host_level, o->host_name, &h, &n) != 0) return fail_host();
    int32_t v = h;
    if (o->kind == OptKind::kError) v = qx_bsdsocket_errno_from_host(h);
    if (o->kind == OptKind::kType) v = socket_type_to_bsd(h);
    std::memcpy(val, &v, sizeof v);
  }
  *len = need;
  return 0;
}

template <int (*Query)(int, sockaddr *, socklen_t *)>
LONG sock_name(LONG s, bsd_sockaddr *name, bsd_socklen_t *len) {
  if (name == nullptr || len == nullptr) return fail(BSD_EFAULT);
  sockaddr_in a{};
  socklen_t n = sizeof a;
  if (Query(s, reinterpret_cast<sockaddr *>(&a), &n) != 0) return fail_host();
  to_bsd(a, name, len);
  return 0;
}

LONG sock_getsockname(SocketIFace *, LONG s, bsd_sockaddr *name, bsd_socklen_t *len) {
  if (qx_fault_hit("bsdsocket.getsockname")) return fail(BSD_ENOBUFS);
  return sock_name<::getsockname>(s, name, len);
}

LONG sock_getpeername(SocketIFace *, LONG s, bsd_sockaddr *name, bsd_socklen_t *len) {
  if (qx_fault_hit("bsdsocket.getpeername")) return fail(BSD_ENOBUFS);
  return sock_name<::getpeername>(s, name, len);
}

LONG sock_ioctl(SocketIFace *, LONG d, ULONG request, APTR argp) {
  if (qx_fault_hit("bsdsocket.IoctlSocket")) return fail(BSD_EINVAL);
  if (argp == nullptr) return fail(BSD_EFAULT);
  if (request == BSD_FIONBIO) {
    int32_t on;
    std::memcpy(&on, argp, sizeof on);
    int flags = ::fcntl(d, F_GETFL);
    if (flags < 0) return fail_host();
    flags = on != 0 ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
    return ::fcntl(d, F_SETFL, flags) == 0 ? 0 : fail_host();
  }
  if (request == BSD_FIONREAD) {
    int n = 0;
    if (::ioctl(d, FIONREAD, &n) != 0) return fail_host();
    int32_t v = n;
    std::memcpy(argp, &v, sizeof v);
    return 0;
  }
  return fail(BSD_EINVAL);
}

LONG sock_close(SocketIFace *, LONG d) {
  if (qx_fault_hit("bsdsocket.CloseSocket")) return fail(BSD_EBADF);
  return ::close(d) == 0 ? 0 : fail_host();
}

LONG sock_wait_select(SocketIFace *, LONG nfds, bsd_fd_set *rd, bsd_fd_set *wr, bsd_fd_set *ex,
                      bsd_timeval *timeout, ULONG *signals) {
  if (signals != nullptr) *signals = 0;  // no signal ever arrives here
  if (qx_fault_hit("bsdsocket.WaitSelect")) return fail(BSD_EINTR);
  if (nfds < 0) return fail(BSD_EINVAL);
  if (nfds > BSD_FD_SETSIZE) nfds = BSD_FD_SETSIZE;
  int ms = -1;
  if (timeout != nullptr) {
    if (timeout->tv_sec < 0 || timeout->tv_usec < 0 || timeout->tv_usec >= 1000000) return fail(BSD_EINVAL);
    long long total = static_cast<long long>(timeout->tv_sec) * 1000 + (timeout->tv_usec + 999) / 1000;
    ms = total > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(total);
  }
  pollfd fds[BSD_FD_SETSIZE];
  int count = 0;
  for (LONG d = 0; d < nfds; ++d) {
    short ev = 0;
    if (rd != nullptr && BSD_FD_ISSET(d, rd)) ev |= POLLIN;
    if (wr != nullptr && BSD_FD_ISSET(d, wr)) ev |= POLLOUT;
    if (ex != nullptr && BSD_FD_ISSET(d, ex)) ev |= POLLPRI;
    if (ev != 0) fds[count++] = pollfd{d, ev, 0};
  }
  int r;
  do {
    r = ::poll(fds, static_cast<nfds_t>(count), ms);
  } while (r < 0 && errno == EINTR);
  if (r < 0) return fail_host();
  for (int i = 0; i < count; ++i)
    if (fds[i].revents & POLLNVAL) return fail(BSD_EBADF);
  if (rd != nullptr) BSD_FD_ZERO(rd);
  if (wr != nullptr) BSD_FD_ZERO(wr);
  if (ex != nullptr) BSD_FD_ZERO(ex);
  LONG ready = 0;
  for (int i = 0; i < count; ++i) {
    const short asked = fds[i].events, got = fds[i].revents;
    // As with select, a socket in error or hung up reads and writes at once.
    const bool broken = (got & (POLLERR | POLLHUP)) != 0;
    if ((asked & POLLIN) && ((got & POLLIN) || broken)) BSD_FD_SET(fds[i].fd, rd), ++ready;
    if ((asked & POLLOUT) && ((got & POLLOUT) || broken)) BSD_FD_SET(fds[i].fd, wr), ++ready;
    if ((asked & POLLPRI) && (got & POLLPRI)) BSD_FD_SET(fds[i].fd, ex), ++ready;
  }
  return ready;
}

bsd_hostent *sock_gethostbyname(SocketIFace *, CONST_STRPTR name) {
  if (qx_fault_hit("bsdsocket.gethostbyname")) return nullptr;
  if (name == nullptr || std::strlen(name) >= sizeof t_state.host_name) return nullptr;
  TaskState &st = t_state;
  int n = 0;
  in_addr numeric{};
  if (const FixedHost *fixed = fixed_host(name); fixed != nullptr) {
    for (; n < fixed->count; ++n) std::memcpy(st.host_addr[n], fixed->addr[n], 4);
  } else if (::inet_pton(AF_INET, name, &numeric) == 1) {
    std::memcpy(st.host_addr[n++], &numeric.s_addr, 4);
  } else {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *res = nullptr;
    if (::getaddrinfo(name, nullptr, &hints, &res) != 0) return nullptr;
    for (addrinfo *ai = res; ai != nullptr && n < kMaxAddrs; ai = ai->ai_next) {
      if (ai->ai_family != AF_INET || ai->ai_addrlen < sizeof(sockaddr_in)) continue;
      const auto *sin = reinterpret_cast<const sockaddr_in *>(ai->ai_addr);
      bool seen = false;
      for (int i = 0; i < n; ++i) seen = seen || std::memcmp(st.host_addr[i], &sin->sin_addr.s_addr, 4) == 0;
      if (!seen) std::memcpy(st.host_addr[n++], &sin->sin_addr.s_addr, 4);
    }
    ::freeaddrinfo(res);
    if (n == 0) return nullptr;
  }
  std::snprintf(st.host_name, sizeof st.host_name, "%s", name);
  for (int i = 0; i < n; ++i) st.host_addr_list[i] = reinterpret_cast<char *>(st.host_addr[i]);
  st.host_addr_list[n] = nullptr;
  st.no_aliases[0] = nullptr;
  st.host = bsd_hostent{st.host_name, st.no_aliases, BSD_AF_INET, 4, st.host_addr_list};
  return &st.host;
}

struct Service {
  const char *name;
  int32_t port;
  bool tcp, udp;
};

// The services the stand-in knows; a fixed list keeps answers the same on every machine.
const Service kServices[] = {
    {"echo", 7, true, true},      {"ftp", 21, true, false},    {"ssh", 22, true, false},
    {"telnet", 23, true, false},  {"smtp", 25, true, false},   {"domain", 53, true, true},
    {"http", 80, true, false},    {"www", 80, true, false},    {"pop3", 110, true, false},
    {"ntp", 123, false, true},    {"imap", 143, true, false},  {"ldap", 389, true, false},
    {"https", 443, true, true},   {"submission", 587, true, false}, {"ldaps", 636, true, false},
    {"imaps", 993, true, false},  {"pop3s", 995, true, false},
};

bsd_servent *sock_getservbyname(SocketIFace *, CONST_STRPTR name, CONST_STRPTR proto) {
  if (qx_fault_hit("bsdsocket.getservbyname")) return nullptr;
  if (name == nullptr) return nullptr;
  const bool any = proto == nullptr;
  const bool tcp = !any && std::strcmp(proto, "tcp") == 0;
  const bool udp = !any && std::strcmp(proto, "udp") == 0;
  if (!any && !tcp && !udp) return nullptr;
  for (const Service &s : kServices) {
    if (std::strcmp(s.name, name) != 0) continue;
    if ((tcp && !s.tcp) || (udp && !s.udp)) continue;
    TaskState &st = t_state;
    std::snprintf(st.serv_name, sizeof st.serv_name, "%s", s.name);
    std::snprintf(st.serv_proto, sizeof st.serv_proto, "%s", (tcp || (any && s.tcp)) ? "tcp" : "udp");
    st.no_aliases[0] = nullptr;
    st.serv = bsd_servent{st.serv_name, st.no_aliases, s.port, st.serv_proto};
    return &st.serv;
  }
  return nullptr;
}

STRPTR sock_ntoa(SocketIFace *, ULONG in) {
  std::snprintf(t_state.ntoa, sizeof t_state.ntoa, "%u.%u.%u.%u", (in >> 24) & 0xFFu, (in >> 16) & 0xFFu,
                (in >> 8) & 0xFFu, in & 0xFFu);
  return t_state.ntoa;
}

LONG sock_base_tags(SocketIFace *, const TagItem *tags) {
  if (qx_fault_hit("bsdsocket.SocketBaseTagList")) return 1;
  const TagItem *cur = tags;
  LONG position = 0;
  while (TagItem *t = qx_next_tag(&cur)) {
    ++position;
    switch (t->ti_Tag) {
      case SBTM_SETVAL(SBTC_ERRNOLONGPTR):
        t_state.errno_ptr = reinterpret_cast<LONG *>(t->ti_Data);
        break;
      case SBTM_GETVAL(SBTC_ERRNOLONGPTR):
        *reinterpret_cast<LONG **>(t->ti_Data) = t_state.errno_ptr;
        break;
      case SBTM_SETVAL(SBTC_BREAKMASK):
        t_state.break_mask = static_cast<ULONG>(t->ti_Data);
        break;
      case SBTM_GETVAL(SBTC_BREAKMASK):
        *reinterpret_cast<ULONG *>(t->ti_Data) = t_state.break_mask;
        break;
      case SBTM_SETVAL(SBTC_ERRNO):
        set_errno(static_cast<LONG>(t->ti_Data));
        break;
      case SBTM_GETVAL(SBTC_ERRNO):
        *reinterpret_cast<LONG *>(t->ti_Data) = t_state.own_errno;
        break;
      default:
        return position;
    }
  }
  return 0;
}

SocketIFace g_isocket = {QX_IFACE_STD_INIT(SocketIFace, "main"),
                         sock_socket,
                         sock_bind,
                         sock_listen,
                         sock_accept,
                         sock_connect,
                         sock_sendto,
                         sock_send,
                         sock_recvfrom,
                         sock_recv,
                         sock_shutdown,
                         sock_setsockopt,
                         sock_getsockopt,
                         sock_getsockname,
                         sock_getpeername,
                         sock_ioctl,
                         sock_close,
                         sock_wait_select,
                         sock_gethostbyname,
                         sock_getservbyname,
                         sock_ntoa,
                         sock_base_tags};

}  // namespace

extern "C" {

struct Interface *qx_bsdsocket_main_iface(void) { return reinterpret_cast<Interface *>(&g_isocket); }

LONG *qx_bsdsocket_errno_ptr(void) { return t_state.errno_ptr; }
ULONG qx_bsdsocket_break_mask(void) { return t_state.break_mask; }
void qx_bsdsocket_reset_task(void) {
  t_state.errno_ptr = nullptr;
  t_state.own_errno = 0;
  t_state.break_mask = 0;
}

int qx_bsdsocket_set_host(const char *name, const unsigned char *addresses, int count) {
  if (name == nullptr || std::strlen(name) >= sizeof g_fixed_hosts[0].name || count < 0 || count > kMaxAddrs)
    return 0;
  FixedHost *slot = nullptr;
  for (FixedHost &h : g_fixed_hosts)
    if (h.count > 0 && std::strcmp(h.name, name) == 0) slot = &h;
  if (slot == nullptr && count == 0) return 1;
  for (FixedHost &h : g_fixed_hosts)
    if (slot == nullptr && h.count == 0) slot = &h;
  if (slot == nullptr) return 0;
  std::snprintf(slot->name, sizeof slot->name, "%s", name);
  slot->count = count;
  if (count > 0) std::memcpy(slot->addr, addresses, static_cast<size_t>(count) * 4);
  return 1;
}

LONG qx_bsdsocket_errno_from_host(int host_errno) {
  if (host_errno == 0) return 0;
  for (const ErrnoPair &p : kErrnos)
    if (p.host == host_errno) return p.bsd;
  return BSD_EIO;
}

}  // extern "C"
