// QUIC version 1 packet headers: the long and short header codec, packet
// number truncation and expansion, header protection and the Retry
// integrity tag.
//
// A received packet is decoded twice: first partially, with header
// protection still on, to find the sample and the packet-number bytes;
// then, after the protection was removed in place, in full. A sender
// encodes the header, encrypts the payload and then protects the header
// through the positions the encoder reported.
//
// The codec operations (decode, encode, lengths, packet numbers, the
// connection-ID peek) record no error: a failed decode means the caller
// drops the rest of the datagram. Header protection and the Retry tag
// record SSL-library errors.
#ifndef QUORIX_INCLUDE_INTERNAL_QUIC_WIRE_PKT_H
#define QUORIX_INCLUDE_INTERNAL_QUIC_WIRE_PKT_H

#include <cstddef>
#include <cstdint>

#include "include/internal/packet.h"
#include "include/internal/quic_types.h"
#include "include/internal/wpacket.h"
#include "include/korvane/evp.h"

#define KRVN_QUIC_PKT_TYPE_INITIAL 1
#define KRVN_QUIC_PKT_TYPE_0RTT 2
#define KRVN_QUIC_PKT_TYPE_HANDSHAKE 3
#define KRVN_QUIC_PKT_TYPE_RETRY 4
#define KRVN_QUIC_PKT_TYPE_1RTT 5
#define KRVN_QUIC_PKT_TYPE_VERSION_NEG 6

#define KRVN_QUIC_VERSION_NONE 0u
#define KRVN_QUIC_VERSION_1 1u

// The all-ones packet number: none.
#define KRVN_QUIC_PN_INVALID UINT64_MAX

#define KRVN_QUIC_RETRY_INTEGRITY_TAG_LEN 16
#define KRVN_QUIC_HDR_PROT_SAMPLE_LEN 16

// The header-protection ciphers.
#define KRVN_QUIC_HDR_PROT_CIPHER_AES_128 1u
#define KRVN_QUIC_HDR_PROT_CIPHER_AES_256 2u
#define KRVN_QUIC_HDR_PROT_CIPHER_CHACHA 3u

// One packet header. The eight small fields share one 32-bit word, type in
// the most significant byte, then spin bit, key phase, packet-number
// length, partial, fixed, type-specific bits and reserved bits; the 10 low
// bits are unused. Shifts and masks instead of bit-fields keep that layout
// the same on every compiler and byte order.
struct QUIC_PKT_HDR {
  uint32_t bits;
  uint32_t version;  // 0: Version Negotiation; 1 for the other long headers; 0 for 1-RTT
  QUIC_CONN_ID dst_conn_id;
  QUIC_CONN_ID src_conn_id;    // empty for 1-RTT
  unsigned char pn[4];         // truncated, big-endian, the first pn_len bytes meaningful
  const unsigned char *token;  // Initial only, inside the decoded buffer; null when empty
  uint32_t token_len;
  uint32_t len;               // payload bytes after the packet number
  const unsigned char *data;  // the payload inside the decoded buffer

  unsigned int type() const { return get(24, 8); }
  unsigned int spin_bit() const { return get(23, 1); }
  unsigned int key_phase() const { return get(22, 1); }
  unsigned int pn_len() const { return get(18, 4); }
  unsigned int partial() const { return get(17, 1); }
  unsigned int fixed() const { return get(16, 1); }
  unsigned int type_specific() const { return get(12, 4); }
  unsigned int reserved() const { return get(10, 2); }

  void set_type(unsigned int v) { put(24, 8, v); }
  void set_spin_bit(unsigned int v) { put(23, 1, v); }
  void set_key_phase(unsigned int v) { put(22, 1, v); }
  void set_pn_len(unsigned int v) { put(18, 4, v); }
  void set_partial(unsigned int v) { put(17, 1, v); }
  void set_fixed(unsigned int v) { put(16, 1, v); }
  void set_type_specific(unsigned int v) { put(12, 4, v); }
  void set_reserved(unsigned int v) { put(10, 2, v); }

  unsigned int get(unsigned int shift, unsigned int width) const { return (bits >> shift) & ((1u << width) - 1); }
  void put(unsigned int shift, unsigned int width, unsigned int v) {
    const uint32_t mask = ((uint32_t{1} << width) - 1) << shift;
    bits = (bits & ~mask) | ((static_cast<uint32_t>(v) << shift) & mask);
  }
};

