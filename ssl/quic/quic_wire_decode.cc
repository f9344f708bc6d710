// QUIC frame decoders. A received packet is dropped whole when any frame in
// it fails to decode, so a decoder consumes as it reads and never restores
// the reader; only the peeks work on a copy.
#include <cstring>

#include "include/internal/quic_wire.h"

namespace {

// Lengths that index the packet must fit the target's 32-bit sizes; the
// same bound holds on the host so both builds refuse the same frames.
constexpr uint64_t kMaxDataLen = UINT32_MAX;

// Reads the frame type; true when it lies in [lo, hi].
bool get_type(PACKET *pkt, uint64_t lo, uint64_t hi, uint64_t *type) {
  return packet_get_quic_vlint(pkt, type) && *type >= lo && *type <= hi;
}

bool get_type(PACKET *pkt, uint64_t lo, uint64_t hi) {
  uint64_t type = 0;
  return get_type(pkt, lo, hi, &type);
}

// A frame of one or two integer fields after a type in [lo, hi].
int get_fields(PACKET *pkt, uint64_t lo, uint64_t hi, uint64_t *a, uint64_t *b = nullptr) {
  // A null b marks a frame with a single field.
  return get_type(pkt, lo, hi) && packet_get_quic_vlint(pkt, a) && (b == nullptr || packet_get_quic_vlint(pkt, b));
}

// A length that must be below 2^32 and within what remains, then the bytes
// it announces, consumed.
bool get_counted_bytes(PACKET *pkt, const unsigned char **data, size_t *len) {
  uint64_t n = 0;
  // The 32-bit bound is tested before the cast to size_t, which would drop the high bits on a
  // 32-bit target.
  if (!packet_get_quic_vlint(pkt, &n) || n > kMaxDataLen || n > packet_remaining(pkt)) return false;
  *len = static_cast<size_t>(n);
  return packet_get_bytes(pkt, data, *len);
}

// Takes the data of a STREAM or CRYPTO frame whose offset and length are
// known; with nodata only the offset and length are checked.
int get_frame_data(PACKET *pkt, int nodata, uint64_t offset, uint64_t len, const unsigned char **data) {
  // Both values are varints or a count of remaining bytes, so the sum cannot overflow 64 bits. The
  // limit keeps the end of the data within what a varint can express.
  if (offset + len > KRVN_QUIC_VARINT_MAX) return 0;
  *data = nullptr;
  // The reader stays at the start of the data and *data is null.
  if (nodata) return 1;
  if (len > kMaxDataLen || len > packet_remaining(pkt)) return 0;
  return packet_get_bytes(pkt, data, static_cast<size_t>(len));
}

// Reads the high half first, matching the eight-byte values of the encoders: 00 00 00 01 00 00 00
// 02 gives 4294967298.
int get_u64_be(PACKET *pkt, uint64_t *v) {
  uint32_t hi = 0, lo = 0;
  if (!packet_get_net_4(pkt, &hi) || !packet_get_net_4(pkt, &lo)) return 0;
  *v = (static_cast<uint64_t>(hi) << 32) | lo;
  return 1;
}

// raw x 2^exponent x 1000 nanoseconds, saturated at all ones.
KRVN_TIME ack_delay_ns(uint64_t raw, uint32_t exponent) {
  // A shift by 64 or more is undefined, so such an exponent yields a delay of 0, as it does in the
  // encoder.
  if (exponent >= 64) return 0;
  // Each limit is tested before the operation it guards. A raw value of 10 with exponent 3 gives
  // 80 microseconds, then 80000 ns.
  if (raw > (UINT64_MAX >> exponent)) return UINT64_MAX;
  uint64_t us = raw << exponent;
  if (us > UINT64_MAX / 1000) return UINT64_MAX;
  return us * 1000;
}

}  // namespace

// Leaves the reader in place. A varint's first byte tells its length, so was_minimal compares that
// with the shortest length for the value: 6 sent as 40 06 takes two bytes where one would do, and
// gives 0. Callers that do not care pass null.
int krvn_quic_wire_peek_frame_header(PACKET *pkt, uint64_t *type, int *was_minimal) {
  if (!packet_peek_quic_vlint(pkt, type)) return 0;
  if (was_minimal != nullptr)
    *was_minimal = krvn_quic_varint_decode_len(*packet_data(pkt)) == krvn_quic_varint_encode_len(*type);
  return 1;
}

int krvn_quic_wire_skip_frame_header(PACKET *pkt, uint64_t *type) { return packet_get_quic_vlint(pkt, type); }

// Takes a whole run of zero bytes as one call's worth of frames. It cannot fail; a result of 0
// means that the next byte is not padding or that nothing is left.
size_t krvn_quic_wire_decode_padding(PACKET *pkt) {
  const unsigned char *p = packet_data(pkt);
  size_t n = 0;
  while (n < packet_remaining(pkt) && p[n] == 0) ++n;
  packet_forward(pkt, n);
  return n;
}

