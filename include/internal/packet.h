// The packet reader: a position and a count of bytes left. Every read is
// bounds-checked and consumes nothing when too few bytes remain; "peek"
// reads without consuming, "get" consumes. Parsers read only through these.
#ifndef QUORIX_INTERNAL_PACKET_H
#define QUORIX_INTERNAL_PACKET_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "include/internal/quic_vlint.h"
#include "include/korvane/crypto.h"

struct PACKET {
  const unsigned char *curr;
  uint32_t remaining;
};

// Lengths of 2^31 and more are refused: no parsed structure is that large,
// and the limit keeps every offset well inside 32 bits.
inline int packet_buf_init(PACKET *pkt, const unsigned char *buf, size_t len) {
  if (len > 0x7FFFFFFFu) return 0;
  pkt->curr = buf;
  pkt->remaining = static_cast<uint32_t>(len);
  return 1;
}

inline void packet_null_init(PACKET *pkt) {
  pkt->curr = nullptr;
  pkt->remaining = 0;
}

inline size_t packet_remaining(const PACKET *pkt) { return pkt->remaining; }
inline const unsigned char *packet_data(const PACKET *pkt) { return pkt->curr; }
inline const unsigned char *packet_end(const PACKET *pkt) { return pkt->curr + pkt->remaining; }

inline int packet_forward(PACKET *pkt, size_t len) {
  if (pkt->remaining < len) return 0;
  pkt->curr += len;
  pkt->remaining -= static_cast<uint32_t>(len);
  return 1;
}

// ---- big-endian unsigned integers of 1 to 4 bytes ----

inline int packet_peek_net_n_(const PACKET *pkt, size_t n, uint32_t *data) {
  if (pkt->remaining < n) return 0;
  uint32_t v = 0;
  for (size_t i = 0; i < n; ++i) v = (v << 8) | pkt->curr[i];
  *data = v;
  return 1;
}
inline int packet_get_net_n_(PACKET *pkt, size_t n, uint32_t *data) {
  return packet_peek_net_n_(pkt, n, data) && packet_forward(pkt, n);
}

inline int packet_peek_1(const PACKET *pkt, uint32_t *data) { return packet_peek_net_n_(pkt, 1, data); }
inline int packet_peek_net_2(const PACKET *pkt, uint32_t *data) { return packet_peek_net_n_(pkt, 2, data); }
inline int packet_peek_net_3(const PACKET *pkt, uint32_t *data) { return packet_peek_net_n_(pkt, 3, data); }
inline int packet_peek_net_4(const PACKET *pkt, uint32_t *data) { return packet_peek_net_n_(pkt, 4, data); }
inline int packet_get_1(PACKET *pkt, uint32_t *data) { return packet_get_net_n_(pkt, 1, data); }
inline int packet_get_net_2(PACKET *pkt, uint32_t *data) { return packet_get_net_n_(pkt, 2, data); }
inline int packet_get_net_3(PACKET *pkt, uint32_t *data) { return packet_get_net_n_(pkt, 3, data); }
inline int packet_get_net_4(PACKET *pkt, uint32_t *data) { return packet_get_net_n_(pkt, 4, data); }

// ---- runs of bytes ----

inline int packet_peek_bytes(const PACKET *pkt, const unsigned char **data, size_t len) {
  if (pkt->remaining < len) return 0;
  *data = pkt->curr;
  return 1;
}
inline int packet_get_bytes(PACKET *pkt, const unsigned char **data, size_t len) {
  return packet_peek_bytes(pkt, data, len) && packet_forward(pkt, len);
}

inline int packet_peek_sub_packet(const PACKET *pkt, PACKET *subpkt, size_t len) {
  if (pkt->remaining < len) return 0;
  subpkt->curr = pkt->curr;
  subpkt->remaining = static_cast<uint32_t>(len);
  return 1;
}
inline int packet_get_sub_packet(PACKET *pkt, PACKET *subpkt, size_t len) {
  return packet_peek_sub_packet(pkt, subpkt, len) && packet_forward(pkt, len);
}

inline int packet_copy_bytes(PACKET *pkt, unsigned char *data, size_t len) {
  if (pkt->remaining < len) return 0;
  if (len > 0) std::memcpy(data, pkt->curr, len);
  return packet_forward(pkt, len);
}

// Copies every remaining byte when they fit in dest_len; does not consume.
inline int packet_copy_all(const PACKET *pkt, unsigned char *dest, size_t dest_len, size_t *len) {
  if (pkt->remaining > dest_len) {
    *len = 0;
    return 0;
  }
  if (pkt->remaining > 0) std::memcpy(dest, pkt->curr, pkt->remaining);
  *len = pkt->remaining;
  return 1;
}

