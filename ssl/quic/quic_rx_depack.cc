// The frames of one decrypted packet: each is decoded, checked against
// the packet type it came in, and handed to what owns it. Any violation
// ends the packet and the connection; the ACK manager hears of the packet
// whatever happened, so that it is acknowledged.
#include <cstring>

#include "include/internal/err.h"
#include "include/internal/wpacket.h"
#include "include/korvane/crypto.h"
#include "ssl/quic/quic_channel_local.h"

namespace {

// Upper bound for the range count of an ACK frame, applied before memory is sized from it.
constexpr uint64_t kMaxAckRanges = 0x0fffffff;
// Stream IDs have 62 bits and the lowest two hold the type, which leaves 60 bits for counting
// streams.
constexpr uint64_t kMaxStreamsValue = uint64_t{1} << 60;
// One byte of frame type and eight bytes of data.
constexpr size_t kPathResponseLen = 9;

// One bit per packet type, so that a rule can name several types and be tested with a single AND.
constexpr uint32_t kInitial = 1u << KRVN_QUIC_PKT_TYPE_INITIAL;
constexpr uint32_t k0Rtt = 1u << KRVN_QUIC_PKT_TYPE_0RTT;
constexpr uint32_t kHandshake = 1u << KRVN_QUIC_PKT_TYPE_HANDSHAKE;
constexpr uint32_t k1Rtt = 1u << KRVN_QUIC_PKT_TYPE_1RTT;
constexpr uint32_t kAll = kInitial | k0Rtt | kHandshake | k1Rtt;

struct FrameRule {
  uint32_t allowed;  // bits: the packet types
  // Given to the peer when the rule is broken. Null where all four packet types are allowed, since
  // such a rule cannot fail.
  const char *reason;
};

// Indexed by frame type, 0x00 to 0x1e.
constexpr FrameRule kFrameRules[] = {
    {kAll, nullptr},                                                        // PADDING
    {kAll, nullptr},                                                        // PING
    {kInitial | kHandshake | k1Rtt, "ACK not valid in 0-RTT"},              // ACK
    {kInitial | kHandshake | k1Rtt, "ACK not valid in 0-RTT"},              // ACK with ECN
    {k0Rtt | k1Rtt, "RESET_STREAM not valid in INITIAL/HANDSHAKE"},         // RESET_STREAM
    {k0Rtt | k1Rtt, "STOP_SENDING not valid in INITIAL/HANDSHAKE"},         // STOP_SENDING
    {kInitial | kHandshake | k1Rtt, "CRYPTO frame not valid in 0-RTT"},     // CRYPTO
    {k1Rtt, "NEW_TOKEN valid only in 1-RTT"},                               // NEW_TOKEN
    {k0Rtt | k1Rtt, "STREAM valid only in 0/1-RTT"},                        // STREAM 0x08
    {k0Rtt | k1Rtt, "STREAM valid only in 0/1-RTT"},                        // 0x09
    {k0Rtt | k1Rtt, "STREAM valid only in 0/1-RTT"},                        // 0x0a
    {k0Rtt | k1Rtt, "STREAM valid only in 0/1-RTT"},                        // 0x0b
    {k0Rtt | k1Rtt, "STREAM valid only in 0/1-RTT"},                        // 0x0c
    {k0Rtt | k1Rtt, "STREAM valid only in 0/1-RTT"},                        // 0x0d
    {k0Rtt | k1Rtt, "STREAM valid only in 0/1-RTT"},                        // 0x0e
    {k0Rtt | k1Rtt, "STREAM valid only in 0/1-RTT"},                        // 0x0f
    {k0Rtt | k1Rtt, "MAX_DATA valid only in 0/1-RTT"},                      // MAX_DATA
    {k0Rtt | k1Rtt, "MAX_STREAM_DATA valid only in 0/1-RTT"},               // MAX_STREAM_DATA
    {k0Rtt | k1Rtt, "MAX_STREAMS valid only in 0/1-RTT"},                   // MAX_STREAMS bidi
    {k0Rtt | k1Rtt, "MAX_STREAMS valid only in 0/1-RTT"},                   // MAX_STREAMS uni
    {k0Rtt | k1Rtt, "DATA_BLOCKED valid only in 0/1-RTT"},                  // DATA_BLOCKED
    {k0Rtt | k1Rtt, "STREAM_DATA_BLOCKED valid only in 0/1-RTT"},           // STREAM_DATA_BLOCKED
    {k0Rtt | k1Rtt, "STREAMS valid only in 0/1-RTT"},                       // STREAMS_BLOCKED bidi
    {k0Rtt | k1Rtt, "STREAMS valid only in 0/1-RTT"},                       // STREAMS_BLOCKED uni
    {k0Rtt | k1Rtt, "NEW_CONN_ID valid only in 0/1-RTT"},                   // NEW_CONNECTION_ID
    {k0Rtt | k1Rtt, "RETIRE_CONN_ID valid only in 0/1-RTT"},                // RETIRE_CONNECTION_ID
    {k0Rtt | k1Rtt, "PATH_CHALLENGE valid only in 0/1-RTT"},                // PATH_CHALLENGE
    {k1Rtt, "PATH_RESPONSE valid only in 1-RTT"},                           // PATH_RESPONSE
    {kAll, nullptr},                                                        // CONNECTION_CLOSE
    {k0Rtt | k1Rtt, "CONN_CLOSE (APP) valid only in 0/1-RTT"},              // CONNECTION_CLOSE (app)
    {k1Rtt, "HANDSHAKE_DONE valid only in 1-RTT"},                          // HANDSHAKE_DONE
};
// The table is indexed directly by frame type, so a missing or extra row would shift the rules
// behind it.
static_assert(sizeof kFrameRules / sizeof kFrameRules[0] == KRVN_QUIC_FRAME_TYPE_HANDSHAKE_DONE + 1);

// Transport error codes only the frame handler raises.
constexpr uint64_t kFlowControlError = 0x03;
constexpr uint64_t kStreamLimitError = 0x04;
constexpr uint64_t kStreamStateError = 0x05;
constexpr uint64_t kFrameEncodingError = 0x07;
constexpr uint64_t kCryptoBufferExceeded = 0x0d;
// Flow control errors reach the peer with the code the controller returns, so the two definitions
// must agree.
static_assert(kFlowControlError == KRVN_QUIC_FC_FLOW_CONTROL_ERROR);

// What one packet's frames share while they are handled.
struct Depack {
  QUIC_CHANNEL *ch;
  // Handed on with stream and CRYPTO data, so that the receive buffer can hold a reference to the
  // packet whose bytes it points into.
  KRVN_QRX_PKT *pkt;
  uint32_t pkt_type;
  // Selects the CRYPTO stream, its flow controller and the ACK state. 0-RTT and 1-RTT packets
  // share one space.
  uint32_t pn_space;
  // Stream or CRYPTO data the receive buffer took from the frame in hand.
  uint64_t queued_len;
};

// The comma expression raises the error and then has the value 0, so a handler can raise and
// return failure in one statement.
#define DEPACK_RAISE(ch, code, ft, reason) (krvn_quic_channel_raise_protocol_error((ch), (code), (ft), (reason)), 0)
#define DEPACK_DECODE_ERROR(ch, ft) DEPACK_RAISE((ch), kFrameEncodingError, (ft), "decode error")

// A stream's receive flow controller fed; 0 after raising.
int depack_feed_stream_rxfc(QUIC_CHANNEL *ch, QUIC_STREAM *qs, uint64_t end, int is_fin, uint64_t ft) {
  // The controller gets the end offset, not the length of the frame: 200 bytes at offset 1000 are
  // reported as 1200. A false result is a failure on our side, whereas a limit broken by the peer
  // shows up in the error read next.
  if (!krvn_quic_recv_fc_on_data(&qs->rxfc, end, is_fin))
    return DEPACK_RAISE(ch, KRVN_QUIC_ERR_INTERNAL_ERROR, ft, "internal error (flow control)");
  const int err = krvn_quic_recv_fc_take_error(&qs->rxfc, 0);
  if (err != 0) return DEPACK_RAISE(ch, static_cast<uint64_t>(err), ft, "flow control violation");
  return 1;
}

void depack_update_stream_cb(QUIC_STREAM *qs, void *arg) {
  krvn_quic_stream_map_update_state(static_cast<QUIC_STREAM_MAP *>(arg), qs);
}
// The two filters below let a new stream limit refresh only streams of the direction it applies
// to.
void depack_update_bidi_stream_cb(QUIC_STREAM *qs, void *arg) {
  if ((qs->type & QUIC_STREAM_DIR_UNI) == 0) depack_update_stream_cb(qs, arg);
}
void depack_update_uni_stream_cb(QUIC_STREAM *qs, void *arg) {
  if ((qs->type & QUIC_STREAM_DIR_UNI) != 0) depack_update_stream_cb(qs, arg);
}


int depack_do_frame_ping(PACKET *pkt, const Depack &d) {
  if (!krvn_quic_wire_decode_frame_ping(pkt)) return DEPACK_DECODE_ERROR(d.ch, KRVN_QUIC_FRAME_TYPE_PING);
  // A PING wants only its acknowledgement, and now. Answering with an
  // ACK-eliciting packet of our own would have two such endpoints ping
  // each other for ever.
  krvn_quic_tx_packetiser_schedule_ack(d.ch->txp, d.pn_space);
  return 1;
}

int depack_do_frame_ack(PACKET *pkt, const Depack &d, uint64_t ft) {
  QUIC_CHANNEL *ch = d.ch;
  uint64_t total = 0;
  // The count is read ahead without consuming the frame, because the range array must be large
  // enough before the real decoding starts.
  if (!krvn_quic_wire_peek_frame_ack_num_ranges(pkt, &total) || total > kMaxAckRanges)
    return DEPACK_DECODE_ERROR(ch, ft);
  // The array belongs to the channel and only grows, so later ACK frames reuse it.
  if (ch->num_ack_range_scratch < total) {
    // At most 0x0fffffff x 16 bytes: just inside a 32-bit size, checked all
    // the same so that it can only fail, never wrap.
    if (total > SIZE_MAX / sizeof(KRVN_QUIC_ACK_RANGE)) return DEPACK_DECODE_ERROR(ch, ft);
    const size_t n = static_cast<size_t>(total);
    auto *grown = static_cast<KRVN_QUIC_ACK_RANGE *>(
        KRVN_realloc(ch->ack_range_scratch, n * sizeof(KRVN_QUIC_ACK_RANGE)));
    // The old array is still valid and still recorded in the channel, so nothing leaks.
    if (grown == nullptr) return DEPACK_DECODE_ERROR(ch, ft);
    ch->ack_range_scratch = grown;
    ch->num_ack_range_scratch = n;
  }
  KRVN_QUIC_FRAME_ACK ack{};
  ack.ack_ranges = ch->ack_range_scratch;
  ack.num_ack_ranges = static_cast<size_t>(total);
  if (!krvn_quic_wire_decode_frame_ack(pkt, ch->rx_ack_delay_exp, &ack, nullptr)) return DEPACK_DECODE_ERROR(ch, ft);
  // The first range is the highest, so its end is the largest packet number acknowledged. If that
  // reaches txku_pn, the peer has seen our new keys and must answer with new keys itself. An
  // acknowledgement under the old ones is therefore a key update error.
  if (d.pkt_type == KRVN_QUIC_PKT_TYPE_1RTT && ack.num_ack_ranges > 0 &&
      (krvn_qrx_get_key_epoch(ch->qrx) > d.pkt->key_epoch || ch->rxku_expected) &&
      ack.ack_ranges[0].end >= ch->txku_pn)
    return DEPACK_RAISE(ch, KRVN_QUIC_ERR_KEY_UPDATE_ERROR, ft,
                        "acked packet which initiated a key update without a corresponding key update");
  krvn_ackm_on_rx_ack_frame(ch->ackm, &ack, static_cast<int>(d.pn_space));
  ch->diag_num_rx_ack++;
  return 1;
}

// The stream a frame names, making the peer's streams up to it; 1 with
// null when the stream existed and is gone.
int depack_do_implicit_stream_create(QUIC_CHANNEL *ch, uint64_t stream_id, uint64_t ft, QUIC_STREAM **out) {
  *out = krvn_quic_stream_map_get_by_id(&ch->qsm, stream_id);
  if (*out != nullptr) return 1;
  // The lowest bit of the ID names the initiator and the next one the direction; the rest is a
  // running number within that type. ID 11 is binary 1011: server-initiated, unidirectional,
  // number 2.
  const uint64_t ordinal = stream_id >> 2;
  const bool uni = (stream_id & QUIC_STREAM_DIR_UNI) != 0;
  const bool peer_initiated = (stream_id & QUIC_STREAM_INITIATOR_SERVER) != static_cast<uint64_t>(ch->is_server);
  if (!peer_initiated) {
    const uint64_t next = uni ? ch->next_local_stream_ordinal_uni : ch->next_local_stream_ordinal_bidi;
    // One of our own streams that was opened before and is no longer in the map. The frame is
    // merely late.
    if (ordinal < next) return 1;
    // The peer may not refer to a stream that we have yet to open.
    return DEPACK_RAISE(ch, kStreamStateError, ft, "STREAM frame for nonexistent stream");
  }
  QUIC_RECV_FC *count_fc = uni ? &ch->max_streams_uni_rxfc : &ch->max_streams_bidi_rxfc;
  // The controller counts streams here instead of bytes. Stream number 2 means that three streams
  // are in use, hence the + 1.
  if (!krvn_quic_recv_fc_on_data(count_fc, ordinal + 1, 0))
    return DEPACK_RAISE(ch, KRVN_QUIC_ERR_INTERNAL_ERROR, ft, "internal error (stream count RXFC)");
  if (krvn_quic_recv_fc_take_error(count_fc, 0) != 0)
    return DEPACK_RAISE(ch, kStreamLimitError, ft, "exceeded maximum allowed streams");
  uint64_t *next = uni ? &ch->next_remote_stream_ordinal_uni : &ch->next_remote_stream_ordinal_bidi;
  // The peer's stream was created earlier and has since gone, so out stays null and the caller
  // ignores the frame.
  if (ordinal < *next) return 1;
  QUIC_STREAM *qs = nullptr;
  // Using a stream opens all lower ones of its type as well. If ID 11 is the first one a client
  // sees of its type, IDs 3, 7 and 11 are made, and the last is returned.
  while (*next <= ordinal) {
    qs = krvn_quic_channel_new_stream_remote(ch, *next * 4 + (stream_id & 3));
    if (qs == nullptr) return DEPACK_RAISE(ch, KRVN_QUIC_ERR_INTERNAL_ERROR, ft, "internal error (stream allocation)");
    // Advanced only after the stream was made, so a failed allocation does not count as a stream.
    ++*next;
  }
  *out = qs;
  return 1;
}

// The stream a frame names, which must have the part the frame is about
// (func: the handler, for the error's location); 1 with null when the
// frame is to be ignored, 0 after raising.
int depack_find_stream_part(QUIC_CHANNEL *ch, uint64_t stream_id, uint64_t ft, bool recv_part, const char *reason,
                            const char *func, QUIC_STREAM **out) {
  if (!depack_do_implicit_stream_create(ch, stream_id, ft, out)) return 0;
  if (*out == nullptr) return 1;
  const bool has = recv_part ? (*out)->recv_state != QUIC_RSTREAM_STATE_NONE
                             : (*out)->send_state != QUIC_SSTREAM_STATE_NONE;
  if (has) return 1;
  // Raised with the handler's name passed in, because otherwise this shared helper would be
  // reported as the place of the error.
  krvn_quic_channel_raise_protocol_error_loc(ch, kStreamStateError, ft, reason, nullptr, KRVN_FILE, __LINE__, func);
  return 0;
}

int depack_do_frame_reset_stream(PACKET *pkt, const Depack &d) {
  constexpr uint64_t ft = KRVN_QUIC_FRAME_TYPE_RESET_STREAM;
  KRVN_QUIC_FRAME_RESET_STREAM f{};
  if (!krvn_quic_wire_decode_frame_reset_stream(pkt, &f)) return DEPACK_DECODE_ERROR(d.ch, ft);
  QUIC_STREAM *qs;
  if (!depack_find_stream_part(d.ch, f.stream_id, ft, true, "RESET_STREAM frame for TX only stream", __func__, &qs))
    return 0;
  if (qs == nullptr) return 1;
  // The final size goes to flow control as if the data had arrived up to there, so bytes that will
  // never come are still accounted for. This must succeed before the receive part is marked as
  // reset.
  if (!depack_feed_stream_rxfc(d.ch, qs, f.final_size, 1, ft)) return 0;
  krvn_quic_stream_map_notify_reset_recv_part(&d.ch->qsm, qs, f.app_error_code, f.final_size);
  krvn_quic_stream_map_update_state(&d.ch->qsm, qs);
  return 1;
}

int depack_do_frame_stop_sending(PACKET *pkt, const Depack &d) {
  constexpr uint64_t ft = KRVN_QUIC_FRAME_TYPE_STOP_SENDING;
  KRVN_QUIC_FRAME_STOP_SENDING f{};
  if (!krvn_quic_wire_decode_frame_stop_sending(pkt, &f)) return DEPACK_DECODE_ERROR(d.ch, ft);
  QUIC_STREAM *qs;
  if (!depack_find_stream_part(d.ch, f.stream_id, ft, false, "STOP_SENDING frame for RX only stream", __func__, &qs))
    return 0;
  if (qs == nullptr) return 1;
  qs->peer_stop_sending = 1;
  qs->peer_stop_sending_aec = f.app_error_code;
  // The peer no longer wants our data, so the sending part is reset with the error code the peer
  // gave.
  krvn_quic_stream_map_reset_stream_send_part(&d.ch->qsm, qs, f.app_error_code);
  return 1;
}

int depack_do_frame_crypto(PACKET *pkt, Depack &d) {
  constexpr uint64_t ft = KRVN_QUIC_FRAME_TYPE_CRYPTO;
  QUIC_CHANNEL *ch = d.ch;
  KRVN_QUIC_FRAME_CRYPTO f{};
  if (!krvn_quic_wire_decode_frame_crypto(pkt, 0, &f)) return DEPACK_DECODE_ERROR(ch, ft);
  // An empty frame carries nothing to queue, and the receive buffer refuses an empty range without
  // an end mark.
  if (f.len == 0) return 1;
  QUIC_RSTREAM *rs = ch->crypto_recv[d.pn_space];
  // The space is discarded: its data is of no use, and no fault.
  if (rs == nullptr) return 0;
  // CRYPTO data has a controller for each packet number space. Going over its limit is reported as
  // an exceeded crypto buffer, not as a flow control error.
  if (!krvn_quic_recv_fc_on_data(&ch->crypto_rxfc[d.pn_space], f.offset + f.len, 0))
    return DEPACK_RAISE(ch, KRVN_QUIC_ERR_INTERNAL_ERROR, ft, "internal error (crypto RXFC)");
  if (krvn_quic_recv_fc_take_error(&ch->crypto_rxfc[d.pn_space], 0) != 0)
    return DEPACK_RAISE(ch, kCryptoBufferExceeded, ft, "exceeded maximum crypto buffer");
  if (!krvn_quic_rstream_queue_data(rs, d.pkt, f.offset, f.data, f.len, 0))
    return DEPACK_RAISE(ch, KRVN_QUIC_ERR_INTERNAL_ERROR, ft, "internal error (rstream queue)");
  // Set only once the buffer has the data, because the message callback leaves exactly these bytes
  // out.
  d.queued_len = f.len;
  // Cleared at the start of each packet, so afterwards it tells whether that packet brought
  // handshake data.
  ch->did_crypto_frame = 1;
  return 1;
}

int depack_do_frame_new_token(PACKET *pkt, const Depack &d) {
  constexpr uint64_t ft = KRVN_QUIC_FRAME_TYPE_NEW_TOKEN;
  const unsigned char *token;
  size_t token_len;
  if (!krvn_quic_wire_decode_frame_new_token(pkt, &token, &token_len)) return DEPACK_DECODE_ERROR(d.ch, ft);
  // The standard does not allow an empty token and makes it an encoding error.
  if (token_len == 0) return DEPACK_RAISE(d.ch, kFrameEncodingError, ft, "zero-length NEW_TOKEN");
  return 1;
}

int depack_do_frame_stream(PACKET *pkt, Depack &d, uint64_t ft) {
  QUIC_CHANNEL *ch = d.ch;
  KRVN_QUIC_FRAME_STREAM f{};
  if (!krvn_quic_wire_decode_frame_stream(pkt, 0, &f)) return DEPACK_DECODE_ERROR(ch, ft);
  QUIC_STREAM *qs;
  if (!depack_find_stream_part(ch, f.stream_id, ft, true, "STREAM frame for TX only stream", __func__, &qs)) return 0;
  if (qs == nullptr) return 1;
  // Done before the state is looked at: bytes for a stream whose data is no longer wanted still
  // use up credit.
  if (!depack_feed_stream_rxfc(ch, qs, f.offset + f.len, f.is_fin, ft)) return 0;
  // In other states, such as after a reset, the data has no reader left and is dropped without an
  // error.
  if (qs->recv_state != QUIC_RSTREAM_STATE_RECV && qs->recv_state != QUIC_RSTREAM_STATE_SIZE_KNOWN) return 1;
  uint64_t final_size;
  if (f.is_fin && (qs->recv_state == QUIC_RSTREAM_STATE_RECV || !krvn_quic_recv_fc_get_final_size(&qs->rxfc, &final_size)))
    krvn_quic_stream_map_notify_size_known_recv_part(&ch->qsm, qs);
  // We asked the peer to stop: what still comes is dropped.
  if (qs->stop_sending) return 1;
  // An empty frame without the end mark is legal but has nothing to store, and the receive buffer
  // would refuse it.
  if (f.len != 0 || f.is_fin) {
    if (!krvn_quic_rstream_queue_data(qs->rstream, d.pkt, f.offset, f.data, f.len, f.is_fin))
      return DEPACK_RAISE(ch, KRVN_QUIC_ERR_INTERNAL_ERROR, ft, "internal error (rstream queue)");
    d.queued_len = f.len;
  }
  // Checked after each frame, because the end mark can arrive before the data. If [100, 200) with
  // the end comes first, fin reads 0; once [0, 100) fills the gap it reads 1 and the stream is
  // complete.
  if (qs->recv_state == QUIC_RSTREAM_STATE_SIZE_KNOWN) {
    size_t avail;
    int fin = 0;
    if (!krvn_quic_rstream_available(qs->rstream, &avail, &fin))
      return DEPACK_RAISE(ch, KRVN_QUIC_ERR_INTERNAL_ERROR, ft, "internal error (rstream available)");
    if (fin) krvn_quic_stream_map_notify_totally_received(&ch->qsm, qs);
  }
  return 1;
}

int depack_do_frame_max_data(PACKET *pkt, const Depack &d) {
  uint64_t max_data;
  if (!krvn_quic_wire_decode_frame_max_data(pkt, &max_data))
    return DEPACK_DECODE_ERROR(d.ch, KRVN_QUIC_FRAME_TYPE_MAX_DATA);
  krvn_quic_send_fc_raise_limit(&d.ch->conn_txfc, max_data);
  // The connection limit is shared by all streams, so any of them may be able to send again and
  // each is looked at anew.
  krvn_quic_stream_map_visit(&d.ch->qsm, depack_update_stream_cb, &d.ch->qsm);
  return 1;
}

int depack_do_frame_max_stream_data(PACKET *pkt, const Depack &d) {
  constexpr uint64_t ft = KRVN_QUIC_FRAME_TYPE_MAX_STREAM_DATA;
  uint64_t stream_id, max_stream_data;
  if (!krvn_quic_wire_decode_frame_max_stream_data(pkt, &stream_id, &max_stream_data))
    return DEPACK_DECODE_ERROR(d.ch, ft);
  QUIC_STREAM *qs;
  if (!depack_find_stream_part(d.ch, stream_id, ft, false, "MAX_STREAM_DATA for TX only stream", __func__, &qs))
    return 0;
  if (qs == nullptr) return 1;
  krvn_quic_send_fc_raise_limit(&qs->txfc, max_stream_data);
  // With more credit the stream may have become ready to send, which the map has to learn.
  krvn_quic_stream_map_update_state(&d.ch->qsm, qs);
  return 1;
}

int depack_do_frame_max_streams(PACKET *pkt, const Depack &d, uint64_t ft) {
  QUIC_CHANNEL *ch = d.ch;
  uint64_t max_streams;
  if (!krvn_quic_wire_decode_frame_max_streams(pkt, &max_streams)) return DEPACK_DECODE_ERROR(ch, ft);
  // A higher count would allow stream IDs that do not fit in 62 bits.
  if (max_streams > kMaxStreamsValue) return DEPACK_RAISE(ch, kFrameEncodingError, ft, "invalid max streams value");
  const bool uni = ft == KRVN_QUIC_FRAME_TYPE_MAX_STREAMS_UNI;
  uint64_t *limit = uni ? &ch->max_local_streams_uni : &ch->max_local_streams_bidi;
  // Credit only grows; a lower value is an old frame.
  if (max_streams > *limit) {
    *limit = max_streams;
    // Streams of the other direction are passed over, as their limit did not move.
    krvn_quic_stream_map_visit(&ch->qsm, uni ? depack_update_uni_stream_cb : depack_update_bidi_stream_cb, &ch->qsm);
  }
  return 1;
}

int depack_do_frame_data_blocked(PACKET *pkt, const Depack &d) {
  uint64_t max_data;
  // The frame only informs us. It is decoded to check it and to move the packet on to the next
  // frame.
  if (!krvn_quic_wire_decode_frame_data_blocked(pkt, &max_data))
    return DEPACK_DECODE_ERROR(d.ch, KRVN_QUIC_FRAME_TYPE_DATA_BLOCKED);
  return 1;
}

int depack_do_frame_stream_data_blocked(PACKET *pkt, const Depack &d) {
  constexpr uint64_t ft = KRVN_QUIC_FRAME_TYPE_STREAM_DATA_BLOCKED;
  uint64_t stream_id, max_data;
  if (!krvn_quic_wire_decode_frame_stream_data_blocked(pkt, &stream_id, &max_data))
    return DEPACK_DECODE_ERROR(d.ch, ft);
  QUIC_STREAM *qs;
  // Nothing is done with the stream itself, but the lookup matters: it opens the peer's streams up
  // to this ID and raises an error if the stream has no receiving part.
  return depack_find_stream_part(d.ch, stream_id, ft, true, "STREAM_DATA_BLOCKED frame for TX only stream", __func__,
                                 &qs);
}

int depack_do_frame_streams_blocked(PACKET *pkt, const Depack &d, uint64_t ft) {
  uint64_t max_streams;
  if (!krvn_quic_wire_decode_frame_streams_blocked(pkt, &max_streams)) return DEPACK_DECODE_ERROR(d.ch, ft);
  // The same bound as for MAX_STREAMS, though here it is reported as a stream limit error.
  if (max_streams > kMaxStreamsValue) return DEPACK_RAISE(d.ch, kStreamLimitError, ft, "invalid stream count limit");
  return 1;
}

int depack_do_frame_new_conn_id(PACKET *pkt, const Depack &d) {
  KRVN_QUIC_FRAME_NEW_CONN_ID f{};
  if (!krvn_quic_wire_decode_frame_new_conn_id(pkt, &f))
    return DEPACK_DECODE_ERROR(d.ch, KRVN_QUIC_FRAME_TYPE_NEW_CONN_ID);
  krvn_quic_channel_on_new_conn_id(d.ch, &f);
  return 1;
}

int depack_do_frame_retire_conn_id(PACKET *pkt, const Depack &d) {
  constexpr uint64_t ft = KRVN_QUIC_FRAME_TYPE_RETIRE_CONN_ID;
  uint64_t seq_num;
  if (!krvn_quic_wire_decode_frame_retire_conn_id(pkt, &seq_num)) return DEPACK_DECODE_ERROR(d.ch, ft);
  if (d.ch->is_server) return 1;
  // A client gives out no connection ID that could be retired.
  return DEPACK_RAISE(d.ch, KRVN_QUIC_ERR_PROTOCOL_VIOLATION, ft, "conn has zero-length CID");
}

int depack_do_frame_path_challenge(PACKET *pkt, const Depack &d) {
  constexpr uint64_t ft = KRVN_QUIC_FRAME_TYPE_PATH_CHALLENGE;
  uint64_t data;
  if (!krvn_quic_wire_decode_frame_path_challenge(pkt, &data)) return DEPACK_DECODE_ERROR(d.ch, ft);
  // An answer is worth sending once; lost, it is not sent again.
  if (ch_queue_app_frame(d.ch, 0, KRVN_QUIC_FRAME_TYPE_PATH_RESPONSE, QUIC_CFQ_ITEM_FLAG_UNRELIABLE,
                         kPathResponseLen, krvn_quic_wire_encode_frame_path_response, data))
    return 1;
  return DEPACK_RAISE(d.ch, KRVN_QUIC_ERR_INTERNAL_ERROR, ft, "internal error");
}

int depack_do_frame_path_response(PACKET *pkt, const Depack &d) {
  uint64_t data;
  if (!krvn_quic_wire_decode_frame_path_response(pkt, &data))
    return DEPACK_DECODE_ERROR(d.ch, KRVN_QUIC_FRAME_TYPE_PATH_RESPONSE);
  return 1;
}

int depack_do_frame_conn_close(PACKET *pkt, const Depack &d, uint64_t ft) {
  KRVN_QUIC_FRAME_CONN_CLOSE f{};
  if (!krvn_quic_wire_decode_frame_conn_close(pkt, &f)) return DEPACK_DECODE_ERROR(d.ch, ft);
  krvn_quic_channel_on_remote_conn_close(d.ch, &f);
  // Success, so the frames behind this one in the packet are still handled.
  return 1;
}

int depack_do_frame_handshake_done(PACKET *pkt, const Depack &d) {
  // The frame is nothing but its type, which the caller has already read, so a failure here is put
  // down to our side and not to the peer.
  if (!krvn_quic_wire_decode_frame_handshake_done(pkt))
    return DEPACK_RAISE(d.ch, KRVN_QUIC_ERR_INTERNAL_ERROR, KRVN_QUIC_FRAME_TYPE_HANDSHAKE_DONE,
                        "internal error (decode frame handshake done)");
  krvn_quic_channel_on_handshake_confirmed(d.ch);
  return 1;
}

// Expects a type that has passed the table check and is not PADDING, which the frame loop handles
// itself. Since the default branch takes whatever has no case of its own as a STREAM frame, a new
// frame type needs its own case.
int depack_do_frame(PACKET *pkt, Depack &d, uint64_t ft) {
  switch (ft) {
    case KRVN_QUIC_FRAME_TYPE_PING: return depack_do_frame_ping(pkt, d);
    case KRVN_QUIC_FRAME_TYPE_ACK_WITHOUT_ECN:
    case KRVN_QUIC_FRAME_TYPE_ACK_WITH_ECN: return depack_do_frame_ack(pkt, d, ft);
    case KRVN_QUIC_FRAME_TYPE_RESET_STREAM: return depack_do_frame_reset_stream(pkt, d);
    case KRVN_QUIC_FRAME_TYPE_STOP_SENDING: return depack_do_frame_stop_sending(pkt, d);
    case KRVN_QUIC_FRAME_TYPE_CRYPTO: return depack_do_frame_crypto(pkt, d);
    case KRVN_QUIC_FRAME_TYPE_NEW_TOKEN: return depack_do_frame_new_token(pkt, d);
    case KRVN_QUIC_FRAME_TYPE_MAX_DATA: return depack_do_frame_max_data(pkt, d);
    case KRVN_QUIC_FRAME_TYPE_MAX_STREAM_DATA: return depack_do_frame_max_stream_data(pkt, d);
    case KRVN_QUIC_FRAME_TYPE_MAX_STREAMS_BIDI:
    case KRVN_QUIC_FRAME_TYPE_MAX_STREAMS_UNI: return depack_do_frame_max_streams(pkt, d, ft);
    case KRVN_QUIC_FRAME_TYPE_DATA_BLOCKED: return depack_do_frame_data_blocked(pkt, d);
    case KRVN_QUIC_FRAME_TYPE_STREAM_DATA_BLOCKED: return depack_do_frame_stream_data_blocked(pkt, d);
    case KRVN_QUIC_FRAME_TYPE_STREAMS_BLOCKED_BIDI:
    case KRVN_QUIC_FRAME_TYPE_STREAMS_BLOCKED_UNI: return depack_do_frame_streams_blocked(pkt, d, ft);
    case KRVN_QUIC_FRAME_TYPE_NEW_CONN_ID: return depack_do_frame_new_conn_id(pkt, d);
    case KRVN_QUIC_FRAME_TYPE_RETIRE_CONN_ID: return depack_do_frame_retire_conn_id(pkt, d);
    case KRVN_QUIC_FRAME_TYPE_PATH_CHALLENGE: return depack_do_frame_path_challenge(pkt, d);
    case KRVN_QUIC_FRAME_TYPE_PATH_RESPONSE: return depack_do_frame_path_response(pkt, d);
    case KRVN_QUIC_FRAME_TYPE_CONN_CLOSE_TRANSPORT:
    case KRVN_QUIC_FRAME_TYPE_CONN_CLOSE_APP: return depack_do_frame_conn_close(pkt, d, ft);
    case KRVN_QUIC_FRAME_TYPE_HANDSHAKE_DONE: return depack_do_frame_handshake_done(pkt, d);
    default: return depack_do_frame_stream(pkt, d, ft);  // 0x08 to 0x0f
  }
}

// A packet made up solely of these types asks for no acknowledgement; one frame of another type is
// enough to ask for it.
bool frame_is_ack_eliciting(uint64_t ft) {
  return ft != KRVN_QUIC_FRAME_TYPE_PADDING && ft != KRVN_QUIC_FRAME_TYPE_ACK_WITHOUT_ECN &&
         ft != KRVN_QUIC_FRAME_TYPE_ACK_WITH_ECN && ft != KRVN_QUIC_FRAME_TYPE_CONN_CLOSE_TRANSPORT &&
         ft != KRVN_QUIC_FRAME_TYPE_CONN_CLOSE_APP;
}

// The STREAM types are a run of eight, 0x08 to 0x0f, whose low bits say which optional fields are
// there.
bool frame_carries_data(uint64_t ft) {
  return ft == KRVN_QUIC_FRAME_TYPE_CRYPTO ||
         (ft >= KRVN_QUIC_FRAME_TYPE_STREAM && ft <= KRVN_QUIC_FRAME_TYPE_STREAM_OFF_LEN_FIN);
}

int depack_process_frames(PACKET *pkt, Depack &d, KRVN_ACKM_RX_PKT *ackm_data) {
  QUIC_CHANNEL *ch = d.ch;
  // A packet must hold at least one frame, and the loop below would accept an empty one in
  // silence.
  if (packet_remaining(pkt) == 0)
    return DEPACK_RAISE(ch, KRVN_QUIC_ERR_PROTOCOL_VIOLATION, 0, "empty packet payload");
  while (packet_remaining(pkt) > 0) {
    // Kept for the message callback, because the decoders move the packet's read position forward.
    const unsigned char *frame_start = packet_data(pkt);
    uint64_t ft;
    int was_minimal;
    // The type is only looked at, not consumed, so each decoder finds its frame complete.
    if (!krvn_quic_wire_peek_frame_header(pkt, &ft, &was_minimal))
      return DEPACK_RAISE(ch, KRVN_QUIC_ERR_PROTOCOL_VIOLATION, 0, "malformed frame header");
    // A frame type must use its shortest encoding: 0x01 written in two bytes is an error although
    // the value is valid.
    if (!was_minimal)
      return DEPACK_RAISE(ch, KRVN_QUIC_ERR_PROTOCOL_VIOLATION, ft, "non-minimal frame type encoding");
    // Noted before the checks that follow, so a packet rejected at this frame still counts as
    // asking for an acknowledgement.
    if (frame_is_ack_eliciting(ft)) ackm_data->is_ack_eliciting = 1;
    // This also keeps the table index in range and must stay ahead of it.
    if (ft > KRVN_QUIC_FRAME_TYPE_HANDSHAKE_DONE)
      return DEPACK_RAISE(ch, kFrameEncodingError, ft, "Unknown frame type received");
    const FrameRule &rule = kFrameRules[ft];
    // Example: a CRYPTO frame in a 0-RTT packet finds the k0Rtt bit missing from its rule and
    // raises an error with that rule's reason.
    if ((rule.allowed & (1u << d.pkt_type)) == 0)
      return DEPACK_RAISE(ch, KRVN_QUIC_ERR_PROTOCOL_VIOLATION, ft, rule.reason);

    int content_type = KRVN_SSL3_RT_QUIC_FRAME_FULL;
    // Reset for each frame, so that one without queued data is shown to the callback in full.
    d.queued_len = 0;
    if (ft == KRVN_QUIC_FRAME_TYPE_PADDING) {
      krvn_quic_wire_decode_padding(pkt);
      content_type = KRVN_SSL3_RT_QUIC_FRAME_PADDING;
    } else {
      if (!depack_do_frame(pkt, d, ft)) return 0;
      // The type is reported as header only, because the data part is left out of what is shown.
      if (frame_carries_data(ft)) content_type = KRVN_SSL3_RT_QUIC_FRAME_HEADER;
    }
    if (ch->msg_callback != nullptr) {
      // For a frame of 1203 bytes that queued 1200, the callback gets the first 3.
      const size_t frame_len = static_cast<size_t>(packet_data(pkt) - frame_start);
      // What the receive buffer took is shown by it, not here.
      const size_t shown = frame_len - static_cast<size_t>(d.queued_len);
      ch->msg_callback(0, KRVN_QUIC_VERSION_1, content_type, frame_start, shown, ch->msg_callback_ssl,
                       ch->msg_callback_arg);
    }
  }
  return 1;
}

}  // namespace

