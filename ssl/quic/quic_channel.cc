// The QUIC channel: its making and freeing, the client's start, the order
// of work in a tick, and the small accessors.
#include "include/internal/quic_channel.h"

#include <cstring>

#include "include/internal/err.h"
#include "include/internal/quic_dlist.h"
#include "include/korvane/crypto.h"
#include "ssl/quic/quic_channel_local.h"

namespace {

// Builds a QUIC connection out of its parts, starts it as a client, and drives it on each tick.
// Construction goes in dependency order, and a failure at any step is undone by the same cleanup
// that frees a finished channel. After the start, the tick receives, advances TLS, checks the
// idle, loss and ping deadlines, transmits, and then reports when it wants to run next. The
// channel struct is the argument of the callbacks given to the other parts, so it must outlive
// them.
constexpr size_t kInitMdpl = 1200;
constexpr size_t kCryptoBufSize = 16384;
constexpr size_t kMaxDeferredDatagrams = 32;
constexpr uint64_t kInitStreamWindow = 524288;
constexpr uint64_t kInitConnWindow = 786432;
// The connection window may grow from 786432 to at most 15728640 bytes.
constexpr uint64_t kMaxConnWindow = 20 * kInitConnWindow;
constexpr uint64_t kInitStreamCountWindow = 100;
constexpr uint64_t kDefaultIdleTimeoutMs = 30000;
// ACK delays on the wire are in units of 2^3 = 8 microseconds, the protocol's default until
// another exponent is announced.
constexpr unsigned char kDefaultAckDelayExp = 3;
constexpr uint64_t kDefaultActiveConnIdLimit = 2;

// The packet sender asks for the log by a pointer of its own type.
void *ch_get_qtx_qlog_cb(void *arg) { return ch_get_qlog_cb(arg); }

// Reads the channel's limits on each call, so a later change to them is seen without telling the
// stream map.
uint64_t ch_get_stream_limit(int uni, void *arg) {
  auto *ch = static_cast<QUIC_CHANNEL *>(arg);
  return uni ? ch->max_local_streams_uni : ch->max_local_streams_bidi;
}

// Numbers the ACK manager no longer accepts are duplicates, dropped
// before their frames are looked at.
int ch_rx_late_validate(uint64_t pn, int pn_space, void *arg) {
  auto *ch = static_cast<QUIC_CHANNEL *>(arg);
  return krvn_ackm_is_rx_pn_processable(ch->ackm, pn, pn_space);
}

// Copes with a channel whose construction stopped halfway, which is why it relies on null checks
// and the have_ flags. It does not free the channel struct itself.
void ch_cleanup(QUIC_CHANNEL *ch) {
  // The connection's layers give back what they hold through the shim, so
  // it goes while the channel is whole.
  if (ch->owns_tls) SSL_free(ch->tls);
  ch->owns_tls = 0;
  // Hands the outstanding packet records back while the parts that their callbacks may reach still
  // exist. It also reports the invalidated bytes to the congestion controller, so it must come
  // before cc_data is freed. Spaces discarded earlier are skipped by the ACK manager.
  if (ch->ackm != nullptr)
    for (int space = 0; space < QUIC_PN_SPACE_NUM; space++) krvn_ackm_on_pkt_space_discarded(ch->ackm, space);
  if (ch->lcidm != nullptr) krvn_quic_lcidm_remove_conn(ch->lcidm, ch);
  if (ch->srtm != nullptr) krvn_quic_srtm_cull(ch->srtm, ch);
  krvn_quic_tx_packetiser_free(ch->txp);
  krvn_quic_txpim_free(ch->txpim);
  krvn_quic_cfq_free(ch->cfq);
  krvn_qtx_free(ch->qtx);
  if (ch->cc_data != nullptr) ch->cc_method->free(ch->cc_data);
  // The statistics are embedded in the channel, so a flag rather than a null pointer tells whether
  // they were set up.
  if (ch->have_statm) krvn_statm_destroy(&ch->statm);
  // May follow the controller and statistics it refers to, because freeing it uses neither.
  krvn_ackm_free(ch->ackm);
  if (ch->have_qsm) krvn_quic_stream_map_cleanup(&ch->qsm);
  for (size_t i = 0; i < KRVN_QUIC_PN_SPACE_NUM; i++) {
    krvn_quic_sstream_free(ch->crypto_send[i]);
    krvn_quic_rstream_free(ch->crypto_recv[i]);
  }
  // The packet came from the receiver, so it is given back before the receiver is freed.
  if (ch->qrx_pkt != nullptr) krvn_qrx_pkt_release(ch->qrx_pkt);
  ch->qrx_pkt = nullptr;
  krvn_quic_tls_free(ch->qtls);
  krvn_qrx_free(ch->qrx);
  KRVN_free(ch->local_transport_params);
  KRVN_free(const_cast<char *>(ch->terminate_cause.reason));
  KRVN_ERR_STATE_free(ch->err_state);
  KRVN_free(ch->ack_range_scratch);
  // A channel that failed during construction was never linked, and unlinking it would damage the
  // port's list.
  if (ch->on_port_list) {
    krvn_quic_dlist_unlink(&ch->port->channel_list, ch);
    ch->on_port_list = 0;
  }
}

// Steps 2 to 20 of making a channel; the caller cleans up after a failure.
int ch_init(QUIC_CHANNEL *ch) {
  QUIC_PORT *port = ch->port;
  // Only a client invents the first destination connection ID; the Initial keys are later derived
  // from it.
  if (!ch->is_server &&
      !krvn_quic_gen_rand_conn_id(ch_libctx(ch), krvn_quic_port_get_tx_init_dcid_len(port), &ch->init_dcid))
    return 0;
  // Starts at 1200 bytes, the datagram size that every QUIC path has to support.
  ch->rx_max_udp_payload_size = kInitMdpl;
  // No ping is due until a deadline is set.
  ch->ping_deadline = krvn_time_infinite();

  KRVN_QTX_ARGS qtx_args{};
  qtx_args.libctx = ch_libctx(ch);
  qtx_args.propq = ch_propq(ch);
  qtx_args.mdpl = kInitMdpl;
  qtx_args.get_qlog_cb = ch_get_qtx_qlog_cb;
  qtx_args.get_qlog_cb_arg = ch;
  if ((ch->qtx = krvn_qtx_new(&qtx_args)) == nullptr) return 0;
  if ((ch->txpim = krvn_quic_txpim_new()) == nullptr) return 0;
  if ((ch->cfq = krvn_quic_cfq_new()) == nullptr) return 0;
  if (!krvn_quic_send_fc_init(&ch->conn_txfc, nullptr)) return 0;

  ch->tx_init_max_stream_data_bidi_local = kInitStreamWindow;
  ch->tx_init_max_stream_data_bidi_remote = kInitStreamWindow;
  ch->tx_init_max_stream_data_uni = kInitStreamWindow;
  if (!krvn_quic_recv_fc_init(&ch->conn_rxfc, nullptr, kInitConnWindow, kMaxConnWindow, ch_get_time, ch)) return 0;
  // Each packet number space has its own CRYPTO stream. These stand alone because CRYPTO data does
  // not count against the connection's window.
  for (QUIC_RECV_FC &fc : ch->crypto_rxfc)
    if (!krvn_quic_recv_fc_init_standalone(&fc, kCryptoBufSize, ch_get_time, ch)) return 0;
  if (!krvn_quic_recv_fc_init_standalone(&ch->max_streams_bidi_rxfc, kInitStreamCountWindow, ch_get_time, ch) ||
      !krvn_quic_recv_fc_init_standalone(&ch->max_streams_uni_rxfc, kInitStreamCountWindow, ch_get_time, ch))
    return 0;

  if (!krvn_statm_init(&ch->statm)) return 0;
  // Set only after success, so that cleanup does not destroy statistics that were never set up.
  ch->have_statm = 1;
  // Must be chosen before the ACK manager is made, which keeps both the method table and its data.
  ch->cc_method = &krvn_cc_newreno_method;
  if ((ch->cc_data = ch->cc_method->new_cc(ch_get_time, ch)) == nullptr) return 0;
  if ((ch->ackm = krvn_ackm_new(ch_get_time, ch, &ch->statm, ch->cc_method, ch->cc_data)) == nullptr) return 0;
  if (!krvn_quic_stream_map_init(&ch->qsm, ch_get_stream_limit, ch, &ch->max_streams_bidi_rxfc,
                                 &ch->max_streams_uni_rxfc, ch->is_server))
    return 0;
  ch->have_qsm = 1;

  QUIC_TX_PACKETISER_ARGS txp_args{};
  // A client registers its own connection ID here. For a server, cur_scid stays zeroed at this
  // point.
  if (!ch->is_server && !krvn_quic_lcidm_new_initial_cid(ch->lcidm, ch, &txp_args.cur_scid)) return 0;
  txp_args.cur_dcid = ch->init_dcid;
  txp_args.ack_delay_exponent = kDefaultAckDelayExp;
  txp_args.qtx = ch->qtx;
  txp_args.txpim = ch->txpim;
  txp_args.cfq = ch->cfq;
  txp_args.ackm = ch->ackm;
  txp_args.qsm = &ch->qsm;
  txp_args.conn_txfc = &ch->conn_txfc;
  txp_args.conn_rxfc = &ch->conn_rxfc;
  txp_args.max_streams_bidi_rxfc = &ch->max_streams_bidi_rxfc;
  txp_args.max_streams_uni_rxfc = &ch->max_streams_uni_rxfc;
  txp_args.cc_method = ch->cc_method;
  txp_args.cc_data = ch->cc_data;
  txp_args.now = ch_get_time;
  txp_args.now_arg = ch;
  txp_args.get_qlog_cb = ch_get_qlog_cb;
  txp_args.get_qlog_cb_arg = ch;
  // The send buffers must exist before the packetiser, which receives their pointers in its
  // arguments.
  for (size_t i = 0; i < KRVN_QUIC_PN_SPACE_NUM; i++) {
    if ((ch->crypto_send[i] = krvn_quic_sstream_new(kCryptoBufSize)) == nullptr) return 0;
    txp_args.crypto[i] = ch->crypto_send[i];
  }
  if ((ch->txp = krvn_quic_tx_packetiser_new(&txp_args)) == nullptr) return 0;
  krvn_quic_tx_packetiser_set_ack_tx_cb(ch->txp, ch_on_txp_ack_tx, ch);

  KRVN_QRX_ARGS qrx_args{};
  qrx_args.libctx = ch_libctx(ch);
  qrx_args.propq = ch_propq(ch);
  qrx_args.demux = port->demux;
  qrx_args.short_conn_id_len = krvn_quic_port_get_rx_short_dcid_len(port);
  qrx_args.max_deferred = kMaxDeferredDatagrams;
  if ((ch->qrx = krvn_qrx_new(&qrx_args)) == nullptr) return 0;
  // Lets the receiver ask the ACK manager about a packet number, which is why the ACK manager is
  // made first.
  krvn_qrx_set_late_validation_cb(ch->qrx, ch_rx_late_validate, ch);
  krvn_qrx_set_key_update_cb(ch->qrx, rxku_detected, ch);

  for (QUIC_RSTREAM *&rs : ch->crypto_recv)
    if ((rs = krvn_quic_rstream_new(nullptr, nullptr, 0)) == nullptr) return 0;

  // TLS reaches the network only through these callbacks: handshake bytes go to and from the
  // CRYPTO streams, and secrets, transport parameters and alerts come back to the channel.
  QUIC_TLS_ARGS tls_args{};
  tls_args.s = ch->tls;
  tls_args.crypto_send_cb = ch_on_crypto_send;
  tls_args.crypto_send_cb_arg = ch;
  tls_args.crypto_recv_rcd_cb = ch_on_crypto_recv_record;
  tls_args.crypto_recv_rcd_cb_arg = ch;
  tls_args.crypto_release_rcd_cb = ch_on_crypto_release_record;
  tls_args.crypto_release_rcd_cb_arg = ch;
  tls_args.yield_secret_cb = ch_on_handshake_yield_secret;
  tls_args.yield_secret_cb_arg = ch;
  tls_args.got_transport_params_cb = ch_on_transport_params;
  tls_args.got_transport_params_cb_arg = ch;
  tls_args.handshake_complete_cb = ch_on_handshake_complete;
  tls_args.handshake_complete_cb_arg = ch;
  tls_args.alert_cb = ch_on_handshake_alert;
  tls_args.alert_cb_arg = ch;
  tls_args.is_server = ch->is_server;
  if ((ch->qtls = krvn_quic_tls_new(&tls_args)) == nullptr) return 0;

  ch->rx_max_ack_delay = kChDefaultMaxAckDelayMs;
  ch->rx_active_conn_id_limit = kDefaultActiveConnIdLimit;
  ch->tx_max_ack_delay = kChDefaultMaxAckDelayMs;
  ch->max_idle_timeout_local_req = kDefaultIdleTimeoutMs;
  // Zero stands for no request from the peer, so the effective timeout starts as our own 30
  // seconds.
  ch->max_idle_timeout_remote_req = 0;
  ch->max_idle_timeout = kDefaultIdleTimeoutMs;
  ch->txku_threshold_override = UINT64_MAX;
  ch->rx_ack_delay_exp = kDefaultAckDelayExp;
  ch->tx_enc_level = KRVN_QUIC_ENC_LEVEL_INITIAL;
  ch->rx_enc_level = KRVN_QUIC_ENC_LEVEL_INITIAL;
  // The channel keeps these delays in milliseconds while the ACK manager works in nanoseconds, so
  // they are multiplied on the way.
  krvn_ackm_set_tx_max_ack_delay(ch->ackm, krvn_time_multiply(kChNsPerMs, ch->tx_max_ack_delay));
  krvn_ackm_set_rx_max_ack_delay(ch->ackm, krvn_time_multiply(kChNsPerMs, ch->rx_max_ack_delay));
  // Comes after max_idle_timeout is set, since the first idle deadline depends on it.
  ch_update_idle(ch);
  return 1;
}

// A probe of the Initial or Handshake space with no CRYPTO data waiting
// would be a PING alone. A server that lost the client's first Initial has
// no connection to acknowledge that PING for, and drops it, so the
// ClientHello would never come again. With no new data, a probe carries
// data in flight (RFC 9002, 6.2.4): the newest packet of the space not yet
// acknowledged is taken as lost, without a congestion signal, and its
// CRYPTO data goes in the probe.
void ch_probe_with_crypto_in_flight(QUIC_CHANNEL *ch) {
  const KRVN_ACKM_PROBE_INFO *probe = krvn_ackm_get0_probe_request(ch->ackm);
  for (const int space : {QUIC_PN_SPACE_INITIAL, QUIC_PN_SPACE_HANDSHAKE}) {
    QUIC_SSTREAM *crypto = ch->crypto_send[space];
    uint64_t pn = 0;
    // Pending data would go into the probe anyway, and with no packet outstanding there is nothing
    // to repeat.
    if (probe->pto[space] == 0 || crypto == nullptr || krvn_quic_sstream_has_pending(crypto) ||
        !krvn_ackm_get_largest_unacked(ch->ackm, space, &pn))
      continue;
    krvn_ackm_mark_packet_pseudo_lost(ch->ackm, space, pn);
  }
}

}  // namespace

