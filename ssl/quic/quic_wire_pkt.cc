// QUIC packet headers: the long and short header codec, the connection-ID
// peek of the datagram demultiplexer, packet-number truncation and
// expansion, and the Retry integrity tag.
#include "include/internal/quic_wire_pkt.h"

#include <climits>
#include <cstring>

#include "include/internal/err.h"
#include "include/internal/owned.h"
#include "include/internal/quic_vlint.h"

namespace {

constexpr unsigned char kLongHeader = 0x80;
constexpr unsigned char kFixedBit = 0x40;

// A datagram shorter than this holds no packet; a short header or a long
// header of types 1 to 4 needs more than kMinPacketWithPn bytes, since the
// header-protection sample must follow its packet number.
constexpr size_t kMinPacket = 7;
constexpr size_t kMinPacketWithPn = 20;

// The packet-number bytes a partial decode skips: as many as the longest
// truncated packet number, because their count is still masked.
constexpr size_t kMaxPnLen = 4;

// The Length field may not describe more than a 32-bit size holds, on the
// host as on the target.
constexpr uint64_t kMaxLen = UINT32_MAX;

// The two type bits of a long header, in packet-type order from Initial.
constexpr unsigned int kLongTypes[] = {KRVN_QUIC_PKT_TYPE_INITIAL, KRVN_QUIC_PKT_TYPE_0RTT,
                                       KRVN_QUIC_PKT_TYPE_HANDSHAKE, KRVN_QUIC_PKT_TYPE_RETRY};

unsigned int long_type_bits(unsigned int type) {
  for (unsigned int i = 0; i < 4; ++i)
    if (kLongTypes[i] == type) return i;
  return 0;
}

bool pn_len_ok(unsigned int pn_len) { return pn_len >= 1 && pn_len <= kMaxPnLen; }

bool has_pn(unsigned int type) { return type != KRVN_QUIC_PKT_TYPE_RETRY && type != KRVN_QUIC_PKT_TYPE_VERSION_NEG; }

bool get_conn_id(PACKET *pkt, QUIC_CONN_ID *cid, size_t len) {
  std::memset(cid, 0, sizeof *cid);
  if (len > KRVN_QUIC_MAX_CONN_ID_LEN || !packet_copy_bytes(pkt, cid->id, len)) return false;
  cid->id_len = static_cast<uint8_t>(len);
  return true;
}

bool get_long_conn_id(PACKET *pkt, QUIC_CONN_ID *cid) {
  uint32_t len = 0;
  return packet_get_1(pkt, &len) && get_conn_id(pkt, cid, len);
}

// Reads the truncated packet number, or skips the four bytes it may take
// while the header is still protected.
bool get_pn(PACKET *pkt, QUIC_PKT_HDR *hdr) {
  std::memset(hdr->pn, 0, sizeof hdr->pn);
  if (hdr->partial()) return packet_forward(pkt, kMaxPnLen);
  return packet_copy_bytes(pkt, hdr->pn, hdr->pn_len());
}

// The payload runs to the end of the reader, which is emptied.
void take_rest(PACKET *pkt, QUIC_PKT_HDR *hdr) {
  hdr->len = static_cast<uint32_t>(packet_remaining(pkt));
  hdr->data = packet_data(pkt);
  packet_forward(pkt, packet_remaining(pkt));
}

// The sample follows the longest packet number and may run up to end.
void set_positions(QUIC_PKT_HDR_PTRS *ptrs, const unsigned char *pn, const unsigned char *end) {
  if (ptrs == nullptr) return;
  ptrs->raw_pn = const_cast<unsigned char *>(pn);
  ptrs->raw_sample = ptrs->raw_pn + kMaxPnLen;
  ptrs->raw_sample_len = end > ptrs->raw_sample ? static_cast<uint32_t>(end - ptrs->raw_sample) : 0;
}

int decode_short(PACKET *pkt, size_t short_conn_id_len, unsigned int first, size_t total, QUIC_PKT_HDR *hdr,
                 QUIC_PKT_HDR_PTRS *ptrs, const unsigned char *end) {
  if (short_conn_id_len > KRVN_QUIC_MAX_CONN_ID_LEN || (first & kFixedBit) == 0 || total <= kMinPacketWithPn) return 0;
  hdr->set_type(KRVN_QUIC_PKT_TYPE_1RTT);
  hdr->set_fixed(1);
  hdr->set_spin_bit((first >> 5) & 1);
  if (!hdr->partial()) {
    hdr->set_key_phase((first >> 2) & 1);
    hdr->set_pn_len((first & 3) + 1);
    hdr->set_reserved((first >> 3) & 3);
  }
  if (!get_conn_id(pkt, &hdr->dst_conn_id, short_conn_id_len)) return 0;
  const unsigned char *pn = packet_data(pkt);
  if (!get_pn(pkt, hdr)) return 0;
  std::memset(&hdr->src_conn_id, 0, sizeof hdr->src_conn_id);
  hdr->version = 0;
  hdr->token = nullptr;
  hdr->token_len = 0;
  take_rest(pkt, hdr);
  set_positions(ptrs, pn, end);
  return 1;
}

int decode_long(PACKET *pkt, int nodata, unsigned int first, size_t total, QUIC_PKT_HDR *hdr, QUIC_PKT_HDR_PTRS *ptrs,
                const unsigned char *end) {
  if (!packet_get_net_4(pkt, &hdr->version)) return 0;
  if (hdr->version != KRVN_QUIC_VERSION_NONE && (first & kFixedBit) == 0) return 0;
  if (!get_long_conn_id(pkt, &hdr->dst_conn_id) || !get_long_conn_id(pkt, &hdr->src_conn_id)) return 0;
  std::memset(hdr->pn, 0, sizeof hdr->pn);
  hdr->token = nullptr;
  hdr->token_len = 0;

  if (hdr->version == KRVN_QUIC_VERSION_NONE) {
    // Version Negotiation: the rest is the list of 4-byte versions.
    hdr->bits = 0;
    hdr->set_type(KRVN_QUIC_PKT_TYPE_VERSION_NEG);
    hdr->set_fixed((first & kFixedBit) != 0);
    if (packet_remaining(pkt) % 4 != 0) return 0;
    take_rest(pkt, hdr);
    return 1;
  }
  if (hdr->version != KRVN_QUIC_VERSION_1 || total <= kMinPacketWithPn) return 0;

  hdr->set_type(kLongTypes[(first >> 4) & 3]);
  hdr->set_fixed(1);
  if (hdr->type() == KRVN_QUIC_PKT_TYPE_INITIAL) {
    uint64_t token_len = 0;
    const unsigned char *token = nullptr;
    if (!packet_get_quic_vlint(pkt, &token_len) || token_len > kMaxLen || token_len > packet_remaining(pkt) ||
        !packet_get_bytes(pkt, &token, static_cast<size_t>(token_len)))
      return 0;
    hdr->token_len = static_cast<uint32_t>(token_len);
    if (token_len != 0) hdr->token = token;
  }

  if (hdr->type() == KRVN_QUIC_PKT_TYPE_RETRY) {
    // The Retry token and the integrity tag; Retry has no protection.
    hdr->set_type_specific(first & 0x0F);
    hdr->set_partial(0);
    take_rest(pkt, hdr);
    return 1;
  }

  if (!hdr->partial()) {
    hdr->set_pn_len((first & 3) + 1);
    hdr->set_reserved((first >> 2) & 3);
  }
  uint64_t length = 0;
  if (!packet_get_quic_vlint(pkt, &length) || length < kMaxPnLen || length > kMaxLen) return 0;
  if (!nodata && length > packet_remaining(pkt)) return 0;
  const unsigned char *pn = packet_data(pkt);
  if (!get_pn(pkt, hdr)) return 0;
  hdr->len = static_cast<uint32_t>(length - (hdr->partial() ? kMaxPnLen : hdr->pn_len()));
  hdr->data = nullptr;
  if (!nodata) {
    if (!packet_get_bytes(pkt, &hdr->data, hdr->len)) return 0;
  }
  set_positions(ptrs, pn, end);
  return 1;
}

// The first byte of a header, 0 when the header cannot be encoded.
unsigned int first_byte(size_t short_conn_id_len, const QUIC_PKT_HDR *hdr) {
  const unsigned int type = hdr->type();
  if (hdr->partial()) return 0;
  if (type == KRVN_QUIC_PKT_TYPE_1RTT) {
    if (short_conn_id_len != hdr->dst_conn_id.id_len || short_conn_id_len > KRVN_QUIC_MAX_CONN_ID_LEN ||
        !pn_len_ok(hdr->pn_len()))
      return 0;
    return kFixedBit | hdr->spin_bit() << 5 | hdr->reserved() << 3 | hdr->key_phase() << 2 | (hdr->pn_len() - 1);
  }
  if (type == 0 || type > KRVN_QUIC_PKT_TYPE_VERSION_NEG || hdr->dst_conn_id.id_len > KRVN_QUIC_MAX_CONN_ID_LEN ||
      hdr->src_conn_id.id_len > KRVN_QUIC_MAX_CONN_ID_LEN || (has_pn(type) && !pn_len_ok(hdr->pn_len())))
    return 0;
  if (type == KRVN_QUIC_PKT_TYPE_VERSION_NEG) {
    if (hdr->version != KRVN_QUIC_VERSION_NONE) return 0;
    return hdr->fixed() ? kLongHeader | kFixedBit : kLongHeader;
  }
  if (type == KRVN_QUIC_PKT_TYPE_RETRY) return 0xF0 | hdr->type_specific();
  return kLongHeader | kFixedBit | long_type_bits(type) << 4 | hdr->reserved() << 2 | (hdr->pn_len() - 1);
}

bool put_conn_id(WPACKET *pkt, const QUIC_CONN_ID *cid) {
  return wpacket_put_bytes(pkt, cid->id_len, 1) && wpacket_memcpy(pkt, cid->id, cid->id_len);
}

bool reserve(WPACKET *pkt, uint32_t len) { return len == 0 || wpacket_reserve_bytes(pkt, len, nullptr); }

}  // namespace

