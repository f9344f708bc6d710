// What the packet-header tests share: vector paths, numbers in the files'
// hex, connection IDs and a header built field by field.
#ifndef QUORIX_TESTS_SSL_QUIC_WIRE_PKT_PKT_SUPPORT_H
#define QUORIX_TESTS_SSL_QUIC_WIRE_PKT_PKT_SUPPORT_H

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "include/internal/quic_wire_pkt.h"
#include "tests/support/kat_file.h"

namespace qtest::pkt {

using Bytes = std::vector<unsigned char>;

inline std::string vectors(const char *name) { return std::string(QUORIX_VECTORS_DIR) + "/ssl/quic/" + name; }

inline uint64_t hexnum(const std::string &s) { return std::stoull(s, nullptr, 16); }
inline uint64_t decnum(const std::string &s) { return std::stoull(s, nullptr, 10); }

// "none" is the empty value.
inline Bytes bytes_of(const std::string &s) { return s == "none" ? Bytes{} : unhex(s); }

inline QUIC_CONN_ID cid(const Bytes &b) {
  QUIC_CONN_ID c{};
  c.id_len = static_cast<uint8_t>(b.size());
  if (!b.empty()) std::memcpy(c.id, b.data(), b.size());
  return c;
}

inline std::string hex_of(const QUIC_CONN_ID &c) { return c.id_len == 0 ? "none" : hex(c.id, c.id_len); }

inline QUIC_PKT_HDR header(unsigned int type, unsigned int pn_len, const Bytes &dcid, const Bytes &scid, uint32_t len) {
  QUIC_PKT_HDR h{};
  h.set_type(type);
  h.set_fixed(1);
  h.set_pn_len(pn_len);
  h.version = type == KRVN_QUIC_PKT_TYPE_1RTT || type == KRVN_QUIC_PKT_TYPE_VERSION_NEG ? 0 : 1;
  h.dst_conn_id = cid(dcid);
  h.src_conn_id = cid(scid);
  h.len = len;
  return h;
}

}  // namespace qtest::pkt

#endif