// Where the parts of a raw packet lie; all null or zero for Retry and
// Version Negotiation. The sample may run into the next coalesced packet:
// raw_sample_len counts to the end of the datagram (decoding) or of the
// payload to follow (encoding).
struct QUIC_PKT_HDR_PTRS {
  unsigned char *raw_start;
  unsigned char *raw_sample;
  uint32_t raw_sample_len;
  unsigned char *raw_pn;
};

// The header protection of one encryption level.
struct QUIC_HDR_PROTECTOR {
  KRVN_LIB_CTX *libctx;  // borrowed
  const char *propq;     // borrowed
  EVP_CIPHER_CTX *cipher_ctx;
  EVP_CIPHER *cipher;
  uint32_t cipher_id;
};

// ---- header codec ----

// Reads the packet at the reader's position; 1, or 0 when the bytes are
// not a packet this codec accepts. A full decode leaves the reader at the
// next coalesced packet; with nodata a long header leaves it after the
// packet number. ptrs is optional.
int krvn_quic_wire_decode_pkt_hdr(PACKET *pkt, size_t short_conn_id_len, int partial, int nodata, QUIC_PKT_HDR *hdr,
                                  QUIC_PKT_HDR_PTRS *ptrs);
// Writes the header and reserves room for hdr->len payload bytes; ptrs
// (optional) asks for positions and needs a writer over a fixed buffer.
int krvn_quic_wire_encode_pkt_hdr(WPACKET *pkt, size_t short_conn_id_len, const QUIC_PKT_HDR *hdr,
                                  QUIC_PKT_HDR_PTRS *ptrs);
// Bytes the header takes, 0 when it cannot be encoded.
size_t krvn_quic_wire_get_encoded_pkt_hdr_len(size_t short_conn_id_len, const QUIC_PKT_HDR *hdr);
// The destination connection ID of a datagram's first packet, without a
// full decode.
int krvn_quic_wire_get_pkt_hdr_dst_conn_id(const unsigned char *buf, size_t buf_len, size_t short_conn_id_len,
                                           QUIC_CONN_ID *dst_conn_id);
// The same, under the name the datagram demultiplexer calls.
int krvn_quic_wire_peek_dcid(const unsigned char *buf, size_t buf_len, size_t short_conn_id_len,
                             QUIC_CONN_ID *dst_conn_id);

// ---- packet numbers ----

// The low enc_len (1 to 4) bytes of pn, most significant first.
int krvn_quic_wire_encode_pkt_hdr_pn(uint64_t pn, unsigned char *enc, size_t enc_len);
// The full packet number nearest to largest_pn + 1 that ends in the
// enc_len truncated bytes.
int krvn_quic_wire_decode_pkt_hdr_pn(const unsigned char *enc, size_t enc_len, uint64_t largest_pn, uint64_t *res_pn);
// 1 to 4: the truncated length that lets the peer recover pn.
int krvn_quic_wire_determine_pn_len(uint64_t pn, uint64_t largest_acked);

// ---- header protection ----

int krvn_quic_hdr_protector_init(QUIC_HDR_PROTECTOR *hpr, KRVN_LIB_CTX *libctx, const char *propq, uint32_t cipher_id,
                                 const unsigned char *quic_hp_key, size_t quic_hp_key_len);
void krvn_quic_hdr_protector_cleanup(QUIC_HDR_PROTECTOR *hpr);
int krvn_quic_hdr_protector_encrypt(QUIC_HDR_PROTECTOR *hpr, const unsigned char *sample, size_t sample_len,
                                    unsigned char *first_byte, unsigned char *pn_bytes);
int krvn_quic_hdr_protector_decrypt(QUIC_HDR_PROTECTOR *hpr, const unsigned char *sample, size_t sample_len,
                                    unsigned char *first_byte, unsigned char *pn_bytes);
int krvn_quic_hdr_protector_encrypt_fields(QUIC_HDR_PROTECTOR *hpr, QUIC_PKT_HDR_PTRS *ptrs);
int krvn_quic_hdr_protector_decrypt_fields(QUIC_HDR_PROTECTOR *hpr, QUIC_PKT_HDR_PTRS *ptrs);

// ---- Retry integrity ----

// client_initial_dcid is the destination ID of the client's first Initial.
int krvn_quic_calculate_retry_integrity_tag(KRVN_LIB_CTX *libctx, const char *propq, const QUIC_PKT_HDR *hdr,
                                            const QUIC_CONN_ID *client_initial_dcid, unsigned char *tag);
int krvn_quic_validate_retry_integrity_tag(KRVN_LIB_CTX *libctx, const char *propq, const QUIC_PKT_HDR *hdr,
                                           const QUIC_CONN_ID *client_initial_dcid);

#endif