int krvn_quic_wire_decode_pkt_hdr(PACKET *pkt, size_t short_conn_id_len, int partial, int nodata, QUIC_PKT_HDR *hdr,
                                  QUIC_PKT_HDR_PTRS *ptrs) {
  const unsigned char *end = packet_end(pkt);
  if (ptrs != nullptr) *ptrs = {const_cast<unsigned char *>(packet_data(pkt)), nullptr, 0, nullptr};
  const size_t total = packet_remaining(pkt);
  uint32_t first = 0;
  if (total < kMinPacket || !packet_get_1(pkt, &first)) return 0;
  hdr->bits = 0;
  hdr->set_partial(partial != 0);
  if ((first & kLongHeader) == 0) return decode_short(pkt, short_conn_id_len, first, total, hdr, ptrs, end);
  return decode_long(pkt, nodata, first, total, hdr, ptrs, end);
}

int krvn_quic_wire_encode_pkt_hdr(WPACKET *pkt, size_t short_conn_id_len, const QUIC_PKT_HDR *hdr,
                                  QUIC_PKT_HDR_PTRS *ptrs) {
  // Positions point into the buffer, which must therefore stay put.
  if (ptrs != nullptr) {
    if (pkt->staticbuf == nullptr || pkt->endfirst) return 0;
    *ptrs = {};
  }
  unsigned char *start = wpacket_get_curr(pkt);
  const unsigned int first = first_byte(short_conn_id_len, hdr);
  if (first == 0 || !wpacket_put_bytes(pkt, first, 1)) return 0;

  const unsigned int type = hdr->type();
  if (type == KRVN_QUIC_PKT_TYPE_1RTT) {
    if (!wpacket_memcpy(pkt, hdr->dst_conn_id.id, hdr->dst_conn_id.id_len)) return 0;
  } else {
    if (!wpacket_put_bytes(pkt, hdr->version, 4) || !put_conn_id(pkt, &hdr->dst_conn_id) ||
        !put_conn_id(pkt, &hdr->src_conn_id))
      return 0;
    if (!has_pn(type)) return reserve(pkt, hdr->len);
    if (type == KRVN_QUIC_PKT_TYPE_INITIAL &&
        (!wpacket_quic_write_vlint(pkt, hdr->token_len) || !wpacket_memcpy(pkt, hdr->token, hdr->token_len)))
      return 0;
    if (!wpacket_quic_write_vlint(pkt, uint64_t{hdr->len} + hdr->pn_len())) return 0;
  }

  unsigned char *pn = wpacket_get_curr(pkt);
  if (!wpacket_memcpy(pkt, hdr->pn, hdr->pn_len()) || !reserve(pkt, hdr->len)) return 0;
  if (ptrs != nullptr) {
    ptrs->raw_start = start;
    set_positions(ptrs, pn, pn + hdr->pn_len() + hdr->len);
  }
  return 1;
}