KRVN_TIME ch_get_time(void *arg) { return krvn_quic_port_get_time(static_cast<QUIC_CHANNEL *>(arg)->port); }

// No log is kept, so the packet sender and the packetiser both receive null.
QLOG *ch_get_qlog_cb(void *) { return nullptr; }

void ch_record_state_transition(QUIC_CHANNEL *ch, uint32_t new_state) { ch->state = new_state; }

// Returns 0 if TLS reported an error, which has by then been raised as a protocol error on the
// channel.
int ch_tick_tls(QUIC_CHANNEL *ch) {
  // Tells the loop in krvn_quic_channel_subtick that TLS has already run in this round, so it is
  // not run a second time.
  ch->did_tls_tick = 1;
  krvn_quic_tls_tick(ch->qtls);
  uint64_t code = 0;
  const char *msg = nullptr;
  ERR_STATE *state = nullptr;
  if (!krvn_quic_tls_get_error(ch->qtls, &code, &msg, &state)) return 1;
  krvn_quic_channel_raise_protocol_error_loc(ch, code, 0, msg, state, KRVN_FILE, __LINE__, __func__);
  return 0;
}

// Returns null on failure with the partial channel freed. The TLS object is then still the
// caller's, because owns_tls is not set here.
QUIC_CHANNEL *krvn_quic_channel_new(const QUIC_CHANNEL_ARGS *args) {
  auto *ch = static_cast<QUIC_CHANNEL *>(KRVN_zalloc(sizeof(QUIC_CHANNEL)));
  if (ch == nullptr) return nullptr;
  ch->port = args->port;
  ch->lcidm = args->lcidm;
  ch->srtm = args->srtm;
  ch->is_server = args->is_server ? 1 : 0;
  ch->tls = args->tls;
  if (ch->port == nullptr || ch->lcidm == nullptr || ch->srtm == nullptr || !ch_init(ch)) {
    ch_cleanup(ch);
    KRVN_free(ch);
    return nullptr;
  }
  // Linked only once complete, so code that walks the port's list does not meet a half-built
  // channel.
  krvn_quic_dlist_push_tail(&ch->port->channel_list, ch);
  ch->on_port_list = 1;
  return ch;
}