int krvn_quic_wire_decode_frame_ping(PACKET *pkt) {
  return get_type(pkt, KRVN_QUIC_FRAME_TYPE_PING, KRVN_QUIC_FRAME_TYPE_PING);
}

int krvn_quic_wire_decode_frame_handshake_done(PACKET *pkt) {
  return get_type(pkt, KRVN_QUIC_FRAME_TYPE_HANDSHAKE_DONE, KRVN_QUIC_FRAME_TYPE_HANDSHAKE_DONE);
}

// Counts the ranges without checking them; the decoder checks the frame.
int krvn_quic_wire_peek_frame_ack_num_ranges(const PACKET *orig, uint64_t *total_ranges) {
  PACKET pkt = *orig;
  uint64_t count = 0;
  if (!get_type(&pkt, KRVN_QUIC_FRAME_TYPE_ACK_WITHOUT_ECN, KRVN_QUIC_FRAME_TYPE_ACK_WITH_ECN) ||
      !packet_skip_quic_vlint(&pkt) || !packet_skip_quic_vlint(&pkt) || !packet_get_quic_vlint(&pkt, &count))
    return 0;
  if (count > 0) {
    if (!packet_skip_quic_vlint(&pkt)) return 0;
    // Each counted range must be backed by integers in the packet, so a huge count fails once the
    // bytes run out. The number reported is therefore bounded by the packet's size.
    for (uint64_t i = 0; i < count; ++i) {
      if (!packet_skip_quic_vlint(&pkt)) return 0;
      if (i + 1 < count && !packet_skip_quic_vlint(&pkt)) return 0;
    }
  }
  *total_ranges = count + 1;
  return 1;
}

// On entry ack->num_ack_ranges is the capacity of ack_ranges; on success it is the number stored.
// *total_ranges receives the full number, so a larger value there shows that the lowest ranges
// were dropped. With ack null the frame is only checked and consumed. A failure can leave *ack
// partly written.
int krvn_quic_wire_decode_frame_ack(PACKET *pkt, uint32_t ack_delay_exponent, KRVN_QUIC_FRAME_ACK *ack,
                                    uint64_t *total_ranges) {
  uint64_t type = 0, largest = 0, delay = 0, count = 0, first = 0;
  if (!get_type(pkt, KRVN_QUIC_FRAME_TYPE_ACK_WITHOUT_ECN, KRVN_QUIC_FRAME_TYPE_ACK_WITH_ECN, &type) ||
      !packet_get_quic_vlint(pkt, &largest) || !packet_get_quic_vlint(pkt, &delay) ||
      !packet_get_quic_vlint(pkt, &count) || !packet_get_quic_vlint(pkt, &first))
    return 0;
  // A first range longer than the largest number would reach below packet 0.
  if (first > largest || count > kMaxDataLen) return 0;

  const size_t capacity = ack != nullptr ? ack->num_ack_ranges : 0;
  if (ack != nullptr) {
    ack->delay_time = ack_delay_ns(delay, ack_delay_exponent);
    if (capacity > 0) ack->ack_ranges[0] = {largest - first, largest};
  }
  // Every range is checked against the one before it, stored or not.
  uint64_t smallest = largest - first;
  for (uint64_t i = 1; i <= count; ++i) {
    uint64_t gap = 0, len = 0;
    if (!packet_get_quic_vlint(pkt, &gap) || !packet_get_quic_vlint(pkt, &len)) return 0;
    // Testing first keeps the unsigned subtraction from wrapping. With smallest 10, gap 3 and len
    // 2, end is 10 - 3 - 2 = 5 and the new smallest is 3, so the range is {3, 5}; this undoes the
    // encoder's arithmetic.
    if (gap + 2 > smallest) return 0;
    uint64_t end = smallest - gap - 2;
    // A len equal to end is valid: that range starts at packet 0.
    if (len > end) return 0;
    smallest = end - len;
    if (i < capacity) ack->ack_ranges[i] = {smallest, end};
  }
  // The count is only ever lowered. Three ranges with room for eight set it to 3; with room for
  // two the array is full and the count stays 2.
  if (ack != nullptr && count + 1 < capacity) ack->num_ack_ranges = static_cast<size_t>(count + 1);
  if (total_ranges != nullptr) *total_ranges = count + 1;

  // The ECN counts come after the last range, which is why the loop must read even the ranges it
  // does not store.
  if (type == KRVN_QUIC_FRAME_TYPE_ACK_WITH_ECN) {
    uint64_t ect0 = 0, ect1 = 0, ecnce = 0;
    if (!packet_get_quic_vlint(pkt, &ect0) || !packet_get_quic_vlint(pkt, &ect1) ||
        !packet_get_quic_vlint(pkt, &ecnce))
      return 0;
    if (ack != nullptr) {
      ack->ect0 = ect0;
      ack->ect1 = ect1;
      ack->ecnce = ecnce;
      ack->ecn_present = 1;
    }
  } else if (ack != nullptr) {
    // The three counts keep whatever they held before, so they mean something only when
    // ecn_present is set.
    ack->ecn_present = 0;
  }
  return 1;
}