size_t krvn_quic_wire_get_encoded_pkt_hdr_len(size_t short_conn_id_len, const QUIC_PKT_HDR *hdr) {
  if (first_byte(short_conn_id_len, hdr) == 0) return 0;
  const unsigned int type = hdr->type();
  if (type == KRVN_QUIC_PKT_TYPE_1RTT) return 1 + short_conn_id_len + hdr->pn_len();
  size_t len = 7 + hdr->dst_conn_id.id_len + hdr->src_conn_id.id_len;
  if (!has_pn(type)) return len;
  len += hdr->pn_len();
  if (type == KRVN_QUIC_PKT_TYPE_INITIAL) len += krvn_quic_varint_encode_len(hdr->token_len) + hdr->token_len;
  return len + krvn_quic_varint_encode_len(uint64_t{hdr->len} + hdr->pn_len());
}

int krvn_quic_wire_get_pkt_hdr_dst_conn_id(const unsigned char *buf, size_t buf_len, size_t short_conn_id_len,
                                           QUIC_CONN_ID *dst_conn_id) {
  if (buf_len < kMinPacket || short_conn_id_len > KRVN_QUIC_MAX_CONN_ID_LEN) return 0;
  size_t len = short_conn_id_len, at = 1;
  if ((buf[0] & kLongHeader) != 0) {
    // Version Negotiation may carry the fixed bit clear.
    const bool version_zero = buf[1] == 0 && buf[2] == 0 && buf[3] == 0 && buf[4] == 0;
    if (!version_zero && (buf[0] & kFixedBit) == 0) return 0;
    len = buf[5];
    at = 6;
    if (len > KRVN_QUIC_MAX_CONN_ID_LEN || buf_len < len + kMinPacket) return 0;
  } else if ((buf[0] & kFixedBit) == 0 || buf_len < short_conn_id_len + kMinPacketWithPn + 1) {
    return 0;
  }
  dst_conn_id->id_len = static_cast<uint8_t>(len);
  std::memcpy(dst_conn_id->id, buf + at, len);
  return 1;
}

