// QUIC frame encoders, the header size predictors and the packet-number
// look-up in an ACK record.
#include <cstring>

#include "include/internal/quic_wire.h"

namespace {

// Every frame type of version 1 is below 64, so its varint is one byte,
// but it is written as a varint all the same.
int put_type(WPACKET *pkt, uint64_t type) { return wpacket_quic_write_vlint(pkt, type); }

// The chain stops at the first refused write and nothing is rolled back, so a failed encoder can
// leave part of a frame in the writer.
int put_type_and(WPACKET *pkt, uint64_t type, uint64_t v) { return put_type(pkt, type) && wpacket_quic_write_vlint(pkt, v); }

int put_type_and(WPACKET *pkt, uint64_t type, uint64_t v1, uint64_t v2) {
  return put_type_and(pkt, type, v1) && wpacket_quic_write_vlint(pkt, v2);
}

// Sizes and offsets are 32 bits on the target; a data length that does not
// fit there is refused on every build alike.
constexpr uint64_t kMaxDataLen = UINT32_MAX;

// Advances the writer over len data bytes, copied from data unless that is
// null; the start of the area, or null when the writer refuses. An empty
// area is the writer's position: the writer refuses to allocate nothing.
void *put_data(WPACKET *pkt, uint64_t len, const unsigned char *data) {
  if (len > kMaxDataLen) return nullptr;
  if (len == 0) return wpacket_get_curr(pkt);
  unsigned char *p = nullptr;
  if (!wpacket_allocate_bytes(pkt, static_cast<size_t>(len), &p)) return nullptr;
  // With data null the area is only reserved, and the returned pointer lets the caller fill it.
  if (p != nullptr && data != nullptr) std::memcpy(p, data, static_cast<size_t>(len));
  return p;
}

// The OFF bit depends on a non-zero offset, not on a flag in the frame. The header encoder and the
// size predictor test the same conditions; if one of the three changed alone, the type would
// announce fields that are not there, or the predicted size would be wrong.
uint64_t stream_type(const KRVN_QUIC_FRAME_STREAM *f) {
  uint64_t type = KRVN_QUIC_FRAME_TYPE_STREAM;
  if (f->offset != 0) type |= KRVN_QUIC_FRAME_FLAG_STREAM_OFF;
  if (f->has_explicit_len) type |= KRVN_QUIC_FRAME_FLAG_STREAM_LEN;
  if (f->is_fin) type |= KRVN_QUIC_FRAME_FLAG_STREAM_FIN;
  return type;
}

// Adds the encoded length of v to *total; false when v cannot be encoded.
bool add_len(size_t *total, uint64_t v) {
  size_t n = krvn_quic_varint_encode_len(v);
  *total += n;
  return n != 0;
}

}  // namespace

// A PADDING frame is a single zero byte, so this writes num_bytes frames at once.
int krvn_quic_wire_encode_padding(WPACKET *pkt, size_t num_bytes) { return wpacket_memset(pkt, 0, num_bytes); }

int krvn_quic_wire_encode_frame_ping(WPACKET *pkt) { return put_type(pkt, KRVN_QUIC_FRAME_TYPE_PING); }

// The ranges must run from the highest packet numbers down, with at least one missing packet
// between neighbours. At least one range is required, because the frame opens with the largest
// acknowledged number.
int krvn_quic_wire_encode_frame_ack(WPACKET *pkt, uint32_t ack_delay_exponent, const KRVN_QUIC_FRAME_ACK *ack) {
  if (ack->num_ack_ranges == 0) return 0;
  const KRVN_QUIC_ACK_RANGE *r = ack->ack_ranges;
  // Nanoseconds become microseconds and then units of 2^exponent: 80000 ns with exponent 3 gives
  // 80, then 10. A shift by 64 or more would be undefined, so such an exponent sends a delay of 0.
  uint64_t delay = ack_delay_exponent < 64 ? (ack->delay_time / 1000) >> ack_delay_exponent : 0;
  uint64_t type = ack->ecn_present ? KRVN_QUIC_FRAME_TYPE_ACK_WITH_ECN : KRVN_QUIC_FRAME_TYPE_ACK_WITHOUT_ECN;
  // The first range is not part of the count on the wire, hence num_ack_ranges - 1. It is sent as
  // its distance below the largest number: {11, 15} writes 15 here and 4 as the range length.
  if (!put_type_and(pkt, type, r[0].end, delay) ||
      !wpacket_quic_write_vlint(pkt, static_cast<uint64_t>(ack->num_ack_ranges - 1)) ||
      !wpacket_quic_write_vlint(pkt, r[0].end - r[0].start))
    return 0;
  for (size_t i = 1; i < ack->num_ack_ranges; ++i) {
    // The gap field is one less than the number of missing packets. After {10, 12}, the range {3,
    // 5} leaves 6 to 9 out and writes 10 - 5 - 2 = 3, then the length 2. Adjacent or overlapping
    // ranges would make the unsigned subtraction wrap.
    if (!wpacket_quic_write_vlint(pkt, r[i - 1].start - r[i].end - 2) ||
        !wpacket_quic_write_vlint(pkt, r[i].end - r[i].start))
      return 0;
  }
  if (!ack->ecn_present) return 1;
  return wpacket_quic_write_vlint(pkt, ack->ect0) && wpacket_quic_write_vlint(pkt, ack->ect1) &&
         wpacket_quic_write_vlint(pkt, ack->ecnce);
}

