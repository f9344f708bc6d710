// Records of what each sent QUIC packet carried (stream chunks, control
// frames, frames to regenerate), so that its frames can be confirmed when
// it is acknowledged and sent again when it is lost. Records are pooled:
// a released record waits on the free list with its chunk array, and only
// freeing the manager frees it.
#ifndef QUORIX_INCLUDE_INTERNAL_QUIC_TXPIM_H
#define QUORIX_INCLUDE_INTERNAL_QUIC_TXPIM_H

#include <cstddef>
#include <cstdint>

#include "include/internal/quic_ackm.h"
#include "include/internal/quic_cfq.h"

struct QUIC_TXPIM;
struct QUIC_FIFD;

// The stream ID of a space's CRYPTO stream in a chunk.
#define QUIC_TXPIM_CRYPTO_STREAM_ID UINT64_MAX

// The most chunks one packet's record logs.
#define QUIC_TXPIM_MAX_CHUNKS 512

// One range of one stream sent in the packet. end is inclusive; a chunk
// without data (a FIN alone) has end = start - 1.
struct QUIC_TXPIM_CHUNK {
  uint64_t stream_id;
  uint64_t start;
  uint64_t end;
  unsigned int has_fin : 1;
  unsigned int has_stop_sending : 1;
  unsigned int has_reset_stream : 1;
};

struct QUIC_TXPIM_PKT {
  KRVN_ACKM_TX_PKT ackm_pkt;
  // The control frames sent in the packet, newest first, chained through
  // their pkt_next links.
  QUIC_CFQ_ITEM *retx_head;
  QUIC_FIFD *fifd;
  unsigned char pkt_type;
  // Frames the packetiser makes afresh from current state if the packet
  // is lost.
  unsigned int had_handshake_done_frame : 1;
  unsigned int had_max_data_frame : 1;
  unsigned int had_max_streams_bidi_frame : 1;
  unsigned int had_max_streams_uni_frame : 1;
  unsigned int had_ack_frame : 1;
  unsigned int had_conn_close : 1;
};

QUIC_TXPIM *krvn_quic_txpim_new(void);
// Records still handed out must have been released first.
void krvn_quic_txpim_free(QUIC_TXPIM *txpim);

// A clean record: zero ACK record, no chunks, no control frames, no
// dispatcher, no regenerate flags. Null when memory is short.
QUIC_TXPIM_PKT *krvn_quic_txpim_pkt_alloc(QUIC_TXPIM *txpim);
void krvn_quic_txpim_pkt_release(QUIC_TXPIM *txpim, QUIC_TXPIM_PKT *fpkt);

void krvn_quic_txpim_pkt_add_cfq_item(QUIC_TXPIM_PKT *fpkt, QUIC_CFQ_ITEM *item);
void krvn_quic_txpim_pkt_clear_chunks(QUIC_TXPIM_PKT *fpkt);
// 0 when the log cannot grow (memory, or QUIC_TXPIM_MAX_CHUNKS reached);
// the log is then unchanged.
int krvn_quic_txpim_pkt_append_chunk(QUIC_TXPIM_PKT *fpkt, const QUIC_TXPIM_CHUNK *chunk);
// The chunks by stream ID, then start (CRYPTO chunks last), sorted when
// read after an append. Chunks with the same stream and start keep no
// particular order.
const QUIC_TXPIM_CHUNK *krvn_quic_txpim_pkt_get_chunks(QUIC_TXPIM_PKT *fpkt);
size_t krvn_quic_txpim_pkt_get_num_chunks(const QUIC_TXPIM_PKT *fpkt);

size_t krvn_quic_txpim_get_in_use(const QUIC_TXPIM *txpim);

#endif
