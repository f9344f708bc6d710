// Socket operations over the calling task's socket library: each failed
// call is recorded with the system's error number and the call's name,
// then with the stream reason. Nothing is retried here.
#include <cstring>

#include "include/internal/bio.h"
#include "include/internal/bio_sock.h"
#include "include/internal/err.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/err.h"

namespace {

// Boolean options are always a 32-bit 1.
bool set_option(int sock, int32_t level, int32_t option) {
  const int32_t on = 1;
  return krvn::rt::setsockopt(sock, level, option, &on, sizeof on) == 0;
}

// Keep-alive and no-delay as the option bits ask, for connecting and listening sockets.
int set_stream_options(int sock, int options) {
  if ((options & BIO_SOCK_KEEPALIVE) != 0 && !set_option(sock, BSD_SOL_SOCKET, BSD_SO_KEEPALIVE)) {
    KRVN_SOCK_RAISE("setsockopt()");
    KRVN_RAISE_RETURN(ERR_LIB_BIO, BIO_R_UNABLE_TO_KEEPALIVE, 0);
  }
  if ((options & BIO_SOCK_NODELAY) != 0 && !set_option(sock, BSD_IPPROTO_TCP, BSD_TCP_NODELAY)) {
    KRVN_SOCK_RAISE("setsockopt()");
    KRVN_RAISE_RETURN(ERR_LIB_BIO, BIO_R_UNABLE_TO_NODELAY, 0);
  }
  return 1;
}

// Waits in the socket library until the socket reads (or writes) or the
// time-out (null: none) passes.
int wait_on(int fd, int for_read, bsd_timeval *timeout) {
  bsd_fd_set set;
  BSD_FD_ZERO(&set);
  BSD_FD_SET(fd, &set);
  return krvn::rt::select(fd + 1, for_read ? &set : nullptr, for_read ? nullptr : &set, nullptr, timeout);
}

}  // namespace

