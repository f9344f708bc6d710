// The ACK manager: sent packets, loss detection, probe timeouts, and the
// receive history with ACK generation.
#include "include/internal/quic_ackm.h"

#include "include/internal/lhash.h"
#include "include/internal/uint_set.h"
#include "include/korvane/crypto.h"

// Tracks sent and received QUIC packets per packet number space and turns that history into
// acknowledgements, losses, probe requests and timer deadlines. A sent record enters through
// krvn_ackm_on_tx_packet, sits in both a list and a hash map, and goes back to its owner through
// one of its callbacks when it is acknowledged, lost or discarded. An incoming ACK frame drives
// removal, RTT sampling, loss detection and congestion control in a fixed order, then the loss
// timer is set again. Received numbers live in a set with a watermark, from which outgoing ACK
// frames are built. Discarding a space ends its sent side for good.
KRVN_DEFINE_LHASH_OF(KRVN_ACKM_TX_PKT)

namespace {

// KRVN_TIME counts nanoseconds, so one millisecond is a million units.
constexpr KRVN_TIME kMs = UINT64_C(1000000);
constexpr KRVN_TIME kGranularity = kMs;
constexpr KRVN_TIME kDefaultMaxAckDelay = 25 * kMs;
// With the largest acknowledged number at 10, packet 7 is lost at once (10 - 7 = 3), while packet
// 8 still has to wait for the time limit.
constexpr uint64_t kPacketThreshold = 3;
// Caps the doubling at 65536 times the base probe timeout, which also keeps the shift well inside
// 64 bits.
constexpr uint32_t kMaxPtoBackoffShift = 16;
// The receive history keeps this many ranges; an ACK frame carries fewer.
constexpr size_t kMaxRxRanges = 32;
// Only the three highest ranges are reported, though more are kept for spotting duplicates.
constexpr size_t kMaxAckFrameRanges = 3;
// Stands for "no packet number" in largest_acked_pkt and in a record's largest_acked. Zero cannot
// do that job because 0 is a valid packet number.
constexpr uint64_t kNone = UINT64_MAX;

// The list gives order and the map gives lookup by number. Both hold the same records, so a record
// has to leave both, except when a whole space is discarded and the map goes first. The records
// are not owned here; they are handed back through their callbacks.
struct TxHistory {
  KRVN_ACKM_TX_PKT *head, *tail;  // oldest first
  size_t num_packets;
  KORVANE_LHASH_OF(KRVN_ACKM_TX_PKT) * map;
  // New packets must be numbered at or above this, so the list stays in ascending order. Gaps are
  // allowed: after packet 5 it is 6, and packet 9 may come next.
  uint64_t watermark;  // one above the last registered packet number
};

// A number is a duplicate if it is below the watermark or in the set. The watermark lets old
// ranges be dropped without their packets being accepted again.
struct RxHistory {
  UINT_SET set;
  uint64_t watermark;  // below it: received and no longer kept
};

}  // namespace

struct KRVN_ACKM {
  TxHistory tx_history[QUIC_PN_SPACE_NUM];
  RxHistory rx_history[QUIC_PN_SPACE_NUM];
  KRVN_ACKM_CLOCK now;
  void *now_arg;
  KRVN_STATM *statm;
  const KRVN_CC_METHOD *cc_method;
  KRVN_CC_DATA *cc_data;
  // Consecutive probe timeouts. Each one doubles the next timeout, and an ACK that newly
  // acknowledges something resets it once the peer has validated our address.
  uint32_t pto_count;
  uint64_t largest_acked_pkt[QUIC_PN_SPACE_NUM];
  KRVN_TIME time_of_last_ack_eliciting_pkt[QUIC_PN_SPACE_NUM];
  // When the oldest waiting packet of the space will count as lost by time; 0 means none is
  // waiting.
  KRVN_TIME loss_time[QUIC_PN_SPACE_NUM];
  // Zero means the timer is off.
  KRVN_TIME loss_detection_deadline;
  uint64_t bytes_in_flight;
  // The part of bytes_in_flight that is ack-eliciting, per space. A nonzero value is what makes a
  // space eligible for a probe timeout.
  uint64_t ack_eliciting_bytes_in_flight[QUIC_PN_SPACE_NUM];
  // The highest CE count the peer has reported. Only a rise above it counts as a new congestion
  // signal.
  uint64_t peer_ecnce[QUIC_PN_SPACE_NUM];
  unsigned char handshake_confirmed;
  unsigned char peer_completed_addr_validation;
  unsigned char discarded[QUIC_PN_SPACE_NUM];
  // An ACK should go out now. While it is set, the deadline reported to callers is 0, whatever
  // rx_ack_deadline holds.
  unsigned char rx_ack_desired[QUIC_PN_SPACE_NUM];
  unsigned char rx_ack_generated[QUIC_PN_SPACE_NUM];
  // Counters of requested probes. They are only raised here; callers reach them through
  // krvn_ackm_get0_probe_request.
  KRVN_ACKM_PROBE_INFO pending_probe;
  // The last ACK frame built for each space. It is also working state: was_missing and opens_gap
  // compare new packets with it.
  KRVN_QUIC_FRAME_ACK ack[QUIC_PN_SPACE_NUM];
  KRVN_QUIC_ACK_RANGE ack_ranges[QUIC_PN_SPACE_NUM][kMaxRxRanges];
  uint64_t rx_largest_pn[QUIC_PN_SPACE_NUM];
  KRVN_TIME rx_largest_time[QUIC_PN_SPACE_NUM];
  uint64_t rx_ect0[QUIC_PN_SPACE_NUM], rx_ect1[QUIC_PN_SPACE_NUM], rx_ecnce[QUIC_PN_SPACE_NUM];
  uint32_t rx_ack_eliciting_pkts_since_last_ack[QUIC_PN_SPACE_NUM];
  KRVN_TIME rx_ack_deadline[QUIC_PN_SPACE_NUM];
  KRVN_TIME rx_max_ack_delay;  // the peer's
  KRVN_TIME tx_max_ack_delay;  // ours
  void (*loss_detection_deadline_cb)(KRVN_TIME deadline, void *arg);
  void *loss_detection_deadline_cb_arg;
  void (*ack_deadline_cb)(KRVN_TIME deadline, int pkt_space, void *arg);
  void *ack_deadline_cb_arg;
};