void krvn_quic_channel_free(QUIC_CHANNEL *ch) {
  if (ch == nullptr) return;
  ch_cleanup(ch);
  KRVN_free(ch);
}

// Only for clients. The peer address and Initial keys have to be in place before TLS runs, because
// its first output is the ClientHello. A failure before the state changes leaves the channel idle,
// and the call can be repeated.
int krvn_quic_channel_start(QUIC_CHANNEL *ch) {
  if (ch->is_server) return 0;
  // Connecting again is harmless.
  if (ch->state != QUIC_CHANNEL_STATE_IDLE) return 1;
  if (!krvn_quic_tx_packetiser_set_peer(ch->txp, &ch->cur_peer_addr)) return 0;
  // Both directions get their Initial keys from the client's first destination connection ID, as
  // RFC 9001 lays down.
  if (!krvn_quic_provide_initial_secret(ch_libctx(ch), ch_propq(ch), &ch->init_dcid, ch->is_server,
                                        &ch->qrx->sink, &ch->qtx->sink))
    return 0;
  // Generated before the first TLS tick, since the ClientHello carries them.
  if (!ch->got_local_transport_params && !ch_generate_transport_params(ch)) return 0;
  ch_record_state_transition(ch, QUIC_CHANNEL_STATE_ACTIVE);
  if (!ch_tick_tls(ch)) return 0;
  // Runs the reactor right away, so the first flight does not wait for the application's next
  // call.
  krvn_quic_reactor_tick(krvn_quic_channel_get_reactor(ch), 0);
  return 1;
}

