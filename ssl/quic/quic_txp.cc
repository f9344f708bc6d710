// The TX packetiser: the object, its configuration and requests, and the
// callbacks of its dispatcher.
#include <cstring>

#include "include/internal/err.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "ssl/quic/quic_txp_local.h"

namespace {

// Room an Initial must keep beside its token.
constexpr size_t TXP_REQUIRED_TOKEN_MARGIN = 160;

QUIC_TX_PACKETISER *txp_of(void *arg) { return static_cast<QUIC_TX_PACKETISER *>(arg); }

// ---- the dispatcher's callbacks ----

QUIC_SSTREAM *txp_get_sstream_by_id(uint64_t stream_id, uint32_t pn_space, void *arg) {
  QUIC_TX_PACKETISER *txp = txp_of(arg);
  if (stream_id == QUIC_TXPIM_CRYPTO_STREAM_ID) return pn_space < QUIC_PN_SPACE_NUM ? txp->args.crypto[pn_space] : nullptr;
  QUIC_STREAM *s = krvn_quic_stream_map_get_by_id(txp->args.qsm, stream_id);
  return s != nullptr ? s->sstream : nullptr;
}

void txp_on_regen_notify(uint64_t frame_type, uint64_t stream_id, QUIC_TXPIM_PKT *pkt, void *arg) {
  QUIC_TX_PACKETISER *txp = txp_of(arg);
  QUIC_STREAM_MAP *qsm = txp->args.qsm;
  QUIC_STREAM *s = nullptr;
  switch (frame_type) {
    case KRVN_QUIC_FRAME_TYPE_ACK_WITH_ECN: txp->want_ack |= 1u << pkt->ackm_pkt.pkt_space; break;
    case KRVN_QUIC_FRAME_TYPE_RESET_STREAM:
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
  krvn_quic_stream_map_update_state(qsm, s);
}

void txp_on_sstream_updated(uint64_t stream_id, void *arg) {
  QUIC_TX_PACKETISER *txp = txp_of(arg);
  QUIC_STREAM *s = krvn_quic_stream_map_get_by_id(txp->args.qsm, stream_id);
  if (s != nullptr) krvn_quic_stream_map_update_state(txp->args.qsm, s);
}

void release_initial_token(QUIC_TX_PACKETISER *txp) {
  if (txp->initial_token != nullptr && txp->initial_token_free_cb != nullptr)
    txp->initial_token_free_cb(txp->initial_token, txp->initial_token_len, txp->initial_token_free_cb_arg);
}

}  // namespace

uint32_t txp_enc_level_to_pn_space(uint32_t enc_level) {
  switch (enc_level) {
    case KRVN_QUIC_ENC_LEVEL_INITIAL: return QUIC_PN_SPACE_INITIAL;
    case KRVN_QUIC_ENC_LEVEL_HANDSHAKE: return QUIC_PN_SPACE_HANDSHAKE;
    default: return QUIC_PN_SPACE_APP;
  }
}

// ---- the object ----

QUIC_TX_PACKETISER *krvn_quic_tx_packetiser_new(const QUIC_TX_PACKETISER_ARGS *args) {
  KRVN_RAISE_RETURN_IF(args == nullptr || args->qtx == nullptr || args->txpim == nullptr || args->cfq == nullptr ||
                           args->ackm == nullptr || args->qsm == nullptr || args->conn_txfc == nullptr ||
                           args->conn_rxfc == nullptr || args->max_streams_bidi_rxfc == nullptr ||
                           args->max_streams_uni_rxfc == nullptr,
                       ERR_LIB_SSL, ERR_R_PASSED_NULL_PARAMETER, nullptr);
  auto *txp = static_cast<QUIC_TX_PACKETISER *>(KRVN_zalloc(sizeof(QUIC_TX_PACKETISER)));
  if (txp == nullptr) return nullptr;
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
  krvn_quic_tx_packetiser_set_initial_token(txp, nullptr, 0, nullptr, nullptr);
  krvn_quic_fifd_cleanup(&txp->fifd);
  KRVN_free(const_cast<char *>(txp->conn_close_frame.reason));
  for (TXP_EL &el : txp->el) {
    KRVN_free(el.iovec);
    KRVN_free(el.scratch);
  }
  KRVN_free(txp);
}

int krvn_quic_tx_packetiser_set_initial_token(QUIC_TX_PACKETISER *txp, const unsigned char *token, size_t token_len,
                                              krvn_quic_initial_token_free_fn *free_cb, void *free_cb_arg) {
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
  txp->args.cur_dcid = *dcid;
  return 1;
}

int krvn_quic_tx_packetiser_set_cur_scid(QUIC_TX_PACKETISER *txp, const QUIC_CONN_ID *scid) {
  KRVN_RAISE_RETURN_IF(scid == nullptr, ERR_LIB_SSL, ERR_R_PASSED_NULL_PARAMETER, 0);
  txp->args.cur_scid = *scid;
  return 1;
}

int krvn_quic_tx_packetiser_set_peer(QUIC_TX_PACKETISER *txp, const BIO_ADDR *peer) {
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

int krvn_quic_tx_packetiser_discard_enc_level(QUIC_TX_PACKETISER *txp, uint32_t enc_level) {
  KRVN_RAISE_RETURN_IF(enc_level >= KRVN_QUIC_ENC_LEVEL_NUM, ERR_LIB_SSL, ERR_R_PASSED_INVALID_ARGUMENT, 0);
  if (enc_level != KRVN_QUIC_ENC_LEVEL_0RTT) txp->args.crypto[txp_enc_level_to_pn_space(enc_level)] = nullptr;
  return 1;
}

void krvn_quic_tx_packetiser_notify_handshake_complete(QUIC_TX_PACKETISER *txp) { txp->handshake_complete = 1; }

void krvn_quic_tx_packetiser_schedule_handshake_done(QUIC_TX_PACKETISER *txp) { txp->want_handshake_done = 1; }

void krvn_quic_tx_packetiser_schedule_ack_eliciting(QUIC_TX_PACKETISER *txp, uint32_t pn_space) {
  if (pn_space < QUIC_PN_SPACE_NUM) txp->force_ack_eliciting |= 1u << pn_space;
}

void krvn_quic_tx_packetiser_schedule_ack(QUIC_TX_PACKETISER *txp, uint32_t pn_space) {
  if (pn_space < QUIC_PN_SPACE_NUM) txp->want_ack |= 1u << pn_space;
}

int krvn_quic_tx_packetiser_schedule_conn_close(QUIC_TX_PACKETISER *txp, const KRVN_QUIC_FRAME_CONN_CLOSE *f) {
  if (txp->want_conn_close) return 0;
  size_t reason_len = f->reason_len;
  const size_t max_reason_len = krvn_qtx_get_mdpl(txp->args.qtx) / 2;
  if (reason_len > max_reason_len) reason_len = max_reason_len;
  char *reason = nullptr;
  if (reason_len > 0) {
    if ((reason = static_cast<char *>(KRVN_malloc(reason_len))) == nullptr) return 0;
    std::memcpy(reason, f->reason, reason_len);
  }
  KRVN_free(const_cast<char *>(txp->conn_close_frame.reason));
  txp->conn_close_frame = *f;
  txp->conn_close_frame.reason = reason;
  txp->conn_close_frame.reason_len = reason_len;
  txp->want_conn_close = 1;
  return 1;
}

void krvn_quic_tx_packetiser_record_received_closing_bytes(QUIC_TX_PACKETISER *txp, uint64_t n) {
  txp->closing_bytes_recv += n;
}

uint64_t krvn_quic_tx_packetiser_get_next_pn(QUIC_TX_PACKETISER *txp, uint32_t pn_space) {
  return pn_space < QUIC_PN_SPACE_NUM ? txp->next_pn[pn_space] : UINT64_MAX;
}

KRVN_TIME krvn_quic_tx_packetiser_get_deadline(QUIC_TX_PACKETISER *txp) {
  KRVN_TIME deadline = krvn_time_infinite();
  const auto take = [&deadline](KRVN_TIME t) {
    if (t < deadline) deadline = t;
  };
  for (uint32_t el = 0; el < KRVN_QUIC_ENC_LEVEL_NUM; ++el)
    if (krvn_qtx_is_enc_level_provisioned(txp->args.qtx, el))
      take(krvn_ackm_get_ack_deadline(txp->args.ackm, static_cast<int>(txp_enc_level_to_pn_space(el))));
  if (txp->args.cc_method->get_tx_allowance(txp->args.cc_data) == 0)
    take(txp->args.cc_method->get_wakeup_deadline(txp->args.cc_data));
  return deadline;
}
