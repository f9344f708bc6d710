// The QUIC version 1 frame codec: the in-memory frame records, encoders
// into a packet writer, decoders from a packet reader, the framing of
// single transport parameters and the printable names of frame types and
// transport error codes.
//
// Encoders return 1 (or a pointer) on success and 0 (or null) when the
// writer refuses a field; what they wrote before the refusal stays, so
// callers write into a sub-packet they can abandon. Decoders return 1 on
// success and consume what they read even when they fail; the caller then
// drops the packet. Neither records an error on the queue.
//
// Data pointers in the records are borrowed: into the caller's buffer when
// encoding, into the packet when decoding.
#ifndef QUORIX_INCLUDE_INTERNAL_QUIC_WIRE_H
#define QUORIX_INCLUDE_INTERNAL_QUIC_WIRE_H

#include <cstddef>
#include <cstdint>

#include "include/internal/packet.h"
#include "include/internal/quic_types.h"
#include "include/internal/quic_vlint.h"
#include "include/internal/time.h"
#include "include/internal/wpacket.h"

#define KRVN_QUIC_FRAME_TYPE_PADDING 0x00
#define KRVN_QUIC_FRAME_TYPE_PING 0x01
#define KRVN_QUIC_FRAME_TYPE_ACK_WITHOUT_ECN 0x02
#define KRVN_QUIC_FRAME_TYPE_ACK_WITH_ECN 0x03
#define KRVN_QUIC_FRAME_TYPE_RESET_STREAM 0x04
#define KRVN_QUIC_FRAME_TYPE_STOP_SENDING 0x05
#define KRVN_QUIC_FRAME_TYPE_CRYPTO 0x06
#define KRVN_QUIC_FRAME_TYPE_NEW_TOKEN 0x07
#define KRVN_QUIC_FRAME_TYPE_STREAM 0x08
#define KRVN_QUIC_FRAME_TYPE_STREAM_FIN 0x09
#define KRVN_QUIC_FRAME_TYPE_STREAM_LEN 0x0a
#define KRVN_QUIC_FRAME_TYPE_STREAM_LEN_FIN 0x0b
#define KRVN_QUIC_FRAME_TYPE_STREAM_OFF 0x0c
#define KRVN_QUIC_FRAME_TYPE_STREAM_OFF_FIN 0x0d
#define KRVN_QUIC_FRAME_TYPE_STREAM_OFF_LEN 0x0e
#define KRVN_QUIC_FRAME_TYPE_STREAM_OFF_LEN_FIN 0x0f
#define KRVN_QUIC_FRAME_TYPE_MAX_DATA 0x10
#define KRVN_QUIC_FRAME_TYPE_MAX_STREAM_DATA 0x11
#define KRVN_QUIC_FRAME_TYPE_MAX_STREAMS_BIDI 0x12
#define KRVN_QUIC_FRAME_TYPE_MAX_STREAMS_UNI 0x13
#define KRVN_QUIC_FRAME_TYPE_DATA_BLOCKED 0x14
#define KRVN_QUIC_FRAME_TYPE_STREAM_DATA_BLOCKED 0x15
#define KRVN_QUIC_FRAME_TYPE_STREAMS_BLOCKED_BIDI 0x16
#define KRVN_QUIC_FRAME_TYPE_STREAMS_BLOCKED_UNI 0x17
#define KRVN_QUIC_FRAME_TYPE_NEW_CONN_ID 0x18
#define KRVN_QUIC_FRAME_TYPE_RETIRE_CONN_ID 0x19
#define KRVN_QUIC_FRAME_TYPE_PATH_CHALLENGE 0x1a
#define KRVN_QUIC_FRAME_TYPE_PATH_RESPONSE 0x1b
#define KRVN_QUIC_FRAME_TYPE_CONN_CLOSE_TRANSPORT 0x1c
#define KRVN_QUIC_FRAME_TYPE_CONN_CLOSE_APP 0x1d
#define KRVN_QUIC_FRAME_TYPE_HANDSHAKE_DONE 0x1e

