// The TX packetiser's object.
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

uint32_t txp_enc_level_to_pn_space(uint32_t enc_level);

#endif
