// The channel's receive and transmit steps and its next deadline: which
// decrypted packets a channel accepts, what it does with each type, how
// long the packetiser runs, and when the tick must come again.
#include <cstring>

#include "include/internal/bio_addr.h"
#include "include/internal/err.h"
#include "ssl/quic/quic_channel_local.h"

namespace {

bool pkt_type_is_encrypted(uint32_t type) {
  return type != KRVN_QUIC_PKT_TYPE_RETRY && type != KRVN_QUIC_PKT_TYPE_VERSION_NEG;
}

uint32_t pkt_type_to_enc_level(uint32_t type) {
  switch (type) {
    case KRVN_QUIC_PKT_TYPE_INITIAL: return KRVN_QUIC_ENC_LEVEL_INITIAL;
    case KRVN_QUIC_PKT_TYPE_HANDSHAKE: return KRVN_QUIC_ENC_LEVEL_HANDSHAKE;
    case KRVN_QUIC_PKT_TYPE_0RTT: return KRVN_QUIC_ENC_LEVEL_0RTT;
    default: return KRVN_QUIC_ENC_LEVEL_1RTT;
  }
}

// A client follows only its chosen server: another IPv4 address or port
// is someone else's traffic.
bool peer_addr_matches(const QUIC_CHANNEL *ch, const BIO_ADDR *peer) {
  if (peer == nullptr || BIO_ADDR_family(&ch->cur_peer_addr) != BSD_AF_INET) return true;
  if (BIO_ADDR_family(peer) != BSD_AF_INET) return false;
  unsigned char a[4], b[4];
  size_t alen = sizeof a, blen = sizeof b;
  if (!BIO_ADDR_rawaddress(&ch->cur_peer_addr, a, &alen) || !BIO_ADDR_rawaddress(peer, b, &blen)) return false;
  return alen == blen && std::memcmp(a, b, alen) == 0 && BIO_ADDR_rawport(&ch->cur_peer_addr) == BIO_ADDR_rawport(peer);
}

// Versions are 4 bytes each; one of them being ours means the packet is
// not meant for us (or is forged), so it is ignored.
void ch_on_version_neg(QUIC_CHANNEL *ch, const QUIC_PKT_HDR *hdr) {
  PACKET vpkt;
  if (!packet_buf_init(&vpkt, hdr->data, hdr->len)) return;
  uint32_t version;
  while (packet_get_net_4(&vpkt, &version))
    if (version == KRVN_QUIC_VERSION_1) return;
  QUIC_TERMINATE_CAUSE tcause{};
  static const char kReason[] = "version negotiation failure";
  tcause.error_code = KRVN_QUIC_ERR_CONNECTION_REFUSED;
  tcause.reason = kReason;
  tcause.reason_len = sizeof kReason - 1;
  ch_start_terminating(ch, &tcause, 1);
}

void ch_on_encrypted_pkt(QUIC_CHANNEL *ch, uint32_t flags) {
  const KRVN_QRX_PKT *pkt = ch->qrx_pkt;
  const QUIC_PKT_HDR *hdr = pkt->hdr;
  const uint32_t type = hdr->type();
  if (ch->is_server && type == KRVN_QUIC_PKT_TYPE_HANDSHAKE) ch_discard_el(ch, KRVN_QUIC_ENC_LEVEL_INITIAL);
  if (ch->rxku_in_progress && type == KRVN_QUIC_PKT_TYPE_1RTT && pkt->pn >= ch->rxku_trigger_pn &&
      pkt->key_epoch < krvn_qrx_get_key_epoch(ch->qrx))
    return krvn_quic_channel_raise_protocol_error(ch, KRVN_QUIC_ERR_KEY_UPDATE_ERROR, 0, "new packet with old keys");
  if (!ch->is_server && type == KRVN_QUIC_PKT_TYPE_INITIAL && hdr->token_len > 0)
    return krvn_quic_channel_raise_protocol_error(ch, KRVN_QUIC_ERR_PROTOCOL_VIOLATION, 0,
                                                  "client received initial token");
  krvn_quic_handle_frames(ch, ch->qrx_pkt);
  if (ch->did_crypto_frame && (flags & QUIC_CHANNEL_TICK_FLAG_CHANNEL_ONLY) == 0) ch_tick_tls(ch);
}

}  // namespace

