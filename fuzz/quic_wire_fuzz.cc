// Fuzz target of the QUIC wire codec: the input is a decrypted packet
// payload, read frame by frame as a receiver does, each frame by the decoder
// its peeked type chooses; what decodes is written again and must read back
// the same. The same bytes are also read as a list of transport parameters
// with every parameter decoder.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz/fuzz_support.h"
#include "include/internal/quic_wire.h"

namespace {

// Capacity for the ranges of one ACK frame, both when it is first read and when its rewrite is
// read back.
constexpr size_t kRanges = 8;

// A scratch writer for writing a decoded frame again.
struct Scratch {
  unsigned char area[2048];
  WPACKET w;
  bool open() { return wpacket_init_static_len(&w, area, sizeof area, 0) != 0; }
  // Returns the number of bytes written, which has to be asked for before the cleanup ends the
  // writer. The bytes themselves stay in area, so callers can decode them afterwards.
  size_t close() {
    size_t n = 0;
    wpacket_get_total_written(&w, &n);
    wpacket_cleanup(&w);
    return n;
  }
};

// Writes the stored ranges as a new ACK frame and requires the same type, ranges and ECN flag on
// reading it back. The delay and the ECN counts are not compared.
void check_ack(uint64_t type, const KRVN_QUIC_FRAME_ACK &ack) {
  // A record cut to its capacity is a valid frame of its own; a saturated
  // delay has no encoding, so none is sent.
  KRVN_QUIC_FRAME_ACK out = ack;
  out.delay_time = 0;
  Scratch s;
  if (!s.open()) return;
  if (!krvn_quic_wire_encode_frame_ack(&s.w, 0, &out)) std::abort();
  size_t n = s.close();
  // The encoder is not told the type, so it must arrive at the one that was read, with or without
  // ECN, from the frame's contents.
  if (krvn_quic_varint_decode_unchecked(s.area) != type) std::abort();
  KRVN_QUIC_ACK_RANGE again[kRanges];
  KRVN_QUIC_FRAME_ACK back{again, kRanges, 0, 0, 0, 0, 0};
  PACKET p;
  uint64_t total = 0;
  // The total is compared with the stored count, not with the input's. If the input had 20 ranges,
  // 8 were kept, so the rewrite must report 8.
  if (!packet_buf_init(&p, s.area, n) || !krvn_quic_wire_decode_frame_ack(&p, 0, &back, &total) ||
      packet_remaining(&p) != 0 || total != ack.num_ack_ranges ||
      std::memcmp(again, ack.ack_ranges, ack.num_ack_ranges * sizeof again[0]) != 0 ||
      back.ecn_present != ack.ecn_present)
    std::abort();
  // The lookup by packet number must agree with the list: the start of each stored range has to be
  // found in the frame.
  for (size_t i = 0; i < ack.num_ack_ranges; ++i)
    if (!krvn_quic_frame_ack_contains_pn(&ack, ack.ack_ranges[i].start)) std::abort();
}

// A STREAM or CRYPTO frame written again with its data must take the
// predicted header and read back the same.
template <class Frame>
void check_data_frame(const Frame &f, void *(*encode)(WPACKET *, const Frame *),
                      int (*decode)(PACKET *, int, Frame *), size_t (*header_len)(const Frame *),
                      bool (*same)(const Frame &, const Frame &)) {
  // Longer data is skipped so that the rewrite fits the 2048-byte area. At the limit, 1024 bytes
  // of data and a STREAM header of at most 25 (one type byte and three 8-byte integers) take 1049.
  Scratch s;
  if (f.len > 1024 || !s.open()) return;
  if (encode(&s.w, &f) == nullptr) std::abort();
  size_t n = s.close();
  if (n != header_len(&f) + f.len) std::abort();
  Frame back{};
  PACKET p;
  // The same predicate covers the fields peculiar to the frame type; offset, length and data are
  // compared here. The bytes are compared only when there are some, so an empty frame needs no
  // data pointer.
  if (!packet_buf_init(&p, s.area, n) || !decode(&p, 0, &back) || back.offset != f.offset || back.len != f.len ||
      !same(f, back) || (f.len > 0 && std::memcmp(back.data, f.data, static_cast<size_t>(f.len)) != 0))
    std::abort();
}

// Works on a copy whose length field is forced on, so a frame that simply ran to the end of its
// packet is rewritten with an explicit length. The predicted header size is computed from that
// copy too, and so counts the field.
void check_stream(const KRVN_QUIC_FRAME_STREAM &f) {
  KRVN_QUIC_FRAME_STREAM out = f;
  out.has_explicit_len = 1;  // the frame may not be the last of a new packet
  check_data_frame<KRVN_QUIC_FRAME_STREAM>(
      out, krvn_quic_wire_encode_frame_stream, krvn_quic_wire_decode_frame_stream,
      krvn_quic_wire_get_encoded_frame_len_stream_hdr,
      [](const KRVN_QUIC_FRAME_STREAM &x, const KRVN_QUIC_FRAME_STREAM &y) {
        return x.stream_id == y.stream_id && x.is_fin == y.is_fin;
      });
}

// A CRYPTO frame has nothing beyond offset, length and data, which the shared check already
// compares, so the extra predicate accepts everything.
void check_crypto(const KRVN_QUIC_FRAME_CRYPTO &f) {
  check_data_frame<KRVN_QUIC_FRAME_CRYPTO>(
      f, krvn_quic_wire_encode_frame_crypto, krvn_quic_wire_decode_frame_crypto,
      krvn_quic_wire_get_encoded_frame_len_crypto_hdr,
      [](const KRVN_QUIC_FRAME_CRYPTO &, const KRVN_QUIC_FRAME_CRYPTO &) { return true; });
}

// One frame at the reader; false when it does not decode (the packet is
// then dropped).
bool read_frame(PACKET *pkt) {
  uint64_t type = 0, a = 0, b = 0;
  // Peeking leaves the reader in place, because the decoder chosen below reads the type again for
  // itself.
  if (!krvn_quic_wire_peek_frame_header(pkt, &type, nullptr)) return false;
  // Types without a name end the packet here, so the default case below is reached only by named
  // types that have no case of their own, the STREAM forms.
  if (krvn_quic_frame_type_to_string(type) == nullptr) return false;
  switch (type) {
    case KRVN_QUIC_FRAME_TYPE_PADDING: return krvn_quic_wire_decode_padding(pkt) != 0;
    case KRVN_QUIC_FRAME_TYPE_PING: return krvn_quic_wire_decode_frame_ping(pkt) != 0;
    case KRVN_QUIC_FRAME_TYPE_ACK_WITHOUT_ECN:
    case KRVN_QUIC_FRAME_TYPE_ACK_WITH_ECN: {
      uint64_t peeked = 0, total = 0;
      // The peek must come before the decode, which moves the reader. Its result is judged only
      // once the frame has decoded, since a malformed frame may fail in either.
      int peek_ok = krvn_quic_wire_peek_frame_ack_num_ranges(pkt, &peeked);
      KRVN_QUIC_ACK_RANGE ranges[kRanges];
      KRVN_QUIC_FRAME_ACK ack{ranges, kRanges, 0, 0, 0, 0, 0};
      // The second argument varies with the type: ACK types 2 and 3 give 14 and 21. check_ack uses
      // 0 for its rewrite.
      if (!krvn_quic_wire_decode_frame_ack(pkt, static_cast<uint32_t>(type * 7 % 70), &ack, &total)) return false;
      if (!peek_ok || peeked != total) std::abort();
      check_ack(type, ack);
      return true;
    }
    case KRVN_QUIC_FRAME_TYPE_RESET_STREAM: {
      KRVN_QUIC_FRAME_RESET_STREAM f;
      return krvn_quic_wire_decode_frame_reset_stream(pkt, &f) != 0;
    }
    case KRVN_QUIC_FRAME_TYPE_STOP_SENDING: {
      KRVN_QUIC_FRAME_STOP_SENDING f;
      return krvn_quic_wire_decode_frame_stop_sending(pkt, &f) != 0;
    }
    case KRVN_QUIC_FRAME_TYPE_CRYPTO: {
      KRVN_QUIC_FRAME_CRYPTO f;
      // The copy is taken before the real decode moves the reader, so both modes see the same
      // frame. The header-only decode must report the same length and no data pointer.
      PACKET header_only = *pkt;
      if (!krvn_quic_wire_decode_frame_crypto(pkt, 0, &f)) return false;
      KRVN_QUIC_FRAME_CRYPTO h;
      if (!krvn_quic_wire_decode_frame_crypto(&header_only, 1, &h) || h.data != nullptr || h.len != f.len) std::abort();
      check_crypto(f);
      return true;
    }
    case KRVN_QUIC_FRAME_TYPE_NEW_TOKEN: {
      const unsigned char *token = nullptr;
      size_t len = 0;
      return krvn_quic_wire_decode_frame_new_token(pkt, &token, &len) != 0;
    }
    // For this and the other simple frames the values are discarded; what counts is whether the
    // frame decodes and how far the reader moves.
    case KRVN_QUIC_FRAME_TYPE_MAX_DATA: return krvn_quic_wire_decode_frame_max_data(pkt, &a) != 0;
    case KRVN_QUIC_FRAME_TYPE_MAX_STREAM_DATA: return krvn_quic_wire_decode_frame_max_stream_data(pkt, &a, &b) != 0;
    case KRVN_QUIC_FRAME_TYPE_MAX_STREAMS_BIDI:
    case KRVN_QUIC_FRAME_TYPE_MAX_STREAMS_UNI: return krvn_quic_wire_decode_frame_max_streams(pkt, &a) != 0;
    case KRVN_QUIC_FRAME_TYPE_DATA_BLOCKED: return krvn_quic_wire_decode_frame_data_blocked(pkt, &a) != 0;
    case KRVN_QUIC_FRAME_TYPE_STREAM_DATA_BLOCKED:
      return krvn_quic_wire_decode_frame_stream_data_blocked(pkt, &a, &b) != 0;
    case KRVN_QUIC_FRAME_TYPE_STREAMS_BLOCKED_BIDI:
    case KRVN_QUIC_FRAME_TYPE_STREAMS_BLOCKED_UNI: return krvn_quic_wire_decode_frame_streams_blocked(pkt, &a) != 0;
    case KRVN_QUIC_FRAME_TYPE_NEW_CONN_ID: {
      KRVN_QUIC_FRAME_NEW_CONN_ID f;
      if (!krvn_quic_wire_decode_frame_new_conn_id(pkt, &f)) return false;
      Scratch s;
      // Any frame the decoder accepts must also be encodable. The written bytes are dropped
      // without being read back.
      if (!s.open() || !krvn_quic_wire_encode_frame_new_conn_id(&s.w, &f)) std::abort();
      s.close();
      return true;
    }
    case KRVN_QUIC_FRAME_TYPE_RETIRE_CONN_ID: return krvn_quic_wire_decode_frame_retire_conn_id(pkt, &a) != 0;
    case KRVN_QUIC_FRAME_TYPE_PATH_CHALLENGE: return krvn_quic_wire_decode_frame_path_challenge(pkt, &a) != 0;
    case KRVN_QUIC_FRAME_TYPE_PATH_RESPONSE: return krvn_quic_wire_decode_frame_path_response(pkt, &a) != 0;
    case KRVN_QUIC_FRAME_TYPE_CONN_CLOSE_TRANSPORT:
    case KRVN_QUIC_FRAME_TYPE_CONN_CLOSE_APP: {
      KRVN_QUIC_FRAME_CONN_CLOSE f;
      return krvn_quic_wire_decode_frame_conn_close(pkt, &f) != 0;
    }
    case KRVN_QUIC_FRAME_TYPE_HANDSHAKE_DONE: return krvn_quic_wire_decode_frame_handshake_done(pkt) != 0;
    default: {
      KRVN_QUIC_FRAME_STREAM f;
      if (!krvn_quic_wire_decode_frame_stream(pkt, 0, &f)) return false;
      check_stream(f);
      return true;
    }
  }
}

// Walks the input as id, length and value entries until it is used up or an entry is malformed.
// Nothing is written back or compared.
void read_params(const uint8_t *data, size_t size) {
  PACKET pkt;
  if (!packet_buf_init(&pkt, data, size)) return;
  while (packet_remaining(&pkt) > 0) {
    uint64_t id = 0, v = 0;
    if (!krvn_quic_wire_peek_transport_param(&pkt, &id)) return;
    // Each typed decoder gets its own copy of the reader and may fail, as most parameters do not
    // fit all three forms. Only the generic decoder below moves the real reader, so a failed typed
    // read cannot end the walk or shift it.
    PACKET as_int = pkt, as_cid = pkt, as_addr = pkt;
    QUIC_CONN_ID cid;
    KRVN_QUIC_PREFERRED_ADDR addr;
    krvn_quic_wire_decode_transport_param_int(&as_int, nullptr, &v);
    krvn_quic_wire_decode_transport_param_cid(&as_cid, nullptr, &cid);
    krvn_quic_wire_decode_transport_param_preferred_addr(&as_addr, &addr);
    size_t len = 0;
    if (krvn_quic_wire_decode_transport_param_bytes(&pkt, &id, &len) == nullptr) return;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  PACKET pkt;
  // Each frame that decodes consumes at least its type, so the loop ends. The parameter pass then
  // starts again from the first byte, even when a bad frame stopped this one early.
  if (packet_buf_init(&pkt, data, size))
    while (packet_remaining(&pkt) > 0 && read_frame(&pkt)) {
    }
  read_params(data, size);
  qfuzz::settle();
  return 0;
}