int krvn_quic_wire_peek_dcid(const unsigned char *buf, size_t buf_len, size_t short_conn_id_len,
                             QUIC_CONN_ID *dst_conn_id) {
  return krvn_quic_wire_get_pkt_hdr_dst_conn_id(buf, buf_len, short_conn_id_len, dst_conn_id);
}

int krvn_quic_wire_encode_pkt_hdr_pn(uint64_t pn, unsigned char *enc, size_t enc_len) {
  if (!pn_len_ok(static_cast<unsigned int>(enc_len))) return 0;
  for (size_t i = enc_len; i-- > 0;) {
    enc[i] = static_cast<unsigned char>(pn);
    pn >>= 8;
  }
  return 1;
}

int krvn_quic_wire_decode_pkt_hdr_pn(const unsigned char *enc, size_t enc_len, uint64_t largest_pn, uint64_t *res_pn) {
  if (!pn_len_ok(static_cast<unsigned int>(enc_len))) return 0;
  uint64_t truncated = 0;
  for (size_t i = 0; i < enc_len; ++i) truncated = truncated << 8 | enc[i];
  const uint64_t expected = largest_pn + 1;
  const uint64_t win = uint64_t{1} << (8 * enc_len);
  const uint64_t hwin = win / 2;
  const uint64_t candidate = (expected & ~(win - 1)) | truncated;
  // expected - hwin is meant as a signed difference: below hwin nothing
  // lies that far under expected.
  if (expected >= hwin && candidate <= expected - hwin && candidate < (uint64_t{1} << 62) - win)
    *res_pn = candidate + win;
  else if (candidate > expected + hwin && candidate >= win)
    *res_pn = candidate - win;
  else
    *res_pn = candidate;
  return 1;
}

int krvn_quic_wire_determine_pn_len(uint64_t pn, uint64_t largest_acked) {
  const uint64_t delta = largest_acked == KRVN_QUIC_PN_INVALID ? pn + 1 : pn - largest_acked;
  // The peer recovers pn when it lies within half the window.
  if (delta <= (uint64_t{1} << 7)) return 1;
  if (delta <= (uint64_t{1} << 15)) return 2;
  if (delta <= (uint64_t{1} << 23)) return 3;
  return 4;
}

