// NewReno congestion control.
#include "include/internal/quic_cc.h"
#include "include/korvane/crypto.h"

// Congestion state driven by events. Sending raises bytes_in_flight; acknowledgement, loss and
// invalidation lower it, and its distance to cong_wnd is what may still be sent. Losses are
// reported one by one and only gathered; newreno_on_data_lost_finished then cuts the window at
// most once for the batch. An ECN report cuts it directly. The p_diag pointers lead to the
// caller's variables, which the event handlers refresh, so they must stay valid until unbound.
struct KRVN_CC_DATA {
  KRVN_TIME (*now)(void *arg);
  void *now_arg;
  uint64_t k_init_wnd;
  uint64_t k_min_wnd;
  uint32_t k_loss_reduction_factor_num;
  uint32_t k_loss_reduction_factor_den;
  size_t max_dgram_size;
  uint64_t bytes_in_flight;
  uint64_t cong_wnd;
  uint64_t slow_start_thresh;
  uint64_t bytes_acked;  // towards the next increase in congestion avoidance
  // Packets sent at or before this time neither grow the window nor cut it again.
  KRVN_TIME cong_recovery_start_time;
  int processing_loss;
  KRVN_TIME tx_time_of_last_loss;  // newest lost packet of the current batch
  int in_congestion_recovery;
  size_t *p_diag_max_dgram_payload_len;
  uint64_t *p_diag_cur_cwnd_size;
  uint64_t *p_diag_min_cwnd_size;
  uint64_t *p_diag_bytes_in_flight;
  uint32_t *p_diag_cur_state;
};

namespace {

constexpr size_t kMinMaxDgramSize = 1200;
constexpr uint64_t kInitWndFloor = 14720;

// Recovery is tested first because it can coincide with either of the other states. Outside it, a
// window below the threshold is slow start ('S'), and otherwise 'A'.
void newreno_update_diag(KRVN_CC_DATA *nr) {
  if (nr->p_diag_max_dgram_payload_len != nullptr) *nr->p_diag_max_dgram_payload_len = nr->max_dgram_size;
  if (nr->p_diag_cur_cwnd_size != nullptr) *nr->p_diag_cur_cwnd_size = nr->cong_wnd;
  if (nr->p_diag_min_cwnd_size != nullptr) *nr->p_diag_min_cwnd_size = nr->k_min_wnd;
  if (nr->p_diag_bytes_in_flight != nullptr) *nr->p_diag_bytes_in_flight = nr->bytes_in_flight;
  if (nr->p_diag_cur_state != nullptr) {
    uint32_t state = 'A';
    if (nr->in_congestion_recovery)
      state = 'R';
    else if (nr->cong_wnd < nr->slow_start_thresh)
      state = 'S';
    *nr->p_diag_cur_state = state;
  }
}

// Keeps the clock, the datagram size, the window limits and the diagnostic bindings, and clears
// only what was learnt from traffic.
void newreno_reset(KRVN_CC_DATA *nr) {
  nr->k_loss_reduction_factor_num = 1;
  nr->k_loss_reduction_factor_den = 2;
  nr->bytes_in_flight = 0;
  nr->cong_wnd = nr->k_init_wnd;
  // No window can reach this threshold early on, so slow start lasts until the first congestion
  // event.
  nr->slow_start_thresh = UINT64_MAX;
  nr->bytes_acked = 0;
  nr->cong_recovery_start_time = 0;
  nr->processing_loss = 0;
  nr->tx_time_of_last_loss = 0;
  nr->in_congestion_recovery = 0;
}

KRVN_CC_DATA *newreno_new(KRVN_TIME (*now)(void *arg), void *now_arg) {
  auto *nr = static_cast<KRVN_CC_DATA *>(KRVN_zalloc(sizeof(KRVN_CC_DATA)));
  if (nr == nullptr) return nullptr;
  nr->now = now;
  nr->now_arg = now_arg;
  nr->max_dgram_size = kMinMaxDgramSize;
  nr->k_min_wnd = 2 * kMinMaxDgramSize;
  nr->k_init_wnd = 10 * kMinMaxDgramSize;
  // Must follow the assignments above, since the reset copies k_init_wnd into the window.
  newreno_reset(nr);
  return nr;
}

void newreno_free(KRVN_CC_DATA *nr) { KRVN_free(nr); }

void newreno_set_max_dgram_size(KRVN_CC_DATA *nr, size_t max_dgram_size) {
  const bool is_reduced = max_dgram_size < nr->max_dgram_size;
  nr->max_dgram_size = max_dgram_size;
  const uint64_t two = krvn_time_multiply(max_dgram_size, 2);
  const uint64_t floor = two > kInitWndFloor ? two : kInitWndFloor;
  const uint64_t ten = krvn_time_multiply(max_dgram_size, 10);
  // The initial window is ten datagrams, limited to the larger of 14720 and two datagrams. Size
  // 1200 gives 12000, 1500 gives 14720 and 9000 gives 18000.
  nr->k_init_wnd = ten < floor ? ten : floor;
  nr->k_min_wnd = two;
  // A smaller datagram makes a window counted in the old size too large.
  if (is_reduced) nr->cong_wnd = nr->k_init_wnd;
}

int newreno_set_input_params(KRVN_CC_DATA *nr, const KRVN_PARAM *params) {
  const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, KRVN_CC_PARAM_MAX_DGRAM_PAYLOAD_LEN);
  if (p == nullptr) return 1;
  size_t mdpl = 0;
  // An absent parameter is success without change, but one that is unreadable or below 1200 fails
  // before any state is touched.
  if (!KRVN_PARAM_get_size_t(p, &mdpl) || mdpl < kMinMaxDgramSize) return 0;
  newreno_set_max_dgram_size(nr, mdpl);
  newreno_update_diag(nr);
  return 1;
}

