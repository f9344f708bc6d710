// The TX packetiser's object and staging records, shared by its planning
// (quic_txp.cc) and its frame generation (quic_txp_frames.cc).
#ifndef QUORIX_SSL_QUIC_QUIC_TXP_LOCAL_H
#define QUORIX_SSL_QUIC_QUIC_TXP_LOCAL_H

#include <cstddef>
#include <cstdint>

#include "include/internal/quic_fifd.h"
#include "include/internal/quic_record_shared.h"
#include "include/internal/quic_txp.h"
#include "include/internal/quic_wire.h"
#include "include/internal/wpacket.h"

// The scratch buffer and payload vectors of the packet staged at one
// encryption level; both only grow.
struct TXP_EL {
  unsigned char *scratch;
  size_t scratch_len;
  QUIC_QTX_IOVEC *iovec;
  size_t alloc_iovec;
};

struct QUIC_TX_PACKETISER {
  QUIC_TX_PACKETISER_ARGS args;

  const unsigned char *initial_token;
  size_t initial_token_len;
  krvn_quic_initial_token_free_fn *initial_token_free_cb;
  void *initial_token_free_cb_arg;

  QUIC_FIFD fifd;

  uint64_t next_pn[QUIC_PN_SPACE_NUM];

  unsigned int want_handshake_done : 1;
  unsigned int want_max_data : 1;
  unsigned int want_max_streams_bidi : 1;
  unsigned int want_max_streams_uni : 1;
  unsigned int want_ack : QUIC_PN_SPACE_NUM;             // one bit per space
  unsigned int force_ack_eliciting : QUIC_PN_SPACE_NUM;  // one bit per space
  unsigned int want_conn_close : 1;
  unsigned int conn_close_sent : 1;  // one CONNECTION_CLOSE has gone out
  unsigned int handshake_complete : 1;

  KRVN_QUIC_FRAME_CONN_CLOSE conn_close_frame;  // the reason is ours

  // CONNECTION_CLOSE frames sent again are bounded by what arrives.
  uint64_t closing_bytes_recv;
  uint64_t closing_bytes_xmit;

  TXP_EL el[KRVN_QUIC_ENC_LEVEL_NUM];

  krvn_qrl_msg_cb_fn msg_callback;
  void *msg_callback_arg;
  SSL *msg_callback_ssl;

  krvn_quic_ack_tx_cb ack_tx_cb;
  void *ack_tx_cb_arg;
};

#define TX_PACKETISER_ARCHETYPE_NORMAL 0u
#define TX_PACKETISER_ARCHETYPE_PROBE 1u
#define TX_PACKETISER_ARCHETYPE_ACK_ONLY 2u
#define TX_PACKETISER_ARCHETYPE_NUM 3u

// What a packet of one level and archetype may carry.
#define TXP_PERM_ACK (1u << 0)
#define TXP_PERM_PING (1u << 1)
#define TXP_PERM_CRYPTO (1u << 2)
#define TXP_PERM_HANDSHAKE_DONE (1u << 3)
#define TXP_PERM_PATH_RESPONSE (1u << 4)
#define TXP_PERM_NEW_CONN_ID (1u << 5)
#define TXP_PERM_RETIRE_CONN_ID (1u << 6)
#define TXP_PERM_STREAM (1u << 7)  // STOP_SENDING, RESET_STREAM, MAX_STREAM_DATA, STREAM
#define TXP_PERM_CONN_FC (1u << 8)  // MAX_DATA, MAX_STREAMS
#define TXP_PERM_CONN_CLOSE (1u << 9)
#define TXP_PERM_OTHER_CFQ (1u << 10)
#define TXP_PERM_NEW_TOKEN (1u << 11)
#define TXP_PERM_FORCE_ACK_ELICITING (1u << 12)  // answers probes and ACK-eliciting requests
#define TXP_PERM_PADDING (1u << 13)
#define TXP_PERM_REQUIRE_ACK_ELICITING (1u << 14)
#define TXP_PERM_BYPASS_CC (1u << 15)

uint16_t txp_get_permissions(uint32_t enc_level, uint32_t archetype);

// The frames of one staged packet, written into its level's scratch buffer
// (frame headers, small frames) and its vector array (which also points at
// stream data and queued control frames). A frame is written inside a
// transaction: begin, encode through the writer, commit or roll back.
struct txp_frame_writer {
  QUIC_TX_PACKETISER *txp;
  size_t max_payload;   // the packet's largest plaintext payload
  size_t bytes_appended;
  size_t scratch_bytes;  // of the level's scratch buffer
  size_t reserve;        // kept for a PING until unrestricted
  size_t iovec_used;
  uint32_t enc_level;
  unsigned int reserve_allowed : 1;
  unsigned int has_implicit_len : 1;  // nothing may follow
  size_t txn_start;
  WPACKET txn_wpkt;
  unsigned int txn_active : 1;
};

size_t txp_fw_space_left(const txp_frame_writer *w);
WPACKET *txp_fw_begin(txp_frame_writer *w);
int txp_fw_commit(txp_frame_writer *w);
void txp_fw_rollback(txp_frame_writer *w);
int txp_fw_append_iovec(txp_frame_writer *w, const unsigned char *buf, size_t buf_len);
int txp_fw_ensure_iovec(txp_frame_writer *w, size_t num);
void txp_fw_unrestrict(txp_frame_writer *w);

// One packet being staged.
struct TXP_PKT {
  txp_frame_writer h;
  unsigned int valid : 1;
  QUIC_TXPIM_PKT *tpkt;      // null once the ACK manager holds it
  QUIC_STREAM *stream_head;  // streams with frames here, through txp_next
  QUIC_PKT_HDR phdr;
  size_t cmpl;           // largest encoded packet that still fits
  size_t cmppl;          // largest plaintext payload
  size_t hwm;            // datagram bytes up to and including this packet
  size_t pkt_overhead;   // encoded size minus plaintext payload
  uint32_t archetype;
  uint16_t perms;
  unsigned int force_pad : 1;  // a PATH_RESPONSE went in
};

uint32_t txp_enc_level_to_pn_space(uint32_t enc_level);

int txp_generate_for_el(QUIC_TX_PACKETISER *txp, TXP_PKT *pkt);

// (header, payload) lengths for a frame of full length len after a header
// of base bytes without its length field, in space bytes; 0 when nothing
// fits.
int txp_determine_len(size_t space_left, uint64_t len, size_t base_hdr_len, size_t *hdr_len, uint64_t *payload_len);

#endif