namespace {

// The QUIC version 1 Retry integrity key and nonce (RFC 9001 section 5.8).
constexpr unsigned char kRetryKey[16] = {0xbe, 0x0c, 0x69, 0x0b, 0x9f, 0x66, 0x57, 0x5a,
                                         0x1d, 0x76, 0x6b, 0x54, 0xe3, 0x68, 0xc8, 0x4e};
constexpr unsigned char kRetryNonce[12] = {0x46, 0x15, 0x99, 0xd3, 0x5d, 0x63, 0x2b, 0xf2, 0x23, 0x98, 0x25, 0xbb};

// Room for the pseudo-packet prefix: the original ID with its length and
// the longest Retry header.
constexpr size_t kRetryPrefixRoom = 128;

using Cipher = krvn::Owned<EVP_CIPHER, EVP_CIPHER_free>;
using CipherCtx = krvn::Owned<EVP_CIPHER_CTX, EVP_CIPHER_CTX_free>;

// Feeds additional data in pieces an int can count.
bool add_aad(EVP_CIPHER_CTX *ctx, const unsigned char *p, size_t n) {
  do {
    const int piece = n > INT_MAX ? INT_MAX : static_cast<int>(n);
    int l = 0;
    if (!EVP_EncryptUpdate(ctx, nullptr, &l, p, piece)) return false;
    p += piece;
    n -= static_cast<size_t>(piece);
  } while (n > 0);
  return true;
}

// The Retry pseudo-packet prefix in prefix: its length, or 0 (with an
// error, unless the header itself cannot be encoded).
size_t retry_prefix(const QUIC_PKT_HDR *hdr, const QUIC_CONN_ID *odcid, unsigned char *prefix) {
  WPACKET w;
  KRVN_RAISE_RETURN_IF(!wpacket_init_static_len(&w, prefix, kRetryPrefixRoom, 0), ERR_LIB_SSL, ERR_R_CRYPTO_LIB, 0);
  // The token is data of the pseudo-packet, not of its header.
  QUIC_PKT_HDR bare = *hdr;
  bare.len = 0;
  size_t len = 0;
  if (!put_conn_id(&w, odcid)) {
    ERR_raise(ERR_LIB_SSL, ERR_R_CRYPTO_LIB);
  } else if (krvn_quic_wire_encode_pkt_hdr(&w, 0, &bare, nullptr) && !wpacket_get_total_written(&w, &len)) {
    ERR_raise(ERR_LIB_SSL, ERR_R_CRYPTO_LIB);
    len = 0;
  }
  wpacket_cleanup(&w);
  return len;
}

}  // namespace

int krvn_quic_calculate_retry_integrity_tag(KRVN_LIB_CTX *libctx, const char *propq, const QUIC_PKT_HDR *hdr,
                                            const QUIC_CONN_ID *client_initial_dcid, unsigned char *tag) {
  if (hdr->type() != KRVN_QUIC_PKT_TYPE_RETRY || hdr->version == KRVN_QUIC_VERSION_NONE ||
      hdr->len < KRVN_QUIC_RETRY_INTEGRITY_TAG_LEN || hdr->data == nullptr || client_initial_dcid == nullptr ||
      client_initial_dcid->id_len > KRVN_QUIC_MAX_CONN_ID_LEN || tag == nullptr) {
    KRVN_RAISE_RETURN(ERR_LIB_SSL, ERR_R_PASSED_INVALID_ARGUMENT, 0);
  }
  unsigned char prefix[kRetryPrefixRoom];
  const size_t prefix_len = retry_prefix(hdr, client_initial_dcid, prefix);
  if (prefix_len == 0) return 0;

  Cipher cipher(EVP_CIPHER_fetch(libctx, "AES-128-GCM", propq));
  CipherCtx ctx(EVP_CIPHER_CTX_new());
  unsigned char none[1];
  int l = 0;
  if (!cipher || !ctx || !EVP_EncryptInit_ex2(ctx.get(), cipher.get(), kRetryKey, kRetryNonce, nullptr) ||
      !add_aad(ctx.get(), prefix, prefix_len) ||
      !add_aad(ctx.get(), hdr->data, hdr->len - KRVN_QUIC_RETRY_INTEGRITY_TAG_LEN) ||
      !EVP_EncryptFinal_ex(ctx.get(), none, &l) ||
      !EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_AEAD_GET_TAG, KRVN_QUIC_RETRY_INTEGRITY_TAG_LEN, tag)) {
    KRVN_RAISE_RETURN(ERR_LIB_SSL, ERR_R_EVP_LIB, 0);
  }
  return 1;
}

int krvn_quic_validate_retry_integrity_tag(KRVN_LIB_CTX *libctx, const char *propq, const QUIC_PKT_HDR *hdr,
                                           const QUIC_CONN_ID *client_initial_dcid) {
  if (hdr->len < KRVN_QUIC_RETRY_INTEGRITY_TAG_LEN) return 0;
  unsigned char tag[KRVN_QUIC_RETRY_INTEGRITY_TAG_LEN];
  if (!krvn_quic_calculate_retry_integrity_tag(libctx, propq, hdr, client_initial_dcid, tag)) return 0;
  const unsigned char *sent = hdr->data + hdr->len - KRVN_QUIC_RETRY_INTEGRITY_TAG_LEN;
  return CRYPTO_memcmp(tag, sent, sizeof tag) == 0;
}