namespace {

// Numbers that differ by a multiple of 2^32 share a hash value; tx_pkt_compare looks at the full
// 64 bits and tells them apart.
uint32_t tx_pkt_hash(const KRVN_ACKM_TX_PKT *pkt) { return static_cast<uint32_t>(pkt->pkt_num); }

int tx_pkt_compare(const KRVN_ACKM_TX_PKT *a, const KRVN_ACKM_TX_PKT *b) {
  if (a->pkt_num < b->pkt_num) return -1;
  return a->pkt_num > b->pkt_num ? 1 : 0;
}

KRVN_TIME now(KRVN_ACKM *ackm) { return ackm->now(ackm->now_arg); }

// ---- Sent-packet history ----

// Null also for a discarded space, whose map is gone.
KRVN_ACKM_TX_PKT *tx_lookup(TxHistory *h, uint64_t pn) {
  if (h->map == nullptr) return nullptr;
  KRVN_ACKM_TX_PKT key{};
  key.pkt_num = pn;
  return lh_KRVN_ACKM_TX_PKT_retrieve(h->map, &key);
}

// Into the map first: a record the map could not take is never linked.
int tx_insert(TxHistory *h, KRVN_ACKM_TX_PKT *pkt) {
  const uint32_t before = lh_KRVN_ACKM_TX_PKT_num_items(h->map);
  lh_KRVN_ACKM_TX_PKT_insert(h->map, pkt);
  // The item count shows whether the insertion took. krvn_ackm_on_tx_packet has already ruled out
  // an equal number, so an unchanged count means that the record was not stored.
  if (lh_KRVN_ACKM_TX_PKT_num_items(h->map) != before + 1) return 0;
  pkt->aprev = h->tail;
  pkt->anext = nullptr;
  if (h->tail != nullptr)
    h->tail->anext = pkt;
  else
    h->head = pkt;
  h->tail = pkt;
  ++h->num_packets;
  h->watermark = pkt->pkt_num + 1;
  return 1;
}

// Leaves the map alone, so it also serves a space whose map has already been freed. It clears the
// links, so a caller walking the list must read the next pointer first.
void tx_unlink(TxHistory *h, KRVN_ACKM_TX_PKT *pkt) {
  if (pkt->aprev != nullptr)
    pkt->aprev->anext = pkt->anext;
  else
    h->head = pkt->anext;
  if (pkt->anext != nullptr)
    pkt->anext->aprev = pkt->aprev;
  else
    h->tail = pkt->aprev;
  pkt->anext = pkt->aprev = nullptr;
  --h->num_packets;
}

void tx_remove(TxHistory *h, KRVN_ACKM_TX_PKT *pkt) {
  lh_KRVN_ACKM_TX_PKT_delete(h->map, pkt);
  tx_unlink(h, pkt);
}

// ---- Receive history ----

// Everything up to end counts as received from now on and is no longer
// kept or acknowledged.
void rx_forget_up_to(RxHistory *h, uint64_t end) {
  // Moves the watermark forwards only. An end of UINT64_MAX wraps to 0 here and changes nothing.
  if (end + 1 <= h->watermark) return;
  const UINT_RANGE r{0, end};
  // The watermark rises only if the removal worked. After a failure the numbers are still in the
  // set, and so are still recognised as duplicates.
  if (krvn_uint_set_remove(&h->set, &r)) h->watermark = end + 1;
}

bool rx_is_duplicate(const RxHistory *h, uint64_t pn) { return pn < h->watermark || krvn_uint_set_query(&h->set, pn); }

// Reports 0, meaning now, while an ACK is desired. Callers must therefore update rx_ack_desired
// before they call this, or the callback hears the wrong deadline.
void ackm_set_ack_deadline(KRVN_ACKM *ackm, int space, KRVN_TIME deadline) {
  ackm->rx_ack_deadline[space] = deadline;
  if (ackm->ack_deadline_cb != nullptr)
    ackm->ack_deadline_cb(ackm->rx_ack_desired[space] ? 0 : deadline, space, ackm->ack_deadline_cb_arg);
}

// ---- Timers ----

bool any_ack_eliciting_in_flight(const KRVN_ACKM *ackm) {
  for (int s = 0; s < QUIC_PN_SPACE_NUM; ++s)
    if (ackm->ack_eliciting_bytes_in_flight[s] != 0) return true;
  return false;
}

// The earliest loss time; a later space's 0 counts as earlier, as in
// RFC 9002's own procedure.
KRVN_TIME ackm_get_loss_time_and_space(const KRVN_ACKM *ackm, int *space) {
  KRVN_TIME t = ackm->loss_time[QUIC_PN_SPACE_INITIAL];
  *space = QUIC_PN_SPACE_INITIAL;
  for (int s = QUIC_PN_SPACE_HANDSHAKE; s <= QUIC_PN_SPACE_APP; ++s) {
    if (t == 0 || ackm->loss_time[s] < t) {
      t = ackm->loss_time[s];
      *space = s;
    }
  }
  return t;
}

// Smoothed RTT plus four times the variance, with at least the timer granularity added. For 100 ms
// and 5 ms it gives 120 ms; with a variance of 0.1 ms the addition is 1 ms rather than 0.4 ms.
KRVN_TIME pto_base_duration(const KRVN_ACKM *ackm) {
  KRVN_RTT_INFO rtt;
  krvn_statm_get_rtt_info(ackm->statm, &rtt);
  const KRVN_TIME var4 = krvn_time_multiply(rtt.rtt_variance, 4);
  return krvn_time_add(rtt.smoothed_rtt, var4 > kGranularity ? var4 : kGranularity);
}

// Picks the space whose probe timeout runs out first. With a base of 120 ms and pto_count 2 the
// backoff is 4 and the duration 480 ms, counted from the space's last ack-eliciting packet. The
// result is infinite if only application data is in flight and the handshake is not confirmed.
KRVN_TIME ackm_get_pto_time_and_space(KRVN_ACKM *ackm, int *space) {
  const uint32_t shift = ackm->pto_count < kMaxPtoBackoffShift ? ackm->pto_count : kMaxPtoBackoffShift;
  const uint64_t backoff = UINT64_C(1) << shift;
  KRVN_TIME duration = krvn_time_multiply(pto_base_duration(ackm), backoff);

  if (!any_ack_eliciting_in_flight(ackm)) {
    // Nothing to probe for: the anti-deadlock probe of the earliest space.
    *space = ackm->discarded[QUIC_PN_SPACE_INITIAL] ? QUIC_PN_SPACE_HANDSHAKE : QUIC_PN_SPACE_INITIAL;
    // No packet is outstanding to count from, so the timeout starts at the present moment.
    return krvn_time_add(now(ackm), duration);
  }

  KRVN_TIME best = krvn_time_infinite();
  *space = QUIC_PN_SPACE_INITIAL;
  for (int s = 0; s < QUIC_PN_SPACE_NUM; ++s) {
    if (ackm->ack_eliciting_bytes_in_flight[s] == 0) continue;
    if (s == QUIC_PN_SPACE_APP) {
      // Application data is not probed for before the handshake is done.
      if (!ackm->handshake_confirmed) break;
      // The peer may hold back its ACK of application data this long, so the allowance is backed
      // off too: 25 ms with a backoff of 4 adds 100 ms, making 580 ms from 480 ms.
      if (!krvn_time_is_infinite(ackm->rx_max_ack_delay))
        duration = krvn_time_add(duration, krvn_time_multiply(ackm->rx_max_ack_delay, backoff));
    }
    const KRVN_TIME t = krvn_time_add(ackm->time_of_last_ack_eliciting_pkt[s], duration);
    if (t < best) {
      best = t;
      *space = s;
    }
  }
  return best;
}

// Run it after a change to the flight counts, loss times, probe count or handshake state, since
// the deadline derives from them. A pending loss time takes precedence over a probe timeout.
void ackm_set_loss_detection_timer(KRVN_ACKM *ackm) {
  int space = 0;
  KRVN_TIME deadline = ackm_get_loss_time_and_space(ackm, &space);
  if (deadline == 0) {
    // With nothing to wait for and our address validated, the timer is switched off. Before
    // validation it keeps running even with nothing in flight, because the peer may be unable to
    // send until it hears from us again.
    if (!any_ack_eliciting_in_flight(ackm) && ackm->peer_completed_addr_validation)
      deadline = 0;
    else
      deadline = ackm_get_pto_time_and_space(ackm, &space);
  }
  ackm->loss_detection_deadline = deadline;
  if (ackm->loss_detection_deadline_cb != nullptr)
    ackm->loss_detection_deadline_cb(deadline, ackm->loss_detection_deadline_cb_arg);
}

// ---- Losses ----

KRVN_TIME loss_delay(const KRVN_ACKM *ackm) {
  KRVN_RTT_INFO rtt;
  krvn_statm_get_rtt_info(ackm->statm, &rtt);
  const KRVN_TIME base = rtt.latest_rtt > rtt.smoothed_rtt ? rtt.latest_rtt : rtt.smoothed_rtt;
  // Multiplying by 9 first would overflow for a huge RTT, so such values get a fixed large delay
  // instead.
  const KRVN_TIME delay = base > UINT64_MAX / 9 ? UINT64_MAX / 8 : base * 9 / 8;
  return delay > kGranularity ? delay : kGranularity;
}

// The lost chain, oldest first.
KRVN_ACKM_TX_PKT *ackm_detect_and_remove_lost_pkts(KRVN_ACKM *ackm, int space) {
  TxHistory *h = &ackm->tx_history[space];
  const uint64_t largest = ackm->largest_acked_pkt[space];
  ackm->loss_time[space] = 0;
  const KRVN_TIME delay = loss_delay(ackm);
  const KRVN_TIME lost_send_time = krvn_time_subtract(now(ackm), delay);

  KRVN_ACKM_TX_PKT *lost = nullptr, **lost_tail = &lost;
  for (KRVN_ACKM_TX_PKT *pkt = h->head, *next; pkt != nullptr; pkt = next) {
    // Read first, because tx_remove clears the record's links.
    next = pkt->anext;
    if (pkt->pkt_num > largest) continue;
    if (pkt->time <= lost_send_time || largest - pkt->pkt_num >= kPacketThreshold) {
      tx_remove(h, pkt);
      pkt->anext_lost = nullptr;
      *lost_tail = pkt;
      lost_tail = &pkt->anext_lost;
    } else {
      // Not lost yet, but it will be once the delay has passed since it was sent. The earliest
      // such moment becomes the loss time of the space.
      const KRVN_TIME t = krvn_time_add(pkt->time, delay);
      if (ackm->loss_time[space] == 0 || t < ackm->loss_time[space]) ackm->loss_time[space] = t;
    }
  }
  return lost;
}

// Takes a sent packet out of the flight counts.
void leave_flight(KRVN_ACKM *ackm, const KRVN_ACKM_TX_PKT *pkt) {
  if (!pkt->is_inflight) return;
  ackm->bytes_in_flight -= pkt->num_bytes;
  if (pkt->is_ack_eliciting) ackm->ack_eliciting_bytes_in_flight[pkt->pkt_space] -= pkt->num_bytes;
}

// A pseudo loss sends the contents again without a congestion signal; its
// bytes still leave the controller's flight, or they would stay counted
// there for good.
void ackm_on_pkts_lost(KRVN_ACKM *ackm, KRVN_ACKM_TX_PKT *lost, bool pseudo) {
  for (KRVN_ACKM_TX_PKT *pkt = lost, *next; pkt != nullptr; pkt = next) {
    // Read before on_lost, after which the record must not be touched.
    next = pkt->anext_lost;
    leave_flight(ackm, pkt);
    if (pkt->is_inflight) {
      const KRVN_CC_LOSS_INFO info{pkt->time, pkt->num_bytes};
      if (pseudo)
        ackm->cc_method->on_data_invalidated(ackm->cc_data, pkt->num_bytes);
      else
        ackm->cc_method->on_data_lost(ackm->cc_data, &info);
    }
    pkt->on_lost(pkt->cb_arg);
  }
  ackm->cc_method->on_data_lost_finished(ackm->cc_data, 0);
}

// ---- Acknowledgements ----

// The newly acknowledged chain, largest packet number first: the history
// is walked downwards from the largest acknowledged, beside the ranges.
KRVN_ACKM_TX_PKT *ackm_detect_and_remove_newly_acked(KRVN_ACKM *ackm, const KRVN_QUIC_FRAME_ACK *ack, int space) {
  TxHistory *h = &ackm->tx_history[space];
  KRVN_ACKM_TX_PKT *start = tx_lookup(h, ack->ack_ranges[0].end);
  // The largest number may have been acknowledged or lost earlier. The walk then starts at the
  // newest packet, and those above the first range are passed over.
  if (start == nullptr) start = h->tail;

  KRVN_ACKM_TX_PKT *acked = nullptr, **acked_tail = &acked;
  size_t ri = 0;
  for (KRVN_ACKM_TX_PKT *pkt = start, *prev; pkt != nullptr; pkt = prev) {
    prev = pkt->aprev;
    while (ri < ack->num_ack_ranges && pkt->pkt_num < ack->ack_ranges[ri].start) ++ri;
    // The packet lies below the last range, and so do all the older ones.
    if (ri == ack->num_ack_ranges) break;
    if (pkt->pkt_num > ack->ack_ranges[ri].end) continue;
    tx_remove(h, pkt);
    pkt->anext_newly_acked = nullptr;
    *acked_tail = pkt;
    acked_tail = &pkt->anext_newly_acked;
  }
  return acked;
}

// Measures from the send time of the largest acknowledged packet to now. After the handshake is
// confirmed, the delay the peer reports is capped at its advertised maximum, so that an inflated
// value cannot shrink the RTT estimate without limit.
void take_rtt_sample(KRVN_ACKM *ackm, const KRVN_QUIC_FRAME_ACK *ack, const KRVN_ACKM_TX_PKT *largest) {
  const KRVN_TIME latest = krvn_time_subtract(now(ackm), largest->time);
  KRVN_TIME ack_delay = ack->delay_time;
  if (ackm->handshake_confirmed && ack_delay > ackm->rx_max_ack_delay) ack_delay = ackm->rx_max_ack_delay;
  krvn_statm_update_rtt(ackm->statm, ack_delay, latest);
}

}  // namespace