// Replaces *data by a fresh copy of the remaining bytes (null when there are
// none); does not consume.
inline int packet_memdup(const PACKET *pkt, unsigned char **data, size_t *len) {
  KRVN_free(*data);
  *data = nullptr;
  *len = 0;
  if (pkt->remaining == 0) return 1;
  *data = static_cast<unsigned char *>(KRVN_malloc(pkt->remaining));
  if (*data == nullptr) return 0;
  std::memcpy(*data, pkt->curr, pkt->remaining);
  *len = pkt->remaining;
  return 1;
}

// Replaces *data by a NUL-terminated copy of the remaining bytes up to the
// first NUL among them; does not consume.
inline int packet_strndup(const PACKET *pkt, char **data) {
  KRVN_free(*data);
  const void *nul = pkt->remaining > 0 ? std::memchr(pkt->curr, 0, pkt->remaining) : nullptr;
  uint32_t len = nul != nullptr ? static_cast<uint32_t>(static_cast<const unsigned char *>(nul) - pkt->curr)
                                : pkt->remaining;
  *data = static_cast<char *>(KRVN_malloc(len + 1));
  if (*data == nullptr) return 0;
  if (len > 0) std::memcpy(*data, pkt->curr, len);
  (*data)[len] = '\0';
  return 1;
}

inline int packet_contains_zero_byte(const PACKET *pkt) {
  return pkt->remaining > 0 && std::memchr(pkt->curr, 0, pkt->remaining) != nullptr;
}

inline int packet_equal(const PACKET *pkt, const void *ptr, size_t num) {
  if (pkt->remaining != num) return 0;
  return num == 0 || std::memcmp(pkt->curr, ptr, num) == 0;
}

// ---- sub-packets behind a big-endian length prefix ----

inline int packet_get_length_prefixed_n_(PACKET *pkt, size_t prefix, PACKET *subpkt) {
  PACKET tmp = *pkt;
  uint32_t len = 0;
  if (!packet_get_net_n_(&tmp, prefix, &len) || !packet_get_sub_packet(&tmp, subpkt, len)) return 0;
  *pkt = tmp;
  return 1;
}
inline int packet_get_length_prefixed_1(PACKET *pkt, PACKET *subpkt) {
  return packet_get_length_prefixed_n_(pkt, 1, subpkt);
}
inline int packet_get_length_prefixed_2(PACKET *pkt, PACKET *subpkt) {
  return packet_get_length_prefixed_n_(pkt, 2, subpkt);
}
inline int packet_get_length_prefixed_3(PACKET *pkt, PACKET *subpkt) {
  return packet_get_length_prefixed_n_(pkt, 3, subpkt);
}

// As above, but the prefix must announce exactly the rest of the packet.
inline int packet_as_length_prefixed_n_(PACKET *pkt, size_t prefix, PACKET *subpkt) {
  PACKET tmp = *pkt;
  uint32_t len = 0;
  if (!packet_get_net_n_(&tmp, prefix, &len) || tmp.remaining != len) return 0;
  *subpkt = tmp;
  pkt->curr = tmp.curr + len;
  pkt->remaining = 0;
  return 1;
}
inline int packet_as_length_prefixed_1(PACKET *pkt, PACKET *subpkt) {
  return packet_as_length_prefixed_n_(pkt, 1, subpkt);
}
inline int packet_as_length_prefixed_2(PACKET *pkt, PACKET *subpkt) {
  return packet_as_length_prefixed_n_(pkt, 2, subpkt);
}

// ---- QUIC variable-length integers ----

inline int packet_peek_quic_vlint(const PACKET *pkt, uint64_t *data) {
  return krvn_quic_varint_decode(pkt->curr, pkt->remaining, data) != 0;
}
inline int packet_get_quic_vlint(PACKET *pkt, uint64_t *data) {
  size_t len = krvn_quic_varint_decode(pkt->curr, pkt->remaining, data);
  return len != 0 && packet_forward(pkt, len);
}
inline int packet_skip_quic_vlint(PACKET *pkt) {
  uint64_t ignored = 0;
  return packet_get_quic_vlint(pkt, &ignored);
}
inline int packet_get_quic_length_prefixed(PACKET *pkt, PACKET *subpkt) {
  PACKET tmp = *pkt;
  uint64_t len = 0;
  if (!packet_get_quic_vlint(&tmp, &len) || len > tmp.remaining ||
      !packet_get_sub_packet(&tmp, subpkt, static_cast<size_t>(len)))
    return 0;
  *pkt = tmp;
  return 1;
}

#endif
