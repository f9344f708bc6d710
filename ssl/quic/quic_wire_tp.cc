// Single QUIC transport parameters (ID, value length, value) for the TLS
// quic_transport_parameters extension, and the names of frame types and
// transport error codes for error texts. Which parameters exist and what
// their values mean is the channel's business.
#include <cstring>

#include "include/internal/quic_wire.h"

namespace {

// Encodes and decodes one parameter per call, with the position in the caller's packet as the only
// state carried between calls. Decoders get the raw value from get_param and then check its form;
// byte and connection ID encoders share put_param. A caller peeks the ID, then picks the decoder,
// which reads that ID again. The limit here is tested before a length is narrowed to size_t, since
// a varint can hold up to 2^62 - 1.
constexpr uint64_t kMaxValueLen = UINT32_MAX;

// The preferred_address value: two addresses with their ports, a
// connection ID of 0 to 20 bytes behind its length byte, and a token.
constexpr size_t kPreferredAddrMin = 4 + 2 + 16 + 2 + 1 + KRVN_QUIC_STATELESS_RESET_TOKEN_LEN;
// With a 16-byte token the value is 41 to 61 bytes long.
constexpr size_t kPreferredAddrMax = kPreferredAddrMin + KRVN_QUIC_MAX_CONN_ID_LEN;

// A null value reserves len bytes for the caller to fill through *where. Failure does not take
// back an ID or length already written.
int put_param(WPACKET *pkt, uint64_t id, const unsigned char *value, size_t len, unsigned char **where) {
  if (!wpacket_quic_write_vlint(pkt, id) || !wpacket_quic_write_vlint(pkt, len)) return 0;
  if (len == 0) {
    // The writer refuses to allocate nothing; an empty value is where it is.
    *where = wpacket_get_curr(pkt);
    return 1;
  }
  if (!wpacket_allocate_bytes(pkt, len, where)) return 0;
  // Allocation can succeed with a null *where when the packet only counts bytes.
  if (value != nullptr && *where != nullptr) std::memcpy(*where, value, len);
  return 1;
}

// Reads one parameter and consumes its value, which must lie in the packet.
const unsigned char *get_param(PACKET *pkt, uint64_t *id, size_t *len) {
  // Locals keep *id and *len untouched on failure, though pkt may already have moved past the ID.
  uint64_t the_id = 0, n = 0;
  const unsigned char *value = nullptr;
  if (!packet_get_quic_vlint(pkt, &the_id) || !packet_get_quic_vlint(pkt, &n) || n > kMaxValueLen ||
      !packet_get_bytes(pkt, &value, static_cast<size_t>(n)))
    return nullptr;
  if (id != nullptr) *id = the_id;
  *len = static_cast<size_t>(n);
  // Points into the packet's own buffer. An empty value is a success too, so callers test the
  // pointer and not the length.
  return value;
}

}  // namespace

int krvn_quic_wire_encode_transport_param_int(WPACKET *pkt, uint64_t id, uint64_t value) {
  // The value 1200 needs a two-byte varint, so length 2 is followed by 44 b0.
  return wpacket_quic_write_vlint(pkt, id) && wpacket_quic_write_vlint(pkt, krvn_quic_varint_encode_len(value)) &&
         wpacket_quic_write_vlint(pkt, value);
}

unsigned char *krvn_quic_wire_encode_transport_param_bytes(WPACKET *pkt, uint64_t id, const unsigned char *value,
                                                           size_t value_len) {
  unsigned char *where = nullptr;
  return put_param(pkt, id, value, value_len, &where) ? where : nullptr;
}

int krvn_quic_wire_encode_transport_param_cid(WPACKET *pkt, uint64_t id, const QUIC_CONN_ID *cid) {
  // Checked before anything is written, so a refusal leaves pkt as it was.
  if (cid->id_len > KRVN_QUIC_MAX_CONN_ID_LEN) return 0;
  unsigned char *where = nullptr;
  return put_param(pkt, id, cid->id, cid->id_len, &where);
}

int krvn_quic_wire_peek_transport_param(PACKET *pkt, uint64_t *id) { return packet_peek_quic_vlint(pkt, id); }

const unsigned char *krvn_quic_wire_decode_transport_param_bytes(PACKET *pkt, uint64_t *id, size_t *len) {
  return get_param(pkt, id, len);
}

int krvn_quic_wire_decode_transport_param_int(PACKET *pkt, uint64_t *id, uint64_t *value) {
  size_t len = 0;
  const unsigned char *p = get_param(pkt, id, &len);
  if (p == nullptr) return 0;
  size_t used = krvn_quic_varint_decode(p, len, value);
  // The varint must fill the value exactly: 05 00 has length 2 but uses 1 byte, and fails. An
  // empty value would pass the equality alone, hence the test for 0.
  return used != 0 && used == len;
}