// The bits a STREAM frame's type adds to 0x08.
#define KRVN_QUIC_FRAME_FLAG_STREAM_FIN 0x01
#define KRVN_QUIC_FRAME_FLAG_STREAM_LEN 0x02
#define KRVN_QUIC_FRAME_FLAG_STREAM_OFF 0x04

#define KRVN_QUIC_STATELESS_RESET_TOKEN_LEN 16

// An inclusive range of acknowledged packet numbers, start <= end.
struct KRVN_QUIC_ACK_RANGE {
  uint64_t start;
  uint64_t end;
};

// Ranges run downwards: ack_ranges[0].end is the largest acknowledged
// packet number, and each range lies below its predecessor with at least
// one packet number between them. Decoding takes num_ack_ranges as the
// capacity of ack_ranges.
struct KRVN_QUIC_FRAME_ACK {
  KRVN_QUIC_ACK_RANGE *ack_ranges;
  size_t num_ack_ranges;
  KRVN_TIME delay_time;  // nanoseconds
  uint64_t ect0;
  uint64_t ect1;
  uint64_t ecnce;
  unsigned int ecn_present : 1;
};

struct KRVN_QUIC_FRAME_STREAM {
  uint64_t stream_id;
  uint64_t offset;
  uint64_t len;
  const unsigned char *data;
  unsigned int has_explicit_len : 1;
  unsigned int is_fin : 1;
};

struct KRVN_QUIC_FRAME_CRYPTO {
  uint64_t offset;
  uint64_t len;
  const unsigned char *data;
};

struct KRVN_QUIC_FRAME_RESET_STREAM {
  uint64_t stream_id;
  uint64_t app_error_code;
  uint64_t final_size;
};

struct KRVN_QUIC_FRAME_STOP_SENDING {
  uint64_t stream_id;
  uint64_t app_error_code;
};

struct KRVN_QUIC_FRAME_NEW_CONN_ID {
  uint64_t seq_num;
  uint64_t retire_prior_to;
  QUIC_CONN_ID conn_id;
  unsigned char stateless_reset[KRVN_QUIC_STATELESS_RESET_TOKEN_LEN];
};

// frame_type is the type of the frame that caused the close, for the
// transport kind only; the application kind (is_app) carries none.
struct KRVN_QUIC_FRAME_CONN_CLOSE {
  unsigned int is_app : 1;
  uint64_t error_code;
  uint64_t frame_type;
  const char *reason;
  size_t reason_len;
};

// The preferred_address transport parameter, decoded; ports in host order.
struct KRVN_QUIC_PREFERRED_ADDR {
  uint16_t ipv4_port;
  uint16_t ipv6_port;
  unsigned char ipv4[4];
  unsigned char ipv6[16];
  unsigned char stateless_reset[KRVN_QUIC_STATELESS_RESET_TOKEN_LEN];
  QUIC_CONN_ID cid;
};

// The transport parameter ID of preferred_address.
#define KRVN_QUIC_TPARAM_PREFERRED_ADDR 0x0d

// ---- encoders ----

