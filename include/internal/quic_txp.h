// The TX packetiser of one QUIC connection: it decides what every Initial,
// Handshake, 0-RTT and 1-RTT packet carries, writes the frames, coalesces
// up to four packets into one datagram in level order, pads datagrams that
// must reach 1200 bytes and hands the packets to the QTX. Acknowledgements
// and losses come back through its frame-in-flight dispatcher, which asks
// it to build lost regenerable frames again.
//
// The channel keeps the configuration current, posts requests (ACK,
// HANDSHAKE_DONE, CONNECTION_CLOSE, an ACK-eliciting packet) and calls
// krvn_quic_tx_packetiser_generate whenever it may send.
#ifndef QUORIX_INCLUDE_INTERNAL_QUIC_TXP_H
#define QUORIX_INCLUDE_INTERNAL_QUIC_TXP_H

#include <cstddef>
#include <cstdint>

#include "include/internal/bio_addr.h"
#include "include/internal/quic_ackm.h"
#include "include/internal/quic_cc.h"
#include "include/internal/quic_cfq.h"
#include "include/internal/quic_fc.h"
#include "include/internal/quic_qlog.h"
#include "include/internal/quic_record_tx.h"
#include "include/internal/quic_sstream.h"
#include "include/internal/quic_stream_map.h"
#include "include/internal/quic_txpim.h"
#include "include/internal/quic_types.h"
#include "include/internal/time.h"

// The objects are borrowed; the packetiser keeps a copy of the record.
struct QUIC_TX_PACKETISER_ARGS {
  QUIC_CONN_ID cur_scid;
  QUIC_CONN_ID cur_dcid;
  BIO_ADDR peer;  // family unspecified: none given to the QTX
  uint32_t ack_delay_exponent;
  KRVN_QTX *qtx;                        // required
  QUIC_TXPIM *txpim;                    // required
  QUIC_CFQ *cfq;                        // required
  KRVN_ACKM *ackm;                      // required
  QUIC_STREAM_MAP *qsm;                 // required
  QUIC_SEND_FC *conn_txfc;              // required
  QUIC_RECV_FC *conn_rxfc;              // required: MAX_DATA
  QUIC_RECV_FC *max_streams_bidi_rxfc;  // required: MAX_STREAMS (bidirectional)
  QUIC_RECV_FC *max_streams_uni_rxfc;   // required: MAX_STREAMS (unidirectional)
  const KRVN_CC_METHOD *cc_method;
  KRVN_CC_DATA *cc_data;
  KRVN_TIME (*now)(void *arg);
  void *now_arg;
  QLOG *(*get_qlog_cb)(void *arg);
  void *get_qlog_cb_arg;
  // The CRYPTO streams of the Initial, Handshake and application spaces.
  QUIC_SSTREAM *crypto[QUIC_PN_SPACE_NUM];
};

struct QUIC_TX_PACKETISER;

// What one call of krvn_quic_tx_packetiser_generate sent.
struct QUIC_TXP_STATUS {
  int sent_ack_eliciting;
  int sent_handshake;
  size_t sent_pkt;
};

typedef void(krvn_quic_initial_token_free_fn)(const unsigned char *buf, size_t buf_len, void *arg);
typedef void (*krvn_quic_ack_tx_cb)(const KRVN_QUIC_FRAME_ACK *ack, uint32_t pn_space, void *arg);

// Null ("passed a null parameter") when args or a required object is null.
QUIC_TX_PACKETISER *krvn_quic_tx_packetiser_new(const QUIC_TX_PACKETISER_ARGS *args);
void krvn_quic_tx_packetiser_free(QUIC_TX_PACKETISER *txp);

// The token goes into every Initial packet's header and is released through
// free_cb when replaced or at the end. 0, keeping the old token, when it
// would not leave room for an Initial's other contents.
int krvn_quic_tx_packetiser_set_initial_token(QUIC_TX_PACKETISER *txp, const unsigned char *token, size_t token_len,
                                              krvn_quic_initial_token_free_fn *free_cb, void *free_cb_arg);
int krvn_quic_tx_packetiser_set_cur_dcid(QUIC_TX_PACKETISER *txp, const QUIC_CONN_ID *dcid);
int krvn_quic_tx_packetiser_set_cur_scid(QUIC_TX_PACKETISER *txp, const QUIC_CONN_ID *scid);
// Null clears the address.
int krvn_quic_tx_packetiser_set_peer(QUIC_TX_PACKETISER *txp, const BIO_ADDR *peer);
void krvn_quic_tx_packetiser_set_ack_tx_cb(QUIC_TX_PACKETISER *txp, krvn_quic_ack_tx_cb cb, void *cb_arg);
void krvn_quic_tx_packetiser_set_event_log_cb(QUIC_TX_PACKETISER *txp, QLOG *(*get_qlog_cb)(void *arg), void *arg);
void krvn_quic_tx_packetiser_set_msg_callback(QUIC_TX_PACKETISER *txp, krvn_qrl_msg_cb_fn msg_callback,
                                              SSL *msg_callback_ssl);
void krvn_quic_tx_packetiser_set_msg_callback_arg(QUIC_TX_PACKETISER *txp, void *msg_callback_arg);
// Forgets the level's CRYPTO stream (0-RTT has none); the channel discards
// the level's keys in the QTX at the same time.
int krvn_quic_tx_packetiser_discard_enc_level(QUIC_TX_PACKETISER *txp, uint32_t enc_level);

// Stream frames are written only from then on.
void krvn_quic_tx_packetiser_notify_handshake_complete(QUIC_TX_PACKETISER *txp);
void krvn_quic_tx_packetiser_schedule_handshake_done(QUIC_TX_PACKETISER *txp);
void krvn_quic_tx_packetiser_schedule_ack_eliciting(QUIC_TX_PACKETISER *txp, uint32_t pn_space);
void krvn_quic_tx_packetiser_schedule_ack(QUIC_TX_PACKETISER *txp, uint32_t pn_space);
// 0 while an earlier close is still to be sent. The reason is copied and
// cut to half the datagram payload limit.
int krvn_quic_tx_packetiser_schedule_conn_close(QUIC_TX_PACKETISER *txp, const KRVN_QUIC_FRAME_CONN_CLOSE *f);
// Bytes received while closing: they bound the CONNECTION_CLOSE frames
// sent again to three times as many.
void krvn_quic_tx_packetiser_record_received_closing_bytes(QUIC_TX_PACKETISER *txp, uint64_t n);
// All ones for a space above 2.
uint64_t krvn_quic_tx_packetiser_get_next_pn(QUIC_TX_PACKETISER *txp, uint32_t pn_space);
// When an ACK falls due, or when the congestion controller lets sending
// resume; infinite when neither.
KRVN_TIME krvn_quic_tx_packetiser_get_deadline(QUIC_TX_PACKETISER *txp);

// At most one datagram. 1 also when nothing was sent; 0 on an internal
// failure. status is always filled.
int krvn_quic_tx_packetiser_generate(QUIC_TX_PACKETISER *txp, QUIC_TXP_STATUS *status);

#endif