// The statistics and congestion controller are borrowed and must outlive their use here;
// krvn_ackm_free releases neither. Returns null if memory runs out, after freeing the maps made so
// far.
KRVN_ACKM *krvn_ackm_new(KRVN_ACKM_CLOCK now_fn, void *now_arg, KRVN_STATM *statm, const KRVN_CC_METHOD *cc_method,
                         KRVN_CC_DATA *cc_data) {
  auto *ackm = static_cast<KRVN_ACKM *>(KRVN_zalloc(sizeof(KRVN_ACKM)));
  if (ackm == nullptr) return nullptr;
  for (int s = 0; s < QUIC_PN_SPACE_NUM; ++s) {
    ackm->tx_history[s].map = lh_KRVN_ACKM_TX_PKT_new(tx_pkt_hash, tx_pkt_compare);
    if (ackm->tx_history[s].map == nullptr) {
      for (int made = 0; made < s; ++made) lh_KRVN_ACKM_TX_PKT_free(ackm->tx_history[made].map);
      KRVN_free(ackm);
      return nullptr;
    }
    krvn_uint_set_init(&ackm->rx_history[s].set);
    // Only these fields need a start value other than zero. Zeroed memory already means empty
    // lists, no loss times, no callbacks and no probes.
    ackm->largest_acked_pkt[s] = kNone;
    ackm->rx_ack_deadline[s] = krvn_time_infinite();
  }
  ackm->now = now_fn;
  ackm->now_arg = now_arg;
  ackm->statm = statm;
  ackm->cc_method = cc_method;
  ackm->cc_data = cc_data;
  ackm->rx_max_ack_delay = kDefaultMaxAckDelay;
  ackm->tx_max_ack_delay = kDefaultMaxAckDelay;
  return ackm;
}