int krvn_quic_wire_encode_frame_reset_stream(WPACKET *pkt, const KRVN_QUIC_FRAME_RESET_STREAM *f) {
  return put_type_and(pkt, KRVN_QUIC_FRAME_TYPE_RESET_STREAM, f->stream_id, f->app_error_code) &&
         wpacket_quic_write_vlint(pkt, f->final_size);
}

int krvn_quic_wire_encode_frame_stop_sending(WPACKET *pkt, const KRVN_QUIC_FRAME_STOP_SENDING *f) {
  return put_type_and(pkt, KRVN_QUIC_FRAME_TYPE_STOP_SENDING, f->stream_id, f->app_error_code);
}

// Writes no data, so the caller must put exactly f->len bytes after it.
int krvn_quic_wire_encode_frame_crypto_hdr(WPACKET *pkt, const KRVN_QUIC_FRAME_CRYPTO *f) {
  return put_type_and(pkt, KRVN_QUIC_FRAME_TYPE_CRYPTO, f->offset, f->len);
}

// Returns where the data starts, so f->data may be null and the bytes filled in afterwards. A null
// result is a failure, possibly with the header already written.
void *krvn_quic_wire_encode_frame_crypto(WPACKET *pkt, const KRVN_QUIC_FRAME_CRYPTO *f) {
  if (!krvn_quic_wire_encode_frame_crypto_hdr(pkt, f)) return nullptr;
  return put_data(pkt, f->len, f->data);
}

int krvn_quic_wire_encode_frame_new_token(WPACKET *pkt, const unsigned char *token, size_t token_len) {
  return put_type_and(pkt, KRVN_QUIC_FRAME_TYPE_NEW_TOKEN, token_len) && wpacket_memcpy(pkt, token, token_len);
}

// Without an explicit length the data runs to the end of the packet, and the decoder takes all
// that remains, so such a frame must be the last one.
int krvn_quic_wire_encode_frame_stream_hdr(WPACKET *pkt, const KRVN_QUIC_FRAME_STREAM *f) {
  if (!put_type_and(pkt, stream_type(f), f->stream_id)) return 0;
  if (f->offset != 0 && !wpacket_quic_write_vlint(pkt, f->offset)) return 0;
  return !f->has_explicit_len || wpacket_quic_write_vlint(pkt, f->len);
}

void *krvn_quic_wire_encode_frame_stream(WPACKET *pkt, const KRVN_QUIC_FRAME_STREAM *f) {
  if (!krvn_quic_wire_encode_frame_stream_hdr(pkt, f)) return nullptr;
  return put_data(pkt, f->len, f->data);
}

int krvn_quic_wire_encode_frame_max_data(WPACKET *pkt, uint64_t max_data) {
  return put_type_and(pkt, KRVN_QUIC_FRAME_TYPE_MAX_DATA, max_data);
}

int krvn_quic_wire_encode_frame_max_stream_data(WPACKET *pkt, uint64_t stream_id, uint64_t max_data) {
  return put_type_and(pkt, KRVN_QUIC_FRAME_TYPE_MAX_STREAM_DATA, stream_id, max_data);
}

int krvn_quic_wire_encode_frame_max_streams(WPACKET *pkt, char is_uni, uint64_t max_streams) {
  return put_type_and(pkt, is_uni ? KRVN_QUIC_FRAME_TYPE_MAX_STREAMS_UNI : KRVN_QUIC_FRAME_TYPE_MAX_STREAMS_BIDI,
                      max_streams);
}

int krvn_quic_wire_encode_frame_data_blocked(WPACKET *pkt, uint64_t max_data) {
  return put_type_and(pkt, KRVN_QUIC_FRAME_TYPE_DATA_BLOCKED, max_data);
}

int krvn_quic_wire_encode_frame_stream_data_blocked(WPACKET *pkt, uint64_t stream_id, uint64_t max_stream_data) {
  return put_type_and(pkt, KRVN_QUIC_FRAME_TYPE_STREAM_DATA_BLOCKED, stream_id, max_stream_data);
}

