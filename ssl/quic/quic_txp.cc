// The TX packetiser: the object, its configuration and requests, the
// callbacks of its dispatcher, and the planning of a datagram: archetype,
// staging of one packet per level, padding and commit. The frames of a
// staged packet are written by quic_txp_frames.cc.
#include <cstring>

#include "include/internal/err.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "ssl/quic/quic_txp_local.h"

namespace {

// Room an Initial must keep beside its token.
constexpr size_t TXP_REQUIRED_TOKEN_MARGIN = 160;

// The dispatcher hands back the opaque argument given at krvn_quic_fifd_init, which is the
// packetiser itself for each of the four callbacks below.
QUIC_TX_PACKETISER *txp_of(void *arg) { return static_cast<QUIC_TX_PACKETISER *>(arg); }

// ---- the dispatcher's callbacks ----

QUIC_SSTREAM *txp_get_sstream_by_id(uint64_t stream_id, uint32_t pn_space, void *arg) {
  // Crypto data has no entry in the stream map: its reserved id selects the crypto stream of the
  // packet's number space instead. The result is null once
  // krvn_quic_tx_packetiser_discard_enc_level has cleared that space, or when an ordinary stream
  // has left the map.
  QUIC_TX_PACKETISER *txp = txp_of(arg);
  if (stream_id == QUIC_TXPIM_CRYPTO_STREAM_ID) return pn_space < QUIC_PN_SPACE_NUM ? txp->args.crypto[pn_space] : nullptr;
  QUIC_STREAM *s = krvn_quic_stream_map_get_by_id(txp->args.qsm, stream_id);
  return s != nullptr ? s->sstream : nullptr;
}

// Called for a frame whose packet was lost. Nothing is rebuilt here: a want flag is raised, and
// the next krvn_quic_tx_packetiser_generate writes a new frame from current state. A lost MAX_DATA
// is thus replaced by one with the limit of that moment, not by a copy of the old bytes.
void txp_on_regen_notify(uint64_t frame_type, uint64_t stream_id, QUIC_TXPIM_PKT *pkt, void *arg) {
  QUIC_TX_PACKETISER *txp = txp_of(arg);
  QUIC_STREAM_MAP *qsm = txp->args.qsm;
  QUIC_STREAM *s = nullptr;
  switch (frame_type) {
    // The bit belongs to the number space of the lost packet, as each space acknowledges
    // separately. The same bit is set by krvn_quic_tx_packetiser_schedule_ack.
    case KRVN_QUIC_FRAME_TYPE_ACK_WITH_ECN: txp->want_ack |= 1u << pkt->ackm_pkt.pkt_space; break;
    case KRVN_QUIC_FRAME_TYPE_RESET_STREAM:
      // The stream may have left the map since the packet was sent, and then there is nothing to
      // repeat. Otherwise the state update must follow the flag, since it is what makes the map
      // look at the stream again.
      if ((s = krvn_quic_stream_map_get_by_id(qsm, stream_id)) == nullptr) break;
      s->want_reset_stream = 1;
      krvn_quic_stream_map_update_state(qsm, s);
      break;
    case KRVN_QUIC_FRAME_TYPE_STOP_SENDING:
      if ((s = krvn_quic_stream_map_get_by_id(qsm, stream_id)) != nullptr)
        (void)krvn_quic_stream_map_schedule_stop_sending(qsm, s);
      break;
    case KRVN_QUIC_FRAME_TYPE_MAX_DATA: txp->want_max_data = 1; break;
    case KRVN_QUIC_FRAME_TYPE_MAX_STREAM_DATA:
      if ((s = krvn_quic_stream_map_get_by_id(qsm, stream_id)) == nullptr) break;
      s->want_max_stream_data = 1;
      krvn_quic_stream_map_update_state(qsm, s);
      break;
    case KRVN_QUIC_FRAME_TYPE_MAX_STREAMS_BIDI: txp->want_max_streams_bidi = 1; break;
    case KRVN_QUIC_FRAME_TYPE_MAX_STREAMS_UNI: txp->want_max_streams_uni = 1; break;
    case KRVN_QUIC_FRAME_TYPE_HANDSHAKE_DONE: txp->want_handshake_done = 1; break;
    default: break;
  }
}

// Called for a frame whose packet was acknowledged. Just the two frames that end a direction of a
// stream change its state; the other types return before the map is searched.
void txp_on_confirm_notify(uint64_t frame_type, uint64_t stream_id, QUIC_TXPIM_PKT *, void *arg) {
  QUIC_TX_PACKETISER *txp = txp_of(arg);
  QUIC_STREAM_MAP *qsm = txp->args.qsm;
  if (frame_type != KRVN_QUIC_FRAME_TYPE_RESET_STREAM && frame_type != KRVN_QUIC_FRAME_TYPE_STOP_SENDING) return;
  QUIC_STREAM *s = krvn_quic_stream_map_get_by_id(qsm, stream_id);
  if (s == nullptr) return;
  if (frame_type == KRVN_QUIC_FRAME_TYPE_RESET_STREAM)
    (void)krvn_quic_stream_map_notify_reset_stream_acked(qsm, s);
  else
    s->acked_stop_sending = 1;
  // Runs after either branch, so that the map judges the stream with the acknowledgement already
  // recorded.
  krvn_quic_stream_map_update_state(qsm, s);
}

// The send buffer of a stream changed through an acknowledgement or loss, so whether the stream
// has something to send may have changed too. The crypto streams are not in the map and need no
// such update.
void txp_on_sstream_updated(uint64_t stream_id, void *arg) {
  QUIC_TX_PACKETISER *txp = txp_of(arg);
  QUIC_STREAM *s = krvn_quic_stream_map_get_by_id(txp->args.qsm, stream_id);
  if (s != nullptr) krvn_quic_stream_map_update_state(txp->args.qsm, s);
}

// Gives the token back through the callback it came with. The fields keep their old values, so the
// caller must overwrite them at once or a second call would release the same token twice.
void release_initial_token(QUIC_TX_PACKETISER *txp) {
  if (txp->initial_token != nullptr && txp->initial_token_free_cb != nullptr)
    txp->initial_token_free_cb(txp->initial_token, txp->initial_token_len, txp->initial_token_free_cb_arg);
}

}  // namespace

// Four protection levels share three number spaces: 0-RTT and 1-RTT both fall to the application
// space. State indexed by space, such as next_pn and want_ack, is therefore common to these two
// levels.
uint32_t txp_enc_level_to_pn_space(uint32_t enc_level) {
  switch (enc_level) {
    case KRVN_QUIC_ENC_LEVEL_INITIAL: return QUIC_PN_SPACE_INITIAL;
    case KRVN_QUIC_ENC_LEVEL_HANDSHAKE: return QUIC_PN_SPACE_HANDSHAKE;
    default: return QUIC_PN_SPACE_APP;
  }
}

// ---- the object ----

