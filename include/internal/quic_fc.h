// QUIC flow control (RFC 9000, sections 4.1 to 4.6): credit counted from
// the start of a stream or connection. A send controller counts what this
// endpoint may still send against the peer's limits; a receive controller
// checks what the peer sends against the limits granted to it, decides
// when to grant more and grows its window when the application drains it
// quickly. A stream's controller has its connection's as parent and moves
// the parent's counters by the same amounts, each clamped by its own
// credit. A standalone receive controller (stream counts, CRYPTO data) has
// no parent and a fixed window.
//
// The records own no memory and are embedded by the channel and the
// streams. A peer's violation is not a failure: the receive controller
// records the transport error code for the caller to take; misuse answers 0.
#ifndef QUORIX_INCLUDE_INTERNAL_QUIC_FC_H
#define QUORIX_INCLUDE_INTERNAL_QUIC_FC_H

#include <cstdint>

#include "include/internal/time.h"

struct QUIC_SEND_FC {
  QUIC_SEND_FC *parent;  // the connection's controller, or null
  uint64_t sent;
  uint64_t limit;
  unsigned char became_blocked;
};

// Transport error codes the receive controller records.
#define KRVN_QUIC_FC_FLOW_CONTROL_ERROR 3
#define KRVN_QUIC_FC_FINAL_SIZE_ERROR 6

typedef KRVN_TIME (*KRVN_QUIC_FC_CLOCK)(void *arg);

struct QUIC_RECV_FC {
  uint64_t limit;  // what the limit frames advertise
  uint64_t received;
  uint64_t retired;
  uint64_t epoch_retired;
  uint64_t highest_end;  // the final size once a FIN was accounted
  uint64_t window;
  uint64_t max_window;
  KRVN_TIME epoch_start;  // 0: no epoch has begun
  KRVN_QUIC_FC_CLOCK now;
  void *now_arg;
  QUIC_RECV_FC *parent;  // the connection's controller, or null
  unsigned char error_code;
  unsigned char limit_changed;
  unsigned char final_size_known;
  unsigned char standalone;
};

int krvn_quic_send_fc_init(QUIC_SEND_FC *fc, QUIC_SEND_FC *parent);
QUIC_SEND_FC *krvn_quic_send_fc_get_parent(QUIC_SEND_FC *fc);
// Only a higher limit is taken.
int krvn_quic_send_fc_raise_limit(QUIC_SEND_FC *fc, uint64_t limit);
// limit - (sent + consumed) of this controller alone, unclamped.
uint64_t krvn_quic_send_fc_get_credit_level(QUIC_SEND_FC *fc, uint64_t consumed);
// The credit of this controller and its parent; conn_consumed counts as
// already taken from the parent only.
uint64_t krvn_quic_send_fc_get_credit(QUIC_SEND_FC *fc, uint64_t conn_consumed);
int krvn_quic_send_fc_consume_level(QUIC_SEND_FC *fc, uint64_t num_bytes);
// 1 only when this controller and its parent both had the credit; each
// takes what it can and becomes blocked when it takes its last byte.
int krvn_quic_send_fc_consume(QUIC_SEND_FC *fc, uint64_t num_bytes);
int krvn_quic_send_fc_take_blocked(QUIC_SEND_FC *fc, int clear);
uint64_t krvn_quic_send_fc_get_limit(QUIC_SEND_FC *fc);
uint64_t krvn_quic_send_fc_get_sent(QUIC_SEND_FC *fc);

int krvn_quic_recv_fc_init(QUIC_RECV_FC *fc, QUIC_RECV_FC *parent, uint64_t initial_window, uint64_t max_window,
                           KRVN_QUIC_FC_CLOCK now, void *now_arg);
int krvn_quic_recv_fc_init_standalone(QUIC_RECV_FC *fc, uint64_t window, KRVN_QUIC_FC_CLOCK now, void *now_arg);
// A frame ending at end (offset + length). Refused on a connection's
// controller, which is fed through its streams; 1 also when the frame
// broke a limit or the final size, with the error recorded.
int krvn_quic_recv_fc_on_data(QUIC_RECV_FC *fc, uint64_t end, int is_fin);
// num_bytes taken by the application; may raise the limit. rtt is the
// current smoothed RTT.
int krvn_quic_recv_fc_on_retire(QUIC_RECV_FC *fc, uint64_t num_bytes, KRVN_TIME rtt);
uint64_t krvn_quic_recv_fc_get_limit(QUIC_RECV_FC *fc);
uint64_t krvn_quic_recv_fc_get_received(QUIC_RECV_FC *fc);
uint64_t krvn_quic_recv_fc_get_retired(QUIC_RECV_FC *fc);
uint64_t krvn_quic_recv_fc_get_credit(QUIC_RECV_FC *fc);
int krvn_quic_recv_fc_take_limit_changed(QUIC_RECV_FC *fc, int clear);
int krvn_quic_recv_fc_take_error(QUIC_RECV_FC *fc, int clear);
int krvn_quic_recv_fc_get_final_size(QUIC_RECV_FC *fc, uint64_t *final_size);
void krvn_quic_recv_fc_set_max_window(QUIC_RECV_FC *fc, uint64_t max_window);
QUIC_RECV_FC *krvn_quic_recv_fc_get_parent(QUIC_RECV_FC *fc);

// floor(a x b / c) exact without a wider type; 0 with *overflow set when
// it does not fit in 64 bits. c is not 0. Exposed for its tests.
uint64_t krvn_quic_fc_muldiv(uint64_t a, uint64_t b, uint64_t c, int *overflow);

#endif