void ch_rx_handle_packet(QUIC_CHANNEL *ch, uint32_t flags) {
  if (ch->state != QUIC_CHANNEL_STATE_ACTIVE) return;
  const KRVN_QRX_PKT *pkt = ch->qrx_pkt;
  const QUIC_PKT_HDR *hdr = pkt->hdr;
  const uint32_t type = hdr->type();
  const bool encrypted = pkt_type_is_encrypted(type);

  if (encrypted) {
    if (!ch->have_received_enc_pkt) {
      ch->init_scid = ch->cur_remote_dcid = hdr->src_conn_id;
      ch->have_received_enc_pkt = 1;
      krvn_quic_tx_packetiser_set_cur_dcid(ch->txp, &ch->init_scid);
    }
    if ((ch->el_discarded & (1u << pkt_type_to_enc_level(type))) != 0) return;
  }
  if (!ch->is_server && !peer_addr_matches(ch, pkt->peer)) return;
  if (!ch->is_server && ch->have_received_enc_pkt && type != KRVN_QUIC_PKT_TYPE_1RTT &&
      !krvn_quic_conn_id_eq(&hdr->src_conn_id, &ch->init_scid))
    return;
  if (type != KRVN_QUIC_PKT_TYPE_1RTT && type != KRVN_QUIC_PKT_TYPE_VERSION_NEG &&
      hdr->version != KRVN_QUIC_VERSION_1)
    return;

  const bool had_processed = ch->have_processed_any_pkt;
  ch->have_processed_any_pkt = 1;
  if (encrypted && hdr->reserved() != 0)
    return krvn_quic_channel_raise_protocol_error(ch, KRVN_QUIC_ERR_PROTOCOL_VIOLATION, 0,
                                                  "packet header reserved bits");

  switch (type) {
    case KRVN_QUIC_PKT_TYPE_INITIAL:
    case KRVN_QUIC_PKT_TYPE_HANDSHAKE:
    case KRVN_QUIC_PKT_TYPE_1RTT: return ch_on_encrypted_pkt(ch, flags);
    case KRVN_QUIC_PKT_TYPE_RETRY: return ch_retry(ch, hdr);
    case KRVN_QUIC_PKT_TYPE_VERSION_NEG:
      if (!had_processed) ch_on_version_neg(ch, hdr);
      return;
    default: return;  // 0-RTT: a client never takes it, and this server does not either
  }
}

void ch_rx_check_forged_pkt_limit(QUIC_CHANNEL *ch) {
  uint64_t limit = UINT64_MAX;
  for (uint32_t el = KRVN_QUIC_ENC_LEVEL_INITIAL; el < KRVN_QUIC_ENC_LEVEL_NUM; el++) {
    if ((ch->el_discarded & (1u << el)) == 0) {
      const uint64_t l = krvn_qrx_get_max_forged_pkt_count(ch->qrx, el);
      if (l < limit) limit = l;
    }
    if (el == ch->rx_enc_level) break;
  }
  if (krvn_qrx_get_cur_forged_pkt_count(ch->qrx) >= limit)
    krvn_quic_channel_raise_protocol_error(ch, KRVN_QUIC_ERR_AEAD_LIMIT_REACHED, 0, "forgery limit");
}