QUIC_TX_PACKETISER *krvn_quic_tx_packetiser_new(const QUIC_TX_PACKETISER_ARGS *args) {
  // The arguments checked here are used later without a null test. The crypto streams are not
  // among them, because a null one is a valid state that means no crypto data for that space.
  KRVN_RAISE_RETURN_IF(args == nullptr || args->qtx == nullptr || args->txpim == nullptr || args->cfq == nullptr ||
                           args->ackm == nullptr || args->qsm == nullptr || args->conn_txfc == nullptr ||
                           args->conn_rxfc == nullptr || args->max_streams_bidi_rxfc == nullptr ||
                           args->max_streams_uni_rxfc == nullptr,
                       ERR_LIB_SSL, ERR_R_PASSED_NULL_PARAMETER, nullptr);
  // Zeroed memory is the valid starting state: no wants, packet numbers from 0, no token, and
  // empty iovec and scratch buffers that grow on first use.
  auto *txp = static_cast<QUIC_TX_PACKETISER *>(KRVN_zalloc(sizeof(QUIC_TX_PACKETISER)));
  if (txp == nullptr) return nullptr;
  // A shallow copy: the components stay the caller's and must outlive the packetiser, as
  // krvn_quic_tx_packetiser_free does not free them.
  txp->args = *args;
  if (!krvn_quic_fifd_init(&txp->fifd, args->cfq, args->ackm, args->txpim, txp_get_sstream_by_id, txp,
                           txp_on_regen_notify, txp, txp_on_confirm_notify, txp, txp_on_sstream_updated, txp,
                           args->get_qlog_cb, args->get_qlog_cb_arg)) {
    KRVN_free(txp);
    return nullptr;
  }
  return txp;
}

void krvn_quic_tx_packetiser_free(QUIC_TX_PACKETISER *txp) {
  if (txp == nullptr) return;
  // Installing an empty token releases the current one through its callback. It also asks the QTX
  // for its datagram size, so the QTX must still exist when the packetiser is freed.
  krvn_quic_tx_packetiser_set_initial_token(txp, nullptr, 0, nullptr, nullptr);
  krvn_quic_fifd_cleanup(&txp->fifd);
  KRVN_free(const_cast<char *>(txp->conn_close_frame.reason));
  for (TXP_EL &el : txp->el) {
    KRVN_free(el.iovec);
    KRVN_free(el.scratch);
  }
  KRVN_free(txp);
}

// On success the packetiser holds the caller's pointer, without a copy, until the token is
// replaced or the packetiser is freed. On failure the old token stays installed and the new one
// stays the caller's.
int krvn_quic_tx_packetiser_set_initial_token(QUIC_TX_PACKETISER *txp, const unsigned char *token, size_t token_len,
                                              krvn_quic_initial_token_free_fn *free_cb, void *free_cb_arg) {
  // With a datagram limit of 1200 the longest token accepted is 1200 - 160 = 1040 bytes. A limit
  // of 160 or less is tested before the subtraction, which would wrap around otherwise. An empty
  // token passes at any limit.
  const size_t mdpl = krvn_qtx_get_mdpl(txp->args.qtx);
  if (token_len != 0 &&
      (token_len >= mdpl || mdpl <= TXP_REQUIRED_TOKEN_MARGIN || token_len > mdpl - TXP_REQUIRED_TOKEN_MARGIN))
    return 0;
  release_initial_token(txp);
  txp->initial_token = token;
  txp->initial_token_len = token_len;
  txp->initial_token_free_cb = free_cb;
  txp->initial_token_free_cb_arg = free_cb_arg;
  return 1;
}

int krvn_quic_tx_packetiser_set_cur_dcid(QUIC_TX_PACKETISER *txp, const QUIC_CONN_ID *dcid) {
  KRVN_RAISE_RETURN_IF(dcid == nullptr, ERR_LIB_SSL, ERR_R_PASSED_NULL_PARAMETER, 0);
  // Stored by value, and copied again into each header by txp_pkt_init, so a change takes effect
  // from the next packet staged.
  txp->args.cur_dcid = *dcid;
  return 1;
}

int krvn_quic_tx_packetiser_set_cur_scid(QUIC_TX_PACKETISER *txp, const QUIC_CONN_ID *scid) {
  KRVN_RAISE_RETURN_IF(scid == nullptr, ERR_LIB_SSL, ERR_R_PASSED_NULL_PARAMETER, 0);
  txp->args.cur_scid = *scid;
  return 1;
}

int krvn_quic_tx_packetiser_set_peer(QUIC_TX_PACKETISER *txp, const BIO_ADDR *peer) {
  // A null peer is kept as a cleared address. txp_pkt_commit sees its unspecified family and
  // passes the QTX no destination at all.
  if (peer == nullptr)
    BIO_ADDR_clear(&txp->args.peer);
  else
    txp->args.peer = *peer;
  return 1;
}

void krvn_quic_tx_packetiser_set_ack_tx_cb(QUIC_TX_PACKETISER *txp, krvn_quic_ack_tx_cb cb, void *cb_arg) {
  txp->ack_tx_cb = cb;
  txp->ack_tx_cb_arg = cb_arg;
}

void krvn_quic_tx_packetiser_set_event_log_cb(QUIC_TX_PACKETISER *txp, QLOG *(*get_qlog_cb)(void *arg), void *arg) {
  krvn_quic_fifd_set_event_log_cb(&txp->fifd, get_qlog_cb, arg);
}

void krvn_quic_tx_packetiser_set_msg_callback(QUIC_TX_PACKETISER *txp, krvn_qrl_msg_cb_fn msg_callback,
                                              SSL *msg_callback_ssl) {
  txp->msg_callback = msg_callback;
  txp->msg_callback_ssl = msg_callback_ssl;
}

void krvn_quic_tx_packetiser_set_msg_callback_arg(QUIC_TX_PACKETISER *txp, void *msg_callback_arg) {
  txp->msg_callback_arg = msg_callback_arg;
}

// Dropping the pointer stops crypto data at this level, as crypto_waiting and the dispatcher's
// lookup both accept null.
int krvn_quic_tx_packetiser_discard_enc_level(QUIC_TX_PACKETISER *txp, uint32_t enc_level) {
  KRVN_RAISE_RETURN_IF(enc_level >= KRVN_QUIC_ENC_LEVEL_NUM, ERR_LIB_SSL, ERR_R_PASSED_INVALID_ARGUMENT, 0);
  // 0-RTT is left alone because it shares the application space with 1-RTT: clearing that entry
  // would take away the crypto stream that 1-RTT packets still use.
  if (enc_level != KRVN_QUIC_ENC_LEVEL_0RTT) txp->args.crypto[txp_enc_level_to_pn_space(enc_level)] = nullptr;
  return 1;
}

