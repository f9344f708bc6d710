// The datagram stream over a datagram socket of the calling task's socket
// library: one read or write is one datagram. It remembers the peer for
// unconnected sockets, keeps the MTU for the DTLS layer, and shortens the
// socket's receive time-out while the caller's retransmission timer runs, so
// that a read ends in time for the retransmission. The socket library has
// no per-packet local addresses, no path-MTU discovery and no IPv6.

#include <climits>
#include <cstring>

#include "include/internal/time.h"
#include "runtime/runtime.h"
#include "include/internal/bio.h"
#include "include/internal/bio_addr.h"
#include "include/internal/bio_sock.h"
#include "include/internal/err.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"

namespace {

constexpr bsd_socklen_t kAddrLen = sizeof(BIO_ADDR);
constexpr bsd_socklen_t kTimevalLen = sizeof(bsd_timeval);
constexpr long kFallbackMtu = 576 - 28;
constexpr long kIpUdpOverhead = 28;
constexpr long kAllCaps = BIO_DGRAM_CAP_HANDLES_SRC_ADDR | BIO_DGRAM_CAP_HANDLES_DST_ADDR |
                          BIO_DGRAM_CAP_PROVIDES_SRC_ADDR | BIO_DGRAM_CAP_PROVIDES_DST_ADDR;
// The peek-mode command has kept an older number beside its own.
constexpr int kOldSetPeekMode = 50;
constexpr uint64_t kNsPerSec = 1000000000u;
constexpr uint64_t kNsPerUsec = 1000u;

struct DgramData {
  BIO_ADDR peer;
  BIO_ADDR local;
  uint32_t connected;
  uint32_t last_error;  // of the last retryable failure
  uint32_t mtu;
  KRVN_TIME next_timeout;    // the caller's retransmission timer; 0: none
  KRVN_TIME socket_timeout;  // the socket's receive time-out as last read
  uint32_t peek_mode;
  uint8_t local_addr_enabled;
};

DgramData *data(const BIO *b) { return static_cast<DgramData *>(b->method_data); }

bsd_sockaddr *sa(BIO_ADDR *a) { return BIO_ADDR_sockaddr_noconst(a); }

KRVN_TIME timeval_to_ns(const bsd_timeval &tv) {
  const uint64_t sec = tv.tv_sec > 0 ? static_cast<uint64_t>(tv.tv_sec) : 0;
  const uint64_t usec = tv.tv_usec > 0 ? static_cast<uint64_t>(tv.tv_usec) : 0;
  return sec * kNsPerSec + usec * kNsPerUsec;
}

// Rounds up to whole microseconds: a time-out never ends early.
bsd_timeval ns_to_timeval(KRVN_TIME ns) {
  const KRVN_TIME up = ns > UINT64_MAX - 999 ? UINT64_MAX : ns + 999;
  const uint64_t sec = up / kNsPerSec;
  bsd_timeval tv;
  tv.tv_sec = sec > INT32_MAX ? INT32_MAX : static_cast<int32_t>(sec);
  tv.tv_usec = static_cast<int32_t>((up % kNsPerSec) / kNsPerUsec);
  return tv;
}

// ---- the time-out options ----

bool set_timeout(int sock, int32_t option, const bsd_timeval *tv) {
  if (krvn::rt::setsockopt(sock, BSD_SOL_SOCKET, option, tv, kTimevalLen) < 0) {
    KRVN_SOCK_RAISE("setsockopt()");
    return false;
  }
  return true;
}

// The option's value and its reported length; -1 after recording why not.
long get_timeout(int sock, int32_t option, bsd_timeval *tv) {
  bsd_socklen_t len = kTimevalLen;
  if (krvn::rt::getsockopt(sock, BSD_SOL_SOCKET, option, tv, &len) < 0) {
    KRVN_SOCK_RAISE("getsockopt()");
    return -1;
  }
  // A socket library that claims more than the value it was given room
  // for has not answered the question asked.
  KRVN_RAISE_RETURN_IF(len > kTimevalLen, ERR_LIB_BIO, ERR_R_INTERNAL_ERROR, -1);
  return static_cast<long>(len);
}

// While a retransmission timer runs, a read must not wait past it: the
// socket's receive time-out is cut to the time left (at least 1 us).
void shorten_recv_timeout(BIO *b) {
  DgramData *d = data(b);
  bsd_timeval tv{};
  if (get_timeout(b->num, BSD_SO_RCVTIMEO, &tv) >= 0) d->socket_timeout = timeval_to_ns(tv);
  const KRVN_TIME now = krvn_time_now();
  KRVN_TIME left = d->next_timeout > now ? d->next_timeout - now : 0;
  if (left < kNsPerUsec) left = kNsPerUsec;
  if (d->socket_timeout == 0 || d->socket_timeout >= left) {
    tv = ns_to_timeval(left);
    set_timeout(b->num, BSD_SO_RCVTIMEO, &tv);
  }
}

void restore_recv_timeout(BIO *b) {
  const bsd_timeval tv = ns_to_timeval(data(b)->socket_timeout);
  set_timeout(b->num, BSD_SO_RCVTIMEO, &tv);
}

// ---- set-up and tear-down ----

int dgram_new(BIO *b) {
  auto *d = static_cast<DgramData *>(KRVN_zalloc(sizeof(DgramData)));
  if (d == nullptr) return 0;
  b->method_data = d;
  return 1;
}

void set_fd(BIO *b, int sock, long close_flag) {
  bio_sock_release(b);
  DgramData *d = data(b);
  b->num = sock;
  b->shutdown = static_cast<int32_t>(close_flag);
  b->init = 1;
  bsd_socklen_t len = kAddrLen;
  if (krvn::rt::getsockname(sock, sa(&d->local), &len) < 0) BIO_ADDR_clear(&d->local);
  BIO_ADDR peer;
  len = kAddrLen;
  if (krvn::rt::getpeername(sock, sa(&peer), &len) == 0) {
    BIO_ADDR_copy(&d->peer, &peer);
    d->connected = 1;
  }
}

// ---- reading and writing ----

// A failed call that may succeed later: remembered for the timer queries.
void note_retry(BIO *b, int ret, bool zero_too, int flag) {
  const int32_t err = rt_get_errno();
  if ((ret == -1 || (zero_too && ret == 0)) && BIO_dgram_non_fatal_error(err)) {
    BIO_set_flags(b, flag | BIO_FLAGS_SHOULD_RETRY);
    data(b)->last_error = static_cast<uint32_t>(err);
  }
}

int dgram_read(BIO *b, char *out, int size) {
  if (out == nullptr) return 0;
  DgramData *d = data(b);
  rt_set_errno(0);
  BIO_ADDR from;
  BIO_ADDR_clear(&from);
  const bool timer = d->next_timeout != 0;
  if (timer) shorten_recv_timeout(b);
  bsd_socklen_t len = kAddrLen;
  const int ret = krvn::rt::recvfrom(b->num, out, size, d->peek_mode != 0 ? BSD_MSG_PEEK : 0,
                                     sa(&from), &len);
  if (d->connected == 0 && ret >= 0) BIO_ctrl(b, BIO_CTRL_DGRAM_SET_PEER, 0, &from);
  BIO_clear_retry_flags(b);
  note_retry(b, ret, false, BIO_FLAGS_READ);
  if (timer) restore_recv_timeout(b);
  return ret;
}

int dgram_write(BIO *b, const char *in, int size) {
  DgramData *d = data(b);
  rt_set_errno(0);
  int ret;
  if (d->connected != 0)
    ret = krvn::rt::send(b->num, in, size, 0);
  else
    ret = krvn::rt::sendto(b->num, in, size, 0, sa(&d->peer), kAddrLen);
  BIO_clear_retry_flags(b);
  note_retry(b, ret, true, BIO_FLAGS_WRITE);
  return ret;
}

int dgram_puts(BIO *b, const char *text) {
  return dgram_write(b, text, static_cast<int>(std::strlen(text)));
}

// The multi-message calls move the first message only: the socket library
// has no call that moves several.
int dgram_mmsg(BIO *b, bool send, BIO_MSG *msg, size_t num_msg, size_t *msgs_processed) {
  *msgs_processed = 0;
  if (num_msg == 0) return 1;
  KRVN_RAISE_RETURN_IF(msg->local != nullptr, ERR_LIB_BIO, BIO_R_LOCAL_ADDRESS_NOT_AVAILABLE, 0);
  bsd_socklen_t len = kAddrLen;
  const auto n = static_cast<int32_t>(msg->data_len > INT32_MAX ? INT32_MAX : msg->data_len);
  int ret;
  if (send)
    ret = krvn::rt::sendto(b->num, msg->data, n, 0, msg->peer != nullptr ? sa(msg->peer) : nullptr,
                           msg->peer != nullptr ? kAddrLen : 0);
  else
    ret = krvn::rt::recvfrom(b->num, msg->data, n, 0,
                             msg->peer != nullptr ? sa(msg->peer) : nullptr,
                             msg->peer != nullptr ? &len : nullptr);
  KRVN_RAISE_RETURN_IF(ret <= 0, ERR_LIB_SYS, rt_get_errno(), 0);
  msg->data_len = static_cast<uint32_t>(ret);
  msg->flags = 0;
  *msgs_processed = 1;
  return 1;
}

int dgram_sendmmsg(BIO *b, BIO_MSG *msg, size_t, size_t num_msg, uint64_t,
                   size_t *msgs_processed) {
  return dgram_mmsg(b, true, msg, num_msg, msgs_processed);
}

int dgram_recvmmsg(BIO *b, BIO_MSG *msg, size_t, size_t num_msg, uint64_t,
                   size_t *msgs_processed) {
  return dgram_mmsg(b, false, msg, num_msg, msgs_processed);
}

// ---- control ----

void set_peer(DgramData *d, const void *parg) {
  const auto *addr = static_cast<const BIO_ADDR *>(parg);
  if (addr != nullptr && BIO_ADDR_family(addr) == BSD_AF_INET) BIO_ADDR_copy(&d->peer, addr);
}

// Copies up to larg bytes of an address (all of it for 0); the count.
long copy_addr(const BIO_ADDR *addr, long larg, void *parg) {
  if (larg < 0 || parg == nullptr) return 0;
  const long n = larg == 0 || larg > static_cast<long>(kAddrLen) ? static_cast<long>(kAddrLen) : larg;
  std::memcpy(parg, addr, static_cast<size_t>(n));
  return n;
}

long detect_peer(BIO *b, long larg, void *parg) {
  DgramData *d = data(b);
  if (BIO_ADDR_family(&d->peer) != BSD_AF_UNSPEC) return copy_addr(&d->peer, larg, parg);
  BIO_ADDR answer;
  BIO_ADDR_clear(&answer);
  bsd_socklen_t len = kAddrLen;
  if (krvn::rt::getpeername(b->num, sa(&answer), &len) < 0 ||
      BIO_ADDR_family(&answer) == BSD_AF_UNSPEC)
    return 0;
  return copy_addr(&answer, larg, parg);
}

// 1 when the last retryable failure was err, which is then forgotten.
long take_error(DgramData *d, uint32_t err) {
  if (d->last_error != err) return 0;
  d->last_error = 0;
  return 1;
}

long dgram_ctrl_raw(BIO *b, int cmd, long larg, void *parg) {
  DgramData *d = data(b);
  switch (cmd) {
    case BIO_CTRL_GET_CLOSE:
    case BIO_CTRL_SET_CLOSE:
    case BIO_CTRL_FLUSH:
    case BIO_C_GET_FD:
      return bio_sock_ctrl_common(b, cmd, larg, parg);
    case BIO_CTRL_DUP:
      return 1;
    case BIO_CTRL_DGRAM_CONNECT:
    case BIO_CTRL_DGRAM_SET_PEER:
      set_peer(d, parg);
      return 1;
    case BIO_CTRL_DGRAM_SET_CONNECTED:
      if (parg != nullptr) {
        d->connected = 1;
        set_peer(d, parg);
      } else {
        d->connected = 0;
        BIO_ADDR_clear(&d->peer);
      }
      return 1;
    case BIO_CTRL_DGRAM_SET_RECV_TIMEOUT:
      return set_timeout(b->num, BSD_SO_RCVTIMEO, static_cast<const bsd_timeval *>(parg)) ? 0 : -1;
    case BIO_CTRL_DGRAM_GET_RECV_TIMEOUT:
      return get_timeout(b->num, BSD_SO_RCVTIMEO, static_cast<bsd_timeval *>(parg));
    case BIO_CTRL_DGRAM_SET_SEND_TIMEOUT:
      return set_timeout(b->num, BSD_SO_SNDTIMEO, static_cast<const bsd_timeval *>(parg)) ? 0 : -1;
    case BIO_CTRL_DGRAM_GET_SEND_TIMEOUT:
      return get_timeout(b->num, BSD_SO_SNDTIMEO, static_cast<bsd_timeval *>(parg));
    case BIO_CTRL_DGRAM_GET_RECV_TIMER_EXP:
    case BIO_CTRL_DGRAM_GET_SEND_TIMER_EXP:
      return take_error(d, BSD_EAGAIN);
    case BIO_CTRL_DGRAM_MTU_DISCOVER:
    case BIO_CTRL_DGRAM_SET_DONT_FRAG:
      return -1;
    case BIO_CTRL_DGRAM_QUERY_MTU:
      return 0;
    case BIO_CTRL_DGRAM_GET_MTU:
      return static_cast<long>(d->mtu);
    case BIO_CTRL_DGRAM_SET_MTU:
      d->mtu = static_cast<uint32_t>(larg);
      return larg;
    case BIO_CTRL_DGRAM_MTU_EXCEEDED:
      return take_error(d, BSD_EMSGSIZE);
    case BIO_CTRL_DGRAM_SET_NEXT_TIMEOUT:
      if (parg == nullptr) return 0;
      d->next_timeout = timeval_to_ns(*static_cast<const bsd_timeval *>(parg));
      return 1;
    case BIO_CTRL_DGRAM_GET_PEER:
      return copy_addr(&d->peer, larg, parg);
    case BIO_CTRL_DGRAM_GET_FALLBACK_MTU:
      return kFallbackMtu;
    case BIO_CTRL_DGRAM_GET_MTU_OVERHEAD:
      return kIpUdpOverhead;
    case kOldSetPeekMode:
    case BIO_CTRL_DGRAM_SET_PEEK_MODE:
      d->peek_mode = static_cast<uint32_t>(larg);
      return 1;
    case BIO_CTRL_DGRAM_GET_LOCAL_ADDR_CAP:
    case BIO_CTRL_DGRAM_SET_LOCAL_ADDR_ENABLE:
      return 0;
    case BIO_CTRL_DGRAM_GET_LOCAL_ADDR_ENABLE:
      if (parg == nullptr) return 0;
      *static_cast<int *>(parg) = d->local_addr_enabled;
      return 1;
    case BIO_CTRL_DGRAM_GET_EFFECTIVE_CAPS:
      return kAllCaps;
    case BIO_CTRL_GET_RPOLL_DESCRIPTOR:
    case BIO_CTRL_GET_WPOLL_DESCRIPTOR:
      return bio_sock_poll_descriptor(b->num, parg);
    case BIO_CTRL_DGRAM_DETECT_PEER_ADDR:
      return detect_peer(b, larg, parg);
    case BIO_C_SET_NBIO:
      return BIO_socket_nbio(b->num, larg != 0 ? 1 : 0);
    case BIO_C_SET_FD:
      if (parg == nullptr) return 0;
      set_fd(b, *static_cast<const int *>(parg), larg);
      return 1;
    default:
      return 0;
  }
}

long dgram_ctrl(BIO *b, int cmd, long larg, void *parg) {
  const long ret = dgram_ctrl_raw(b, cmd, larg, parg);
  return ret < 0 ? -1 : ret;
}

constexpr BIO_METHOD kDgramMethod = {
    BIO_TYPE_DGRAM, "datagram socket", bwrite_conv, dgram_write, bread_conv,     dgram_read,
    dgram_puts,     nullptr,           dgram_ctrl,  dgram_new,   bio_sock_free,  nullptr,
    dgram_sendmmsg, dgram_recvmmsg,
};

}  // namespace

extern "C" {

const BIO_METHOD *BIO_s_datagram(void) { return &kDgramMethod; }

BIO *BIO_new_dgram(int fd, int close_flag) { return bio_new_with_fd(BIO_s_datagram(), fd, close_flag); }

int BIO_dgram_non_fatal_error(int error) {
  switch (error) {
    case BSD_EINTR:
    case BSD_EWOULDBLOCK:
    case BSD_EINPROGRESS:
    case BSD_EALREADY:
      return 1;
    default:
      return 0;
  }
}

}  // extern "C"
