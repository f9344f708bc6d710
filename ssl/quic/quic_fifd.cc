// The frame-in-flight dispatcher.
#include "include/internal/quic_fifd.h"

namespace {

constexpr uint64_t kCrypto = QUIC_TXPIM_CRYPTO_STREAM_ID;
// The stream ID of a regenerated frame that belongs to the connection.
constexpr uint64_t kNoStream = UINT64_MAX;

QUIC_TXPIM_PKT *record_of(void *arg) { return static_cast<QUIC_TXPIM_PKT *>(arg); }

// Each control frame of the packet; the next link is read first, since the
// action may release the item.
template <typename F>
void for_each_cfq_item(QUIC_TXPIM_PKT *pkt, F &&f) {
  for (QUIC_CFQ_ITEM *item = pkt->retx_head, *next; item != nullptr; item = next) {
    next = item->pkt_next;
    f(item);
  }
}

void fifd_on_acked(void *arg) {
  QUIC_TXPIM_PKT *pkt = record_of(arg);
  QUIC_FIFD *fifd = pkt->fifd;
  const QUIC_TXPIM_CHUNK *chunks = krvn_quic_txpim_pkt_get_chunks(pkt);
  const size_t num_chunks = krvn_quic_txpim_pkt_get_num_chunks(pkt);

  for (size_t i = 0; i < num_chunks; ++i) {
    const QUIC_TXPIM_CHUNK &c = chunks[i];
    QUIC_SSTREAM *sstream = fifd->get_sstream_by_id(c.stream_id, pkt->ackm_pkt.pkt_space, fifd->get_sstream_by_id_arg);
    if (sstream != nullptr) {
      if (c.end >= c.start) (void)krvn_quic_sstream_mark_acked(sstream, c.start, c.end);
      if (c.has_fin && c.stream_id != kCrypto) (void)krvn_quic_sstream_mark_acked_fin(sstream);
    }
    // Our STOP_SENDING and RESET_STREAM concern streams that may have no
    // send buffer: a peer's unidirectional stream never has one, and a
    // reset frees it.
    if (c.stream_id != kCrypto) {
      if (c.has_stop_sending)
        fifd->confirm_frame(KRVN_QUIC_FRAME_TYPE_STOP_SENDING, c.stream_id, pkt, fifd->confirm_frame_arg);
      if (c.has_reset_stream)
        fifd->confirm_frame(KRVN_QUIC_FRAME_TYPE_RESET_STREAM, c.stream_id, pkt, fifd->confirm_frame_arg);
    }
    if (sstream != nullptr && krvn_quic_sstream_is_totally_acked(sstream))
      fifd->sstream_updated(c.stream_id, fifd->sstream_updated_arg);
  }

  for_each_cfq_item(pkt, [fifd](QUIC_CFQ_ITEM *item) { krvn_quic_cfq_release(fifd->cfq, item); });
  krvn_quic_txpim_pkt_release(fifd->txpim, pkt);
}

void fifd_on_lost(void *arg) {
  QUIC_TXPIM_PKT *pkt = record_of(arg);
  QUIC_FIFD *fifd = pkt->fifd;
  QLOG *qlog = fifd->get_qlog_cb != nullptr ? fifd->get_qlog_cb(fifd->get_qlog_cb_arg) : nullptr;
  krvn_quic_log_event_packet_lost(qlog, pkt);

  const QUIC_TXPIM_CHUNK *chunks = krvn_quic_txpim_pkt_get_chunks(pkt);
  const size_t num_chunks = krvn_quic_txpim_pkt_get_num_chunks(pkt);
  const auto regen = [fifd, pkt](uint64_t frame_type, uint64_t stream_id) {
    fifd->regen_frame(frame_type, stream_id, pkt, fifd->regen_frame_arg);
  };

  for (size_t i = 0; i < num_chunks; ++i) {
    const QUIC_TXPIM_CHUNK &c = chunks[i];
    QUIC_SSTREAM *sstream = fifd->get_sstream_by_id(c.stream_id, pkt->ackm_pkt.pkt_space, fifd->get_sstream_by_id_arg);
    bool updated = false;
    if (sstream != nullptr) {
      if (c.end >= c.start) {
        (void)krvn_quic_sstream_mark_lost(sstream, c.start, c.end);
        updated = true;
      }
      if (c.has_fin && c.stream_id != kCrypto) {
        (void)krvn_quic_sstream_mark_lost_fin(sstream);
        updated = true;
      }
    }
    // As on acknowledgement, these need no send buffer.
    if (c.stream_id != kCrypto) {
      if (c.has_stop_sending) regen(KRVN_QUIC_FRAME_TYPE_STOP_SENDING, c.stream_id);
      if (c.has_reset_stream) regen(KRVN_QUIC_FRAME_TYPE_RESET_STREAM, c.stream_id);
    }
    // A stream's MAX_STREAM_DATA is for its receive part, which needs no
    // send buffer either. The CRYPTO stream has no such frame: the owner
    // finds no stream for the ID and does nothing.
    if (c.stream_id != kCrypto || sstream != nullptr) regen(KRVN_QUIC_FRAME_TYPE_MAX_STREAM_DATA, c.stream_id);
    if (updated && c.stream_id != kCrypto) fifd->sstream_updated(c.stream_id, fifd->sstream_updated_arg);
  }

  for_each_cfq_item(pkt, [fifd](QUIC_CFQ_ITEM *item) { krvn_quic_cfq_mark_lost(fifd->cfq, item, QUIC_CFQ_PRIORITY_KEEP); });

  if (pkt->had_handshake_done_frame) regen(KRVN_QUIC_FRAME_TYPE_HANDSHAKE_DONE, kNoStream);
  if (pkt->had_max_data_frame) regen(KRVN_QUIC_FRAME_TYPE_MAX_DATA, kNoStream);
  if (pkt->had_max_streams_bidi_frame) regen(KRVN_QUIC_FRAME_TYPE_MAX_STREAMS_BIDI, kNoStream);
  if (pkt->had_max_streams_uni_frame) regen(KRVN_QUIC_FRAME_TYPE_MAX_STREAMS_UNI, kNoStream);
  // The owner chooses the ACK frame's form when it builds the new one.
  if (pkt->had_ack_frame) regen(KRVN_QUIC_FRAME_TYPE_ACK_WITH_ECN, kNoStream);

  krvn_quic_txpim_pkt_release(fifd->txpim, pkt);
}

// The space is gone with its CRYPTO stream, so only the queue and the
// record are left to tidy.
void fifd_on_discarded(void *arg) {
  QUIC_TXPIM_PKT *pkt = record_of(arg);
  QUIC_FIFD *fifd = pkt->fifd;
  for_each_cfq_item(pkt, [fifd](QUIC_CFQ_ITEM *item) { krvn_quic_cfq_release(fifd->cfq, item); });
  krvn_quic_txpim_pkt_release(fifd->txpim, pkt);
}

}  // namespace