// Opens the way for stream data: txp_el_worth_staging does not look at the stream map before this
// flag is set.
void krvn_quic_tx_packetiser_notify_handshake_complete(QUIC_TX_PACKETISER *txp) { txp->handshake_complete = 1; }

void krvn_quic_tx_packetiser_schedule_handshake_done(QUIC_TX_PACKETISER *txp) { txp->want_handshake_done = 1; }

// The request is held as one bit per space and stays until txp_pkt_commit sends an ack-eliciting
// packet there, so repeated calls before that ask for one packet, not several. An unknown space is
// ignored.
void krvn_quic_tx_packetiser_schedule_ack_eliciting(QUIC_TX_PACKETISER *txp, uint32_t pn_space) {
  if (pn_space < QUIC_PN_SPACE_NUM) txp->force_ack_eliciting |= 1u << pn_space;
}

void krvn_quic_tx_packetiser_schedule_ack(QUIC_TX_PACKETISER *txp, uint32_t pn_space) {
  if (pn_space < QUIC_PN_SPACE_NUM) txp->want_ack |= 1u << pn_space;
}

// Refuses while an earlier close is still waiting. Once that one has been sent, txp_pkt_commit
// clears want_conn_close and a new close may replace it.
int krvn_quic_tx_packetiser_schedule_conn_close(QUIC_TX_PACKETISER *txp, const KRVN_QUIC_FRAME_CONN_CLOSE *f) {
  if (txp->want_conn_close) return 0;
  size_t reason_len = f->reason_len;
  // The reason is cut to half a datagram so that the close frame keeps room for the rest of its
  // packet: with a limit of 1200, a reason of 900 bytes is cut to 600.
  const size_t max_reason_len = krvn_qtx_get_mdpl(txp->args.qtx) / 2;
  if (reason_len > max_reason_len) reason_len = max_reason_len;
  char *reason = nullptr;
  if (reason_len > 0) {
    // The copy is made before the stored frame is touched, so a failed allocation leaves the
    // packetiser unchanged. The caller may release its own reason text afterwards.
    if ((reason = static_cast<char *>(KRVN_malloc(reason_len))) == nullptr) return 0;
    std::memcpy(reason, f->reason, reason_len);
  }
  KRVN_free(const_cast<char *>(txp->conn_close_frame.reason));
  txp->conn_close_frame = *f;
  // The struct copy above brought in the caller's pointer and uncut length. Both must be replaced,
  // because the packetiser later frees this pointer as its own.
  txp->conn_close_frame.reason = reason;
  txp->conn_close_frame.reason_len = reason_len;
  txp->want_conn_close = 1;
  return 1;
}

void krvn_quic_tx_packetiser_record_received_closing_bytes(QUIC_TX_PACKETISER *txp, uint64_t n) {
  txp->closing_bytes_recv += n;
}

uint64_t krvn_quic_tx_packetiser_get_next_pn(QUIC_TX_PACKETISER *txp, uint32_t pn_space) {
  // UINT64_MAX marks an unknown space; it lies beyond the largest QUIC packet number, 2^62 - 1, so
  // it cannot be mistaken for a real one.
  return pn_space < QUIC_PN_SPACE_NUM ? txp->next_pn[pn_space] : UINT64_MAX;
}

// The earliest time at which generating again could produce something without a new request: an
// acknowledgement falling due, or congestion control giving new allowance. Infinite when neither
// applies.
KRVN_TIME krvn_quic_tx_packetiser_get_deadline(QUIC_TX_PACKETISER *txp) {
  KRVN_TIME deadline = krvn_time_infinite();
  const auto take = [&deadline](KRVN_TIME t) {
    if (t < deadline) deadline = t;
  };
  for (uint32_t el = 0; el < KRVN_QUIC_ENC_LEVEL_NUM; ++el)
    if (krvn_qtx_is_enc_level_provisioned(txp->args.qtx, el))
      take(krvn_ackm_get_ack_deadline(txp->args.ackm, static_cast<int>(txp_enc_level_to_pn_space(el))));
  // The wakeup counts just while the allowance is zero; with allowance left, congestion control is
  // not what holds a packet back.
  if (txp->args.cc_method->get_tx_allowance(txp->args.cc_data) == 0)
    take(txp->args.cc_method->get_wakeup_deadline(txp->args.cc_data));
  return deadline;
}

// ---- the frame writer ----

namespace {

// The Initial packet's Length field is planned at its 2-byte size: 16383
// minus the packet-number length.
constexpr uint32_t kPnLen = 4;
// 16383 is the largest value a 2-byte QUIC variable-length integer holds. The Length field covers
// the packet number as well, so 16379 bytes of payload plus 4 of packet number still take 2 bytes.
constexpr uint32_t kPlannedPayloadLen = 16383 - kPnLen;

// The permissions by level and archetype (normal, probe, ACK-only).
constexpr uint16_t kAckOnly = TXP_PERM_ACK | TXP_PERM_FORCE_ACK_ELICITING | TXP_PERM_BYPASS_CC;
// Used for both Initial and Handshake packets, which carry no stream or flow-control frames.
constexpr uint16_t kHandshakeNormal = TXP_PERM_ACK | TXP_PERM_PING | TXP_PERM_CRYPTO | TXP_PERM_CONN_CLOSE |
                                      TXP_PERM_FORCE_ACK_ELICITING | TXP_PERM_PADDING;
// No ACK, CRYPTO or forced ack-eliciting bit: QUIC forbids ACK and CRYPTO frames in 0-RTT packets,
// and without the last bit a probe request alone does not cause one to be staged.
constexpr uint16_t k0RttNormal = TXP_PERM_PING | TXP_PERM_NEW_CONN_ID | TXP_PERM_RETIRE_CONN_ID | TXP_PERM_STREAM |
                                 TXP_PERM_CONN_FC | TXP_PERM_CONN_CLOSE | TXP_PERM_PADDING;
constexpr uint16_t k1RttNormal = kHandshakeNormal | TXP_PERM_HANDSHAKE_DONE | TXP_PERM_PATH_RESPONSE |
                                 TXP_PERM_NEW_CONN_ID | TXP_PERM_RETIRE_CONN_ID | TXP_PERM_STREAM |
                                 TXP_PERM_CONN_FC | TXP_PERM_OTHER_CFQ | TXP_PERM_NEW_TOKEN;
// Added to the normal permissions for a probe: the packet must be ack-eliciting and may leave even
// with no congestion allowance, since it is what gets a stalled connection moving again.
constexpr uint16_t kProbe = TXP_PERM_REQUIRE_ACK_ELICITING | TXP_PERM_BYPASS_CC;

// The rows follow the numeric order of the levels (Initial, Handshake, 0-RTT, 1-RTT) and the
// columns that of the archetypes. For ACK-only, 0-RTT has nothing it may carry, so
// txp_el_worth_staging turns it down.
constexpr uint16_t kPermissions[KRVN_QUIC_ENC_LEVEL_NUM][TX_PACKETISER_ARCHETYPE_NUM] = {
    {kHandshakeNormal, kHandshakeNormal | kProbe, kAckOnly},
    {kHandshakeNormal, kHandshakeNormal | kProbe, kAckOnly},
    {k0RttNormal, k0RttNormal | kProbe, TXP_PERM_BYPASS_CC},
    {k1RttNormal, k1RttNormal | kProbe, kAckOnly},
};

}  // namespace

