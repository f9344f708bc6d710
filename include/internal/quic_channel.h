// The transport state machine of one QUIC connection. A channel owns what
// is per connection: the TLS handshake's shim, the packet receiver and
// sender, the packetiser, the ACK manager and congestion controller, the
// flow controllers, the control frame queue, the streams and the RTT
// statistics. It lives on a port, which owns the network and the
// connection-ID and reset-token managers that all its channels share.
//
// Work happens only in ticks: receive, timers, transmit, then the next
// deadline. Everything runs under the engine's mutex.
#ifndef QUORIX_INCLUDE_INTERNAL_QUIC_CHANNEL_H
#define QUORIX_INCLUDE_INTERNAL_QUIC_CHANNEL_H

#include <cstddef>
#include <cstdint>

#include "include/internal/bio_addr.h"
#include "include/internal/quic_ackm.h"
#include "include/internal/quic_cc.h"
#include "include/internal/quic_cfq.h"
#include "include/internal/quic_demux.h"
#include "include/internal/quic_fc.h"
#include "include/internal/quic_lcidm.h"
#include "include/internal/quic_port.h"
#include "include/internal/quic_reactor.h"
#include "include/internal/quic_record_rx.h"
#include "include/internal/quic_record_tx.h"
#include "include/internal/quic_rstream.h"
#include "include/internal/quic_srtm.h"
#include "include/internal/quic_sstream.h"
#include "include/internal/quic_statm.h"
#include "include/internal/quic_stream_map.h"
#include "include/internal/quic_tls.h"
#include "include/internal/quic_txp.h"
#include "include/internal/quic_txpim.h"
#include "include/internal/quic_types.h"
#include "include/internal/quic_wire.h"
#include "include/internal/threads.h"
#include "include/internal/time.h"
#include "include/korvane/err.h"
#include "include/korvane/ssl.h"

struct QUIC_ENGINE;

// Transport error codes the channel raises.
#define KRVN_QUIC_ERR_NO_ERROR 0x00u
#define KRVN_QUIC_ERR_INTERNAL_ERROR 0x01u
#define KRVN_QUIC_ERR_CONNECTION_REFUSED 0x02u
#define KRVN_QUIC_ERR_TRANSPORT_PARAMETER_ERROR 0x08u
#define KRVN_QUIC_ERR_CONNECTION_ID_LIMIT_ERROR 0x09u
#define KRVN_QUIC_ERR_PROTOCOL_VIOLATION 0x0au
#define KRVN_QUIC_ERR_INVALID_TOKEN 0x0bu
#define KRVN_QUIC_ERR_KEY_UPDATE_ERROR 0x0eu
#define KRVN_QUIC_ERR_AEAD_LIMIT_REACHED 0x0fu
// Plus the TLS alert's description.
#define KRVN_QUIC_ERR_CRYPTO_ERR_BEGIN 0x100u

// Transport parameter identifiers.
#define KRVN_QUIC_TPARAM_ORIG_DCID 0x00
#define KRVN_QUIC_TPARAM_MAX_IDLE_TIMEOUT 0x01
#define KRVN_QUIC_TPARAM_STATELESS_RESET_TOKEN 0x02
#define KRVN_QUIC_TPARAM_MAX_UDP_PAYLOAD_SIZE 0x03
#define KRVN_QUIC_TPARAM_INITIAL_MAX_DATA 0x04
#define KRVN_QUIC_TPARAM_INITIAL_MAX_STREAM_DATA_BIDI_LOCAL 0x05
#define KRVN_QUIC_TPARAM_INITIAL_MAX_STREAM_DATA_BIDI_REMOTE 0x06
#define KRVN_QUIC_TPARAM_INITIAL_MAX_STREAM_DATA_UNI 0x07
#define KRVN_QUIC_TPARAM_INITIAL_MAX_STREAMS_BIDI 0x08
#define KRVN_QUIC_TPARAM_INITIAL_MAX_STREAMS_UNI 0x09
#define KRVN_QUIC_TPARAM_ACK_DELAY_EXP 0x0a
#define KRVN_QUIC_TPARAM_MAX_ACK_DELAY 0x0b
#define KRVN_QUIC_TPARAM_DISABLE_ACTIVE_MIGRATION 0x0c
// KRVN_QUIC_TPARAM_PREFERRED_ADDR 0x0d comes with the codec.
#define KRVN_QUIC_TPARAM_ACTIVE_CONN_ID_LIMIT 0x0e
#define KRVN_QUIC_TPARAM_INITIAL_SCID 0x0f
#define KRVN_QUIC_TPARAM_RETRY_SCID 0x10