// Packets still in the history get no callback here. To have their records handed back, discard
// each space first, as the channel's cleanup does.
void krvn_ackm_free(KRVN_ACKM *ackm) {
  if (ackm == nullptr) return;
  for (int s = 0; s < QUIC_PN_SPACE_NUM; ++s) {
    // A discarded space's map is gone, but packets received since may
    // have filled its set again.
    if (!ackm->discarded[s]) lh_KRVN_ACKM_TX_PKT_free(ackm->tx_history[s].map);
    krvn_uint_set_destroy(&ackm->rx_history[s].set);
  }
  KRVN_free(ackm);
}

// Returns 0 without keeping the record if it breaks a rule: its send time must be nonzero and not
// before the last ack-eliciting packet, its size nonzero, its number new and ascending, and its
// links null. On success the record must stay valid until one of its callbacks runs.
int krvn_ackm_on_tx_packet(KRVN_ACKM *ackm, KRVN_ACKM_TX_PKT *pkt) {
  const int s = pkt->pkt_space;
  if (s >= QUIC_PN_SPACE_NUM) return 0;
  TxHistory *h = &ackm->tx_history[s];
  // A discarded space has no map to take the packet.
  if (ackm->discarded[s] || pkt->time == 0 ||
      pkt->time < ackm->time_of_last_ack_eliciting_pkt[s] || pkt->num_bytes == 0 ||
      (pkt->is_ack_eliciting && !pkt->is_inflight) || pkt->pkt_num < h->watermark ||
      tx_lookup(h, pkt->pkt_num) != nullptr || pkt->anext != nullptr || pkt->aprev != nullptr)
    return 0;
  if (!tx_insert(h, pkt)) return 0;
  // A packet outside the flight, such as one with only an ACK, is remembered but affects neither
  // the timers nor the congestion controller.
  if (!pkt->is_inflight) return 1;

  if (pkt->is_ack_eliciting) {
    ackm->time_of_last_ack_eliciting_pkt[s] = pkt->time;
    ackm->ack_eliciting_bytes_in_flight[s] += pkt->num_bytes;
  }
  ackm->bytes_in_flight += pkt->num_bytes;
  ackm_set_loss_detection_timer(ackm);
  ackm->cc_method->on_data_sent(ackm->cc_data, pkt->num_bytes);
  return 1;
}