// The diagnostics in the order of the parameter table, with the width each
// must have.
struct Diag {
  const char *name;
  size_t width;
};

// The index of a row here is the case number in set_diag, so the two must be reordered together.
const Diag kDiags[] = {
    {KRVN_CC_PARAM_MAX_DGRAM_PAYLOAD_LEN, sizeof(size_t)}, {KRVN_CC_PARAM_CUR_CWND_SIZE, sizeof(uint64_t)},
    {KRVN_CC_PARAM_MIN_CWND_SIZE, sizeof(uint64_t)},       {KRVN_CC_PARAM_BYTES_IN_FLIGHT, sizeof(uint64_t)},
    {KRVN_CC_PARAM_CUR_STATE, sizeof(uint32_t)},
};

void set_diag(KRVN_CC_DATA *nr, size_t i, void *data) {
  switch (i) {
    case 0:
      nr->p_diag_max_dgram_payload_len = static_cast<size_t *>(data);
      break;
    case 1:
      nr->p_diag_cur_cwnd_size = static_cast<uint64_t *>(data);
      break;
    case 2:
      nr->p_diag_min_cwnd_size = static_cast<uint64_t *>(data);
      break;
    case 3:
      nr->p_diag_bytes_in_flight = static_cast<uint64_t *>(data);
      break;
    default:
      nr->p_diag_cur_state = static_cast<uint32_t *>(data);
      break;
  }
}

int newreno_bind_diagnostics(KRVN_CC_DATA *nr, KRVN_PARAM *params) {
  // All parameters are checked before one is bound, so a wrong type or width leaves the earlier
  // bindings as they were.
  for (const Diag &d : kDiags) {
    const KRVN_PARAM *p = KRVN_PARAM_locate(params, d.name);
    if (p != nullptr && (p->data_type != KRVN_PARAM_UNSIGNED_INTEGER || p->data_size != d.width))
      return 0;
  }
  for (size_t i = 0; i < sizeof kDiags / sizeof kDiags[0]; ++i) {
    KRVN_PARAM *p = KRVN_PARAM_locate(params, kDiags[i].name);
    if (p != nullptr) set_diag(nr, i, p->data);
  }
  newreno_update_diag(nr);
  return 1;
}

// Only the presence of a name counts here, not its type or width; names that are not given stay
// bound.
int newreno_unbind_diagnostics(KRVN_CC_DATA *nr, KRVN_PARAM *params) {
  for (size_t i = 0; i < sizeof kDiags / sizeof kDiags[0]; ++i)
    if (KRVN_PARAM_locate(params, kDiags[i].name) != nullptr) set_diag(nr, i, nullptr);
  return 1;
}

uint64_t newreno_get_tx_allowance(KRVN_CC_DATA *nr) {
  // After a cut the window can be smaller than what is in flight; the test keeps the unsigned
  // difference from wrapping.
  return nr->cong_wnd > nr->bytes_in_flight ? nr->cong_wnd - nr->bytes_in_flight : 0;
}

// 0 means that sending is possible now. A full window has no deadline, as only an event, not the
// passing of time, can open it.
KRVN_TIME newreno_get_wakeup_deadline(KRVN_CC_DATA *nr) {
  return nr->bytes_in_flight < nr->cong_wnd ? 0 : krvn_time_infinite();
}

int newreno_on_data_sent(KRVN_CC_DATA *nr, uint64_t num_bytes) {
  nr->bytes_in_flight += num_bytes;
  newreno_update_diag(nr);
  return 1;
}

// Growth is earned only by a window in real use: one with little room left,
// or in slow start, half used.
bool newreno_is_cong_limited(const KRVN_CC_DATA *nr) {
  if (nr->bytes_in_flight >= nr->cong_wnd) return true;
  const uint64_t room = nr->cong_wnd - nr->bytes_in_flight;
  // With 1200-byte datagrams and a window of 12000, room of up to 3600 counts as limited in both
  // phases, and up to 6000 in slow start.
  if (room <= krvn_time_multiply(nr->max_dgram_size, 3)) return true;
  return nr->cong_wnd < nr->slow_start_thresh && room <= nr->cong_wnd / 2;
}

