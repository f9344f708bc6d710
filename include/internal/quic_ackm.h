// The ACK manager of one QUIC connection (RFC 9002): on the send side the
// packets sent and not yet acknowledged in each packet-number space, the
// bytes in flight, RTT samples, loss detection by packet and time
// thresholds and the probe timeout; on the receive side the packet numbers
// received, when an ACK frame is due, and the ACK frames themselves.
//
// A sent packet's record belongs to its caller and is borrowed from
// registration until exactly one of its callbacks (acknowledged, lost,
// discarded) has run; it is out of the manager's lists by then. Callbacks
// run inside the operation that triggers them and must not call back into
// the manager for the same space. Nothing is recorded on the error queue.
#ifndef QUORIX_INCLUDE_INTERNAL_QUIC_ACKM_H
#define QUORIX_INCLUDE_INTERNAL_QUIC_ACKM_H

#include <cstddef>
#include <cstdint>

#include "include/internal/quic_cc.h"
#include "include/internal/quic_statm.h"
#include "include/internal/quic_wire.h"
#include "include/internal/time.h"

#define QUIC_PN_SPACE_INITIAL 0
#define QUIC_PN_SPACE_HANDSHAKE 1
#define QUIC_PN_SPACE_APP 2
#define QUIC_PN_SPACE_NUM 3

// ECN codepoints of a received datagram.
#define KRVN_ACKM_ECN_NONE 0
#define KRVN_ACKM_ECN_ECT1 1
#define KRVN_ACKM_ECN_ECT0 2
#define KRVN_ACKM_ECN_ECNCE 3

struct KRVN_ACKM;

struct KRVN_ACKM_TX_PKT {
  uint64_t pkt_num;
  size_t num_bytes;
  KRVN_TIME time;
  // The largest packet number acknowledged by an ACK frame in this
  // packet; all ones when it carries none.
  uint64_t largest_acked;
  unsigned int pkt_space : 2;
  unsigned int is_inflight : 1;
  unsigned int is_ack_eliciting : 1;
  unsigned int is_pto_probe : 1;
  unsigned int is_mtu_probe : 1;
  void (*on_lost)(void *arg);
  void (*on_acked)(void *arg);
  void (*on_discarded)(void *arg);
  void *cb_arg;
  // The manager's links: null when the record is handed over.
  KRVN_ACKM_TX_PKT *anext, *aprev;
  KRVN_ACKM_TX_PKT *anext_newly_acked, *anext_lost;
};

struct KRVN_ACKM_RX_PKT {
  uint64_t pkt_num;
  KRVN_TIME time;
  unsigned int pkt_space : 2;
  unsigned int is_ack_eliciting : 1;
  unsigned int ecn : 2;
};

// Probes asked of the packetiser, which sends them and counts them down.
struct KRVN_ACKM_PROBE_INFO {
  uint32_t anti_deadlock_initial;
  uint32_t anti_deadlock_handshake;
  uint32_t pto[QUIC_PN_SPACE_NUM];
};

typedef KRVN_TIME (*KRVN_ACKM_CLOCK)(void *arg);

// Null when memory is short.
KRVN_ACKM *krvn_ackm_new(KRVN_ACKM_CLOCK now, void *now_arg, KRVN_STATM *statm, const KRVN_CC_METHOD *cc_method,
                         KRVN_CC_DATA *cc_data);
// Records still registered get no callback.
void krvn_ackm_free(KRVN_ACKM *ackm);

int krvn_ackm_on_tx_packet(KRVN_ACKM *ackm, KRVN_ACKM_TX_PKT *pkt);
// The frame has at least one range.
int krvn_ackm_on_rx_ack_frame(KRVN_ACKM *ackm, const KRVN_QUIC_FRAME_ACK *ack, int pkt_space);
int krvn_ackm_on_timeout(KRVN_ACKM *ackm);
int krvn_ackm_on_handshake_confirmed(KRVN_ACKM *ackm);
int krvn_ackm_on_pkt_space_discarded(KRVN_ACKM *ackm, int pkt_space);
// Lost without a congestion signal: the contents go again (after a Retry).
int krvn_ackm_mark_packet_pseudo_lost(KRVN_ACKM *ackm, int pkt_space, uint64_t pn);

KRVN_TIME krvn_ackm_get_loss_detection_deadline(KRVN_ACKM *ackm);
KRVN_ACKM_PROBE_INFO *krvn_ackm_get0_probe_request(KRVN_ACKM *ackm);
uint64_t krvn_ackm_get_largest_acked(KRVN_ACKM *ackm, int pkt_space);
int krvn_ackm_get_largest_unacked(KRVN_ACKM *ackm, int pkt_space, uint64_t *pn);
KRVN_TIME krvn_ackm_get_pto_duration(KRVN_ACKM *ackm);
// The peer's max_ack_delay.
void krvn_ackm_set_rx_max_ack_delay(KRVN_ACKM *ackm, KRVN_TIME mad);
void krvn_ackm_set_loss_detection_deadline_callback(KRVN_ACKM *ackm, void (*fn)(KRVN_TIME deadline, void *arg),
                                                    void *arg);

// Receive side. 0 when the receive history cannot take the packet.
int krvn_ackm_on_rx_packet(KRVN_ACKM *ackm, const KRVN_ACKM_RX_PKT *pkt);
int krvn_ackm_is_rx_pn_processable(KRVN_ACKM *ackm, uint64_t pn, int pkt_space);
int krvn_ackm_is_ack_desired(KRVN_ACKM *ackm, int pkt_space);
// 0 when an ACK is wanted now; all ones when none is pending.
KRVN_TIME krvn_ackm_get_ack_deadline(KRVN_ACKM *ackm, int pkt_space);
// The manager's record, valid until the next call for the space.
const KRVN_QUIC_FRAME_ACK *krvn_ackm_get_ack_frame(KRVN_ACKM *ackm, int pkt_space);
// The local max_ack_delay.
void krvn_ackm_set_tx_max_ack_delay(KRVN_ACKM *ackm, KRVN_TIME mad);
void krvn_ackm_set_ack_deadline_callback(KRVN_ACKM *ackm,
                                         void (*fn)(KRVN_TIME deadline, int pkt_space, void *arg), void *arg);

#endif