int krvn_quic_channel_set_peer_addr(QUIC_CHANNEL *ch, const BIO_ADDR *peer_addr) {
  // Fixed once the connection has started, because krvn_quic_channel_start has already handed the
  // address to the packetiser.
  if (ch->state != QUIC_CHANNEL_STATE_IDLE) return 0;
  if (peer_addr == nullptr || BIO_ADDR_family(peer_addr) == BSD_AF_UNSPEC) {
    BIO_ADDR_clear(&ch->cur_peer_addr);
    ch->addressed_mode = 0;
    return 1;
  }
  ch->cur_peer_addr = *peer_addr;
  ch->addressed_mode = 1;
  return 1;
}

// One round of work for the connection. Receiving comes before the loss check, so that an ACK
// already waiting can move the deadline, and sending comes last, so that probes and pings
// requested here go out in the same tick. While ticks are inhibited only the deadlines are
// reported.
void krvn_quic_channel_subtick(QUIC_CHANNEL *ch, QUIC_TICK_RESULT *res, uint32_t flags) {
  const int inhibited = (ch->port->engine->flags & KRVN_QUIC_ENGINE_INHIBIT_TICK) != 0;
  const int channel_only = (flags & QUIC_CHANNEL_TICK_FLAG_CHANNEL_ONLY) != 0;
  if (ch->state == QUIC_CHANNEL_STATE_TERMINATED) return krvn_quic_tick_result_none(res);
  KRVN_TIME now = ch_get_time(ch);
  // A closing or draining connection lingers until this deadline and then ends without sending
  // anything more.
  if ((ch->state == QUIC_CHANNEL_STATE_TERMINATING_CLOSING || ch->state == QUIC_CHANNEL_STATE_TERMINATING_DRAINING) &&
      now >= ch->terminate_deadline) {
    ch_record_state_transition(ch, QUIC_CHANNEL_STATE_TERMINATED);
    return krvn_quic_tick_result_none(res);
  }
  if (!inhibited) {
    ch_rxku_tick(ch);
    // New receive keys can open datagrams held back for them.
    do {
      ch->did_tls_tick = 0;
      ch->have_new_rx_secret = 0;
      ch_rx(ch, flags);
      // Skipped if receiving has already run TLS, or if the caller asked for channel work only.
      if (!ch->did_tls_tick && !channel_only) ch_tick_tls(ch);
    } while (ch->have_new_rx_secret);
  }
  // Read again because receiving and the TLS work take time, and the deadlines below should be
  // judged by the current clock.
  now = ch_get_time(ch);
  if (now >= ch->idle_deadline) {
    if (!inhibited) ch_on_idle_timeout(ch);
    return krvn_quic_tick_result_none(res);
  }
  if (!inhibited) {
    const KRVN_TIME loss = krvn_ackm_get_loss_detection_deadline(ch->ackm);
    // Zero means that the loss timer is off; without this check it would look long overdue.
    if (loss != 0 && now >= loss) {
      krvn_ackm_on_timeout(ch->ackm);
      // Must follow krvn_ackm_on_timeout, which raises the probe counters that this reads.
      ch_probe_with_crypto_in_flight(ch);
    }
    if (now >= ch->ping_deadline) {
      krvn_quic_channel_ping(ch);
      // Moves the deadline on; otherwise each following tick would ping again.
      ch_update_ping_deadline(ch);
    }
    ch_tx(ch);
    krvn_quic_stream_map_gc(&ch->qsm);
  }
  res->tick_deadline = ch_determine_next_tick_deadline(ch);
  // Read afresh, because the work above may have ended the connection.
  const int terminated = ch->state == QUIC_CHANNEL_STATE_TERMINATED;
  res->net_read_desired = !terminated;
  // Asks for writability only while datagrams are still queued after the transmission step.
  res->net_write_desired = !terminated && krvn_qtx_get_queue_len_datagrams(ch->qtx) > 0;
}