int krvn_quic_wire_encode_padding(WPACKET *pkt, size_t num_bytes);
int krvn_quic_wire_encode_frame_ping(WPACKET *pkt);
// The delay is sent in units of 2^ack_delay_exponent microseconds.
int krvn_quic_wire_encode_frame_ack(WPACKET *pkt, uint32_t ack_delay_exponent, const KRVN_QUIC_FRAME_ACK *ack);
int krvn_quic_wire_encode_frame_reset_stream(WPACKET *pkt, const KRVN_QUIC_FRAME_RESET_STREAM *f);
int krvn_quic_wire_encode_frame_stop_sending(WPACKET *pkt, const KRVN_QUIC_FRAME_STOP_SENDING *f);
int krvn_quic_wire_encode_frame_crypto_hdr(WPACKET *pkt, const KRVN_QUIC_FRAME_CRYPTO *f);
// The data area of the frame in the writer; filled from f->data unless that
// is null, when the caller fills it.
void *krvn_quic_wire_encode_frame_crypto(WPACKET *pkt, const KRVN_QUIC_FRAME_CRYPTO *f);
int krvn_quic_wire_encode_frame_new_token(WPACKET *pkt, const unsigned char *token, size_t token_len);
// A frame without an explicit length runs to the end of its packet.
int krvn_quic_wire_encode_frame_stream_hdr(WPACKET *pkt, const KRVN_QUIC_FRAME_STREAM *f);
void *krvn_quic_wire_encode_frame_stream(WPACKET *pkt, const KRVN_QUIC_FRAME_STREAM *f);
int krvn_quic_wire_encode_frame_max_data(WPACKET *pkt, uint64_t max_data);
int krvn_quic_wire_encode_frame_max_stream_data(WPACKET *pkt, uint64_t stream_id, uint64_t max_data);
int krvn_quic_wire_encode_frame_max_streams(WPACKET *pkt, char is_uni, uint64_t max_streams);
int krvn_quic_wire_encode_frame_data_blocked(WPACKET *pkt, uint64_t max_data);
int krvn_quic_wire_encode_frame_stream_data_blocked(WPACKET *pkt, uint64_t stream_id, uint64_t max_stream_data);
int krvn_quic_wire_encode_frame_streams_blocked(WPACKET *pkt, char is_uni, uint64_t max_streams);
int krvn_quic_wire_encode_frame_new_conn_id(WPACKET *pkt, const KRVN_QUIC_FRAME_NEW_CONN_ID *f);
int krvn_quic_wire_encode_frame_retire_conn_id(WPACKET *pkt, uint64_t seq_num);
int krvn_quic_wire_encode_frame_path_challenge(WPACKET *pkt, uint64_t data);
int krvn_quic_wire_encode_frame_path_response(WPACKET *pkt, uint64_t data);
int krvn_quic_wire_encode_frame_conn_close(WPACKET *pkt, const KRVN_QUIC_FRAME_CONN_CLOSE *f);
int krvn_quic_wire_encode_frame_handshake_done(WPACKET *pkt);

// Header sizes before the data, 0 when a field cannot be encoded.
size_t krvn_quic_wire_get_encoded_frame_len_crypto_hdr(const KRVN_QUIC_FRAME_CRYPTO *f);
size_t krvn_quic_wire_get_encoded_frame_len_stream_hdr(const KRVN_QUIC_FRAME_STREAM *f);

int krvn_quic_frame_ack_contains_pn(const KRVN_QUIC_FRAME_ACK *ack, uint64_t pn);

// ---- decoders ----

// was_minimal, when asked, is 1 when the type took its shortest encoding.
int krvn_quic_wire_peek_frame_header(PACKET *pkt, uint64_t *type, int *was_minimal);
int krvn_quic_wire_skip_frame_header(PACKET *pkt, uint64_t *type);
// The number of zero bytes consumed; 0 when the first byte is not zero.
size_t krvn_quic_wire_decode_padding(PACKET *pkt);
int krvn_quic_wire_decode_frame_ping(PACKET *pkt);
int krvn_quic_wire_peek_frame_ack_num_ranges(const PACKET *pkt, uint64_t *total_ranges);
// ack (optional) arrives with the capacity of its range array in
// num_ack_ranges and keeps the largest ranges that fit; total_ranges
// (optional) gets the frame's own count.
int krvn_quic_wire_decode_frame_ack(PACKET *pkt, uint32_t ack_delay_exponent, KRVN_QUIC_FRAME_ACK *ack,
                                    uint64_t *total_ranges);