int newreno_on_data_acked(KRVN_CC_DATA *nr, const KRVN_CC_ACK_INFO *info) {
  // Lowered before the test below, so the acknowledged packet itself counts as room: a full window
  // of 12000 shows 1200 free after one ack.
  nr->bytes_in_flight -= info->tx_size;
  // A packet sent before the recovery began says nothing of the reduced
  // window.
  if (newreno_is_cong_limited(nr) && info->tx_time > nr->cong_recovery_start_time) {
    if (nr->cong_wnd < nr->slow_start_thresh) {
      nr->in_congestion_recovery = 0;
      nr->cong_wnd = krvn_time_add(nr->cong_wnd, info->tx_size);
    } else {
      // Growth is about one datagram per window acknowledged: at 12000, ten acks of 1200 raise the
      // window to 13200. The surplus is carried over to the next increase.
      nr->bytes_acked += info->tx_size;
      if (nr->bytes_acked >= nr->cong_wnd) {
        nr->bytes_acked -= nr->cong_wnd;
        nr->cong_wnd = krvn_time_add(nr->cong_wnd, nr->max_dgram_size);
      }
      nr->in_congestion_recovery = 0;
    }
  }
  newreno_update_diag(nr);
  return 1;
}

void newreno_on_congestion(KRVN_CC_DATA *nr, KRVN_TIME tx_time) {
  // Several reports about packets from before the last cut describe the same congestion, so they
  // must not halve the window again.
  if (tx_time <= nr->cong_recovery_start_time) return;
  nr->in_congestion_recovery = 1;
  nr->cong_recovery_start_time = nr->now(nr->now_arg);
  const uint64_t num = nr->k_loss_reduction_factor_num, den = nr->k_loss_reduction_factor_den;
  // window x num / den without a product that could overflow.
  nr->slow_start_thresh = krvn_time_add(krvn_time_multiply(nr->cong_wnd / den, num), (nr->cong_wnd % den) * num / den);
  // The threshold may fall below the minimum window, but the window may not: 3000 gives a
  // threshold of 1500 and a window of 2400.
  nr->cong_wnd = nr->slow_start_thresh > nr->k_min_wnd ? nr->slow_start_thresh : nr->k_min_wnd;
}

int newreno_on_data_lost(KRVN_CC_DATA *nr, const KRVN_CC_LOSS_INFO *info) {
  // A loss larger than what is in flight is refused with nothing changed.
  if (nr->bytes_in_flight < info->tx_size) return 0;
  nr->bytes_in_flight -= info->tx_size;
  if (!nr->processing_loss) {
    // A packet no newer than the last batch's newest loss belongs to it.
    if (info->tx_time <= nr->tx_time_of_last_loss) {
      newreno_update_diag(nr);
      return 1;
    }
    nr->bytes_acked = 0;
    nr->processing_loss = 1;
  }
  // Losses may arrive in any order; the newest one decides in newreno_on_congestion whether the
  // batch calls for a cut.
  if (info->tx_time > nr->tx_time_of_last_loss) nr->tx_time_of_last_loss = info->tx_time;
  newreno_update_diag(nr);
  return 1;
}

int newreno_on_data_lost_finished(KRVN_CC_DATA *nr, uint32_t flags) {
  // Without an open batch there is nothing to conclude, even if the persistent flag is set.
  if (!nr->processing_loss) return 1;
  newreno_on_congestion(nr, nr->tx_time_of_last_loss);
  if ((flags & KRVN_CC_LOST_FLAG_PERSISTENT_CONGESTION) != 0) {
    // Overrides the window just computed but keeps the threshold, so growth can resume in slow
    // start if that lies higher. Clearing the recovery start lets acks of packets sent earlier
    // count again.
    nr->cong_wnd = nr->k_min_wnd;
    nr->cong_recovery_start_time = 0;
  }
  nr->processing_loss = 0;
  newreno_update_diag(nr);
  return 1;
}

int newreno_on_data_invalidated(KRVN_CC_DATA *nr, uint64_t num_bytes) {
  // These bytes leave the flight with no verdict on the path: the window and the loss state stay
  // as they are.
  nr->bytes_in_flight -= num_bytes;
  newreno_update_diag(nr);
  return 1;
}

// Handled as a batch of its own, but without lowering bytes_in_flight, since marked packets did
// arrive. The time stored here also makes a later loss of an older packet part of this event.
int newreno_on_ecn(KRVN_CC_DATA *nr, const KRVN_CC_ECN_INFO *info) {
  nr->bytes_acked = 0;
  nr->processing_loss = 1;
  nr->tx_time_of_last_loss = info->largest_acked_time;
  newreno_on_congestion(nr, info->largest_acked_time);
  nr->processing_loss = 0;
  newreno_update_diag(nr);
  return 1;
}

}  // namespace

// Positional, so the order must match the members of KRVN_CC_METHOD.
const KRVN_CC_METHOD krvn_cc_newreno_method = {
    newreno_new,
    newreno_free,
    newreno_reset,
    newreno_set_input_params,
    newreno_bind_diagnostics,
    newreno_unbind_diagnostics,
    newreno_get_tx_allowance,
    newreno_get_wakeup_deadline,
    newreno_on_data_sent,
    newreno_on_data_acked,
    newreno_on_data_lost,
    newreno_on_data_lost_finished,
    newreno_on_data_invalidated,
    newreno_on_ecn,
};