// Returns 0 and leaves the output untouched when no address has been set.
int krvn_quic_channel_get_peer_addr(QUIC_CHANNEL *ch, BIO_ADDR *peer_addr) {
  if (!ch->addressed_mode) return 0;
  *peer_addr = ch->cur_peer_addr;
  return 1;
}

QUIC_REACTOR *krvn_quic_channel_get_reactor(QUIC_CHANNEL *ch) { return krvn_quic_port_get0_reactor(ch->port); }
QUIC_STREAM_MAP *krvn_quic_channel_get_qsm(QUIC_CHANNEL *ch) { return &ch->qsm; }
KRVN_STATM *krvn_quic_channel_get_statm(QUIC_CHANNEL *ch) { return &ch->statm; }
QUIC_STREAM *krvn_quic_channel_get_stream_by_id(QUIC_CHANNEL *ch, uint64_t stream_id) {
  return krvn_quic_stream_map_get_by_id(&ch->qsm, stream_id);
}
QUIC_DEMUX *krvn_quic_channel_get0_demux(QUIC_CHANNEL *ch) { return krvn_quic_port_get0_demux(ch->port); }
QUIC_PORT *krvn_quic_channel_get0_port(QUIC_CHANNEL *ch) { return ch->port; }
QUIC_ENGINE *krvn_quic_channel_get0_engine(QUIC_CHANNEL *ch) { return krvn_quic_port_get0_engine(ch->port); }
CRYPTO_MUTEX *krvn_quic_channel_get_mutex(QUIC_CHANNEL *ch) { return krvn_quic_port_get0_mutex(ch->port); }
SSL *krvn_quic_channel_get0_tls(QUIC_CHANNEL *ch) { return ch->tls; }