uint16_t txp_get_permissions(uint32_t enc_level, uint32_t archetype) {
  // Out-of-range input yields 0, which permits no frame at all.
  if (enc_level >= KRVN_QUIC_ENC_LEVEL_NUM || archetype >= TX_PACKETISER_ARCHETYPE_NUM) return 0;
  return kPermissions[enc_level][archetype];
}


// Until txp_fw_unrestrict is called, the reserve counts as used. With a payload limit of 1000, 990
// bytes written and a reserve of 1, 9 bytes are left; after the call, 10. The comparison returns 0
// rather than wrapping when the reserve no longer fits.
size_t txp_fw_space_left(const txp_frame_writer *w) {
  const size_t reserve = w->reserve_allowed ? 0 : w->reserve;
  const size_t used = w->bytes_appended + reserve;
  return used < w->max_payload ? w->max_payload - used : 0;
}

// A frame that finds no room at all is one that does not fit, not a
// failure: the writer is then opened over the spare scratch byte with a
// limit of nothing, and every encoder refuses.
WPACKET *txp_fw_begin(txp_frame_writer *w) {
  // One frame at a time. After a frame with an implicit length nothing may follow, because such a
  // frame runs to the end of the packet and a later one would be read as its data.
  if (w->txn_active || w->has_implicit_len) return nullptr;
  TXP_EL *el = &w->txp->el[w->enc_level];
  const size_t space_left = txp_fw_space_left(w);
  if (el->scratch == nullptr || el->scratch_len <= w->scratch_bytes ||
      el->scratch_len - w->scratch_bytes < space_left)
    return nullptr;
  unsigned char *start = el->scratch + w->scratch_bytes;
  // The buffer is opened over all remaining scratch, then limited to the space left in the packet.
  // An encoder that does not fit thus fails inside the writer and the frame can be rolled back
  // whole.
  const size_t room = el->scratch_len - w->scratch_bytes;
  if (!wpacket_init_static_len(&w->txn_wpkt, start, room, 0)) return nullptr;
  if (!wpacket_set_max_size(&w->txn_wpkt, space_left)) {
    wpacket_cleanup(&w->txn_wpkt);
    return nullptr;
  }
  // The start is remembered so that txp_fw_commit can find the frame's bytes. scratch_bytes does
  // not move until then, which is why a rollback needs no undoing of the buffer.
  w->txn_start = w->scratch_bytes;
  w->txn_active = 1;
  return &w->txn_wpkt;
}

// Abandons the open frame; the next txp_fw_begin writes over its bytes. Without an open frame it
// does nothing, so the cleanup in krvn_quic_tx_packetiser_generate may call it for any valid
// packet.
void txp_fw_rollback(txp_frame_writer *w) {
  if (!w->txn_active) return;
  wpacket_cleanup(&w->txn_wpkt);
  w->txn_active = 0;
}

namespace {

int frame_content_type(uint64_t frame_type) {
  if (frame_type == KRVN_QUIC_FRAME_TYPE_PADDING) return KRVN_SSL3_RT_QUIC_FRAME_PADDING;
  // Their data is reported with the packet, not as part of these bytes.
  if (frame_type == KRVN_QUIC_FRAME_TYPE_CRYPTO ||
      (frame_type >= KRVN_QUIC_FRAME_TYPE_STREAM && frame_type <= KRVN_QUIC_FRAME_TYPE_STREAM_OFF_LEN_FIN))
    return KRVN_SSL3_RT_QUIC_FRAME_HEADER;
  return KRVN_SSL3_RT_QUIC_FRAME_FULL;
}

}  // namespace

// Closes the open frame and adds its bytes to the packet as one iovec entry. The transaction ends
// on success and on failure alike, so no rollback is needed after it.
int txp_fw_commit(txp_frame_writer *w) {
  if (!w->txn_active) return 0;
  QUIC_TX_PACKETISER *txp = w->txp;
  const unsigned char *start = txp->el[w->enc_level].scratch + w->txn_start;
  size_t written = 0;
  int ok = wpacket_finish(&w->txn_wpkt) && wpacket_get_total_written(&w->txn_wpkt, &written);
  if (ok && written > 0) ok = txp_fw_append_iovec(w, start, written);
  if (ok && txp->msg_callback != nullptr && written > 0) {
    // The callback gets the frame exactly as encoded, with its type read back from the first
    // bytes, so encoders need not report what they wrote.
    PACKET p;
    uint64_t frame_type = 0;
    ok = packet_buf_init(&p, start, written) && krvn_quic_wire_peek_frame_header(&p, &frame_type, nullptr);
    if (ok)
      txp->msg_callback(1, KRVN_QUIC_VERSION_1, frame_content_type(frame_type), start, written, txp->msg_callback_ssl,
                        txp->msg_callback_arg);
  }
  if (ok) w->scratch_bytes += written;
  wpacket_cleanup(&w->txn_wpkt);
  w->txn_active = 0;
  return ok;
}

namespace {

// Capacity goes 8, 16, 32 and so on, and is kept for later packets of the level. If the allocation
// fails, the old array and its contents remain in use.
int grow_iovec(TXP_EL *el) {
  const size_t cap = el->alloc_iovec == 0 ? 8 : el->alloc_iovec * 2;
  if (cap > SIZE_MAX / sizeof(QUIC_QTX_IOVEC)) return 0;
  auto *grown = static_cast<QUIC_QTX_IOVEC *>(KRVN_realloc(el->iovec, cap * sizeof(QUIC_QTX_IOVEC)));
  if (grown == nullptr) return 0;
  el->iovec = grown;
  el->alloc_iovec = cap;
  return 1;
}

}  // namespace

// Records a reference, not a copy: the bytes must stay in place until txp_pkt_commit has passed
// the iovec to the QTX. Scratch bytes and stream data both enter a packet this way, so
// bytes_appended is the full payload size.
int txp_fw_append_iovec(txp_frame_writer *w, const unsigned char *buf, size_t buf_len) {
  if (buf_len == 0) return 1;
  if (w->has_implicit_len) return 0;
  TXP_EL *el = &w->txp->el[w->enc_level];
  // Growing may move the array, so a pointer to an entry must not be held across a call.
  if (w->iovec_used >= el->alloc_iovec && !grow_iovec(el)) return 0;
  el->iovec[w->iovec_used].buf = buf;
  el->iovec[w->iovec_used].buf_len = buf_len;
  ++w->iovec_used;
  w->bytes_appended += buf_len;
  return 1;
}