int krvn_quic_wire_decode_transport_param_cid(PACKET *pkt, uint64_t *id, QUIC_CONN_ID *cid) {
  size_t len = 0;
  const unsigned char *p = get_param(pkt, id, &len);
  // The bound protects the copy into cid->id; the parameter is consumed even when refused.
  if (p == nullptr || len > KRVN_QUIC_MAX_CONN_ID_LEN) return 0;
  cid->id_len = static_cast<uint8_t>(len);
  if (len > 0) std::memcpy(cid->id, p, len);
  return 1;
}

int krvn_quic_wire_decode_transport_param_preferred_addr(PACKET *pkt, KRVN_QUIC_PREFERRED_ADDR *p) {
  uint64_t id = 0;
  size_t len = 0;
  const unsigned char *value = get_param(pkt, &id, &len);
  // Unlike the other decoders, this one checks the ID itself.
  if (value == nullptr || id != KRVN_QUIC_TPARAM_PREFERRED_ADDR || len < kPreferredAddrMin || len > kPreferredAddrMax)
    return 0;
  PACKET v;
  uint32_t port4 = 0, port6 = 0, cid_len = 0;
  // For a 41-byte value that claims a 4-byte connection ID, only 12 bytes remain for the token and
  // the read fails. By then *p is partly overwritten, so its contents count only after a return of
  // 1.
  if (!packet_buf_init(&v, value, len) || !packet_copy_bytes(&v, p->ipv4, sizeof p->ipv4) ||
      !packet_get_net_2(&v, &port4) || !packet_copy_bytes(&v, p->ipv6, sizeof p->ipv6) ||
      !packet_get_net_2(&v, &port6) || !packet_get_1(&v, &cid_len) || cid_len > KRVN_QUIC_MAX_CONN_ID_LEN ||
      !packet_copy_bytes(&v, p->cid.id, cid_len) || !packet_copy_bytes(&v, p->stateless_reset, sizeof p->stateless_reset))
    return 0;
  p->ipv4_port = static_cast<uint16_t>(port4);
  p->ipv6_port = static_cast<uint16_t>(port6);
  p->cid.id_len = static_cast<uint8_t>(cid_len);
  return 1;
}

const char *krvn_quic_frame_type_to_string(uint64_t frame_type) {
  // Indexed by frame type, so order matters. From 8 to 15 the low bits add FIN (1), LEN (2) and
  // OFF (4): 14 is STREAM_OFF_LEN.
  static const char *const kNames[] = {
      "PADDING",          "PING",          "ACK_WITHOUT_ECN",     "ACK_WITH_ECN",         "RESET_STREAM",
      "STOP_SENDING",     "CRYPTO",        "NEW_TOKEN",           "STREAM",               "STREAM_FIN",
      "STREAM_LEN",       "STREAM_LEN_FIN", "STREAM_OFF",         "STREAM_OFF_FIN",       "STREAM_OFF_LEN",
      "STREAM_OFF_LEN_FIN", "MAX_DATA",    "MAX_STREAM_DATA",     "MAX_STREAMS_BIDI",     "MAX_STREAMS_UNI",
      "DATA_BLOCKED",     "STREAM_DATA_BLOCKED", "STREAMS_BLOCKED_BIDI", "STREAMS_BLOCKED_UNI", "NEW_CONN_ID",
      "RETIRE_CONN_ID",   "PATH_CHALLENGE", "PATH_RESPONSE",      "CONN_CLOSE_TRANSPORT", "CONN_CLOSE_APP",
      "HANDSHAKE_DONE",
  };
  // Catches a missing or extra name, but not two swapped ones.
  static_assert(sizeof kNames / sizeof kNames[0] == KRVN_QUIC_FRAME_TYPE_HANDSHAKE_DONE + 1);
  return frame_type < sizeof kNames / sizeof kNames[0] ? kNames[frame_type] : nullptr;
}

const char *krvn_quic_err_to_string(uint64_t error_code) {
  static const char *const kNames[] = {
      "NO_ERROR",           "INTERNAL_ERROR",         "CONNECTION_REFUSED",        "FLOW_CONTROL_ERROR",
      "STREAM_LIMIT_ERROR", "STREAM_STATE_ERROR",     "FINAL_SIZE_ERROR",          "FRAME_ENCODING_ERROR",
      "TRANSPORT_PARAMETER_ERROR", "CONNECTION_ID_LIMIT_ERROR", "PROTOCOL_VIOLATION", "INVALID_TOKEN",
      "APPLICATION_ERROR",  "CRYPTO_BUFFER_EXCEEDED", "KEY_UPDATE_ERROR",          "AEAD_LIMIT_REACHED",
      "NO_VIABLE_PATH",
  };
  // Codes above 16, such as the TLS alert range from 0x100, give null, which callers must handle.
  return error_code < sizeof kNames / sizeof kNames[0] ? kNames[error_code] : nullptr;
}