int krvn_quic_wire_decode_frame_reset_stream(PACKET *pkt, KRVN_QUIC_FRAME_RESET_STREAM *f) {
  return get_fields(pkt, KRVN_QUIC_FRAME_TYPE_RESET_STREAM, KRVN_QUIC_FRAME_TYPE_RESET_STREAM, &f->stream_id,
                    &f->app_error_code) &&
         packet_get_quic_vlint(pkt, &f->final_size);
}

int krvn_quic_wire_decode_frame_stop_sending(PACKET *pkt, KRVN_QUIC_FRAME_STOP_SENDING *f) {
  return get_fields(pkt, KRVN_QUIC_FRAME_TYPE_STOP_SENDING, KRVN_QUIC_FRAME_TYPE_STOP_SENDING, &f->stream_id,
                    &f->app_error_code);
}

// The 32-bit limit on the length holds with nodata too, where get_frame_data would not test it.
int krvn_quic_wire_decode_frame_crypto(PACKET *pkt, int nodata, KRVN_QUIC_FRAME_CRYPTO *f) {
  if (!get_fields(pkt, KRVN_QUIC_FRAME_TYPE_CRYPTO, KRVN_QUIC_FRAME_TYPE_CRYPTO, &f->offset, &f->len) ||
      f->len > kMaxDataLen)
    return 0;
  return get_frame_data(pkt, nodata, f->offset, f->len, &f->data);
}

int krvn_quic_wire_decode_frame_new_token(PACKET *pkt, const unsigned char **token, size_t *token_len) {
  return get_type(pkt, KRVN_QUIC_FRAME_TYPE_NEW_TOKEN, KRVN_QUIC_FRAME_TYPE_NEW_TOKEN) &&
         get_counted_bytes(pkt, token, token_len);
}

// The STREAM types differ only in their low flag bits, so one range check admits every combination
// and the flags then tell which fields follow.
int krvn_quic_wire_decode_frame_stream(PACKET *pkt, int nodata, KRVN_QUIC_FRAME_STREAM *f) {
  uint64_t type = 0;
  if (!get_type(pkt, KRVN_QUIC_FRAME_TYPE_STREAM, KRVN_QUIC_FRAME_TYPE_STREAM_OFF_LEN_FIN, &type) ||
      !packet_get_quic_vlint(pkt, &f->stream_id))
    return 0;
  // A frame without the field starts at offset 0, the case in which the encoder leaves it out.
  f->offset = 0;
  if ((type & KRVN_QUIC_FRAME_FLAG_STREAM_OFF) != 0 && !packet_get_quic_vlint(pkt, &f->offset)) return 0;
  f->has_explicit_len = (type & KRVN_QUIC_FRAME_FLAG_STREAM_LEN) != 0;
  f->is_fin = (type & KRVN_QUIC_FRAME_FLAG_STREAM_FIN) != 0;
  if (f->has_explicit_len) {
    if (!packet_get_quic_vlint(pkt, &f->len)) return 0;
  } else {
    // Without a length the data is all that remains in the packet. With nodata the length is
    // reported as 0, and has_explicit_len tells this from a frame that is really empty.
    f->len = nodata ? 0 : packet_remaining(pkt);
  }
  return get_frame_data(pkt, nodata, f->offset, f->len, &f->data);
}

int krvn_quic_wire_decode_frame_max_data(PACKET *pkt, uint64_t *max_data) {
  return get_fields(pkt, KRVN_QUIC_FRAME_TYPE_MAX_DATA, KRVN_QUIC_FRAME_TYPE_MAX_DATA, max_data);
}

int krvn_quic_wire_decode_frame_max_stream_data(PACKET *pkt, uint64_t *stream_id, uint64_t *max_stream_data) {
  return get_fields(pkt, KRVN_QUIC_FRAME_TYPE_MAX_STREAM_DATA, KRVN_QUIC_FRAME_TYPE_MAX_STREAM_DATA, stream_id,
                    max_stream_data);
}

// Accepts the bidirectional and the unidirectional type without reporting which one it was; a
// caller that needs to know must peek at the type first.
int krvn_quic_wire_decode_frame_max_streams(PACKET *pkt, uint64_t *max_streams) {
  return get_fields(pkt, KRVN_QUIC_FRAME_TYPE_MAX_STREAMS_BIDI, KRVN_QUIC_FRAME_TYPE_MAX_STREAMS_UNI, max_streams);
}