int krvn_quic_channel_is_active(const QUIC_CHANNEL *ch) {
  return ch != nullptr && ch->state == QUIC_CHANNEL_STATE_ACTIVE;
}
int krvn_quic_channel_is_closing(const QUIC_CHANNEL *ch) {
  return ch->state == QUIC_CHANNEL_STATE_TERMINATING_CLOSING;
}
int krvn_quic_channel_is_terminated(const QUIC_CHANNEL *ch) { return ch->state == QUIC_CHANNEL_STATE_TERMINATED; }
// Covers closing, draining and terminated, the states in which a terminate cause is available.
int krvn_quic_channel_is_term_any(const QUIC_CHANNEL *ch) {
  return ch->state == QUIC_CHANNEL_STATE_TERMINATING_CLOSING ||
         ch->state == QUIC_CHANNEL_STATE_TERMINATING_DRAINING || ch->state == QUIC_CHANNEL_STATE_TERMINATED;
}
int krvn_quic_channel_is_handshake_complete(const QUIC_CHANNEL *ch) { return ch->handshake_complete; }
int krvn_quic_channel_is_handshake_confirmed(const QUIC_CHANNEL *ch) { return ch->handshake_confirmed; }
int krvn_quic_channel_net_error(const QUIC_CHANNEL *ch) { return ch->net_error; }
// True if datagrams wait in the port's demultiplexer, which its channels share, or if processed
// packets wait in this channel's receiver.
int krvn_quic_channel_has_pending(const QUIC_CHANNEL *ch) {
  return krvn_quic_demux_has_pending(ch->port->demux) || krvn_qrx_processed_read_pending(ch->qrx);
}
int krvn_quic_channel_have_generated_transport_params(const QUIC_CHANNEL *ch) {
  return ch->got_local_transport_params;
}
// Null while the connection has not begun to terminate, so callers need no separate state check.
// The pointer leads into the channel and is valid only as long as the channel is.
const QUIC_TERMINATE_CAUSE *krvn_quic_channel_get_terminate_cause(const QUIC_CHANNEL *ch) {
  return krvn_quic_channel_is_term_any(ch) ? &ch->terminate_cause : nullptr;
}