int txp_fw_ensure_iovec(txp_frame_writer *w, size_t num) {
  TXP_EL *el = &w->txp->el[w->enc_level];
  return el->alloc_iovec >= num || grow_iovec(el);
}

// Gives the held-back byte free, for the frame it was kept for.
void txp_fw_unrestrict(txp_frame_writer *w) { w->reserve_allowed = 1; }

// ---- planning a datagram ----

namespace {

constexpr unsigned int kPktTypeByEncLevel[KRVN_QUIC_ENC_LEVEL_NUM] = {
    KRVN_QUIC_PKT_TYPE_INITIAL, KRVN_QUIC_PKT_TYPE_HANDSHAKE, KRVN_QUIC_PKT_TYPE_0RTT, KRVN_QUIC_PKT_TYPE_1RTT};

uint32_t bit_of(uint32_t pn_space) { return 1u << pn_space; }

// A waiting control frame that a packet of these permissions may carry.
bool cfq_frame_permitted(uint64_t frame_type, uint16_t perms) {
  switch (frame_type) {
    case KRVN_QUIC_FRAME_TYPE_NEW_CONN_ID: return (perms & TXP_PERM_NEW_CONN_ID) != 0;
    case KRVN_QUIC_FRAME_TYPE_RETIRE_CONN_ID: return (perms & TXP_PERM_RETIRE_CONN_ID) != 0;
    case KRVN_QUIC_FRAME_TYPE_NEW_TOKEN: return (perms & TXP_PERM_NEW_TOKEN) != 0;
    case KRVN_QUIC_FRAME_TYPE_PATH_RESPONSE: return (perms & TXP_PERM_PATH_RESPONSE) != 0;
    default: return (perms & TXP_PERM_OTHER_CFQ) != 0;
  }
}

// The anti-deadlock counters concern the Initial and Handshake levels; the timeout counter
// concerns a number space and applies to any level that uses it.
bool probe_wanted(const KRVN_ACKM_PROBE_INFO *probe, uint32_t enc_level, uint32_t pn_space) {
  return (enc_level == KRVN_QUIC_ENC_LEVEL_INITIAL && probe->anti_deadlock_initial > 0) ||
         (enc_level == KRVN_QUIC_ENC_LEVEL_HANDSHAKE && probe->anti_deadlock_handshake > 0) || probe->pto[pn_space] > 0;
}

// Asks the send stream for its first waiting frame without marking anything as sent, so the check
// can be repeated freely.
bool crypto_waiting(QUIC_SSTREAM *sstream) {
  if (sstream == nullptr) return false;
  KRVN_QUIC_FRAME_STREAM hdr{};
  QUIC_QTX_IOVEC iov[2];
  size_t num_iov = 2;
  return krvn_quic_sstream_get_stream_frame(sstream, 0, &hdr, iov, &num_iov) != 0;
}

// Whether the level has anything its packet may carry. Every level that
// may send at all carries a CONNECTION_CLOSE: until the handshake is
// confirmed the peer may have discarded the keys of a lower level (a
// server drops its Handshake keys as the handshake completes, before the
// client knows it), so a close in that level alone could be lost for good
// (RFC 9000, 10.2.3).
bool txp_el_worth_staging(QUIC_TX_PACKETISER *txp, uint32_t enc_level, uint32_t archetype, uint64_t cc_limit) {
  const QUIC_TX_PACKETISER_ARGS &a = txp->args;
  if (!krvn_qtx_is_enc_level_provisioned(a.qtx, enc_level) || archetype >= TX_PACKETISER_ARCHETYPE_NUM) return false;
  const uint16_t perms = txp_get_permissions(enc_level, archetype);
  // Without congestion allowance, just the probe and ACK-only archetypes can go on from here.
  if ((perms & TXP_PERM_BYPASS_CC) == 0 && cc_limit == 0) return false;

  const uint32_t pn_space = txp_enc_level_to_pn_space(enc_level);
  const bool force = (perms & TXP_PERM_FORCE_ACK_ELICITING) != 0;
  // The checks from here on only look: no want flag is cleared and the flow-control limits are
  // asked with 0. The clearing waits for txp_pkt_commit, so a packet that is planned and then
  // dropped loses no request.
  if (force && probe_wanted(krvn_ackm_get0_probe_request(a.ackm), enc_level, pn_space)) return true;
  if ((perms & TXP_PERM_CRYPTO) != 0 && crypto_waiting(a.crypto[pn_space])) return true;
  if ((perms & TXP_PERM_ACK) != 0 &&
      (krvn_ackm_is_ack_desired(a.ackm, static_cast<int>(pn_space)) || (txp->want_ack & bit_of(pn_space)) != 0))
    return true;
  if (force && (txp->force_ack_eliciting & bit_of(pn_space)) != 0) return true;
  if ((perms & TXP_PERM_CONN_FC) != 0 &&
      (txp->want_max_data || krvn_quic_recv_fc_take_limit_changed(a.conn_rxfc, 0) || txp->want_max_streams_bidi ||
       krvn_quic_recv_fc_take_limit_changed(a.max_streams_bidi_rxfc, 0) || txp->want_max_streams_uni ||
       krvn_quic_recv_fc_take_limit_changed(a.max_streams_uni_rxfc, 0)))
    return true;
  if ((perms & TXP_PERM_HANDSHAKE_DONE) != 0 && txp->want_handshake_done) return true;
  if ((perms & TXP_PERM_CONN_CLOSE) != 0 && txp->want_conn_close) return true;
  // 0-RTT shares its number space with 1-RTT, so a look at the queue here would find frames that
  // the 1-RTT packet is to carry.
  if (enc_level != KRVN_QUIC_ENC_LEVEL_0RTT)
    for (QUIC_CFQ_ITEM *item = krvn_quic_cfq_get_priority_head(a.cfq, pn_space); item != nullptr;
         item = krvn_quic_cfq_item_get_priority_next(item, pn_space))
      if (cfq_frame_permitted(krvn_quic_cfq_item_get_frame_type(item), perms)) return true;
  if ((perms & TXP_PERM_STREAM) != 0 && txp->handshake_complete) {
    QUIC_STREAM_ITER it;
    // A non-empty list of active streams is enough to try a packet. Whether a frame really results
    // is found out while staging, and a packet left empty is skipped by has_content.
    krvn_quic_stream_iter_init(&it, a.qsm, 0);
    if (it.stream != nullptr) return true;
  }
  return false;
}

// The scratch buffer holds every written byte of the packet, and one more
// so that a writer can be opened when no room is left.
int ensure_scratch(TXP_EL *el, size_t len) {
  // SIZE_MAX would make the extra byte wrap to a size of 0.
  if (len == SIZE_MAX) return 0;
  if (el->scratch_len > len) return 1;
  // The buffer may move here. That is harmless because txp_pkt_init calls this before the packet
  // has any iovec entry pointing into it.
  auto *grown = static_cast<unsigned char *>(KRVN_realloc(el->scratch, len + 1));
  if (grown == nullptr) return 0;
  el->scratch = grown;
  el->scratch_len = len + 1;
  return 1;
}

// Plans one packet behind running_total bytes already staged. It returns 0 when the header, the
// cipher's overhead or the reserve does not fit; pkt->valid then stays 0 and the generator sends
// what it has.
int txp_pkt_init(TXP_PKT *pkt, QUIC_TX_PACKETISER *txp, uint32_t enc_level, uint32_t archetype, size_t running_total) {
  const QUIC_TX_PACKETISER_ARGS &a = txp->args;
  QUIC_PKT_HDR &h = pkt->phdr;
  h = QUIC_PKT_HDR{};
  h.set_type(kPktTypeByEncLevel[enc_level]);
  h.set_spin_bit(0);
  h.set_pn_len(kPnLen);
  h.set_partial(0);
  h.set_fixed(1);
  h.set_reserved(0);
  h.version = KRVN_QUIC_VERSION_1;
  h.dst_conn_id = a.cur_dcid;
  h.src_conn_id = a.cur_scid;
  h.len = kPlannedPayloadLen;
  if (enc_level == KRVN_QUIC_ENC_LEVEL_INITIAL) {
    // The token belongs to the header, so a long one shrinks the Initial's payload through hdr_len
    // below.
    h.token = txp->initial_token;
    h.token_len = static_cast<uint32_t>(txp->initial_token_len);
  }

  const size_t hdr_len = krvn_quic_wire_get_encoded_pkt_hdr_len(a.cur_dcid.id_len, &h);
  if (hdr_len == 0) return 0;
  const size_t mdpl = krvn_qtx_get_mdpl(a.qtx);
  // With a limit of 1200 and 300 bytes staged, cmpl is 900. If the header takes 30 bytes and the
  // cipher adds 16, cmppl is 854 and pkt_overhead is 46.
  const size_t cmpl = running_total > mdpl ? 0 : mdpl - running_total;
  size_t cmppl = 0;
  if (cmpl < hdr_len || !krvn_qtx_calculate_plaintext_payload_len(a.qtx, enc_level, cmpl - hdr_len, &cmppl)) return 0;

  const uint16_t perms = txp_get_permissions(enc_level, archetype);
  const uint32_t pn_space = txp_enc_level_to_pn_space(enc_level);
  // One byte, the size of a PING frame, is held back when the packet has to be ack-eliciting.
  // Other frames could fill the packet otherwise and leave no way to meet that demand.
  const size_t reserve = (perms & TXP_PERM_PING) != 0 && ((perms & TXP_PERM_REQUIRE_ACK_ELICITING) != 0 ||
                                                          (txp->force_ack_eliciting & bit_of(pn_space)) != 0)
                             ? 1
                             : 0;
  if (cmppl < reserve || !ensure_scratch(&txp->el[enc_level], cmppl)) return 0;

  pkt->cmpl = cmpl;
  pkt->cmppl = cmppl;
  pkt->pkt_overhead = cmpl - cmppl;
  pkt->archetype = archetype;
  pkt->perms = perms;
  pkt->h = txp_frame_writer{};
  pkt->h.txp = txp;
  pkt->h.max_payload = cmppl;
  pkt->h.reserve = reserve;
  pkt->h.enc_level = enc_level;
  pkt->valid = 1;
  pkt->tpkt = nullptr;
  pkt->stream_head = nullptr;
  pkt->force_pad = 0;
  return 1;
}

// The Length field coded at its true size once the packet's size is
// settled. The Initial's stays planned at 2 bytes while it may still be
// padded.
void txp_pkt_update_overhead(QUIC_TX_PACKETISER *txp, TXP_PKT *pkt, bool settled) {
  // A payload of 20 bytes with a 16-byte tag and a 4-byte packet number gives a Length of 40,
  // which needs 1 byte instead of the 2 planned. Settling that for an Initial before padding would
  // be too early, as padding may bring the second byte back.
  if (pkt->h.enc_level == KRVN_QUIC_ENC_LEVEL_INITIAL && !settled) return;
  size_t ciphertext_len = 0;
  if (!krvn_qtx_calculate_ciphertext_payload_len(txp->args.qtx, pkt->h.enc_level, pkt->h.bytes_appended,
                                                 &ciphertext_len) ||
      ciphertext_len > UINT32_MAX)
    return;
  // The length must be stored first, since the header size on the next line depends on it. If the
  // calculation fails, the planned overhead stays in force.
  pkt->phdr.len = static_cast<uint32_t>(ciphertext_len);
  pkt->pkt_overhead = krvn_quic_wire_get_encoded_pkt_hdr_len(txp->args.cur_dcid.id_len, &pkt->phdr) +
                      ciphertext_len - pkt->h.bytes_appended;
}

// The padding frame goes through the writer like any other, so that the
// message callback sees it.
int txp_pkt_pad(TXP_PKT *pkt, size_t num_bytes) {
  WPACKET *wpkt = txp_fw_begin(&pkt->h);
  if (wpkt == nullptr) return 0;
  if (!krvn_quic_wire_encode_padding(wpkt, num_bytes)) {
    txp_fw_rollback(&pkt->h);
    return 0;
  }
  if (!txp_fw_commit(&pkt->h)) return 0;
  // The packet's size was recorded while staging, so padding has to be added to it. Padding also
  // makes a packet count as in flight under QUIC's loss recovery rules, even one that holds
  // nothing else but ACKs.
  pkt->tpkt->ackm_pkt.num_bytes += num_bytes;
  pkt->tpkt->ackm_pkt.is_inflight = 1;
  return 1;
}

bool send_state_sends_data(unsigned char state) {
  return state == QUIC_SSTREAM_STATE_READY || state == QUIC_SSTREAM_STATE_SEND ||
         state == QUIC_SSTREAM_STATE_DATA_SENT;
}

// What the packet's streams owe once it is sent.
int txp_settle_streams(QUIC_TX_PACKETISER *txp, TXP_PKT *pkt) {
  int rc = 1;
  QUIC_STREAM_MAP *qsm = txp->args.qsm;
  for (QUIC_STREAM *s = pkt->stream_head; s != nullptr; s = s->txp_next) {
    // The txp_ fields note what this packet carried for the stream. Just those wants are cleared;
    // one that did not fit remains for a later packet.
    if (s->txp_sent_fc) {
      // The argument 1 takes the changed mark of the limit, which the earlier checks left in place
      // by passing 0. Without it the same limit would be announced in packet after packet.
      s->want_max_stream_data = 0;
      (void)krvn_quic_recv_fc_take_limit_changed(&s->rxfc, 1);
    }
    if (s->txp_sent_stop_sending) s->want_stop_sending = 0;
    if (s->txp_sent_reset_stream) s->want_reset_stream = 0;
    if (s->txp_txfc_new_credit_consumed > 0) {
      // Connection credit is charged here, not while staging, so a dropped packet uses none.
      // Clearing the count afterwards keeps the same bytes from being charged twice.
      if (!krvn_quic_send_fc_consume(&s->txfc, s->txp_txfc_new_credit_consumed)) rc = 0;
      s->txp_txfc_new_credit_consumed = 0;
    }
    krvn_quic_stream_map_update_state(qsm, s);
    // All data counts as sent when the stream has a final size and nothing waits in its buffer. An
    // empty buffer alone is not enough, as the application may still write more.
    if (send_state_sends_data(s->send_state) && s->sstream != nullptr && !krvn_quic_sstream_has_pending(s->sstream) &&
        krvn_quic_sstream_get_final_size(s->sstream, nullptr))
      (void)krvn_quic_stream_map_notify_all_data_sent(qsm, s);
  }
  return rc;
}

// Turns a staged packet into a sent one: register it with the dispatcher, write it, then clear the
// requests it met. A return of 0 before registration leaves pkt->tpkt set, for the generator to
// release.
int txp_pkt_commit(QUIC_TX_PACKETISER *txp, TXP_PKT *pkt) {
  const uint32_t enc_level = pkt->h.enc_level;
  QUIC_TXPIM_PKT *tpkt = pkt->tpkt;
  if (tpkt == nullptr || pkt->h.bytes_appended == 0 || enc_level >= KRVN_QUIC_ENC_LEVEL_NUM ||
      pkt->archetype >= TX_PACKETISER_ARCHETYPE_NUM)
    return 0;
  const uint32_t pn_space = txp_enc_level_to_pn_space(enc_level);
  const QUIC_TX_PACKETISER_ARGS &a = txp->args;

  // The packet number is copied here, before the increment below, so the header carries the number
  // the packet is registered under.
  const KRVN_QTX_PKT qpkt = {&pkt->phdr,
                             txp->el[enc_level].iovec,
                             pkt->h.iovec_used,
                             BIO_ADDR_family(&a.peer) == BSD_AF_UNSPEC ? nullptr : &a.peer,
                             nullptr,
                             txp->next_pn[pn_space],
                             KRVN_QTX_PKT_FLAG_COALESCE};

  // STOP_SENDING, RESET_STREAM and MAX_STREAM_DATA have no range: a chunk
  // without data carries them to the dispatcher, which has MAX_STREAM_DATA
  // built again for any chunk of a lost packet. Without one a lost
  // MAX_STREAM_DATA would not be sent again, and a peer blocked at the old
  // limit would wait for good once the application has read everything.
  for (QUIC_STREAM *s = pkt->stream_head; s != nullptr; s = s->txp_next) {
    if (!s->txp_sent_stop_sending && !s->txp_sent_reset_stream && !s->txp_sent_fc) continue;
    QUIC_TXPIM_CHUNK chunk{};
    chunk.stream_id = s->id;
    // A start above the end marks the range as empty, so no stream bytes are acknowledged or
    // resent through this chunk.
    chunk.start = UINT64_MAX;
    chunk.end = 0;
    chunk.has_stop_sending = s->txp_sent_stop_sending;
    chunk.has_reset_stream = s->txp_sent_reset_stream;
    if (!krvn_quic_txpim_pkt_append_chunk(tpkt, &chunk)) return 0;
  }

  // Registration comes before the write, so that an acknowledgement or loss can be matched to the
  // packet's contents. From here the dispatcher owns the packet; clearing pkt->tpkt keeps the
  // generator from releasing it too.
  if (!krvn_quic_fifd_pkt_commit(&txp->fifd, tpkt)) return 0;
  pkt->tpkt = nullptr;
  // Advanced before the write and regardless of its result: a packet number must not be used twice
  // with the same key.
  ++txp->next_pn[pn_space];
  // Loss detection resends what a failed write held, as for any lost
  // packet.
  int rc = krvn_qtx_write_pkt(a.qtx, &qpkt);

  if (!txp_settle_streams(txp, pkt)) rc = 0;

  const bool ack_eliciting = tpkt->ackm_pkt.is_ack_eliciting;
  // Any ack-eliciting packet meets the request, whether a PING or an ordinary frame made it so.
  if (ack_eliciting) txp->force_ack_eliciting &= ~bit_of(pn_space);
  if (tpkt->had_handshake_done_frame) txp->want_handshake_done = 0;
  if (tpkt->had_max_data_frame) {
    txp->want_max_data = 0;
    (void)krvn_quic_recv_fc_take_limit_changed(a.conn_rxfc, 1);
  }
  if (tpkt->had_max_streams_bidi_frame) {
    txp->want_max_streams_bidi = 0;
    (void)krvn_quic_recv_fc_take_limit_changed(a.max_streams_bidi_rxfc, 1);
  }
  if (tpkt->had_max_streams_uni_frame) {
    txp->want_max_streams_uni = 0;
    (void)krvn_quic_recv_fc_take_limit_changed(a.max_streams_uni_rxfc, 1);
  }
  if (tpkt->had_ack_frame) txp->want_ack &= ~bit_of(pn_space);
  if (tpkt->had_conn_close) txp->want_conn_close = 0;

  // A probe request is a counter, not a flag: with pto at 2, two ack-eliciting packets in that
  // space are needed. A packet holding just an ACK does not count, as the peer would not have to
  // answer it.
  if (ack_eliciting) {
    KRVN_ACKM_PROBE_INFO *probe = krvn_ackm_get0_probe_request(a.ackm);
    if (enc_level == KRVN_QUIC_ENC_LEVEL_INITIAL && probe->anti_deadlock_initial > 0) --probe->anti_deadlock_initial;
    if (enc_level == KRVN_QUIC_ENC_LEVEL_HANDSHAKE && probe->anti_deadlock_handshake > 0)
      --probe->anti_deadlock_handshake;
    // The permission test keeps 0-RTT packets from using up a probe of the application space that
    // they share with 1-RTT.
    if ((pkt->perms & TXP_PERM_FORCE_ACK_ELICITING) != 0 && probe->pto[pn_space] > 0) --probe->pto[pn_space];
  }
  return rc;
}

// One archetype holds for all packets of a datagram. Waiting probes come before the congestion
// limit, because they may be sent even when the allowance is 0.
uint32_t txp_choose_archetype(KRVN_ACKM *ackm, uint64_t cc_limit) {
  const KRVN_ACKM_PROBE_INFO *probe = krvn_ackm_get0_probe_request(ackm);
  if (probe->anti_deadlock_initial > 0 || probe->anti_deadlock_handshake > 0) return TX_PACKETISER_ARCHETYPE_PROBE;
  for (uint32_t space = 0; space < QUIC_PN_SPACE_NUM; ++space)
    if (probe->pto[space] > 0) return TX_PACKETISER_ARCHETYPE_PROBE;
  return cc_limit == 0 ? TX_PACKETISER_ARCHETYPE_ACK_ONLY : TX_PACKETISER_ARCHETYPE_NORMAL;
}

bool has_content(const TXP_PKT &pkt) { return pkt.valid && pkt.h.bytes_appended > 0; }

// Empty packets are left out since they are not written, though their levels may have been staged.
size_t datagram_len(const TXP_PKT *pkts) {
  size_t total = 0;
  for (uint32_t el = 0; el < KRVN_QUIC_ENC_LEVEL_NUM; ++el)
    if (has_content(pkts[el])) total += pkts[el].pkt_overhead + pkts[el].h.bytes_appended;
  return total;
}

// 1 when the datagram reaches 1200 bytes (padded if need be), 0 when it
// cannot and is to be dropped, -1 when padding could not be written.
int txp_pad_datagram(QUIC_TX_PACKETISER *txp, TXP_PKT *pkts) {
  // The first level in order that may be padded takes all the padding. A packet ending in a frame
  // of implicit length is passed over, as padding would become part of that frame's data.
  TXP_PKT *pad = nullptr;
  for (uint32_t el = 0; el < KRVN_QUIC_ENC_LEVEL_NUM; ++el) {
    TXP_PKT &p = pkts[el];
    if (!has_content(p)) continue;
    if (pad == nullptr && (p.perms & TXP_PERM_PADDING) != 0 && !p.h.has_implicit_len) pad = &p;
    txp_pkt_update_overhead(txp, &p, false);
  }
  size_t total = datagram_len(pkts);
  if (pad != nullptr && total < KRVN_QUIC_MIN_INITIAL_DGRAM_LEN) {
    // If the staged packets come to 900 bytes, 300 bytes of PADDING go into the chosen packet.
    if (!txp_pkt_pad(pad, KRVN_QUIC_MIN_INITIAL_DGRAM_LEN - total)) return -1;
    total = KRVN_QUIC_MIN_INITIAL_DGRAM_LEN;
    // A padded Initial that the later packets kept small still has a
    // 1-byte Length field, one byte less than counted: the datagram would
    // be 1199 bytes. That byte is padded too (the plan left room for it).
    if (pad->h.enc_level == KRVN_QUIC_ENC_LEVEL_INITIAL) {
      txp_pkt_update_overhead(txp, pad, true);
      total = datagram_len(pkts);
      if (total < KRVN_QUIC_MIN_INITIAL_DGRAM_LEN && !txp_pkt_pad(pad, KRVN_QUIC_MIN_INITIAL_DGRAM_LEN - total))
        return -1;
      total = KRVN_QUIC_MIN_INITIAL_DGRAM_LEN;
    }
  }
  return total >= KRVN_QUIC_MIN_INITIAL_DGRAM_LEN ? 1 : 0;
}

}  // namespace