// The order matters. Newly acknowledged packets leave the history first so that loss detection
// cannot see them, and the RTT and ECN steps read their records before the callbacks give them
// away. The RTT sample also comes before loss detection, whose delay depends on it. The caller
// must pass at least one range.
int krvn_ackm_on_rx_ack_frame(KRVN_ACKM *ackm, const KRVN_QUIC_FRAME_ACK *ack, int space) {
  const uint64_t largest = ack->ack_ranges[0].end;
  if (ackm->largest_acked_pkt[space] == kNone || largest > ackm->largest_acked_pkt[space])
    ackm->largest_acked_pkt[space] = largest;

  // A Handshake ACK shows the peer has our Handshake keys, so it validated
  // our address.
  bool rearm = false;
  if (!ackm->peer_completed_addr_validation && space == QUIC_PN_SPACE_HANDSHAKE) {
    ackm->peer_completed_addr_validation = 1;
    // Validation can switch the timer off, so it has to be set again even if this ACK brings
    // nothing new.
    rearm = true;
  }

  KRVN_ACKM_TX_PKT *acked = ackm_detect_and_remove_newly_acked(ackm, ack, space);
  if (acked == nullptr) {
    if (rearm) ackm_set_loss_detection_timer(ackm);
    return 1;
  }

  bool any_ack_eliciting = false;
  for (const KRVN_ACKM_TX_PKT *pkt = acked; pkt != nullptr; pkt = pkt->anext_newly_acked)
    any_ack_eliciting = any_ack_eliciting || pkt->is_ack_eliciting;
  // The chain runs from the highest number down, so its head tells whether the largest was newly
  // acknowledged. A repeated ACK of an old largest gives no sample, nor does one covering only
  // packets that the peer could acknowledge at leisure.
  if (acked->pkt_num == largest && any_ack_eliciting) take_rtt_sample(ackm, ack, acked);

  // The count is cumulative: a rise from 4 to 6 gives one signal, and a later frame still saying 6
  // gives none.
  if (ack->ecn_present && ack->ecnce > ackm->peer_ecnce[space]) {
    ackm->peer_ecnce[space] = ack->ecnce;
    // The largest acknowledged is normally newly acknowledged, and so
    // already out of the map: its send time is taken from the chain.
    const KRVN_ACKM_TX_PKT *l = acked->pkt_num == largest ? acked : tx_lookup(&ackm->tx_history[space], largest);
    if (l != nullptr) {
      const KRVN_CC_ECN_INFO info{l->time};
      ackm->cc_method->on_ecn(ackm->cc_data, &info);
    }
  }

  KRVN_ACKM_TX_PKT *lost = ackm_detect_and_remove_lost_pkts(ackm, space);
  if (lost != nullptr) ackm_on_pkts_lost(ackm, lost, false);

  for (KRVN_ACKM_TX_PKT *pkt = acked, *next; pkt != nullptr; pkt = next) {
    // The callback hands the record back: what follows is read first.
    next = pkt->anext_newly_acked;
    // Copied out because on_acked hands the record back before the controller is told.
    const KRVN_CC_ACK_INFO info{pkt->time, pkt->num_bytes};
    const bool inflight = pkt->is_inflight;
    leave_flight(ackm, pkt);
    // The packet carried our ACK up to largest_acked and the peer now has it, so those received
    // numbers need not be acknowledged again. This is what keeps the receive set from growing.
    if (inflight && pkt->largest_acked != kNone)
      rx_forget_up_to(&ackm->rx_history[pkt->pkt_space], pkt->largest_acked);
    pkt->on_acked(pkt->cb_arg);
    if (inflight) ackm->cc_method->on_data_acked(ackm->cc_data, &info);
  }

  // Until the peer has validated our address, the backoff stays, so that a client does not keep
  // probing at the short interval.
  if (ackm->peer_completed_addr_validation) ackm->pto_count = 0;
  ackm_set_loss_detection_timer(ackm);
  return 1;
}

