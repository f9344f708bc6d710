// The reactor: ticks, what they asked for, and blocking waits on the task's
// sockets.
#include "include/internal/quic_reactor.h"

#include "runtime/runtime.h"

namespace {

constexpr KRVN_TIME kNsPerSecond = 1000000000;
constexpr KRVN_TIME kNsPerMicrosecond = 1000;

void set_flag(QUIC_REACTOR *rtor, uint32_t flag, bool on) {
  if (on)
    rtor->flags |= flag;
  else
    rtor->flags &= ~flag;
}

int has_flag(const QUIC_REACTOR *rtor, uint32_t flag) { return (rtor->flags & flag) != 0 ? 1 : 0; }

void set_poll(BIO_POLL_DESCRIPTOR &to, const BIO_POLL_DESCRIPTOR *from) {
  if (from != nullptr) {
    to = *from;
  } else {
    to = BIO_POLL_DESCRIPTOR{};
    to.type = BIO_POLL_DESCRIPTOR_TYPE_NONE;
  }
}

// The socket number a descriptor watches: -1 for kind none; false for a
// kind we cannot wait on and for a socket kind without a usable number.
// A negative number other than -1 would index the socket sets from below,
// so it fails like -1.
bool socket_of(const BIO_POLL_DESCRIPTOR &d, int &fd) {
  switch (d.type) {
    case BIO_POLL_DESCRIPTOR_TYPE_NONE:
      fd = -1;
      return true;
    case BIO_POLL_DESCRIPTOR_TYPE_SOCK_FD:
      fd = d.value.fd;
      return fd >= 0;
    default:
      return false;
  }
}

// One wait on the sockets until one is ready as wanted, shows an exception,
// or the deadline passes. 1 when the wait ended (a tick is then due), 0
// when nothing could ever end it or it failed.
int wait_on_sockets(int rfd, bool want_read, int wfd, bool want_write, KRVN_TIME deadline, CRYPTO_MUTEX *mutex) {
  if (rfd >= BSD_FD_SETSIZE || wfd >= BSD_FD_SETSIZE) return 0;
  bsd_fd_set rset, wset, xset;
  BSD_FD_ZERO(&rset);
  BSD_FD_ZERO(&wset);
  BSD_FD_ZERO(&xset);
  if (rfd != -1) {
    if (want_read) BSD_FD_SET(rfd, &rset);
    BSD_FD_SET(rfd, &xset);
  }
  if (wfd != -1) {
    if (want_write) BSD_FD_SET(wfd, &wset);
    BSD_FD_SET(wfd, &xset);
  }
  if (rfd == -1 && wfd == -1 && krvn_time_is_infinite(deadline)) return 0;
  const int32_t count = (rfd > wfd ? rfd : wfd) + 1;

  if (mutex != nullptr) krvn_crypto_mutex_unlock(mutex);
  int32_t r;
  do {
    bsd_timeval limit{};
    bsd_timeval *timeout = nullptr;
    if (!krvn_time_is_infinite(deadline)) {
      uint32_t sec, usec;
      krvn_quic_reactor_wait_limit(deadline, krvn_time_now(), &sec, &usec);
      limit.tv_sec = static_cast<int32_t>(sec);
      limit.tv_usec = static_cast<int32_t>(usec);
      timeout = &limit;
    }
    // select narrows the sets it is given; a wait repeated after a signal
    // watches what the first one watched.
    bsd_fd_set r_in = rset, w_in = wset, x_in = xset;
    r = krvn::rt::select(count, &r_in, &w_in, &x_in, timeout);
  } while (r == -1 && rt_get_errno() == BSD_EINTR);
  if (mutex != nullptr) krvn_crypto_mutex_lock(mutex);
  return r < 0 ? 0 : 1;
}

}  // namespace

void krvn_quic_reactor_init(QUIC_REACTOR *rtor, krvn_quic_reactor_tick_fn tick_cb, void *tick_cb_arg,
                            KRVN_TIME initial_tick_deadline) {
  set_poll(rtor->poll_r, nullptr);
  set_poll(rtor->poll_w, nullptr);
  rtor->tick_deadline = initial_tick_deadline;
  rtor->tick_cb = tick_cb;
  rtor->tick_cb_arg = tick_cb_arg;
  rtor->flags = 0;
}