extern "C" {

int BIO_sock_init(void) { return 1; }

void bio_sock_cleanup(void) {}

int BIO_sock_non_fatal_error(int error) {
  switch (error) {
    case BSD_EINTR:
    case BSD_EWOULDBLOCK:
    case BSD_EINPROGRESS:
    case BSD_EALREADY:
    case BSD_ENOTCONN:
      return 1;
    default:
      return 0;
  }
}

int BIO_sock_should_retry(int i) {
  if (i != 0 && i != -1) return 0;
  return BIO_sock_non_fatal_error(rt_get_errno());
}

int BIO_sock_error(int sock) {
  int32_t pending = 0;
  bsd_socklen_t len = sizeof pending;
  if (krvn::rt::getsockopt(sock, BSD_SOL_SOCKET, BSD_SO_ERROR, &pending, &len) < 0) return rt_get_errno();
  return pending;
}

struct hostent *BIO_gethostbyname(const char *name) {
  return reinterpret_cast<struct hostent *>(krvn::rt::gethostbyname(name));
}

int BIO_socket_ioctl(int fd, long type, void *arg) {
  const int ret = krvn::rt::ioctlsocket(fd, static_cast<uint32_t>(type), arg);
  if (ret < 0) KRVN_SOCK_RAISE("ioctlsocket()");
  return ret;
}

int BIO_socket_nbio(int s, int mode) {
  int32_t on = mode;
  // The request number is above the range of a 32-bit long: pass its bits.
  return BIO_socket_ioctl(s, static_cast<long>(static_cast<int32_t>(BSD_FIONBIO)), &on) == 0 ? 1 : 0;
}

int BIO_set_tcp_ndelay(int sock, int turn_on) {
  const int32_t on = turn_on;
  return krvn::rt::setsockopt(sock, BSD_IPPROTO_TCP, BSD_TCP_NODELAY, &on, sizeof on) == 0 ? 1 : 0;
}

int BIO_sock_info(int sock, enum BIO_sock_info_type type, union BIO_sock_info_u *info) {
  KRVN_RAISE_RETURN_IF(type != BIO_SOCK_INFO_ADDRESS, ERR_LIB_BIO, BIO_R_UNKNOWN_INFO_TYPE, 0);
  KRVN_RAISE_RETURN_IF(info == nullptr || info->addr == nullptr, ERR_LIB_BIO, ERR_R_PASSED_NULL_PARAMETER, 0);
  bsd_socklen_t len = BIO_ADDR_sockaddr_size(info->addr);
  if (krvn::rt::getsockname(sock, BIO_ADDR_sockaddr_noconst(info->addr), &len) == -1) {
    KRVN_SOCK_RAISE("getsockname()");
    KRVN_RAISE_RETURN(ERR_LIB_BIO, BIO_R_GETSOCKNAME_ERROR, 0);
  }
  KRVN_RAISE_RETURN_IF(len > BIO_ADDR_sockaddr_size(info->addr), ERR_LIB_BIO, BIO_R_GETSOCKNAME_TRUNCATED_ADDRESS, 0);
  return 1;
}

int BIO_socket_wait(int fd, int for_read, time_t max_time) {
  if (fd < 0 || fd >= BSD_FD_SETSIZE) return -1;
  if (max_time == 0) return 1;
  const auto now = static_cast<time_t>(rt_time(nullptr));
  if (max_time < now) return 0;
  const time_t left = max_time - now;
  bsd_timeval timeout = {left > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(left), 0};
  return wait_on(fd, for_read, &timeout);
}

int bio_socket_wait_unlimited(int fd, int for_read) {
  if (fd < 0 || fd >= BSD_FD_SETSIZE) return -1;
  return wait_on(fd, for_read, nullptr);
}

int BIO_socket(int domain, int socktype, int protocol, int options) {
  (void)options;
  const int sock = krvn::rt::socket(domain, socktype, protocol);
  if (sock == -1) {
    KRVN_SOCK_RAISE("socket()");
    KRVN_RAISE_RETURN(ERR_LIB_BIO, BIO_R_UNABLE_TO_CREATE_SOCKET, -1);
  }
  return sock;
}

int BIO_connect(int sock, const BIO_ADDR *addr, int options) {
  KRVN_RAISE_RETURN_IF(sock == -1, ERR_LIB_BIO, BIO_R_INVALID_SOCKET, 0);
  KRVN_RAISE_RETURN_IF(addr == nullptr, ERR_LIB_BIO, ERR_R_PASSED_NULL_PARAMETER, 0);
  if (!BIO_socket_nbio(sock, (options & BIO_SOCK_NONBLOCK) != 0)) return 0;
  if (!set_stream_options(sock, options)) return 0;
  if (krvn::rt::connect(sock, BIO_ADDR_sockaddr(addr), BIO_ADDR_sockaddr_size(addr)) == -1) {
    // In progress on a non-blocking socket, or interrupted: the caller retries.
    if (BIO_sock_should_retry(-1)) return 0;
    KRVN_SOCK_RAISE("connect()");
    KRVN_RAISE_RETURN(ERR_LIB_BIO, BIO_R_CONNECT_ERROR, 0);
  }
  return 1;
}

int BIO_bind(int sock, const BIO_ADDR *addr, int options) {
  KRVN_RAISE_RETURN_IF(sock == -1, ERR_LIB_BIO, BIO_R_INVALID_SOCKET, 0);
  KRVN_RAISE_RETURN_IF(addr == nullptr, ERR_LIB_BIO, ERR_R_PASSED_NULL_PARAMETER, 0);
  if ((options & BIO_SOCK_REUSEADDR) != 0 && !set_option(sock, BSD_SOL_SOCKET, BSD_SO_REUSEADDR)) {
    KRVN_SOCK_RAISE("setsockopt()");
    KRVN_RAISE_RETURN(ERR_LIB_BIO, BIO_R_UNABLE_TO_REUSEADDR, 0);
  }
  if (krvn::rt::bind(sock, BIO_ADDR_sockaddr(addr), BIO_ADDR_sockaddr_size(addr)) != 0) {
    KRVN_SOCK_RAISE("bind()");
    KRVN_RAISE_RETURN(ERR_LIB_BIO, BIO_R_UNABLE_TO_BIND_SOCKET, 0);
  }
  return 1;
}

int BIO_listen(int sock, const BIO_ADDR *addr, int options) {
  KRVN_RAISE_RETURN_IF(sock == -1, ERR_LIB_BIO, BIO_R_INVALID_SOCKET, 0);
  int32_t socktype = 0;
  bsd_socklen_t len = sizeof socktype;
  if (krvn::rt::getsockopt(sock, BSD_SOL_SOCKET, BSD_SO_TYPE, &socktype, &len) != 0 || len != sizeof socktype) {
    KRVN_SOCK_RAISE("getsockopt()");
    KRVN_RAISE_RETURN(ERR_LIB_BIO, BIO_R_GETTING_SOCKTYPE, 0);
  }
  if (!BIO_socket_nbio(sock, (options & BIO_SOCK_NONBLOCK) != 0)) return 0;
  if (!set_stream_options(sock, options)) return 0;
  if (!BIO_bind(sock, addr, options)) return 0;
  // A datagram socket is bound and ready: there is nothing to listen for.
  if (socktype != BSD_SOCK_DGRAM && krvn::rt::listen(sock, 5) == -1) {
    KRVN_SOCK_RAISE("listen()");
    KRVN_RAISE_RETURN(ERR_LIB_BIO, BIO_R_UNABLE_TO_LISTEN_SOCKET, 0);
  }
  return 1;
}

int BIO_accept_ex(int accept_sock, BIO_ADDR *addr, int options) {
  BIO_ADDR local;
  BIO_ADDR *peer = addr != nullptr ? addr : &local;
  bsd_socklen_t len = BIO_ADDR_sockaddr_size(peer);
  const int sock = krvn::rt::accept(accept_sock, BIO_ADDR_sockaddr_noconst(peer), &len);
  if (sock == -1) {
    if (!BIO_sock_should_retry(sock)) {
      KRVN_SOCK_RAISE("accept()");
      ERR_raise(ERR_LIB_BIO, BIO_R_ACCEPT_ERROR);
    }
    return -1;
  }
  if (!BIO_socket_nbio(sock, (options & BIO_SOCK_NONBLOCK) != 0)) {
    BIO_closesocket(sock);
    return -1;
  }
  return sock;
}

int BIO_closesocket(int sock) {
  if (sock < 0) return 0;
  return krvn::rt::closesocket(sock) < 0 ? 0 : 1;
}

int BIO_accept(int sock, char **ip_port) {
  BIO_ADDR peer;
  const int ret = BIO_accept_ex(sock, &peer, 0);
  if (ret == -1) {
    if (BIO_sock_should_retry(ret)) return -2;
    KRVN_SOCK_RAISE("accept()");
    KRVN_RAISE_RETURN(ERR_LIB_BIO, BIO_R_ACCEPT_ERROR, -1);
  }
  if (ip_port == nullptr) return ret;

  char *host = BIO_ADDR_hostname_string(&peer, 1);
  char *service = BIO_ADDR_service_string(&peer, 1);
  *ip_port = nullptr;
  if (host == nullptr || service == nullptr) {
    ERR_raise(ERR_LIB_BIO, ERR_R_BIO_LIB);
  } else {
    const size_t hl = std::strlen(host), sl = std::strlen(service);
    *ip_port = static_cast<char *>(KRVN_zalloc(static_cast<uint32_t>(hl + sl + 2)));
    if (*ip_port != nullptr) {
      std::memcpy(*ip_port, host, hl);
      (*ip_port)[hl] = ':';
      std::memcpy(*ip_port + hl + 1, service, sl);
    }
  }
  KRVN_free(host);
  KRVN_free(service);
  if (*ip_port == nullptr) {
    BIO_closesocket(ret);
    return -1;
  }
  return ret;
}

int BIO_get_host_ip(const char *str, unsigned char *ip) {
  BIO_ADDRINFO *res = nullptr;
  if (BIO_lookup(str, nullptr, BIO_LOOKUP_CLIENT, BSD_AF_INET, BSD_SOCK_STREAM, &res) == 0) {
    ERR_add_error_data(2, "host=", str);
    return 0;
  }
  int ok = 0;
  if (BIO_ADDRINFO_family(res) != BSD_AF_INET) {
    ERR_raise(ERR_LIB_BIO, BIO_R_GETHOSTBYNAME_ADDR_IS_NOT_AF_INET);
  } else {
    size_t len = 0;
    if (BIO_ADDR_rawaddress(BIO_ADDRINFO_address(res), nullptr, &len) && len == 4) {
      BIO_ADDR_rawaddress(BIO_ADDRINFO_address(res), ip, nullptr);
      ok = 1;
    }
  }
  BIO_ADDRINFO_free(res);
  return ok;
}

int BIO_get_port(const char *str, unsigned short *port_ptr) {
  KRVN_RAISE_RETURN_IF(str == nullptr, ERR_LIB_BIO, BIO_R_NO_PORT_DEFINED, 0);
  BIO_ADDRINFO *res = nullptr;
  if (BIO_lookup(nullptr, str, BIO_LOOKUP_CLIENT, BSD_AF_INET, BSD_SOCK_STREAM, &res) == 0) {
    ERR_add_error_data(2, "host=", str);
    return 0;
  }
  int ok = 0;
  if (BIO_ADDRINFO_family(res) != BSD_AF_INET) {
    ERR_raise(ERR_LIB_BIO, BIO_R_ADDRINFO_ADDR_IS_NOT_AF_INET);
  } else {
    *port_ptr = BIO_ADDR_rawport(BIO_ADDRINFO_address(res));
    ok = 1;
  }
  BIO_ADDRINFO_free(res);
  return ok;
}

bool bio_lookup_family(const char *host, const char *service, int lookup_type, int family, int socktype,
                       BIO_ADDRINFO **list) {
  int af;
  switch (family) {
    case BIO_FAMILY_IPV6:
      KRVN_RAISE_RETURN(ERR_LIB_BIO, BIO_R_UNAVAILABLE_IP_FAMILY, false);
    case BIO_FAMILY_IPV4:
      af = BSD_AF_INET;
      break;
    case BIO_FAMILY_IPANY:
      af = BSD_AF_UNSPEC;
      break;
    default:
      KRVN_RAISE_RETURN(ERR_LIB_BIO, BIO_R_UNSUPPORTED_IP_FAMILY, false);
  }
  if (BIO_lookup_ex(host, service, lookup_type, af, socktype, 0, list) == 0) return false;
  KRVN_RAISE_RETURN_IF(*list == nullptr, ERR_LIB_BIO, BIO_R_LOOKUP_RETURNED_NOTHING, false);
  return true;
}

int BIO_get_accept_socket(char *host_port, int bind_mode) {
  char *host = nullptr, *port = nullptr;
  if (!BIO_parse_hostserv(host_port, &host, &port, BIO_PARSE_PRIO_SERV)) return -1;
  BIO_ADDRINFO *res = nullptr;
  int s = -1;
  if (BIO_lookup(host, port, BIO_LOOKUP_SERVER, BSD_AF_UNSPEC, BSD_SOCK_STREAM, &res)) {
    s = BIO_socket(BIO_ADDRINFO_family(res), BIO_ADDRINFO_socktype(res), BIO_ADDRINFO_protocol(res), 0);
    if (s != -1 && !BIO_listen(s, BIO_ADDRINFO_address(res), bind_mode ? BIO_SOCK_REUSEADDR : 0)) {
      BIO_closesocket(s);
      s = -1;
    }
  }
  BIO_ADDRINFO_free(res);
  KRVN_free(host);
  KRVN_free(port);
  return s;
}

}  // extern "C"