void krvn_quic_channel_inject(QUIC_CHANNEL *ch, QUIC_RX_DATAGRAM *e) { krvn_qrx_inject_urxe(ch->qrx, e); }

void krvn_quic_channel_restore_err_state(QUIC_CHANNEL *ch) {
  if (ch == nullptr) return;
  // When the port itself has stopped, its error is the one that explains the failure, so it takes
  // precedence over the channel's.
  if (!krvn_quic_port_is_running(ch->port)) return krvn_quic_port_restore_err_state(ch->port);
  if (ch->err_state != nullptr) KRVN_ERR_STATE_restore(ch->err_state);
}

// Kept in the channel and also passed to the sender, packetiser and receiver, which each hold
// their own copy of the setting; changing only the channel's fields would not reach them.
void krvn_quic_channel_set_msg_callback(QUIC_CHANNEL *ch, krvn_qrl_msg_cb_fn msg_callback, SSL *msg_callback_ssl) {
  ch->msg_callback = msg_callback;
  ch->msg_callback_ssl = msg_callback_ssl;
  krvn_qtx_set_msg_callback(ch->qtx, msg_callback, msg_callback_ssl);
  krvn_quic_tx_packetiser_set_msg_callback(ch->txp, msg_callback, msg_callback_ssl);
  krvn_qrx_set_msg_callback(ch->qrx, msg_callback, msg_callback_ssl);
}

void krvn_quic_channel_set_msg_callback_arg(QUIC_CHANNEL *ch, void *msg_callback_arg) {
  ch->msg_callback_arg = msg_callback_arg;
  krvn_qtx_set_msg_callback_arg(ch->qtx, msg_callback_arg);
  krvn_quic_tx_packetiser_set_msg_callback_arg(ch->txp, msg_callback_arg);
  krvn_qrx_set_msg_callback_arg(ch->qrx, msg_callback_arg);
}

int krvn_quic_channel_set_mutator(QUIC_CHANNEL *ch, krvn_qtx_mutatecb mutatecb,
                                  krvn_qtx_finishmutatecb finishmutatecb, void *mutatearg) {
  if (ch->qtx == nullptr) return 0;
  krvn_qtx_set_mutator(ch->qtx, mutatecb, finishmutatecb, mutatearg);
  return 1;
}

// Only schedules an ack-eliciting packet in the space of the current send level. Nothing goes out
// until the next transmission, which in a tick follows directly.
int krvn_quic_channel_ping(QUIC_CHANNEL *ch) {
  krvn_quic_tx_packetiser_schedule_ack_eliciting(ch->txp, krvn_quic_enc_level_to_pn_space(ch->tx_enc_level));
  return 1;
}

uint16_t krvn_quic_channel_get_diag_num_rx_ack(QUIC_CHANNEL *ch) { return ch->diag_num_rx_ack; }
void krvn_quic_channel_get_diag_local_cid(QUIC_CHANNEL *ch, QUIC_CONN_ID *cid) { *cid = ch->cur_local_cid; }
uint64_t krvn_quic_channel_get_tx_key_epoch(QUIC_CHANNEL *ch) { return krvn_qtx_get_key_epoch(ch->qtx); }
uint64_t krvn_quic_channel_get_rx_key_epoch(QUIC_CHANNEL *ch) { return krvn_qrx_get_key_epoch(ch->qrx); }
void krvn_quic_channel_set_txku_threshold_override(QUIC_CHANNEL *ch, uint64_t tx_pkt_threshold) {
  ch->txku_threshold_override = tx_pkt_threshold;
}