// Builds and sends at most one datagram in three passes: stage a packet per level, pad if the
// datagram needs it, then commit. Requests are cleared in the last pass, so leaving earlier keeps
// them waiting. A return of 1 with sent_pkt at 0 means there was nothing to send, or the datagram
// was dropped.
int krvn_quic_tx_packetiser_generate(QUIC_TX_PACKETISER *txp, QUIC_TXP_STATUS *status) {
  const QUIC_TX_PACKETISER_ARGS &a = txp->args;
  const uint64_t cc_limit = a.cc_method->get_tx_allowance(a.cc_data);
  TXP_PKT pkts[KRVN_QUIC_ENC_LEVEL_NUM];
  *status = QUIC_TXP_STATUS{};
  // Marked unused before anything can jump to the cleanup, which goes over all four entries,
  // including levels not yet reached.
  for (TXP_PKT &p : pkts) {
    p.valid = 0;
    p.tpkt = nullptr;
  }
  // Closes any datagram still open in the QTX, so that the packets below are coalesced with each
  // other and not with earlier ones.
  krvn_qtx_finish_dgram(a.qtx);

  const uint32_t archetype = txp_choose_archetype(a.ackm, cc_limit);
  bool need_padding = false;
  size_t pkts_done = 0;
  int rc = 1;

  for (uint32_t el = 0; el < KRVN_QUIC_ENC_LEVEL_NUM; ++el) {
    // hwm is the planned size of the datagram up to and including a level. A skipped level passes
    // the value on: if Initial ends at 300 and Handshake has nothing, 0-RTT still starts at 300.
    const size_t running_total = el == 0 ? 0 : pkts[el - 1].hwm;
    TXP_PKT &p = pkts[el];
    p.hwm = running_total;
    if (!txp_el_worth_staging(txp, el, archetype, cc_limit)) continue;
    // No room for this level's packet: what is staged goes alone.
    if (!txp_pkt_init(&p, txp, el, archetype, running_total)) break;
    // A failure while staging drops the whole datagram. No packet has been committed yet, so no
    // packet number is used up.
    if (!txp_generate_for_el(txp, &p)) {
      rc = 0;
      goto out;
    }
    if (p.force_pad) need_padding = true;
    p.hwm = running_total + p.h.bytes_appended + p.pkt_overhead;
  }

  // QUIC requires datagrams with an Initial packet to be at least 1200 bytes long. Other packets
  // can ask for the same through force_pad.
  if (has_content(pkts[KRVN_QUIC_ENC_LEVEL_INITIAL])) need_padding = true;
  if (need_padding) {
    const int padded = txp_pad_datagram(txp, pkts);
    if (padded <= 0) {
      // Being unable to reach the size is a normal outcome and reported as success with nothing
      // sent; failing to write the padding is an error.
      rc = padded == 0 ? 1 : 0;
      goto out;
    }
  }

  for (uint32_t el = 0; el < KRVN_QUIC_ENC_LEVEL_NUM; ++el) {
    TXP_PKT &p = pkts[el];
    if (!has_content(p)) continue;
    // Read before the commit, which clears p.tpkt.
    const bool ack_eliciting = p.tpkt->ackm_pkt.is_ack_eliciting;
    if (!txp_pkt_commit(txp, &p)) {
      rc = 0;
      goto out;
    }
    if (ack_eliciting) status->sent_ack_eliciting = 1;
    if (el == KRVN_QUIC_ENC_LEVEL_HANDSHAKE) status->sent_handshake = 1;
    ++pkts_done;
  }

out:
  // Reached on success and on failure: packets already written must be closed off as a datagram,
  // even if a later one failed.
  krvn_qtx_finish_dgram(a.qtx);
  for (TXP_PKT &p : pkts) {
    if (!p.valid) continue;
    txp_fw_rollback(&p.h);
    // Committed packets have a null tpkt and are skipped; those released here were empty, dropped
    // or left behind by an error.
    if (p.tpkt != nullptr) krvn_quic_txpim_pkt_release(a.txpim, p.tpkt);
    p.tpkt = nullptr;
  }
  status->sent_pkt = pkts_done;
  return rc;
}