int krvn_quic_fifd_init(QUIC_FIFD *fifd, QUIC_CFQ *cfq, KRVN_ACKM *ackm, QUIC_TXPIM *txpim,
                        quic_fifd_get_sstream_cb get_sstream_by_id, void *get_sstream_by_id_arg,
                        quic_fifd_frame_cb regen_frame, void *regen_frame_arg, quic_fifd_frame_cb confirm_frame,
                        void *confirm_frame_arg, quic_fifd_sstream_updated_cb sstream_updated,
                        void *sstream_updated_arg, quic_fifd_get_qlog_cb get_qlog_cb, void *get_qlog_cb_arg) {
  if (cfq == nullptr || ackm == nullptr || txpim == nullptr || get_sstream_by_id == nullptr || regen_frame == nullptr)
    return 0;
  *fifd = QUIC_FIFD{cfq,          ackm,          txpim,           get_sstream_by_id,   get_sstream_by_id_arg,
                    regen_frame,  regen_frame_arg, confirm_frame, confirm_frame_arg,   sstream_updated,
                    sstream_updated_arg, get_qlog_cb, get_qlog_cb_arg};
  return 1;
}

void krvn_quic_fifd_cleanup(QUIC_FIFD *fifd) { (void)fifd; }

int krvn_quic_fifd_pkt_commit(QUIC_FIFD *fifd, QUIC_TXPIM_PKT *pkt) {
  pkt->fifd = fifd;
  KRVN_ACKM_TX_PKT &a = pkt->ackm_pkt;
  a.on_lost = fifd_on_lost;
  a.on_acked = fifd_on_acked;
  a.on_discarded = fifd_on_discarded;
  a.cb_arg = pkt;
  a.anext = a.aprev = nullptr;
  a.anext_newly_acked = a.anext_lost = nullptr;

  for (QUIC_CFQ_ITEM *item = pkt->retx_head; item != nullptr; item = item->pkt_next)
    krvn_quic_cfq_mark_tx(fifd->cfq, item);

  const QUIC_TXPIM_CHUNK *chunks = krvn_quic_txpim_pkt_get_chunks(pkt);
  const size_t num_chunks = krvn_quic_txpim_pkt_get_num_chunks(pkt);
  for (size_t i = 0; i < num_chunks; ++i) {
    const QUIC_TXPIM_CHUNK &c = chunks[i];
    QUIC_SSTREAM *sstream = fifd->get_sstream_by_id(c.stream_id, a.pkt_space, fifd->get_sstream_by_id_arg);
    if (sstream == nullptr) continue;
    if (c.end >= c.start && !krvn_quic_sstream_mark_transmitted(sstream, c.start, c.end)) return 0;
    // The packetiser never puts a FIN on a CRYPTO chunk.
    if (c.has_fin && !krvn_quic_sstream_mark_transmitted_fin(sstream, c.end + 1)) return 0;
  }

  return krvn_ackm_on_tx_packet(fifd->ackm, &a);
}

void krvn_quic_fifd_set_event_log_cb(QUIC_FIFD *fifd, quic_fifd_get_qlog_cb get_qlog_cb, void *arg) {
  fifd->get_qlog_cb = get_qlog_cb;
  fifd->get_qlog_cb_arg = arg;
}