#define QUIC_CHANNEL_STATE_IDLE 0
#define QUIC_CHANNEL_STATE_ACTIVE 1
#define QUIC_CHANNEL_STATE_TERMINATING_CLOSING 2
#define QUIC_CHANNEL_STATE_TERMINATING_DRAINING 3
#define QUIC_CHANNEL_STATE_TERMINATED 4

// Tick flag: the channel only, the TLS shim is not ticked.
#define QUIC_CHANNEL_TICK_FLAG_CHANNEL_ONLY 1u

struct QUIC_CHANNEL_ARGS {
  QUIC_PORT *port;
  QUIC_LCIDM *lcidm;
  QUIC_SRTM *srtm;
  int is_server;
  SSL *tls;
};

struct QUIC_TERMINATE_CAUSE {
  // A transport error code, or the application's when app is set.
  uint64_t error_code;
  uint64_t frame_type;  // 0: none
  const char *reason;
  size_t reason_len;
  unsigned int app : 1;
  unsigned int remote : 1;
};

struct QUIC_CHANNEL {
  QUIC_PORT *port;
  QUIC_CHANNEL *next, *prev;
  QUIC_TLS *qtls;
  SSL *tls;  // borrowed
  QUIC_LCIDM *lcidm;
  QUIC_SRTM *srtm;
  // Kept until the handshake completes, as the shim reads it in place.
  unsigned char *local_transport_params;
  BIO_ADDR cur_peer_addr;
  QUIC_TX_PACKETISER *txp;
  QUIC_TXPIM *txpim;
  QUIC_CFQ *cfq;
  QUIC_SEND_FC conn_txfc;
  QUIC_RECV_FC conn_rxfc;
  // Per packet-number space.
  QUIC_RECV_FC crypto_rxfc[KRVN_QUIC_PN_SPACE_NUM];
  QUIC_RECV_FC max_streams_bidi_rxfc, max_streams_uni_rxfc;
  QUIC_STREAM_MAP qsm;
  KRVN_STATM statm;
  KRVN_CC_DATA *cc_data;
  const KRVN_CC_METHOD *cc_method;
  KRVN_ACKM *ackm;
  KRVN_QTX *qtx;
  KRVN_QRX *qrx;
  krvn_qrl_msg_cb_fn msg_callback;
  void *msg_callback_arg;
  SSL *msg_callback_ssl;
  // Per packet-number space; null once the space is discarded.
  QUIC_SSTREAM *crypto_send[KRVN_QUIC_PN_SPACE_NUM];
  QUIC_RSTREAM *crypto_recv[KRVN_QUIC_PN_SPACE_NUM];
  QUIC_CONN_ID init_dcid;
  QUIC_CONN_ID init_scid;
  QUIC_CONN_ID retry_scid;
  QUIC_CONN_ID cur_local_cid;
  QUIC_CONN_ID cur_remote_dcid;
  uint64_t cur_remote_seq_num;
  uint64_t cur_retire_prior_to;
  // What we grant the peer per stream.
  uint64_t tx_init_max_stream_data_bidi_local;
  uint64_t tx_init_max_stream_data_bidi_remote;
  uint64_t tx_init_max_stream_data_uni;
  uint64_t tx_max_ack_delay;  // ms
  // What the peer grants us per stream; local: the streams we open.
  uint64_t rx_init_max_stream_data_bidi_local;
  uint64_t rx_init_max_stream_data_bidi_remote;
  uint64_t rx_init_max_stream_data_uni;
  uint64_t rx_max_ack_delay;  // ms
  unsigned char rx_ack_delay_exp;
  uint16_t diag_num_rx_ack;
  KRVN_QRX_PKT *qrx_pkt;
  uint64_t max_local_streams_bidi;
  uint64_t max_local_streams_uni;
  // ms; a zero request does not count.
  uint64_t max_idle_timeout_local_req;
  uint64_t max_idle_timeout_remote_req;
  uint64_t max_idle_timeout;
  uint64_t rx_max_udp_payload_size;
  uint64_t rx_active_conn_id_limit;
  uint64_t next_local_stream_ordinal_bidi;
  uint64_t next_local_stream_ordinal_uni;
  uint64_t next_remote_stream_ordinal_bidi;
  uint64_t next_remote_stream_ordinal_uni;
  uint64_t incoming_stream_auto_reject_aec;
  // All ones: half the suite's limit.
  uint64_t txku_threshold_override;
  QUIC_TERMINATE_CAUSE terminate_cause;
  KRVN_TIME terminate_deadline;
  KRVN_TIME idle_deadline;
  KRVN_TIME ping_deadline;
  KRVN_TIME txku_cooldown_deadline;
  KRVN_TIME rxku_update_end_deadline;
  uint64_t txku_pn;
  uint64_t rxku_trigger_pn;