void krvn_quic_reactor_set_poll_r(QUIC_REACTOR *rtor, const BIO_POLL_DESCRIPTOR *r) {
  set_poll(rtor->poll_r, r);
  set_flag(rtor, KRVN_QUIC_REACTOR_CAN_POLL_R, krvn_quic_reactor_can_support_poll_descriptor(rtor, &rtor->poll_r));
}

void krvn_quic_reactor_set_poll_w(QUIC_REACTOR *rtor, const BIO_POLL_DESCRIPTOR *w) {
  set_poll(rtor->poll_w, w);
  set_flag(rtor, KRVN_QUIC_REACTOR_CAN_POLL_W, krvn_quic_reactor_can_support_poll_descriptor(rtor, &rtor->poll_w));
}

const BIO_POLL_DESCRIPTOR *krvn_quic_reactor_get_poll_r(const QUIC_REACTOR *rtor) { return &rtor->poll_r; }
const BIO_POLL_DESCRIPTOR *krvn_quic_reactor_get_poll_w(const QUIC_REACTOR *rtor) { return &rtor->poll_w; }

int krvn_quic_reactor_can_poll_r(const QUIC_REACTOR *rtor) { return has_flag(rtor, KRVN_QUIC_REACTOR_CAN_POLL_R); }
int krvn_quic_reactor_can_poll_w(const QUIC_REACTOR *rtor) { return has_flag(rtor, KRVN_QUIC_REACTOR_CAN_POLL_W); }
int krvn_quic_reactor_net_read_desired(const QUIC_REACTOR *rtor) {
  return has_flag(rtor, KRVN_QUIC_REACTOR_NET_READ_DESIRED);
}
int krvn_quic_reactor_net_write_desired(const QUIC_REACTOR *rtor) {
  return has_flag(rtor, KRVN_QUIC_REACTOR_NET_WRITE_DESIRED);
}
KRVN_TIME krvn_quic_reactor_get_tick_deadline(const QUIC_REACTOR *rtor) { return rtor->tick_deadline; }

int krvn_quic_reactor_can_support_poll_descriptor(const QUIC_REACTOR *, const BIO_POLL_DESCRIPTOR *d) {
  return d->type == BIO_POLL_DESCRIPTOR_TYPE_SOCK_FD ? 1 : 0;
}

int krvn_quic_reactor_tick(QUIC_REACTOR *rtor, uint32_t flags) {
  QUIC_TICK_RESULT res{};
  rtor->tick_cb(&res, rtor->tick_cb_arg, flags);
  set_flag(rtor, KRVN_QUIC_REACTOR_NET_READ_DESIRED, res.net_read_desired != 0);
  set_flag(rtor, KRVN_QUIC_REACTOR_NET_WRITE_DESIRED, res.net_write_desired != 0);
  rtor->tick_deadline = res.tick_deadline;
  return 1;
}

int krvn_quic_reactor_block_until_pred(QUIC_REACTOR *rtor, int (*pred)(void *arg), void *pred_arg, uint32_t flags,
                                       CRYPTO_MUTEX *mutex) {
  for (;;) {
    if ((flags & QUIC_REACTOR_FLAG_SKIP_FIRST_TICK) != 0)
      flags &= ~QUIC_REACTOR_FLAG_SKIP_FIRST_TICK;
    else
      krvn_quic_reactor_tick(rtor, 0);

    if (const int res = pred(pred_arg); res != 0) return res;

    int rfd, wfd;
    if (!socket_of(rtor->poll_r, rfd) || !socket_of(rtor->poll_w, wfd)) return 0;
    // Readiness and time-outs alike only mean that another tick is due.
    if (!wait_on_sockets(rfd, krvn_quic_reactor_net_read_desired(rtor) != 0, wfd,
                         krvn_quic_reactor_net_write_desired(rtor) != 0, rtor->tick_deadline, mutex))
      return 0;
  }
}

void krvn_quic_reactor_wait_limit(KRVN_TIME deadline, KRVN_TIME now, uint32_t *sec, uint32_t *usec) {
  const KRVN_TIME left = krvn_time_subtract(deadline, now);
  const KRVN_TIME rounded = krvn_time_add(left, kNsPerMicrosecond - 1);
  *sec = static_cast<uint32_t>(rounded / kNsPerSecond);
  *usec = static_cast<uint32_t>((rounded % kNsPerSecond) / kNsPerMicrosecond);
}
