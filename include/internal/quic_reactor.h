// The scheduling core of a QUIC engine: it remembers the two pollable
// network resources, runs the engine's tick on request and keeps what the
// last tick asked for (network reads, network writes, the next deadline),
// and it blocks a caller until a condition holds, ticking between waits on
// the sockets. Nothing happens in the background: every tick is a call.
#ifndef QUORIX_INCLUDE_INTERNAL_QUIC_REACTOR_H
#define QUORIX_INCLUDE_INTERNAL_QUIC_REACTOR_H

#include <cstdint>

#include "include/internal/threads.h"
#include "include/internal/time.h"
#include "include/korvane/bio.h"

// What a tick wants next.
struct QUIC_TICK_RESULT {
  unsigned char net_read_desired;
  unsigned char net_write_desired;
  KRVN_TIME tick_deadline;  // all ones: none
};

// The tick: fills the result (handed in zeroed); flags go on to every
// channel.
// No wish, no deadline: where every tick starts.
inline void krvn_quic_tick_result_none(QUIC_TICK_RESULT *res) {
  res->net_read_desired = 0;
  res->net_write_desired = 0;
  res->tick_deadline = ~KRVN_TIME{0};
}
// What a part's tick adds to its owner's: its wishes, and its deadline
// when that is earlier.
inline void krvn_quic_tick_result_merge(QUIC_TICK_RESULT *res, const QUIC_TICK_RESULT *sub) {
  res->net_read_desired |= sub->net_read_desired;
  res->net_write_desired |= sub->net_write_desired;
  if (sub->tick_deadline < res->tick_deadline) res->tick_deadline = sub->tick_deadline;
}

typedef void (*krvn_quic_reactor_tick_fn)(QUIC_TICK_RESULT *res, void *arg, uint32_t flags);

// The reactor's flag word, from its top bit down.
#define KRVN_QUIC_REACTOR_NET_READ_DESIRED 0x80000000u
#define KRVN_QUIC_REACTOR_NET_WRITE_DESIRED 0x40000000u
#define KRVN_QUIC_REACTOR_CAN_POLL_R 0x20000000u
#define KRVN_QUIC_REACTOR_CAN_POLL_W 0x10000000u

struct QUIC_REACTOR {
  BIO_POLL_DESCRIPTOR poll_r, poll_w;
  KRVN_TIME tick_deadline;  // of the last tick
  krvn_quic_reactor_tick_fn tick_cb;
  void *tick_cb_arg;
  uint32_t flags;
};

// Of the blocking call: the condition is tested once before the first tick.
#define QUIC_REACTOR_FLAG_SKIP_FIRST_TICK 1u

// Both descriptors of kind none, no wishes.
void krvn_quic_reactor_init(QUIC_REACTOR *rtor, krvn_quic_reactor_tick_fn tick_cb, void *tick_cb_arg,
                            KRVN_TIME initial_tick_deadline);

// The descriptor is copied; null stands for kind none.
void krvn_quic_reactor_set_poll_r(QUIC_REACTOR *rtor, const BIO_POLL_DESCRIPTOR *r);
void krvn_quic_reactor_set_poll_w(QUIC_REACTOR *rtor, const BIO_POLL_DESCRIPTOR *w);
const BIO_POLL_DESCRIPTOR *krvn_quic_reactor_get_poll_r(const QUIC_REACTOR *rtor);
const BIO_POLL_DESCRIPTOR *krvn_quic_reactor_get_poll_w(const QUIC_REACTOR *rtor);

int krvn_quic_reactor_can_poll_r(const QUIC_REACTOR *rtor);
int krvn_quic_reactor_can_poll_w(const QUIC_REACTOR *rtor);
int krvn_quic_reactor_net_read_desired(const QUIC_REACTOR *rtor);
int krvn_quic_reactor_net_write_desired(const QUIC_REACTOR *rtor);
KRVN_TIME krvn_quic_reactor_get_tick_deadline(const QUIC_REACTOR *rtor);

// 1 for a socket descriptor: the only kind a wait can watch.
int krvn_quic_reactor_can_support_poll_descriptor(const QUIC_REACTOR *rtor, const BIO_POLL_DESCRIPTOR *d);

// One tick; always 1.
int krvn_quic_reactor_tick(QUIC_REACTOR *rtor, uint32_t flags);

// Ticks and tests pred until it holds, waiting on the sockets (or until
// the deadline) in between: pred's non-zero result, or 0 when no wait is
// possible or a wait fails. The mutex (may be null) is held on entry and
// on return and released only while waiting.
int krvn_quic_reactor_block_until_pred(QUIC_REACTOR *rtor, int (*pred)(void *arg), void *pred_arg, uint32_t flags,
                                       CRYPTO_MUTEX *mutex);

// The socket wait's limit for a deadline at now: what is left (0 once it
// has passed) rounded up to whole microseconds; a sum past all ones is
// all ones. The seconds are kept to their low 32 bits, as the socket
// library's time value holds them.
void krvn_quic_reactor_wait_limit(KRVN_TIME deadline, KRVN_TIME now, uint32_t *sec, uint32_t *usec);

#endif
