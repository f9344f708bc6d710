/* bsdsocket.library stand-in: a task's socket library over the host's
 * sockets, IPv4 only. Everything a caller sees is in the platform's BSD
 * form: constant values, record layouts and error numbers; the stand-in
 * translates them to and from the host's. Its state (the errno address and
 * the break mask set with SocketBaseTagList, the answer buffers of the
 * look-ups) belongs to the calling task.
 *
 * Names carry a BSD_ or bsd_ prefix so they can live beside the host's own
 * socket headers; library code uses them as the platform's socket names. */
#ifndef QUORIX_PLATFORM_BSDSOCKET_H
#define QUORIX_PLATFORM_BSDSOCKET_H

#include "platform/common/iface_std.h"

#ifdef __cplusplus
extern "C" {
#endif

#define BSDSOCKET_NAME "bsdsocket.library"

/* Address families, socket types, protocols. */
#define BSD_AF_UNSPEC 0
#define BSD_AF_INET 2
#define BSD_PF_INET BSD_AF_INET
#define BSD_SOCK_STREAM 1
#define BSD_SOCK_DGRAM 2
#define BSD_SOCK_RAW 3
#define BSD_IPPROTO_IP 0
#define BSD_IPPROTO_TCP 6
#define BSD_IPPROTO_UDP 17
#define BSD_INADDR_ANY 0x00000000u
#define BSD_INADDR_LOOPBACK 0x7F000001u

/* Socket options. Values are 32-bit integers unless noted. */
#define BSD_SOL_SOCKET 0xFFFF
#define BSD_SO_DEBUG 0x0001
#define BSD_SO_ACCEPTCONN 0x0002
#define BSD_SO_REUSEADDR 0x0004
#define BSD_SO_KEEPALIVE 0x0008
#define BSD_SO_DONTROUTE 0x0010
#define BSD_SO_BROADCAST 0x0020
#define BSD_SO_LINGER 0x0080 /* struct bsd_linger */
#define BSD_SO_OOBINLINE 0x0100
#define BSD_SO_SNDBUF 0x1001
#define BSD_SO_RCVBUF 0x1002
#define BSD_SO_SNDLOWAT 0x1003
#define BSD_SO_RCVLOWAT 0x1004
#define BSD_SO_SNDTIMEO 0x1005 /* struct bsd_timeval */
#define BSD_SO_RCVTIMEO 0x1006 /* struct bsd_timeval */
#define BSD_SO_ERROR 0x1007    /* a BSD error number */
#define BSD_SO_TYPE 0x1008
#define BSD_TCP_NODELAY 0x01
#define BSD_IP_TOS 3
#define BSD_IP_TTL 4

/* Flags of send and receive. */
#define BSD_MSG_OOB 0x01
#define BSD_MSG_PEEK 0x02
#define BSD_MSG_DONTROUTE 0x04
#define BSD_MSG_WAITALL 0x40
#define BSD_MSG_DONTWAIT 0x80

/* shutdown */
#define BSD_SHUT_RD 0
#define BSD_SHUT_WR 1
#define BSD_SHUT_RDWR 2

/* IoctlSocket requests; the argument points to a 32-bit integer. */
#define BSD_FIONBIO 0x8004667Eu
#define BSD_FIONREAD 0x4004667Fu

/* Error numbers, BSD numbering. */
#define BSD_EPERM 1
#define BSD_ENOENT 2
#define BSD_EINTR 4
#define BSD_EIO 5
#define BSD_EBADF 9
#define BSD_ENOMEM 12
#define BSD_EACCES 13
#define BSD_EFAULT 14
#define BSD_EINVAL 22
#define BSD_ENFILE 23
#define BSD_EMFILE 24
#define BSD_ENOSPC 28
#define BSD_EPIPE 32
#define BSD_EAGAIN 35
#define BSD_EWOULDBLOCK BSD_EAGAIN
#define BSD_EINPROGRESS 36
#define BSD_EALREADY 37
#define BSD_ENOTSOCK 38
#define BSD_EDESTADDRREQ 39
#define BSD_EMSGSIZE 40
#define BSD_EPROTOTYPE 41
#define BSD_ENOPROTOOPT 42
#define BSD_EPROTONOSUPPORT 43
#define BSD_ESOCKTNOSUPPORT 44
#define BSD_EOPNOTSUPP 45
#define BSD_EPFNOSUPPORT 46
#define BSD_EAFNOSUPPORT 47
#define BSD_EADDRINUSE 48
#define BSD_EADDRNOTAVAIL 49
#define BSD_ENETDOWN 50
#define BSD_ENETUNREACH 51
#define BSD_ENETRESET 52
#define BSD_ECONNABORTED 53
#define BSD_ECONNRESET 54
#define BSD_ENOBUFS 55
#define BSD_EISCONN 56
#define BSD_ENOTCONN 57
#define BSD_ESHUTDOWN 58
#define BSD_ETOOMANYREFS 59
#define BSD_ETIMEDOUT 60
#define BSD_ECONNREFUSED 61
#define BSD_ELOOP 62
#define BSD_ENAMETOOLONG 63
#define BSD_EHOSTDOWN 64
#define BSD_EHOSTUNREACH 65

/* Tags of SocketBaseTagList: SBTM_SETVAL(code) sets a value, SBTM_GETVAL
 * reads it into the ULONG/pointer variable the tag's data points to. */
#define SBTM_GETVAL(code) (TAG_USER | (((ULONG)(code)) << 1))
#define SBTM_SETVAL(code) (TAG_USER | (((ULONG)(code)) << 1) | 1u)
#define SBTC_BREAKMASK 1      /* signals that end a wait (ULONG) */
#define SBTC_ERRNO 6          /* the task's current error number */
#define SBTC_ERRNOLONGPTR 24  /* address of the task's 32-bit errno */

/* A socket address: 16 bytes, multi-byte fields in network byte order.
 * The fields of the IPv4 form are byte arrays so that the layout holds on
 * either byte order: port bytes 2-3, address bytes 4-7, most significant
 * byte first. */
typedef uint32_t bsd_socklen_t;

struct bsd_sockaddr {
  uint8_t sa_len;
  uint8_t sa_family;
  uint8_t sa_data[14];
};

struct bsd_sockaddr_in {
  uint8_t sin_len;
  uint8_t sin_family;
  uint8_t sin_port[2];
  uint8_t sin_addr[4];
  uint8_t sin_zero[8];
};

struct bsd_timeval {
  int32_t tv_sec;
  int32_t tv_usec;
};

struct bsd_linger {
  int32_t l_onoff;
  int32_t l_linger;
};

/* A descriptor set of 256 descriptors: descriptor d is bit d % 32 of word d / 32. */
#define BSD_FD_SETSIZE 256
typedef struct bsd_fd_set {
  uint32_t fds_bits[BSD_FD_SETSIZE / 32];
} bsd_fd_set;

static inline void BSD_FD_ZERO(bsd_fd_set *set) {
  for (int i = 0; i < BSD_FD_SETSIZE / 32; ++i) set->fds_bits[i] = 0;
}
static inline void BSD_FD_SET(int32_t d, bsd_fd_set *set) {
  set->fds_bits[(uint32_t)d / 32] |= 1u << ((uint32_t)d % 32);
}
static inline void BSD_FD_CLR(int32_t d, bsd_fd_set *set) {
  set->fds_bits[(uint32_t)d / 32] &= ~(1u << ((uint32_t)d % 32));
}
static inline int BSD_FD_ISSET(int32_t d, const bsd_fd_set *set) {
  return (set->fds_bits[(uint32_t)d / 32] >> ((uint32_t)d % 32)) & 1u;
}

/* Answers of the look-ups live in the task's own storage of the library
 * until its next look-up of the same kind. Addresses in h_addr_list are 4
 * bytes in network order; s_port is the port number (network order on the
 * big-endian target, where it is the same value). */
struct bsd_hostent {
  char *h_name;
  char **h_aliases;
  int32_t h_addrtype;
  int32_t h_length;
  char **h_addr_list;
};

struct bsd_servent {
  char *s_name;
  char **s_aliases;
  int32_t s_port;
  char *s_proto;
};

struct SocketIFace {
  struct InterfaceData Data;
  QX_IFACE_STD_VECTORS(SocketIFace);
  LONG (*socket)(struct SocketIFace *self, LONG domain, LONG type, LONG protocol);
  LONG (*bind)(struct SocketIFace *self, LONG s, const struct bsd_sockaddr *name, bsd_socklen_t namelen);
  LONG (*listen)(struct SocketIFace *self, LONG s, LONG backlog);
  LONG (*accept)(struct SocketIFace *self, LONG s, struct bsd_sockaddr *addr, bsd_socklen_t *addrlen);
  LONG (*connect)(struct SocketIFace *self, LONG s, const struct bsd_sockaddr *name, bsd_socklen_t namelen);
  LONG (*sendto)(struct SocketIFace *self, LONG s, const void *msg, LONG len, LONG flags,
                 const struct bsd_sockaddr *to, bsd_socklen_t tolen);
  LONG (*send)(struct SocketIFace *self, LONG s, const void *msg, LONG len, LONG flags);
  LONG (*recvfrom)(struct SocketIFace *self, LONG s, void *buf, LONG len, LONG flags,
                   struct bsd_sockaddr *from, bsd_socklen_t *fromlen);
  LONG (*recv)(struct SocketIFace *self, LONG s, void *buf, LONG len, LONG flags);
  LONG (*shutdown)(struct SocketIFace *self, LONG s, LONG how);
  LONG (*setsockopt)(struct SocketIFace *self, LONG s, LONG level, LONG optname, const void *optval,
                     bsd_socklen_t optlen);
  LONG (*getsockopt)(struct SocketIFace *self, LONG s, LONG level, LONG optname, void *optval,
                     bsd_socklen_t *optlen);
  LONG (*getsockname)(struct SocketIFace *self, LONG s, struct bsd_sockaddr *name, bsd_socklen_t *namelen);
  LONG (*getpeername)(struct SocketIFace *self, LONG s, struct bsd_sockaddr *name, bsd_socklen_t *namelen);
  LONG (*IoctlSocket)(struct SocketIFace *self, LONG d, ULONG request, APTR argp);
  LONG (*CloseSocket)(struct SocketIFace *self, LONG d);
  /* Waits for the sets or the time-out (null: no limit). With `signals`
   * the wait also ends on those signals; the stand-in has none to deliver
   * and clears *signals on return. */
  LONG (*WaitSelect)(struct SocketIFace *self, LONG nfds, bsd_fd_set *readfds, bsd_fd_set *writefds,
                     bsd_fd_set *exceptfds, struct bsd_timeval *timeout, ULONG *signals);
  struct bsd_hostent *(*gethostbyname)(struct SocketIFace *self, CONST_STRPTR name);
  struct bsd_servent *(*getservbyname)(struct SocketIFace *self, CONST_STRPTR name, CONST_STRPTR proto);
  /* `in` is the address as a number, first byte most significant. */
  STRPTR (*Inet_NtoA)(struct SocketIFace *self, ULONG in);
  /* 0 when every tag was applied, else the 1-based position of the first refused one. */
  LONG (*SocketBaseTagList)(struct SocketIFace *self, const struct TagItem *tags);
};

/* Test controls: what SocketBaseTagList set for the calling task (null and
 * 0 before any call), and forgetting it again. */
LONG *qx_bsdsocket_errno_ptr(void);
ULONG qx_bsdsocket_break_mask(void);
void qx_bsdsocket_reset_task(void);
/* Test control: gethostbyname answers `name` with these `count` 4-byte
 * addresses (network order), in order, before asking the host's resolver;
 * a count of 0 forgets the name. At most 8 names of at most 8 addresses;
 * 0 when the table is full or the arguments are out of range, else 1. */
int qx_bsdsocket_set_host(const char *name, const unsigned char *addresses, int count);
/* Host error number to BSD error number (0 stays 0; unknown ones become EIO). */
LONG qx_bsdsocket_errno_from_host(int host_errno);

#ifdef __cplusplus
}
#endif

#endif
