// The congestion controller of a QUIC connection, reached only through a
// method table and an opaque instance, so that the ACK manager and the
// packetiser can drive any controller. The one provided is NewReno
// (RFC 9002, section 7).
//
// Parameters: "max_dgram_payload_len" (size) is an input and a diagnostic;
// "cur_cwnd_size", "min_cwnd_size", "bytes_in_flight" (u64) and
// "cur_state" (u32: 'S' slow start, 'A' congestion avoidance, 'R'
// recovery) are diagnostics. A bound diagnostic is written after every
// change of state.
#ifndef QUORIX_INCLUDE_INTERNAL_QUIC_CC_H
#define QUORIX_INCLUDE_INTERNAL_QUIC_CC_H

#include <cstddef>
#include <cstdint>

#include "include/internal/time.h"
#include "include/korvane/params.h"

struct KRVN_CC_DATA;

struct KRVN_CC_ACK_INFO {
  KRVN_TIME tx_time;
  size_t tx_size;
};

struct KRVN_CC_LOSS_INFO {
  KRVN_TIME tx_time;
  size_t tx_size;
};

struct KRVN_CC_ECN_INFO {
  KRVN_TIME largest_acked_time;
};

// The losses of a batch show persistent congestion: the window collapses.
#define KRVN_CC_LOST_FLAG_PERSISTENT_CONGESTION (1U << 0)

#define KRVN_CC_PARAM_MAX_DGRAM_PAYLOAD_LEN "max_dgram_payload_len"
#define KRVN_CC_PARAM_CUR_CWND_SIZE "cur_cwnd_size"
#define KRVN_CC_PARAM_MIN_CWND_SIZE "min_cwnd_size"
#define KRVN_CC_PARAM_BYTES_IN_FLIGHT "bytes_in_flight"
#define KRVN_CC_PARAM_CUR_STATE "cur_state"

struct KRVN_CC_METHOD {
  KRVN_CC_DATA *(*new_cc)(KRVN_TIME (*now)(void *arg), void *now_arg);
  void (*free)(KRVN_CC_DATA *cc);
  void (*reset)(KRVN_CC_DATA *cc);
  int (*set_input_params)(KRVN_CC_DATA *cc, const KRVN_PARAM *params);
  // Binds all or nothing: every named parameter must have the type and
  // width of its diagnostic.
  int (*bind_diagnostics)(KRVN_CC_DATA *cc, KRVN_PARAM *params);
  int (*unbind_diagnostics)(KRVN_CC_DATA *cc, KRVN_PARAM *params);
  uint64_t (*get_tx_allowance)(KRVN_CC_DATA *cc);
  // 0 when sending is allowed now, infinite when not.
  KRVN_TIME (*get_wakeup_deadline)(KRVN_CC_DATA *cc);
  int (*on_data_sent)(KRVN_CC_DATA *cc, uint64_t num_bytes);
  int (*on_data_acked)(KRVN_CC_DATA *cc, const KRVN_CC_ACK_INFO *info);
  // 0 when more is reported lost than is in flight.
  int (*on_data_lost)(KRVN_CC_DATA *cc, const KRVN_CC_LOSS_INFO *info);
  // Closes a batch of losses: at most one congestion event per batch.
  int (*on_data_lost_finished)(KRVN_CC_DATA *cc, uint32_t flags);
  int (*on_data_invalidated)(KRVN_CC_DATA *cc, uint64_t num_bytes);
  int (*on_ecn)(KRVN_CC_DATA *cc, const KRVN_CC_ECN_INFO *info);
};

extern const KRVN_CC_METHOD krvn_cc_newreno_method;

#endif
