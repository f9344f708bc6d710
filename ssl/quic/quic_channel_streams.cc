// The channel's streams: the IDs of the streams we open, within the
// peer's limits; peer streams as frames name them, or refused at once;
// each stream's buffers and flow-control windows from the transport
// parameters; and how many streams each side may still open.
#include "include/internal/quic_channel.h"
#include "ssl/quic/quic_channel_local.h"

namespace {

constexpr size_t kStreamSendBufInitSize = 8192;
// How far auto-tuning may widen a stream's receive window.
constexpr uint64_t kStreamMaxWindowFactor = 12;
// Stream IDs are 62-bit numbers, two bits of which are the type.
constexpr uint64_t kStreamOrdinalLimit = uint64_t{1} << 62;

bool initiated_locally(const QUIC_CHANNEL *ch, unsigned type) {
  return ((type & QUIC_STREAM_INITIATOR_SERVER) != 0) == (ch->is_server != 0);
}

int fail_init(QUIC_STREAM *qs) {
  krvn_quic_sstream_free(qs->sstream);
  krvn_quic_rstream_free(qs->rstream);
  qs->sstream = nullptr;
  qs->rstream = nullptr;
  return 0;
}

}  // namespace

int ch_init_new_stream(QUIC_CHANNEL *ch, QUIC_STREAM *qs, int can_send, int can_recv) {
  const bool uni = (qs->type & QUIC_STREAM_DIR_UNI) != 0;
  const bool local = initiated_locally(ch, qs->type);
  if (can_send && (qs->sstream = krvn_quic_sstream_new(kStreamSendBufInitSize)) == nullptr) return fail_init(qs);
  if (can_recv && (qs->rstream = krvn_quic_rstream_new(nullptr, nullptr, 0)) == nullptr) return fail_init(qs);
  if (!krvn_quic_send_fc_init(&qs->txfc, &ch->conn_txfc)) return fail_init(qs);
  // Streams opened before the peer's parameters get their credit when the
  // parameters arrive.
  if (ch->got_remote_transport_params && can_send)
    krvn_quic_send_fc_raise_limit(&qs->txfc, uni     ? ch->rx_init_max_stream_data_uni
                                             : local ? ch->rx_init_max_stream_data_bidi_local
                                                     : ch->rx_init_max_stream_data_bidi_remote);
  const uint64_t window = !can_recv ? 0
                          : uni     ? ch->tx_init_max_stream_data_uni
                          : local   ? ch->tx_init_max_stream_data_bidi_local
                                    : ch->tx_init_max_stream_data_bidi_remote;
  if (!krvn_quic_recv_fc_init(&qs->rxfc, &ch->conn_rxfc, window, kStreamMaxWindowFactor * window, ch_get_time, ch))
    return fail_init(qs);
  return 1;
}

QUIC_STREAM *krvn_quic_channel_new_stream_local(QUIC_CHANNEL *ch, int is_uni) {
  const unsigned type = (ch->is_server ? QUIC_STREAM_INITIATOR_SERVER : 0) | (is_uni ? QUIC_STREAM_DIR_UNI : 0);
  uint64_t &ordinal = is_uni ? ch->next_local_stream_ordinal_uni : ch->next_local_stream_ordinal_bidi;
  if (ordinal >= kStreamOrdinalLimit) return nullptr;
  QUIC_STREAM *qs = krvn_quic_stream_map_alloc(&ch->qsm, ordinal << 2 | type, static_cast<int>(type));
  if (qs == nullptr) return nullptr;
  if (!ch_init_new_stream(ch, qs, 1, !is_uni)) {
    krvn_quic_stream_map_release(&ch->qsm, qs);
    return nullptr;
  }
  ++ordinal;
  return qs;
}

QUIC_STREAM *krvn_quic_channel_new_stream_remote(QUIC_CHANNEL *ch, uint64_t stream_id) {
  const auto type = static_cast<unsigned>(stream_id & (QUIC_STREAM_INITIATOR_SERVER | QUIC_STREAM_DIR_UNI));
  if (initiated_locally(ch, type)) return nullptr;
  QUIC_STREAM *qs = krvn_quic_stream_map_alloc(&ch->qsm, stream_id, static_cast<int>(type));
  if (qs == nullptr) return nullptr;
  if (!ch_init_new_stream(ch, qs, (type & QUIC_STREAM_DIR_UNI) == 0, 1)) {
    krvn_quic_stream_map_release(&ch->qsm, qs);
    return nullptr;
  }
  if (ch->incoming_stream_auto_reject)
    krvn_quic_channel_reject_stream(ch, qs);
  else
    krvn_quic_stream_map_push_accept_queue(&ch->qsm, qs);
  return qs;
}

void krvn_quic_channel_set_incoming_stream_auto_reject(QUIC_CHANNEL *ch, int enable, uint64_t aec) {
  ch->incoming_stream_auto_reject = enable != 0;
  ch->incoming_stream_auto_reject_aec = aec;
}

void krvn_quic_channel_reject_stream(QUIC_CHANNEL *ch, QUIC_STREAM *qs) {
  // Either part may be missing on a unidirectional stream; the other is
  // still refused.
  krvn_quic_stream_map_stop_sending_recv_part(&ch->qsm, qs, ch->incoming_stream_auto_reject_aec);
  krvn_quic_stream_map_reset_stream_send_part(&ch->qsm, qs, ch->incoming_stream_auto_reject_aec);
  qs->deleted = 1;
  krvn_quic_stream_map_update_state(&ch->qsm, qs);
}

int krvn_quic_channel_is_new_local_stream_admissible(QUIC_CHANNEL *ch, int is_uni) {
  const uint64_t ordinal = is_uni ? ch->next_local_stream_ordinal_uni : ch->next_local_stream_ordinal_bidi;
  return krvn_quic_stream_map_is_local_allowed_by_stream_limit(&ch->qsm, ordinal, is_uni);
}

uint64_t krvn_quic_channel_get_local_stream_count_avail(QUIC_CHANNEL *ch, int is_uni) {
  // A stream opened in advance of the peer's credit may put the next
  // ordinal above the limit: none left then, not a wrapped count.
  const uint64_t limit = is_uni ? ch->max_local_streams_uni : ch->max_local_streams_bidi;
  const uint64_t next = is_uni ? ch->next_local_stream_ordinal_uni : ch->next_local_stream_ordinal_bidi;
  return limit > next ? limit - next : 0;
}

uint64_t krvn_quic_channel_get_remote_stream_count_avail(QUIC_CHANNEL *ch, int is_uni) {
  return krvn_quic_recv_fc_get_credit(is_uni ? &ch->max_streams_uni_rxfc : &ch->max_streams_bidi_rxfc);
}