// Does not check the clock; the caller does that against krvn_ackm_get_loss_detection_deadline. A
// pending loss time means packets are now overdue. Otherwise this is a probe timeout, which
// declares nothing lost: it only requests a probe and doubles the next wait.
int krvn_ackm_on_timeout(KRVN_ACKM *ackm) {
  int space = 0;
  if (ackm_get_loss_time_and_space(ackm, &space) != 0) {
    KRVN_ACKM_TX_PKT *lost = ackm_detect_and_remove_lost_pkts(ackm, space);
    if (lost != nullptr) ackm_on_pkts_lost(ackm, lost, false);
  } else {
    if (any_ack_eliciting_in_flight(ackm)) {
      // Called here only for the space it picks; the returned time is not needed.
      ackm_get_pto_time_and_space(ackm, &space);
      ++ackm->pending_probe.pto[space];
    } else if (ackm->discarded[QUIC_PN_SPACE_INITIAL]) {
      ++ackm->pending_probe.anti_deadlock_handshake;
    } else {
      ++ackm->pending_probe.anti_deadlock_initial;
    }
    ++ackm->pto_count;
  }
  ackm_set_loss_detection_timer(ackm);
  return 1;
}

int krvn_ackm_on_handshake_confirmed(KRVN_ACKM *ackm) {
  ackm->peer_completed_addr_validation = 1;
  ackm->handshake_confirmed = 1;
  ackm_set_loss_detection_timer(ackm);
  return 1;
}

// For when the keys of a space are dropped. The sent packets are neither acknowledged nor lost, so
// their bytes leave the controller as invalidated, with no congestion signal. A second call
// returns 0, which keeps the map from being freed twice.
int krvn_ackm_on_pkt_space_discarded(KRVN_ACKM *ackm, int space) {
  if (ackm->discarded[space]) return 0;
  if (space == QUIC_PN_SPACE_HANDSHAKE) ackm->peer_completed_addr_validation = 1;

  TxHistory *h = &ackm->tx_history[space];
  lh_KRVN_ACKM_TX_PKT_free(h->map);
  h->map = nullptr;
  uint64_t invalidated = 0;
  for (KRVN_ACKM_TX_PKT *pkt = h->head, *next; pkt != nullptr; pkt = next) {
    next = pkt->anext;
    // Only the list is updated, as the map has just been freed. The per-space ack-eliciting count
    // is set to zero below instead of being reduced packet by packet.
    tx_unlink(h, pkt);
    if (pkt->is_inflight) {
      ackm->bytes_in_flight -= pkt->num_bytes;
      invalidated += pkt->num_bytes;
    }
    pkt->on_discarded(pkt->cb_arg);
  }
  // Emptied and made ready for use again. The watermark stays, so numbers below it are still
  // duplicates.
  krvn_uint_set_destroy(&ackm->rx_history[space].set);
  krvn_uint_set_init(&ackm->rx_history[space].set);
  if (invalidated != 0) ackm->cc_method->on_data_invalidated(ackm->cc_data, invalidated);

  ackm->time_of_last_ack_eliciting_pkt[space] = 0;
  ackm->loss_time[space] = 0;
  ackm->ack_eliciting_bytes_in_flight[space] = 0;
  ackm->discarded[space] = 1;
  ackm->pto_count = 0;
  ackm_set_loss_detection_timer(ackm);
  return 1;
}