  unsigned int state : 3;
  unsigned int have_received_enc_pkt : 1;
  unsigned int have_processed_any_pkt : 1;
  unsigned int have_sent_any_pkt : 1;
  unsigned int got_remote_transport_params : 1;
  unsigned int got_local_transport_params : 1;
  unsigned int handshake_complete : 1;
  unsigned int handshake_confirmed : 1;
  unsigned int doing_retry : 1;
  unsigned int have_statm : 1;
  unsigned int have_qsm : 1;
  unsigned int tx_enc_level : 3;
  unsigned int rx_enc_level : 3;
  // Bit n: encryption level n discarded.
  unsigned int el_discarded : 4;
  unsigned int conn_close_queued : 1;
  unsigned int is_server : 1;
  unsigned int have_new_rx_secret : 1;
  unsigned int did_tls_tick : 1;
  unsigned int did_crypto_frame : 1;
  unsigned int have_sent_ack_eliciting_since_rx : 1;
  unsigned int incoming_stream_auto_reject : 1;
  unsigned int ku_locally_initiated : 1;

  unsigned int txku_in_progress : 1;
  unsigned int rxku_in_progress : 1;
  unsigned int rxku_pending_confirm : 1;
  unsigned int rxku_pending_confirm_done : 1;
  unsigned int rxku_expected : 1;
  unsigned int net_error : 1;
  unsigned int protocol_error : 1;
  unsigned int addressed_mode : 1;
  unsigned int on_port_list : 1;
  // The port made tls for this channel: it goes with the channel.
  unsigned int owns_tls : 1;

  ERR_STATE *err_state;
  // The frame handler's decoded ACK ranges, grown on demand.
  KRVN_QUIC_ACK_RANGE *ack_range_scratch;
  size_t num_ack_range_scratch;
};

// ---- life cycle ----
QUIC_CHANNEL *krvn_quic_channel_new(const QUIC_CHANNEL_ARGS *args);
void krvn_quic_channel_free(QUIC_CHANNEL *ch);
// The client's connect step: 1 also when already started; 0 for a server.
int krvn_quic_channel_start(QUIC_CHANNEL *ch);
// Only while idle; null or an unspecified address: no peer address.
int krvn_quic_channel_set_peer_addr(QUIC_CHANNEL *ch, const BIO_ADDR *peer_addr);
void krvn_quic_channel_subtick(QUIC_CHANNEL *ch, QUIC_TICK_RESULT *res, uint32_t flags);