void ch_rx(QUIC_CHANNEL *ch, uint32_t flags) {
  // A client that has not spoken yet has nothing addressed to it.
  if (!ch->is_server && !ch->have_sent_any_pkt) return;
  const bool closing = ch->state == QUIC_CHANNEL_STATE_TERMINATING_CLOSING;
  bool handled_any = false;
  while (krvn_qrx_read_pkt(ch->qrx, &ch->qrx_pkt)) {
    if (closing) krvn_quic_tx_packetiser_record_received_closing_bytes(ch->txp, ch->qrx_pkt->hdr->len);
    if (!handled_any) {
      ch_update_idle(ch);
      ch_update_ping_deadline(ch);
    }
    handled_any = true;
    ch_rx_handle_packet(ch, flags);
    krvn_qrx_pkt_release(ch->qrx_pkt);
    ch->qrx_pkt = nullptr;
    ch->have_sent_ack_eliciting_since_rx = 0;
  }
  ch_rx_check_forged_pkt_limit(ch);
  // Each burst while closing is answered by one more CONNECTION_CLOSE.
  if (handled_any && closing) ch->conn_close_queued = 1;
}

void ch_tx(QUIC_CHANNEL *ch) {
  if (ch->state == QUIC_CHANNEL_STATE_TERMINATING_DRAINING) return;
  if (ch->state == QUIC_CHANNEL_STATE_TERMINATING_CLOSING) {
    if (!ch->conn_close_queued) return;
    ch->conn_close_queued = 0;
    // The packetiser forgets the frame once one packet carried it; each
    // burst the peer sends while we close is answered with it again.
    ch_schedule_conn_close(ch);
  }
  ch_maybe_trigger_spontaneous_txku(ch);
  ch->rxku_pending_confirm_done = 0;
  for (;;) {
    QUIC_TXP_STATUS status{};
    if (!krvn_quic_tx_packetiser_generate(ch->txp, &status)) {
      krvn_quic_channel_raise_protocol_error(ch, KRVN_QUIC_ERR_INTERNAL_ERROR, 0, "internal error (txp generate)");
      break;
    }
    if (status.sent_pkt == 0) break;
    ch->have_sent_any_pkt = 1;
    ch->port->flags |= KRVN_QUIC_PORT_HAVE_SENT_ANY_PKT;
    if (status.sent_ack_eliciting && !ch->have_sent_ack_eliciting_since_rx) {
      ch_update_idle(ch);
      ch->have_sent_ack_eliciting_since_rx = 1;
    }
    if (!ch->is_server && status.sent_handshake) ch_discard_el(ch, KRVN_QUIC_ENC_LEVEL_INITIAL);
    if (ch->rxku_pending_confirm_done) ch->rxku_pending_confirm = 0;
    ch_update_ping_deadline(ch);
  }
  const int res = krvn_qtx_flush_net(ch->qtx);
  if (res != 1 && res != -1) krvn_quic_port_raise_net_error(ch->port, ch);
}

KRVN_TIME ch_determine_next_tick_deadline(QUIC_CHANNEL *ch) {
  if (ch->state == QUIC_CHANNEL_STATE_TERMINATED) return krvn_time_infinite();
  // Closing or draining, no timer sends anything (a closing channel only
  // answers what arrives): an ACK due then would be due for ever, and
  // whoever waits on the deadline would spin until the terminating period
  // ends.
  if (krvn_quic_channel_is_term_any(ch)) return ch->terminate_deadline;
  KRVN_TIME deadline = krvn_ackm_get_loss_detection_deadline(ch->ackm);
  if (deadline == 0) deadline = krvn_time_infinite();
  auto take = [&deadline](KRVN_TIME t) {
    if (t < deadline) deadline = t;
  };
  for (uint32_t el = KRVN_QUIC_ENC_LEVEL_INITIAL; el < KRVN_QUIC_ENC_LEVEL_NUM; el++)
    if (krvn_qtx_is_enc_level_provisioned(ch->qtx, el))
      take(krvn_ackm_get_ack_deadline(ch->ackm, static_cast<int>(krvn_quic_enc_level_to_pn_space(el))));
  take(ch->ping_deadline);
  take(krvn_quic_tx_packetiser_get_deadline(ch->txp));
  take(ch->idle_deadline);
  if (ch->rxku_in_progress) take(ch->rxku_update_end_deadline);
  return deadline;
}
