// DER writers. The packet writer works end-first: each element is written
// contents first, then the sub-packet closes (prepending the DER length),
// then the identifier byte goes in front.
#include "include/internal/der_writer.h"

#include "include/korvane/bn.h"

namespace {

constexpr unsigned char kTagBoolean = 0x01;
constexpr unsigned char kTagInteger = 0x02;
constexpr unsigned char kTagOctetString = 0x04;
constexpr unsigned char kTagNull = 0x05;
constexpr unsigned char kTagSequence = 0x30;
constexpr unsigned char kContextConstructed = 0xA0;
constexpr int kMaxShortTag = 30;

int open_context(WPACKET *pkt, int tag) {
  if (tag > kMaxShortTag) return 0;
  return tag < 0 || wpacket_start_sub_packet(pkt);
}

// An element abandoned as empty leaves the total unchanged; then the
// wrapper is dropped as well.
int close_context(WPACKET *pkt, int tag) {
  if (tag < 0) return 1;
  size_t before = 0, after = 0;
  if (!wpacket_get_total_written(pkt, &before) || !wpacket_close(pkt) ||
      !wpacket_get_total_written(pkt, &after))
    return 0;
  if (before == after) return 1;
  return wpacket_put_bytes(pkt, kContextConstructed | static_cast<unsigned>(tag), 1);
}

// Contents already written into the open sub-packet: its length, then id.
int close_primitive(WPACKET *pkt, unsigned char id, int tag) {
  return wpacket_close(pkt) && wpacket_put_bytes(pkt, id, 1) && close_context(pkt, tag);
}

int open_primitive(WPACKET *pkt, int tag) { return open_context(pkt, tag) && wpacket_start_sub_packet(pkt); }

}  // namespace

int krvn_der_w_begin_sequence(WPACKET *pkt, int tag) { return open_primitive(pkt, tag); }

int krvn_der_w_end_sequence(WPACKET *pkt, int tag) {
  size_t before = 0, after = 0;
  if (!wpacket_get_total_written(pkt, &before) || !wpacket_close(pkt) ||
      !wpacket_get_total_written(pkt, &after))
    return 0;
  if (before == after) {
    // The empty SEQUENCE vanished; let whatever encloses it vanish too.
    if (!wpacket_set_flags(pkt, WPACKET_FLAGS_ABANDON_ON_ZERO_LENGTH)) return 0;
  } else if (!wpacket_put_bytes(pkt, kTagSequence, 1)) {
    return 0;
  }
  return close_context(pkt, tag);
}

int krvn_der_w_precompiled(WPACKET *pkt, int tag, const unsigned char *precompiled, size_t precompiled_n) {
  return open_context(pkt, tag) && wpacket_memcpy(pkt, precompiled, precompiled_n) && close_context(pkt, tag);
}

int krvn_der_w_boolean(WPACKET *pkt, int tag, int b) {
  return open_primitive(pkt, tag) && wpacket_put_bytes(pkt, b != 0 ? 0xFF : 0x00, 1) &&
         close_primitive(pkt, kTagBoolean, tag);
}

int krvn_der_w_uint32(WPACKET *pkt, int tag, uint32_t v) {
  size_t n = 1;
  for (uint32_t rest = v >> 8; rest != 0; rest >>= 8) ++n;
  uint32_t top = v >> (8 * (n - 1));
  if (!open_primitive(pkt, tag) || !wpacket_put_bytes(pkt, v, n)) return 0;
  // A set top bit would read as a negative INTEGER.
  if ((top & 0x80) != 0 && !wpacket_put_bytes(pkt, 0, 1)) return 0;
  return close_primitive(pkt, kTagInteger, tag);
}

int krvn_der_w_bn(WPACKET *pkt, int tag, const BIGNUM *v) {
  if (v == nullptr || BN_is_negative(v)) return 0;
  if (BN_is_zero(v)) return krvn_der_w_uint32(pkt, tag, 0);
  const int bits = BN_num_bits(v);
  const size_t n = static_cast<size_t>((bits + 7) / 8);
  unsigned char *p = nullptr;
  if (!open_primitive(pkt, tag) || !wpacket_allocate_bytes(pkt, n, &p)) return 0;
  if (p != nullptr) BN_bn2bin(v, p);  // a length-only writer gives no room
  // A set top bit would read as a negative INTEGER.
  if (bits % 8 == 0 && !wpacket_put_bytes(pkt, 0, 1)) return 0;
  return close_primitive(pkt, kTagInteger, tag);
}

int krvn_der_w_null(WPACKET *pkt, int tag) {
  return open_primitive(pkt, tag) && close_primitive(pkt, kTagNull, tag);
}

int krvn_der_w_octet_string(WPACKET *pkt, int tag, const unsigned char *data, size_t data_n) {
  return open_primitive(pkt, tag) && wpacket_memcpy(pkt, data, data_n) &&
         close_primitive(pkt, kTagOctetString, tag);
}

int krvn_der_w_octet_string_uint32(WPACKET *pkt, int tag, uint32_t value) {
  return open_primitive(pkt, tag) && wpacket_put_bytes(pkt, value, 4) &&
         close_primitive(pkt, kTagOctetString, tag);
}