// ---- queries, setters, small operations ----
int krvn_quic_channel_get_peer_addr(QUIC_CHANNEL *ch, BIO_ADDR *peer_addr);
QUIC_REACTOR *krvn_quic_channel_get_reactor(QUIC_CHANNEL *ch);
QUIC_STREAM_MAP *krvn_quic_channel_get_qsm(QUIC_CHANNEL *ch);
KRVN_STATM *krvn_quic_channel_get_statm(QUIC_CHANNEL *ch);
QUIC_STREAM *krvn_quic_channel_get_stream_by_id(QUIC_CHANNEL *ch, uint64_t stream_id);
QUIC_DEMUX *krvn_quic_channel_get0_demux(QUIC_CHANNEL *ch);
QUIC_PORT *krvn_quic_channel_get0_port(QUIC_CHANNEL *ch);
QUIC_ENGINE *krvn_quic_channel_get0_engine(QUIC_CHANNEL *ch);
CRYPTO_MUTEX *krvn_quic_channel_get_mutex(QUIC_CHANNEL *ch);
SSL *krvn_quic_channel_get0_tls(QUIC_CHANNEL *ch);
int krvn_quic_channel_is_active(const QUIC_CHANNEL *ch);
int krvn_quic_channel_is_closing(const QUIC_CHANNEL *ch);
int krvn_quic_channel_is_terminated(const QUIC_CHANNEL *ch);
// Closing, draining or terminated.
int krvn_quic_channel_is_term_any(const QUIC_CHANNEL *ch);
int krvn_quic_channel_is_handshake_complete(const QUIC_CHANNEL *ch);
int krvn_quic_channel_is_handshake_confirmed(const QUIC_CHANNEL *ch);
int krvn_quic_channel_net_error(const QUIC_CHANNEL *ch);
int krvn_quic_channel_has_pending(const QUIC_CHANNEL *ch);
int krvn_quic_channel_have_generated_transport_params(const QUIC_CHANNEL *ch);
// Null until the channel terminates.
const QUIC_TERMINATE_CAUSE *krvn_quic_channel_get_terminate_cause(const QUIC_CHANNEL *ch);
// The datagram becomes the QRX's.
void krvn_quic_channel_inject(QUIC_CHANNEL *ch, QUIC_RX_DATAGRAM *e);
void krvn_quic_channel_restore_err_state(QUIC_CHANNEL *ch);
void krvn_quic_channel_set_msg_callback(QUIC_CHANNEL *ch, krvn_qrl_msg_cb_fn msg_callback, SSL *msg_callback_ssl);
void krvn_quic_channel_set_msg_callback_arg(QUIC_CHANNEL *ch, void *msg_callback_arg);
int krvn_quic_channel_set_mutator(QUIC_CHANNEL *ch, krvn_qtx_mutatecb mutatecb,
                                  krvn_qtx_finishmutatecb finishmutatecb, void *mutatearg);
int krvn_quic_channel_ping(QUIC_CHANNEL *ch);
uint16_t krvn_quic_channel_get_diag_num_rx_ack(QUIC_CHANNEL *ch);
void krvn_quic_channel_get_diag_local_cid(QUIC_CHANNEL *ch, QUIC_CONN_ID *cid);
uint64_t krvn_quic_channel_get_tx_key_epoch(QUIC_CHANNEL *ch);
uint64_t krvn_quic_channel_get_rx_key_epoch(QUIC_CHANNEL *ch);
void krvn_quic_channel_set_txku_threshold_override(QUIC_CHANNEL *ch, uint64_t tx_pkt_threshold);

// ---- handshake and keys ----
// HANDSHAKE_DONE received; 0, after a PROTOCOL_VIOLATION, before the
// handshake completed.
int krvn_quic_channel_on_handshake_confirmed(QUIC_CHANNEL *ch);
// 1 when a key update was started (also when starting it failed and
// raised an error); 0 when one is not allowed now.
int krvn_quic_channel_trigger_txku(QUIC_CHANNEL *ch);