// Treats one packet as lost so that its owner can send the contents again, without lowering the
// congestion window as a real loss could. Returns 0 if the number is no longer in the history.
int krvn_ackm_mark_packet_pseudo_lost(KRVN_ACKM *ackm, int space, uint64_t pn) {
  TxHistory *h = &ackm->tx_history[space];
  KRVN_ACKM_TX_PKT *pkt = tx_lookup(h, pn);
  if (pkt == nullptr) return 0;
  tx_remove(h, pkt);
  pkt->anext_lost = nullptr;
  ackm_on_pkts_lost(ackm, pkt, true);
  return 1;
}

KRVN_TIME krvn_ackm_get_loss_detection_deadline(KRVN_ACKM *ackm) { return ackm->loss_detection_deadline; }
KRVN_ACKM_PROBE_INFO *krvn_ackm_get0_probe_request(KRVN_ACKM *ackm) { return &ackm->pending_probe; }
uint64_t krvn_ackm_get_largest_acked(KRVN_ACKM *ackm, int space) { return ackm->largest_acked_pkt[space]; }

int krvn_ackm_get_largest_unacked(KRVN_ACKM *ackm, int space, uint64_t *pn) {
  // The list is in ascending order, so its tail is the largest number still outstanding.
  const KRVN_ACKM_TX_PKT *tail = ackm->tx_history[space].tail;
  if (tail == nullptr) return 0;
  *pn = tail->pkt_num;
  return 1;
}

// The probe timeout without backoff, including the peer's ACK delay when that is finite: 120 ms
// plus 25 ms gives 145 ms.
KRVN_TIME krvn_ackm_get_pto_duration(KRVN_ACKM *ackm) {
  KRVN_TIME duration = pto_base_duration(ackm);
  if (!krvn_time_is_infinite(ackm->rx_max_ack_delay)) duration = krvn_time_add(duration, ackm->rx_max_ack_delay);
  return duration;
}

void krvn_ackm_set_rx_max_ack_delay(KRVN_ACKM *ackm, KRVN_TIME mad) { ackm->rx_max_ack_delay = mad; }

void krvn_ackm_set_loss_detection_deadline_callback(KRVN_ACKM *ackm, void (*fn)(KRVN_TIME deadline, void *arg),
                                                    void *arg) {
  ackm->loss_detection_deadline_cb = fn;
  ackm->loss_detection_deadline_cb_arg = arg;
}

// ---- Receive side ----

namespace {

// Below the largest the last ACK frame acknowledged, and in none of its
// ranges: the peer will think it lost.
bool was_missing(const KRVN_ACKM *ackm, int space, uint64_t pn) {
  const KRVN_QUIC_FRAME_ACK &ack = ackm->ack[space];
  // Nothing was missing if no ACK has been built yet or the number lies above what the last one
  // covered.
  if (ack.num_ack_ranges == 0 || pn > ack.ack_ranges[0].end) return false;
  for (size_t i = 0; i < ack.num_ack_ranges; ++i)
    if (pn >= ack.ack_ranges[i].start && pn <= ack.ack_ranges[i].end) return false;
  return true;
}

// A new single packet number more than one above what the last ACK frame
// acknowledged: the peer should hear of the gap at once.
bool opens_gap(const KRVN_ACKM *ackm, int space) {
  const KRVN_QUIC_FRAME_ACK &ack = ackm->ack[space];
  const UINT_SET_ITEM *top = ackm->rx_history[space].set.last;
  if (ack.num_ack_ranges == 0 || top == nullptr || top->range.start != top->range.end) return false;
  // If the last ACK ended at 10, packet 12 opens a gap but packet 11 does not. The first
  // comparison also keeps the unsigned subtraction from wrapping.
  return top->range.start > ack.ack_ranges[0].end && top->range.start - ack.ack_ranges[0].end > 1;
}

// The oldest ranges go once there are too many: the peer has long since
// heard of them or given them up.
void limit_rx_ranges(RxHistory *h) {
  bool removed = false;
  uint64_t end = 0;
  while (h->set.num_items > kMaxRxRanges) {
    const UINT_RANGE lowest = h->set.first->range;
    if (!krvn_uint_set_remove(&h->set, &lowest)) break;
    end = lowest.end;
    removed = true;
  }
  // Raises the watermark past the dropped ranges, so late packets from them are not mistaken for
  // new ones.
  if (removed) rx_forget_up_to(h, end);
}

}  // namespace

