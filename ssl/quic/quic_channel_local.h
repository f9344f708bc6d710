// What the channel's own files share: the clock, state changes, the TLS
// tick, the shim's callbacks, the encryption levels, key updates, Retry,
// the timers and termination, stream set-up, retiring the peer's IDs,
// and the receive and transmit steps of the tick. Not for use outside the
// channel (its tests aside).
#ifndef QUORIX_SSL_QUIC_QUIC_CHANNEL_LOCAL_H
#define QUORIX_SSL_QUIC_QUIC_CHANNEL_LOCAL_H

#include <cstddef>
#include <cstdint>

#include "include/internal/quic_channel.h"
#include "include/internal/quic_engine.h"
#include "include/internal/wpacket.h"

constexpr uint64_t kChNsPerMs = 1000000;
// The ACK delay both sides assume until told otherwise, in ms.
constexpr uint64_t kChDefaultMaxAckDelayMs = 25;

inline KRVN_LIB_CTX *ch_libctx(const QUIC_CHANNEL *ch) { return ch->port->engine->args.libctx; }
inline const char *ch_propq(const QUIC_CHANNEL *ch) { return ch->port->engine->args.propq; }

// ---- life cycle (quic_channel.cc) ----
KRVN_TIME ch_get_time(void *arg);
// Sets the state and tells the state hook, with the handshake flags.
void ch_record_state_transition(QUIC_CHANNEL *ch, uint32_t new_state);
// Ticks the shim; 0, after the shim's error was raised, when it failed.
int ch_tick_tls(QUIC_CHANNEL *ch);
// The connection keeps no event log.
QLOG *ch_get_qlog_cb(void *arg);

// ---- handshake, keys, transport parameters (quic_channel_hs.cc) ----
int ch_on_crypto_send(const unsigned char *buf, size_t buf_len, size_t *consumed, void *arg);
int ch_on_crypto_recv_record(const unsigned char **buf, size_t *bytes_read, void *arg);
int ch_on_crypto_release_record(size_t bytes_read, void *arg);
int ch_on_handshake_yield_secret(uint32_t enc_level, int direction, uint32_t suite_id, EVP_MD *md,
                                 const unsigned char *secret, size_t secret_len, void *arg);
int ch_on_transport_params(const unsigned char *params, size_t params_len, void *arg);
int ch_on_handshake_complete(void *arg);
int ch_on_handshake_alert(void *arg, unsigned char alert_code);
int ch_generate_transport_params(QUIC_CHANNEL *ch);
int ch_discard_el(QUIC_CHANNEL *ch, uint32_t enc_level);
// A Retry packet received by a client (its payload: token and tag).
void ch_retry(QUIC_CHANNEL *ch, const QUIC_PKT_HDR *hdr);
int txku_in_progress(QUIC_CHANNEL *ch);
void ch_trigger_txku(QUIC_CHANNEL *ch);
// The transmit step's test for a key update of our own accord.
void ch_maybe_trigger_spontaneous_txku(QUIC_CHANNEL *ch);
void rxku_detected(uint64_t pn, void *arg);
void ch_rxku_tick(QUIC_CHANNEL *ch);
void ch_on_txp_ack_tx(const KRVN_QUIC_FRAME_ACK *ack, uint32_t pn_space, void *arg);

// ---- timers and termination (quic_channel_term.cc) ----
KRVN_TIME ch_get_effective_idle_timeout_duration(QUIC_CHANNEL *ch);
void ch_update_idle(QUIC_CHANNEL *ch);
void ch_update_ping_deadline(QUIC_CHANNEL *ch);
void ch_on_idle_timeout(QUIC_CHANNEL *ch);
void ch_start_terminating(QUIC_CHANNEL *ch, const QUIC_TERMINATE_CAUSE *tcause, int force_immediate);
// Asks the packetiser for a CONNECTION_CLOSE of the terminate cause; a
// request already waiting stays as it is.
void ch_schedule_conn_close(QUIC_CHANNEL *ch);

// ---- streams and connection IDs (quic_channel_streams.cc, _cid.cc) ----
// A new stream's buffers and flow controllers; 0, with neither buffer
// left, when one cannot be had.
int ch_init_new_stream(QUIC_CHANNEL *ch, QUIC_STREAM *qs, int can_send, int can_recv);
// Queues RETIRE_CONNECTION_ID; 0 after raising INTERNAL_ERROR.
int ch_enqueue_retire_conn_id(QUIC_CHANNEL *ch, uint64_t seq_num);
// Encodes one control frame of a single value into a block of its own and
// queues it in the Application space; 0, with nothing queued or kept, when
// it cannot be.
int ch_queue_app_frame(QUIC_CHANNEL *ch, uint32_t priority, uint64_t frame_type, uint32_t flags, size_t max_len,
                       int (*encode)(WPACKET *, uint64_t), uint64_t value);

// ---- receive and transmit steps (quic_channel_rxtx.cc) ----
void ch_rx(QUIC_CHANNEL *ch, uint32_t flags);
// The packet in qrx_pkt: accepted or ignored, then acted on by type.
void ch_rx_handle_packet(QUIC_CHANNEL *ch, uint32_t flags);
// AEAD_LIMIT_REACHED once the forged packets reach the least limit of the
// levels in use.
void ch_rx_check_forged_pkt_limit(QUIC_CHANNEL *ch);
void ch_tx(QUIC_CHANNEL *ch);
KRVN_TIME ch_determine_next_tick_deadline(QUIC_CHANNEL *ch);

// ---- the frames of a packet (quic_rx_depack.cc) ----
// 1 when every frame was handled; 0 for a null channel or a type without
// frames, or once a frame stopped the packet (after raising, mostly).
int krvn_quic_handle_frames(QUIC_CHANNEL *ch, KRVN_QRX_PKT *qpacket);

#endif