int krvn_quic_wire_encode_frame_streams_blocked(WPACKET *pkt, char is_uni, uint64_t max_streams) {
  return put_type_and(
      pkt, is_uni ? KRVN_QUIC_FRAME_TYPE_STREAMS_BLOCKED_UNI : KRVN_QUIC_FRAME_TYPE_STREAMS_BLOCKED_BIDI, max_streams);
}

int krvn_quic_wire_encode_frame_new_conn_id(WPACKET *pkt, const KRVN_QUIC_FRAME_NEW_CONN_ID *f) {
  // Checked before the first write, so a bad ID length leaves the writer as it was.
  if (f->conn_id.id_len < 1 || f->conn_id.id_len > KRVN_QUIC_MAX_CONN_ID_LEN) return 0;
  // The ID length is one plain byte, not a varint, and the reset token has a fixed size and thus
  // no length field.
  return put_type_and(pkt, KRVN_QUIC_FRAME_TYPE_NEW_CONN_ID, f->seq_num, f->retire_prior_to) &&
         wpacket_put_bytes(pkt, f->conn_id.id_len, 1) && wpacket_memcpy(pkt, f->conn_id.id, f->conn_id.id_len) &&
         wpacket_memcpy(pkt, f->stateless_reset, sizeof f->stateless_reset);
}

int krvn_quic_wire_encode_frame_retire_conn_id(WPACKET *pkt, uint64_t seq_num) {
  return put_type_and(pkt, KRVN_QUIC_FRAME_TYPE_RETIRE_CONN_ID, seq_num);
}

// The writer puts its multi-byte values most significant byte first.
int krvn_quic_wire_encode_frame_path_challenge(WPACKET *pkt, uint64_t data) {
  return put_type(pkt, KRVN_QUIC_FRAME_TYPE_PATH_CHALLENGE) && wpacket_put_bytes(pkt, data, 8);
}

int krvn_quic_wire_encode_frame_path_response(WPACKET *pkt, uint64_t data) {
  return put_type(pkt, KRVN_QUIC_FRAME_TYPE_PATH_RESPONSE) && wpacket_put_bytes(pkt, data, 8);
}

int krvn_quic_wire_encode_frame_conn_close(WPACKET *pkt, const KRVN_QUIC_FRAME_CONN_CLOSE *f) {
  // Only the transport form carries the type of the offending frame; f->frame_type is ignored for
  // the application form.
  if (f->is_app) {
    if (!put_type_and(pkt, KRVN_QUIC_FRAME_TYPE_CONN_CLOSE_APP, f->error_code)) return 0;
  } else if (!put_type_and(pkt, KRVN_QUIC_FRAME_TYPE_CONN_CLOSE_TRANSPORT, f->error_code, f->frame_type)) {
    return 0;
  }
  return wpacket_quic_write_vlint(pkt, f->reason_len) && wpacket_memcpy(pkt, f->reason, f->reason_len);
}

int krvn_quic_wire_encode_frame_handshake_done(WPACKET *pkt) {
  return put_type(pkt, KRVN_QUIC_FRAME_TYPE_HANDSHAKE_DONE);
}

// Must match the header encoder: one type byte and two varints. Offset 0 and length 100 give 1 + 1
// + 2 = 4. A result of 0 means that a value cannot be encoded.
size_t krvn_quic_wire_get_encoded_frame_len_crypto_hdr(const KRVN_QUIC_FRAME_CRYPTO *f) {
  size_t total = 1;
  return add_len(&total, f->offset) && add_len(&total, f->len) ? total : 0;
}

// Counts the header only, never the data, and leaves out the same optional fields as the encoder.
// Stream 4 at offset 0 with explicit length 1000 takes 1 + 1 + 2 = 4 bytes, or 2 bytes without the
// length.
size_t krvn_quic_wire_get_encoded_frame_len_stream_hdr(const KRVN_QUIC_FRAME_STREAM *f) {
  size_t total = 1;
  if (!add_len(&total, f->stream_id)) return 0;
  if (f->offset != 0 && !add_len(&total, f->offset)) return 0;
  if (f->has_explicit_len && !add_len(&total, f->len)) return 0;
  return total;
}

// Both ends of a range are inclusive. The scan does not rely on the ranges being sorted, and a
// record without ranges contains no packet.
int krvn_quic_frame_ack_contains_pn(const KRVN_QUIC_FRAME_ACK *ack, uint64_t pn) {
  for (size_t i = 0; i < ack->num_ack_ranges; ++i)
    if (ack->ack_ranges[i].start <= pn && pn <= ack->ack_ranges[i].end) return 1;
  return 0;
}