int krvn_quic_wire_decode_frame_data_blocked(PACKET *pkt, uint64_t *max_data) {
  return get_fields(pkt, KRVN_QUIC_FRAME_TYPE_DATA_BLOCKED, KRVN_QUIC_FRAME_TYPE_DATA_BLOCKED, max_data);
}

int krvn_quic_wire_decode_frame_stream_data_blocked(PACKET *pkt, uint64_t *stream_id, uint64_t *max_stream_data) {
  return get_fields(pkt, KRVN_QUIC_FRAME_TYPE_STREAM_DATA_BLOCKED, KRVN_QUIC_FRAME_TYPE_STREAM_DATA_BLOCKED,
                    stream_id, max_stream_data);
}

// As with MAX_STREAMS, the stream direction is known only from the type, which must be peeked
// beforehand.
int krvn_quic_wire_decode_frame_streams_blocked(PACKET *pkt, uint64_t *max_streams) {
  return get_fields(pkt, KRVN_QUIC_FRAME_TYPE_STREAMS_BLOCKED_BIDI, KRVN_QUIC_FRAME_TYPE_STREAMS_BLOCKED_UNI,
                    max_streams);
}

int krvn_quic_wire_decode_frame_new_conn_id(PACKET *pkt, KRVN_QUIC_FRAME_NEW_CONN_ID *f) {
  uint32_t len = 0;
  // A retire_prior_to above seq_num would retire the very ID that the frame issues.
  if (!get_fields(pkt, KRVN_QUIC_FRAME_TYPE_NEW_CONN_ID, KRVN_QUIC_FRAME_TYPE_NEW_CONN_ID, &f->seq_num,
                  &f->retire_prior_to) ||
      f->retire_prior_to > f->seq_num || !packet_get_1(pkt, &len) || len < 1 || len > KRVN_QUIC_MAX_CONN_ID_LEN)
    return 0;
  f->conn_id.id_len = static_cast<uint8_t>(len);
  // The ID may be shorter than its array; clearing it first gives the bytes past id_len a fixed
  // value.
  std::memset(f->conn_id.id, 0, sizeof f->conn_id.id);
  return packet_copy_bytes(pkt, f->conn_id.id, len) &&
         packet_copy_bytes(pkt, f->stateless_reset, sizeof f->stateless_reset);
}

int krvn_quic_wire_decode_frame_retire_conn_id(PACKET *pkt, uint64_t *seq_num) {
  return get_fields(pkt, KRVN_QUIC_FRAME_TYPE_RETIRE_CONN_ID, KRVN_QUIC_FRAME_TYPE_RETIRE_CONN_ID, seq_num);
}

// The byte order is that of the encoder, so a decoded challenge passed to the PATH_RESPONSE
// encoder goes out as the same eight bytes.
int krvn_quic_wire_decode_frame_path_challenge(PACKET *pkt, uint64_t *data) {
  return get_type(pkt, KRVN_QUIC_FRAME_TYPE_PATH_CHALLENGE, KRVN_QUIC_FRAME_TYPE_PATH_CHALLENGE) &&
         get_u64_be(pkt, data);
}

int krvn_quic_wire_decode_frame_path_response(PACKET *pkt, uint64_t *data) {
  return get_type(pkt, KRVN_QUIC_FRAME_TYPE_PATH_RESPONSE, KRVN_QUIC_FRAME_TYPE_PATH_RESPONSE) &&
         get_u64_be(pkt, data);
}

int krvn_quic_wire_decode_frame_conn_close(PACKET *pkt, KRVN_QUIC_FRAME_CONN_CLOSE *f) {
  uint64_t type = 0;
  if (!get_type(pkt, KRVN_QUIC_FRAME_TYPE_CONN_CLOSE_TRANSPORT, KRVN_QUIC_FRAME_TYPE_CONN_CLOSE_APP, &type) ||
      !packet_get_quic_vlint(pkt, &f->error_code))
    return 0;
  // The two types differ in the lowest bit, which is set for the application form.
  f->is_app = (type & 1) != 0;
  // The application form has no such field, so 0 is reported for it.
  f->frame_type = 0;
  if (!f->is_app && !packet_get_quic_vlint(pkt, &f->frame_type)) return 0;
  const unsigned char *reason = nullptr;
  if (!get_counted_bytes(pkt, &reason, &f->reason_len)) return 0;
  // The text stays in the packet's buffer and has no terminator, so it must be read by reason_len
  // and not outlive that buffer.
  f->reason = reinterpret_cast<const char *>(reason);
  return 1;
}