// Records the packet and decides when its ACK is due. A duplicate returns 1 without touching
// counters or deadlines; 0 means that the set could not store the number.
int krvn_ackm_on_rx_packet(KRVN_ACKM *ackm, const KRVN_ACKM_RX_PKT *pkt) {
  const int s = pkt->pkt_space;
  RxHistory *h = &ackm->rx_history[s];
  const uint64_t pn = pkt->pkt_num;
  if (rx_is_duplicate(h, pn)) return 1;

  if (pn > ackm->rx_largest_pn[s]) {
    ackm->rx_largest_pn[s] = pn;
    ackm->rx_largest_time[s] = pkt->time;
  }
  // Compared with the last ACK frame, not with the set.
  const bool missing = was_missing(ackm, s, pn);
  const UINT_RANGE r{pn, pn};
  if (!krvn_uint_set_insert(&h->set, &r)) return 0;
  limit_rx_ranges(h);

  if (pkt->is_ack_eliciting && !ackm->rx_ack_desired[s]) {
    const uint32_t count = ++ackm->rx_ack_eliciting_pkts_since_last_ack[s];
    // An ACK is wanted at once for the first ack-eliciting packet of a space, for one that fills
    // or opens a gap, and for the second since the last ACK. Otherwise it waits for the deadline.
    if (!ackm->rx_ack_generated[s] || missing || count >= 2 || opens_gap(ackm, s)) {
      ackm->rx_ack_desired[s] = 1;
      ackm_set_ack_deadline(ackm, s, krvn_time_infinite());
    } else {
      // The handshake spaces are acknowledged without delay.
      KRVN_TIME deadline = krvn_time_add(pkt->time, s == QUIC_PN_SPACE_APP ? ackm->tx_max_ack_delay : 0);
      // Keeps the earlier deadline, so later packets cannot postpone an ACK that is already due
      // sooner.
      if (!krvn_time_is_infinite(ackm->rx_ack_deadline[s]) && ackm->rx_ack_deadline[s] < deadline)
        deadline = ackm->rx_ack_deadline[s];
      ackm_set_ack_deadline(ackm, s, deadline);
    }
  }

  switch (pkt->ecn) {
    case KRVN_ACKM_ECN_ECT1:
      ++ackm->rx_ect1[s];
      break;
    case KRVN_ACKM_ECN_ECT0:
      ++ackm->rx_ect0[s];
      break;
    case KRVN_ACKM_ECN_ECNCE:
      ++ackm->rx_ecnce[s];
      break;
    default:
      break;
  }
  return 1;
}

int krvn_ackm_is_rx_pn_processable(KRVN_ACKM *ackm, uint64_t pn, int space) {
  return rx_is_duplicate(&ackm->rx_history[space], pn) ? 0 : 1;
}

// True once an ACK was requested outright or its deadline has come, so a delayed ACK needs no
// separate timer event to become due.
int krvn_ackm_is_ack_desired(KRVN_ACKM *ackm, int space) {
  if (ackm->rx_ack_desired[space]) return 1;
  if (krvn_time_is_infinite(ackm->rx_ack_deadline[space])) return 0;
  return now(ackm) >= ackm->rx_ack_deadline[space] ? 1 : 0;
}

KRVN_TIME krvn_ackm_get_ack_deadline(KRVN_ACKM *ackm, int space) {
  return ackm->rx_ack_desired[space] ? 0 : ackm->rx_ack_deadline[space];
}

// More than a getter: it resets the packet count, the desire and the deadline, so call it only
// when the frame will be sent. The frame lives in per-space storage and is overwritten by the next
// call for the same space.
const KRVN_QUIC_FRAME_ACK *krvn_ackm_get_ack_frame(KRVN_ACKM *ackm, int space) {
  KRVN_QUIC_FRAME_ACK *ack = &ackm->ack[space];
  KRVN_QUIC_ACK_RANGE *ranges = ackm->ack_ranges[space];
  size_t n = 0;
  // Starts at the highest range, because an ACK frame lists its ranges in descending order.
  for (const UINT_SET_ITEM *it = ackm->rx_history[space].set.last; it != nullptr && n < kMaxAckFrameRanges;
       it = it->prev, ++n) {
    ranges[n].start = it->range.start;
    ranges[n].end = it->range.end;
  }
  ack->ack_ranges = ranges;
  ack->num_ack_ranges = n;

  const KRVN_TIME t = now(ackm), received = ackm->rx_largest_time[space];
  // Only application packets report a delay. A receive time of zero means none was recorded, and a
  // clock not past it gives zero rather than wrapping.
  ack->delay_time = space == QUIC_PN_SPACE_APP && received != 0 && t > received ? t - received : 0;
  ack->ect0 = ackm->rx_ect0[space];
  ack->ect1 = ackm->rx_ect1[space];
  ack->ecnce = ackm->rx_ecnce[space];
  ack->ecn_present = 1;

  ackm->rx_ack_eliciting_pkts_since_last_ack[space] = 0;
  ackm->rx_ack_generated[space] = 1;
  // Cleared before the deadline is set, so the callback hears infinity instead of 0.
  ackm->rx_ack_desired[space] = 0;
  ackm_set_ack_deadline(ackm, space, krvn_time_infinite());
  return ack;
}

void krvn_ackm_set_tx_max_ack_delay(KRVN_ACKM *ackm, KRVN_TIME mad) { ackm->tx_max_ack_delay = mad; }

void krvn_ackm_set_ack_deadline_callback(KRVN_ACKM *ackm, void (*fn)(KRVN_TIME deadline, int pkt_space, void *arg),
                                         void *arg) {
  ackm->ack_deadline_cb = fn;
  ackm->ack_deadline_cb_arg = arg;
}
