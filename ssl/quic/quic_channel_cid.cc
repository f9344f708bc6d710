// The channel's connection IDs: the peer's new IDs and the ones it asks
// us to retire, a server channel adopting a new connection from the
// client's first Initial, and replacing our own current ID.
#include "include/internal/wpacket.h"
#include "include/korvane/crypto.h"
#include "ssl/quic/quic_channel_local.h"

namespace {

// We keep the peer's current ID and the one before it.
constexpr uint64_t kMaxActivePeerIds = 1;
// IDs one frame may retire; beyond that the peer is flooding us with
// frames to send.
constexpr uint64_t kMaxRetirePerFrame = 10;
// Type byte and the longest sequence number.
constexpr size_t kRetireFrameMaxLen = 1 + 8;
// Our replacement ID stands beside the ones the LCIDM numbers itself.
constexpr uint64_t kReplacedLocalCidSeqNum = 100;

void ch_free_frame_data(unsigned char *buf, size_t, void *) { KRVN_free(buf); }

void raise_cid_error(QUIC_CHANNEL *ch, uint64_t code, const char *reason) {
  krvn_quic_channel_raise_protocol_error(ch, code, KRVN_QUIC_FRAME_TYPE_NEW_CONN_ID, reason);
}

}  // namespace

int ch_queue_app_frame(QUIC_CHANNEL *ch, uint32_t priority, uint64_t frame_type, uint32_t flags, size_t max_len,
                       int (*encode)(WPACKET *, uint64_t), uint64_t value) {
  auto *buf = static_cast<unsigned char *>(KRVN_malloc(max_len));
  WPACKET wpkt;
  size_t len = 0;
  if (buf != nullptr && wpacket_init_static_len(&wpkt, buf, max_len, 0)) {
    const bool ok = encode(&wpkt, value) && wpacket_get_total_written(&wpkt, &len) && wpacket_finish(&wpkt);
    if (!ok) wpacket_cleanup(&wpkt);
    if (ok && krvn_quic_cfq_add_frame(ch->cfq, priority, QUIC_PN_SPACE_APP, frame_type, flags, buf, len,
                                      ch_free_frame_data, nullptr) != nullptr)
      return 1;
  }
  KRVN_free(buf);
  return 0;
}

int ch_enqueue_retire_conn_id(QUIC_CHANNEL *ch, uint64_t seq_num) {
  // The ID's reset token goes with it; an ID never seen has none.
  krvn_quic_srtm_remove(ch->srtm, ch, seq_num);
  if (ch_queue_app_frame(ch, 1, KRVN_QUIC_FRAME_TYPE_RETIRE_CONN_ID, 0, kRetireFrameMaxLen,
                         krvn_quic_wire_encode_frame_retire_conn_id, seq_num))
    return 1;
  krvn_quic_channel_raise_protocol_error(ch, KRVN_QUIC_ERR_INTERNAL_ERROR, KRVN_QUIC_FRAME_TYPE_NEW_CONN_ID,
                                         "internal error enqueueing retire conn id");
  return 0;
}

void krvn_quic_channel_on_new_conn_id(QUIC_CHANNEL *ch, const KRVN_QUIC_FRAME_NEW_CONN_ID *f) {
  if (ch->state != QUIC_CHANNEL_STATE_ACTIVE) return;
  if (ch->cur_remote_dcid.id_len == 0)
    return raise_cid_error(ch, KRVN_QUIC_ERR_PROTOCOL_VIOLATION, "zero length connection id in use");
  // Frames may come late or twice: only the highest numbers count.
  const uint64_t new_seq = f->seq_num > ch->cur_remote_seq_num ? f->seq_num : ch->cur_remote_seq_num;
  const uint64_t new_retire =
      f->retire_prior_to > ch->cur_retire_prior_to ? f->retire_prior_to : ch->cur_retire_prior_to;
  // The decoder keeps retire-prior-to at or below the sequence number.
  if (new_seq - new_retire > kMaxActivePeerIds)
    return raise_cid_error(ch, KRVN_QUIC_ERR_CONNECTION_ID_LIMIT_ERROR, "active_connection_id limit violated");
  if (new_retire - ch->cur_retire_prior_to > kMaxRetirePerFrame)
    return raise_cid_error(ch, KRVN_QUIC_ERR_CONNECTION_ID_LIMIT_ERROR, "retiring connection id limit violated");
  if (new_seq > ch->cur_remote_seq_num) {
    if (!krvn_quic_srtm_add(ch->srtm, ch, new_seq, f->stateless_reset))
      return raise_cid_error(ch, KRVN_QUIC_ERR_CONNECTION_ID_LIMIT_ERROR, "unable to store stateless reset token");
    ch->cur_remote_seq_num = new_seq;
    ch->cur_remote_dcid = f->conn_id;
    krvn_quic_tx_packetiser_set_cur_dcid(ch->txp, &ch->cur_remote_dcid);
  }
  while (ch->cur_retire_prior_to < new_retire) {
    if (!ch_enqueue_retire_conn_id(ch, ch->cur_retire_prior_to)) break;
    ++ch->cur_retire_prior_to;
  }
}

int krvn_quic_channel_on_new_conn(QUIC_CHANNEL *ch, const BIO_ADDR *peer, const QUIC_CONN_ID *peer_scid,
                                  const QUIC_CONN_ID *peer_dcid) {
  if (ch->state != QUIC_CHANNEL_STATE_IDLE || !ch->is_server) return 0;
  if (!krvn_quic_lcidm_new_initial_cid(ch->lcidm, ch, &ch->cur_local_cid)) return 0;
  ch->cur_peer_addr = *peer;
  ch->init_dcid = *peer_dcid;
  ch->cur_remote_dcid = *peer_scid;
  if (!krvn_quic_tx_packetiser_set_peer(ch->txp, &ch->cur_peer_addr) ||
      !krvn_quic_tx_packetiser_set_cur_dcid(ch->txp, &ch->cur_remote_dcid) ||
      !krvn_quic_tx_packetiser_set_cur_scid(ch->txp, &ch->cur_local_cid))
    return 0;
  krvn_quic_tx_packetiser_set_event_log_cb(ch->txp, ch_get_qlog_cb, ch);
  if (!krvn_quic_provide_initial_secret(ch_libctx(ch), ch_propq(ch), &ch->init_dcid, 1, &ch->qrx->sink,
                                        &ch->qtx->sink))
    return 0;
  // Later datagrams of the client that still carry its first destination
  // ID find this channel.
  if (!krvn_quic_lcidm_add_odcid(ch->lcidm, ch, &ch->init_dcid)) return 0;
  ch_record_state_transition(ch, QUIC_CHANNEL_STATE_ACTIVE);
  return 1;
}

int krvn_quic_channel_replace_local_cid(QUIC_CHANNEL *ch, const QUIC_CONN_ID *conn_id) {
  if (!krvn_quic_lcidm_remove_cid(ch->lcidm, &ch->cur_local_cid)) return 0;
  ch->cur_local_cid = *conn_id;
  // Short headers carry no source ID; the packetiser's is for long ones.
  if (!krvn_quic_tx_packetiser_set_cur_scid(ch->txp, &ch->cur_local_cid)) return 0;
  return krvn_quic_lcidm_add_cid(ch->lcidm, ch, &ch->cur_local_cid, kReplacedLocalCidSeqNum);
}