int krvn_quic_handle_frames(QUIC_CHANNEL *ch, KRVN_QRX_PKT *qpacket) {
  if (ch == nullptr) return 0;
  ch->did_crypto_frame = 0;
  Depack d{ch, qpacket, qpacket->hdr->type(), 0, 0};
  // The space must be known before the frames are handled, as the handlers use it as an index.
  // Other packet types carry no frames and are turned away without reaching the ACK manager.
  switch (d.pkt_type) {
    case KRVN_QUIC_PKT_TYPE_INITIAL: d.pn_space = KRVN_QUIC_PN_SPACE_INITIAL; break;
    case KRVN_QUIC_PKT_TYPE_HANDSHAKE: d.pn_space = KRVN_QUIC_PN_SPACE_HANDSHAKE; break;
    case KRVN_QUIC_PKT_TYPE_0RTT:
    case KRVN_QUIC_PKT_TYPE_1RTT: d.pn_space = KRVN_QUIC_PN_SPACE_APP; break;
    default: return 0;
  }
  // Starts out as not ack-eliciting; the frame loop sets the flag, so the ACK manager is called
  // only after the loop.
  KRVN_ACKM_RX_PKT ackm_data{};
  ackm_data.pkt_num = qpacket->pn;
  ackm_data.time = qpacket->time;
  ackm_data.pkt_space = d.pn_space;
  PACKET pkt;
  int ok = packet_buf_init(&pkt, qpacket->hdr->data, qpacket->hdr->len) && depack_process_frames(&pkt, d, &ackm_data);
  // Acknowledged whatever became of its frames.
  krvn_ackm_on_rx_packet(ch->ackm, &ackm_data);
  return ok;
}
