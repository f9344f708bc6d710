// Fuzz target of the QUIC packet-header codec: the input is a choice byte
// and a datagram, read packet by packet as a receiver reads it: the
// destination-ID peek, a partial decode with positions, header protection
// removed in place through them, the full decode of the same bytes, and
// the packet number expanded. Each header is written again, protected and
// unprotected, and must read back the same.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "include/internal/quic_wire_pkt.h"

namespace {

using Bytes = std::vector<unsigned char>;

bool has_pn(const QUIC_PKT_HDR &h) {
  return h.type() != KRVN_QUIC_PKT_TYPE_RETRY && h.type() != KRVN_QUIC_PKT_TYPE_VERSION_NEG;
}

bool same_id(const QUIC_CONN_ID &a, const QUIC_CONN_ID &b) {
  return a.id_len == b.id_len && std::memcmp(a.id, b.id, a.id_len) == 0;
}

bool same(const QUIC_PKT_HDR &a, const QUIC_PKT_HDR &b) {
  return a.bits == b.bits && a.version == b.version && same_id(a.dst_conn_id, b.dst_conn_id) &&
         same_id(a.src_conn_id, b.src_conn_id) && std::memcmp(a.pn, b.pn, 4) == 0 && a.token_len == b.token_len &&
         (a.token_len == 0 || std::memcmp(a.token, b.token, a.token_len) == 0) && a.len == b.len &&
         std::memcmp(a.data, b.data, a.len) == 0;
}

// Writes a fully decoded header with its payload again; it must measure
// what it takes, read back the same, and survive protection and removal.
// A packet with a Length field may be short when it is coalesced, as the
// datagram's first packet carries the 21-byte minimum; the rewrite is
// followed by as many bytes of a next packet.
void check_rewrite(QUIC_HDR_PROTECTOR *hpr, size_t scil, const QUIC_PKT_HDR &h) {
  const bool has_length = has_pn(h) && h.type() != KRVN_QUIC_PKT_TYPE_1RTT;
  const size_t next = has_length ? 21 : 0;
  Bytes buf(128 + h.token_len + h.len + next);
  WPACKET w;
  QUIC_PKT_HDR_PTRS wp;
  if (!wpacket_init_static_len(&w, buf.data(), buf.size(), 0)) std::abort();
  if (!krvn_quic_wire_encode_pkt_hdr(&w, scil, &h, &wp)) std::abort();
  size_t hdr_len = 0;
  if (!wpacket_get_total_written(&w, &hdr_len)) std::abort();
  wpacket_cleanup(&w);
  if (krvn_quic_wire_get_encoded_pkt_hdr_len(scil, &h) != hdr_len) std::abort();
  if (h.len != 0) std::memcpy(buf.data() + hdr_len, h.data, h.len);
  const size_t n = hdr_len + h.len;

  const Bytes clear(buf.begin(), buf.begin() + static_cast<long>(n));
  const bool protectable = has_pn(h) && wp.raw_sample_len >= KRVN_QUIC_HDR_PROT_SAMPLE_LEN;
  if (protectable && !krvn_quic_hdr_protector_encrypt_fields(hpr, &wp)) std::abort();
  PACKET p;
  QUIC_PKT_HDR back;
  QUIC_PKT_HDR_PTRS rp;
  if (!packet_buf_init(&p, buf.data(), n + next) ||
      !krvn_quic_wire_decode_pkt_hdr(&p, scil, has_pn(h), 0, &back, &rp) || packet_remaining(&p) != next)
    std::abort();
  if (!has_pn(h)) {
    if (!same(h, back)) std::abort();
    return;
  }
  if (rp.raw_pn != wp.raw_pn || rp.raw_sample_len != wp.raw_sample_len + next) std::abort();
  if (protectable && !krvn_quic_hdr_protector_decrypt_fields(hpr, &rp)) std::abort();
  if (std::memcmp(buf.data(), clear.data(), n) != 0) std::abort();
  if (!packet_buf_init(&p, buf.data(), n + next) || !krvn_quic_wire_decode_pkt_hdr(&p, scil, 0, 0, &back, nullptr) ||
      !same(h, back))
    std::abort();
}

void check_pn(const QUIC_PKT_HDR &h, uint64_t largest) {
  uint64_t pn = 0;
  if (!krvn_quic_wire_decode_pkt_hdr_pn(h.pn, h.pn_len(), largest, &pn)) std::abort();
  uint64_t truncated = 0;
  for (unsigned int i = 0; i < h.pn_len(); ++i) truncated = truncated << 8 | h.pn[i];
  const uint64_t mask = (uint64_t{1} << (8 * h.pn_len())) - 1;
  if ((pn & mask) != truncated) std::abort();
}

// Reads one packet at the reader as a receiver does; false when the rest
// of the datagram is dropped.
bool read_packet(QUIC_HDR_PROTECTOR *hpr, size_t scil, uint64_t largest, PACKET *pkt, unsigned char *end) {
  unsigned char *start = const_cast<unsigned char *>(packet_data(pkt));
  const size_t left = packet_remaining(pkt);
  QUIC_PKT_HDR h;
  QUIC_PKT_HDR_PTRS ptrs;
  if (!krvn_quic_wire_decode_pkt_hdr(pkt, scil, 1, 0, &h, &ptrs)) return false;
  const size_t took = left - packet_remaining(pkt);
  if (ptrs.raw_start != start) std::abort();
  if (!has_pn(h)) {
    if (ptrs.raw_pn != nullptr || ptrs.raw_sample != nullptr || packet_remaining(pkt) != 0) std::abort();
    check_rewrite(hpr, scil, h);
    return false;
  }
  if (ptrs.raw_pn < start || ptrs.raw_sample != ptrs.raw_pn + 4 || ptrs.raw_sample + ptrs.raw_sample_len != end)
    std::abort();
  if (!krvn_quic_hdr_protector_decrypt_fields(hpr, &ptrs)) {
    qfuzz::settle();
    return false;
  }
  // The clear header covers the same packet.
  PACKET again;
  QUIC_PKT_HDR full;
  if (!packet_buf_init(&again, start, left) || !krvn_quic_wire_decode_pkt_hdr(&again, scil, 0, 0, &full, nullptr) ||
      left - packet_remaining(&again) != took || full.type() != h.type())
    std::abort();
  check_pn(full, largest);
  check_rewrite(hpr, scil, full);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  // choice: the short-header ID length (0 to 21), the protection cipher,
  // and a largest packet number received
  const size_t scil = (data[0] & 0x1f) % 22;
  const uint32_t cipher = (data[0] & 0x80) != 0 ? KRVN_QUIC_HDR_PROT_CIPHER_CHACHA : KRVN_QUIC_HDR_PROT_CIPHER_AES_128;
  const uint64_t largest = (data[0] * uint64_t{0x9e3779b97f4a7c15}) >> 3;
  static const unsigned char key[32] = {0x9f, 0x50, 0x44, 0x9e, 0x04, 0xa0, 0xe8, 0x10, 0x28, 0x3a, 0x1e,
                                        0x99, 0x33, 0xad, 0xed, 0xd2, 0x25, 0xa2, 0x82, 0xb9, 0xe8, 0x2f};
  QUIC_HDR_PROTECTOR hpr{};
  if (!krvn_quic_hdr_protector_init(&hpr, nullptr, nullptr, cipher, key,
                                    cipher == KRVN_QUIC_HDR_PROT_CIPHER_CHACHA ? 32 : 16))
    std::abort();

  // Protection is removed in place, so the datagram is a copy.
  Bytes dgram(data + 1, data + size);
  unsigned char *buf = dgram.empty() ? nullptr : dgram.data();
  QUIC_CONN_ID peeked;
  const int peek = krvn_quic_wire_peek_dcid(buf, dgram.size(), scil, &peeked);
  PACKET pkt;
  if (packet_buf_init(&pkt, buf, dgram.size())) {
    PACKET first = pkt;
    QUIC_PKT_HDR h;
    if (peek && krvn_quic_wire_decode_pkt_hdr(&first, scil, 1, 1, &h, nullptr) && !same_id(h.dst_conn_id, peeked))
      std::abort();
    while (packet_remaining(&pkt) > 0 && read_packet(&hpr, scil, largest, &pkt, buf + dgram.size())) {
    }
  }
  krvn_quic_hdr_protector_cleanup(&hpr);
  qfuzz::settle();
  return 0;
}
