// The streams of one QUIC connection: every stream record, found by ID;
// the list of streams with something to send, walked round-robin by the
// packetiser; the queue of peer-initiated streams waiting to be accepted;
// the streams whose obligations are all met, which collection frees; and
// the send-part and receive-part state machines of RFC 9000, section 3,
// after whose every event the map decides whether a stream needs the
// packetiser.
//
// The map's lists are circular with their head in the map, so a map must
// not be moved once initialised.
#ifndef QUORIX_INCLUDE_INTERNAL_QUIC_STREAM_MAP_H
#define QUORIX_INCLUDE_INTERNAL_QUIC_STREAM_MAP_H

#include <cstddef>
#include <cstdint>

#include "include/internal/quic_fc.h"
#include "include/internal/quic_rstream.h"
#include "include/internal/quic_sstream.h"
#include "include/internal/time.h"
#include "include/korvane/lhash.h"

// Bit 0: the initiator (1: the server); bit 1: unidirectional.
#define QUIC_STREAM_INITIATOR_SERVER 1u
#define QUIC_STREAM_DIR_UNI 2u

#define QUIC_SSTREAM_STATE_NONE 0
#define QUIC_SSTREAM_STATE_READY 1
#define QUIC_SSTREAM_STATE_SEND 2
#define QUIC_SSTREAM_STATE_DATA_SENT 3
#define QUIC_SSTREAM_STATE_DATA_RECVD 4
#define QUIC_SSTREAM_STATE_RESET_SENT 5
#define QUIC_SSTREAM_STATE_RESET_RECVD 6

#define QUIC_RSTREAM_STATE_NONE 0
#define QUIC_RSTREAM_STATE_RECV 1
#define QUIC_RSTREAM_STATE_SIZE_KNOWN 2
#define QUIC_RSTREAM_STATE_DATA_RECVD 3
#define QUIC_RSTREAM_STATE_DATA_READ 4
#define QUIC_RSTREAM_STATE_RESET_RECVD 5
#define QUIC_RSTREAM_STATE_RESET_READ 6

// Both links null when the stream is not on the node's list.
struct QUIC_STREAM_LIST_NODE {
  QUIC_STREAM_LIST_NODE *prev, *next;
};

struct QUIC_STREAM {
  QUIC_STREAM_LIST_NODE active_node;
  QUIC_STREAM_LIST_NODE accept_node;
  QUIC_STREAM_LIST_NODE ready_for_gc_node;
  QUIC_STREAM *txp_next;  // the packetiser's, during one pass
  uint64_t id;
  uint64_t stop_sending_aec;
  uint64_t reset_stream_aec;
  uint64_t peer_stop_sending_aec;
  uint64_t peer_reset_stream_aec;
  uint64_t txp_txfc_new_credit_consumed;
  uint64_t send_final_size;  // all ones until fixed
  QUIC_SSTREAM *sstream;     // owned, while needed
  QUIC_RSTREAM *rstream;     // owned, while needed
  QUIC_SEND_FC txfc;         // parent: the connection's
  QUIC_RECV_FC rxfc;         // parent: the connection's
  unsigned char type;
  unsigned char send_state;
  unsigned char recv_state;
  unsigned int active : 1;
  unsigned int as_server : 1;
  unsigned int stop_sending : 1;       // we asked the peer to stop
  unsigned int peer_stop_sending : 1;  // the peer asked us to stop
  unsigned int txp_sent_fc : 1;
  unsigned int txp_sent_stop_sending : 1;
  unsigned int txp_sent_reset_stream : 1;
  unsigned int txp_drained : 1;
  unsigned int txp_blocked : 1;
  unsigned int want_max_stream_data : 1;
  unsigned int want_stop_sending : 1;
  unsigned int want_reset_stream : 1;
  unsigned int acked_stop_sending : 1;
  unsigned int deleted : 1;  // no application object refers to it
  unsigned int ready_for_gc : 1;
  unsigned int shutdown_flush : 1;  // counted in the shutdown flush
};

// The peer's stream limit of one direction.
typedef uint64_t (*krvn_quic_stream_limit_cb)(int uni, void *arg);

struct QUIC_STREAM_MAP {
  KORVANE_LHASH_OF(QUIC_STREAM) * map;
  QUIC_STREAM_LIST_NODE active_list;
  QUIC_STREAM_LIST_NODE accept_list;
  QUIC_STREAM_LIST_NODE ready_for_gc_list;
  size_t rr_stepping;
  size_t rr_counter;
  size_t num_accept_bidi;
  size_t num_accept_uni;
  size_t num_shutdown_flush;
  QUIC_STREAM *rr_cur;
  krvn_quic_stream_limit_cb get_stream_limit_cb;
  void *get_stream_limit_cb_arg;
  QUIC_RECV_FC *max_streams_bidi_rxfc;  // borrowed, may be null
  QUIC_RECV_FC *max_streams_uni_rxfc;   // borrowed, may be null
  int is_server;
};

struct QUIC_STREAM_ITER {
  QUIC_STREAM_MAP *qsm;
  QUIC_STREAM *stream;  // null at the end
  QUIC_STREAM *first_stream;
};