int krvn_quic_wire_decode_frame_reset_stream(PACKET *pkt, KRVN_QUIC_FRAME_RESET_STREAM *f);
int krvn_quic_wire_decode_frame_stop_sending(PACKET *pkt, KRVN_QUIC_FRAME_STOP_SENDING *f);
// With nodata the length is read but the data neither checked nor consumed.
int krvn_quic_wire_decode_frame_crypto(PACKET *pkt, int nodata, KRVN_QUIC_FRAME_CRYPTO *f);
int krvn_quic_wire_decode_frame_new_token(PACKET *pkt, const unsigned char **token, size_t *token_len);
int krvn_quic_wire_decode_frame_stream(PACKET *pkt, int nodata, KRVN_QUIC_FRAME_STREAM *f);
int krvn_quic_wire_decode_frame_max_data(PACKET *pkt, uint64_t *max_data);
int krvn_quic_wire_decode_frame_max_stream_data(PACKET *pkt, uint64_t *stream_id, uint64_t *max_stream_data);
int krvn_quic_wire_decode_frame_max_streams(PACKET *pkt, uint64_t *max_streams);
int krvn_quic_wire_decode_frame_data_blocked(PACKET *pkt, uint64_t *max_data);
int krvn_quic_wire_decode_frame_stream_data_blocked(PACKET *pkt, uint64_t *stream_id, uint64_t *max_stream_data);
int krvn_quic_wire_decode_frame_streams_blocked(PACKET *pkt, uint64_t *max_streams);
int krvn_quic_wire_decode_frame_new_conn_id(PACKET *pkt, KRVN_QUIC_FRAME_NEW_CONN_ID *f);
int krvn_quic_wire_decode_frame_retire_conn_id(PACKET *pkt, uint64_t *seq_num);
int krvn_quic_wire_decode_frame_path_challenge(PACKET *pkt, uint64_t *data);
int krvn_quic_wire_decode_frame_path_response(PACKET *pkt, uint64_t *data);
int krvn_quic_wire_decode_frame_conn_close(PACKET *pkt, KRVN_QUIC_FRAME_CONN_CLOSE *f);
int krvn_quic_wire_decode_frame_handshake_done(PACKET *pkt);

// ---- transport parameters: ID, value length, value ----

int krvn_quic_wire_encode_transport_param_int(WPACKET *pkt, uint64_t id, uint64_t value);
// Where the value lies in the writer (filled from value unless it is null);
// for an empty value the writer's position, never null.
unsigned char *krvn_quic_wire_encode_transport_param_bytes(WPACKET *pkt, uint64_t id, const unsigned char *value,
                                                           size_t value_len);
int krvn_quic_wire_encode_transport_param_cid(WPACKET *pkt, uint64_t id, const QUIC_CONN_ID *cid);

int krvn_quic_wire_peek_transport_param(PACKET *pkt, uint64_t *id);
// The value inside the packet, consumed; id is optional.
const unsigned char *krvn_quic_wire_decode_transport_param_bytes(PACKET *pkt, uint64_t *id, size_t *len);
// *value is stored as soon as the integer is read, also when the value
// then turns out to be longer than the integer and the call fails.
int krvn_quic_wire_decode_transport_param_int(PACKET *pkt, uint64_t *id, uint64_t *value);
// A value longer than 20 bytes fails after it has been consumed.
int krvn_quic_wire_decode_transport_param_cid(PACKET *pkt, uint64_t *id, QUIC_CONN_ID *cid);
int krvn_quic_wire_decode_transport_param_preferred_addr(PACKET *pkt, KRVN_QUIC_PREFERRED_ADDR *p);

// ---- names ----

// The frame type's name, null for a type QUIC version 1 does not define.
const char *krvn_quic_frame_type_to_string(uint64_t frame_type);
// The transport error code's name; null for the rest, the CRYPTO_ERROR
// range among them.
const char *krvn_quic_err_to_string(uint64_t error_code);

#endif