// ---- termination ----
void krvn_quic_channel_local_close(QUIC_CHANNEL *ch, uint64_t app_error_code, const char *app_reason);
void krvn_quic_channel_on_remote_conn_close(QUIC_CHANNEL *ch, const KRVN_QUIC_FRAME_CONN_CLOSE *f);
// Only the first raise counts; err_state (may be null) goes back on the
// queue beneath the error recorded here.
void krvn_quic_channel_raise_protocol_error_loc(QUIC_CHANNEL *ch, uint64_t error_code, uint64_t frame_type,
                                                const char *reason, ERR_STATE *err_state, const char *src_file,
                                                int src_line, const char *src_func);
#define krvn_quic_channel_raise_protocol_error(ch, error_code, frame_type, reason)                          \
  krvn_quic_channel_raise_protocol_error_loc((ch), (error_code), (frame_type), (reason), nullptr, KRVN_FILE, \
                                             __LINE__, __func__)
void krvn_quic_channel_raise_net_error(QUIC_CHANNEL *ch);
void krvn_quic_channel_on_stateless_reset(QUIC_CHANNEL *ch);
void krvn_quic_channel_set_max_idle_timeout_request(QUIC_CHANNEL *ch, uint64_t ms);
uint64_t krvn_quic_channel_get_max_idle_timeout_request(const QUIC_CHANNEL *ch);
uint64_t krvn_quic_channel_get_max_idle_timeout_peer_request(const QUIC_CHANNEL *ch);
uint64_t krvn_quic_channel_get_max_idle_timeout_actual(const QUIC_CHANNEL *ch);

// ---- streams ----
// Null when the direction's IDs are used up or memory fails; the caller
// asks first whether the peer's limit allows one.
QUIC_STREAM *krvn_quic_channel_new_stream_local(QUIC_CHANNEL *ch, int is_uni);
// A stream the peer opens; null for an ID of ours or one already taken.
// Queued for accept, or refused at once while auto-reject is on.
QUIC_STREAM *krvn_quic_channel_new_stream_remote(QUIC_CHANNEL *ch, uint64_t stream_id);
void krvn_quic_channel_set_incoming_stream_auto_reject(QUIC_CHANNEL *ch, int enable, uint64_t aec);
// STOP_SENDING and RESET_STREAM with the auto-reject code; the map frees
// the stream once the peer has acknowledged.
void krvn_quic_channel_reject_stream(QUIC_CHANNEL *ch, QUIC_STREAM *qs);
int krvn_quic_channel_is_new_local_stream_admissible(QUIC_CHANNEL *ch, int is_uni);
// Streams we may still open under the peer's limit.
uint64_t krvn_quic_channel_get_local_stream_count_avail(QUIC_CHANNEL *ch, int is_uni);
// Streams the peer may still open before our next MAX_STREAMS.
uint64_t krvn_quic_channel_get_remote_stream_count_avail(QUIC_CHANNEL *ch, int is_uni);

// ---- connection IDs ----
// The peer's NEW_CONNECTION_ID; violations terminate the channel.
void krvn_quic_channel_on_new_conn_id(QUIC_CHANNEL *ch, const KRVN_QUIC_FRAME_NEW_CONN_ID *f);
// A server channel adopts a new connection from the client's first
// Initial; 0 when it cannot.
int krvn_quic_channel_on_new_conn(QUIC_CHANNEL *ch, const BIO_ADDR *peer, const QUIC_CONN_ID *peer_scid,
                                  const QUIC_CONN_ID *peer_dcid);
// A server's own ID: the old one no longer reaches the channel.
int krvn_quic_channel_replace_local_cid(QUIC_CHANNEL *ch, const QUIC_CONN_ID *conn_id);

#endif