// 0 only when the hash table cannot be made.
int krvn_quic_stream_map_init(QUIC_STREAM_MAP *qsm, krvn_quic_stream_limit_cb get_stream_limit_cb,
                              void *get_stream_limit_cb_arg, QUIC_RECV_FC *max_streams_bidi_rxfc,
                              QUIC_RECV_FC *max_streams_uni_rxfc, int is_server);
void krvn_quic_stream_map_cleanup(QUIC_STREAM_MAP *qsm);
// Null when the ID is taken or memory fails.
QUIC_STREAM *krvn_quic_stream_map_alloc(QUIC_STREAM_MAP *qsm, uint64_t stream_id, int type);
// The stream must not be the round-robin cursor nor queued for accept.
void krvn_quic_stream_map_release(QUIC_STREAM_MAP *qsm, QUIC_STREAM *stream);
QUIC_STREAM *krvn_quic_stream_map_get_by_id(QUIC_STREAM_MAP *qsm, uint64_t stream_id);
// Every stream once, in no defined order; the visitor may release the one
// it is given.
void krvn_quic_stream_map_visit(QUIC_STREAM_MAP *qsm, void (*visit_cb)(QUIC_STREAM *stream, void *arg),
                                void *visit_cb_arg);
void krvn_quic_stream_map_set_rr_stepping(QUIC_STREAM_MAP *qsm, size_t stepping);
int krvn_quic_stream_map_is_local_allowed_by_stream_limit(QUIC_STREAM_MAP *qsm, uint64_t stream_ordinal,
                                                          int is_uni);
void krvn_quic_stream_map_update_state(QUIC_STREAM_MAP *qsm, QUIC_STREAM *stream);
// Frees the streams whose obligations are all met.
void krvn_quic_stream_map_gc(QUIC_STREAM_MAP *qsm);

void krvn_quic_stream_map_push_accept_queue(QUIC_STREAM_MAP *qsm, QUIC_STREAM *stream);
QUIC_STREAM *krvn_quic_stream_map_peek_accept_queue(QUIC_STREAM_MAP *qsm);
// Gives one stream of credit back to the direction's MAX_STREAMS
// controller, retired with rtt.
void krvn_quic_stream_map_remove_from_accept_queue(QUIC_STREAM_MAP *qsm, QUIC_STREAM *stream, KRVN_TIME rtt);
size_t krvn_quic_stream_map_get_accept_queue_len(QUIC_STREAM_MAP *qsm, int is_uni);
size_t krvn_quic_stream_map_get_total_accept_queue_len(QUIC_STREAM_MAP *qsm);

void krvn_quic_stream_map_begin_shutdown_flush(QUIC_STREAM_MAP *qsm);
int krvn_quic_stream_map_is_shutdown_flush_finished(QUIC_STREAM_MAP *qsm);

// Starts at the round-robin cursor; with advance, every rr_stepping-th
// walk moves the cursor on for the next one.
void krvn_quic_stream_iter_init(QUIC_STREAM_ITER *it, QUIC_STREAM_MAP *qsm, int advance_rr);
void krvn_quic_stream_iter_next(QUIC_STREAM_ITER *it);

// The transitions of the two parts: 1 when the event is allowed in the
// part's state (possibly without a change), else 0 and nothing changes.
int krvn_quic_stream_map_ensure_send_part_id(QUIC_STREAM_MAP *qsm, QUIC_STREAM *qs);
int krvn_quic_stream_map_notify_all_data_sent(QUIC_STREAM_MAP *qsm, QUIC_STREAM *qs);
int krvn_quic_stream_map_notify_totally_acked(QUIC_STREAM_MAP *qsm, QUIC_STREAM *qs);
int krvn_quic_stream_map_reset_stream_send_part(QUIC_STREAM_MAP *qsm, QUIC_STREAM *qs, uint64_t aec);
int krvn_quic_stream_map_notify_reset_stream_acked(QUIC_STREAM_MAP *qsm, QUIC_STREAM *qs);
int krvn_quic_stream_map_notify_size_known_recv_part(QUIC_STREAM_MAP *qsm, QUIC_STREAM *qs);
int krvn_quic_stream_map_notify_totally_received(QUIC_STREAM_MAP *qsm, QUIC_STREAM *qs);
int krvn_quic_stream_map_notify_totally_read(QUIC_STREAM_MAP *qsm, QUIC_STREAM *qs);
int krvn_quic_stream_map_notify_reset_recv_part(QUIC_STREAM_MAP *qsm, QUIC_STREAM *qs, uint64_t aec,
                                                uint64_t final_size);
int krvn_quic_stream_map_notify_app_read_reset_recv_part(QUIC_STREAM_MAP *qsm, QUIC_STREAM *qs);
int krvn_quic_stream_map_stop_sending_recv_part(QUIC_STREAM_MAP *qsm, QUIC_STREAM *qs, uint64_t aec);
int krvn_quic_stream_map_schedule_stop_sending(QUIC_STREAM_MAP *qsm, QUIC_STREAM *qs);

#endif
