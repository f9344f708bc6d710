// The stream map and the stream state machines.
#include "include/internal/quic_stream_map.h"

#include <cstddef>

#include "include/internal/lhash.h"
#include "include/korvane/crypto.h"

// Holds a connection's streams in a hash table keyed by id and threads each one through up to
// three intrusive lists: active, waiting for accept, and ready for collection. The notify and
// reset functions move a stream's send and receive parts between states, and update_state then
// works out whether it belongs on the active or the collection list. Some transitions call
// update_state themselves; after the others the caller has to. Iterators walk the active list
// round-robin from rr_cur.
KRVN_DEFINE_LHASH_OF(QUIC_STREAM)

namespace {

struct Visit {
  void (*cb)(QUIC_STREAM *stream, void *arg);
  void *arg;
};

}  // namespace

KRVN_DEFINE_LHASH_DOALL_ARG(QUIC_STREAM, Visit)

namespace {

// Only the low 32 bits are hashed, so ids that differ higher up collide; stream_compare tells them
// apart by the full id.
uint32_t stream_hash(const QUIC_STREAM *s) { return static_cast<uint32_t>(s->id); }

int stream_compare(const QUIC_STREAM *a, const QUIC_STREAM *b) { return a->id == b->id ? 0 : 1; }

// ---- the circular lists ----

// Each list links its own node of the stream record, given by its offset.
constexpr size_t kActive = offsetof(QUIC_STREAM, active_node);
constexpr size_t kAccept = offsetof(QUIC_STREAM, accept_node);
constexpr size_t kReadyForGc = offsetof(QUIC_STREAM, ready_for_gc_node);

// The offset must belong to the list that n is on, and n must not be the head, which sits in the
// map and not in a stream.
QUIC_STREAM *stream_of(QUIC_STREAM_LIST_NODE *n, size_t node) {
  return reinterpret_cast<QUIC_STREAM *>(reinterpret_cast<char *>(n) - node);
}

QUIC_STREAM_LIST_NODE *node_of(QUIC_STREAM *s, size_t node) {
  return reinterpret_cast<QUIC_STREAM_LIST_NODE *>(reinterpret_cast<char *>(s) + node);
}

void list_init(QUIC_STREAM_LIST_NODE *head) { head->prev = head->next = head; }

// A null next means "on no list". Zeroed allocation gives new streams that state and list_unlink
// restores it; an initialised head is never null, even when empty.
bool linked(const QUIC_STREAM_LIST_NODE &n) { return n.next != nullptr; }

// The node must not be linked already: its old neighbours would go on pointing at it.
void list_append(QUIC_STREAM_LIST_NODE *head, QUIC_STREAM_LIST_NODE *n) {
  n->prev = head->prev;
  n->next = head;
  // head->prev is still the old tail here, so this has to come before the next line. On an empty
  // list it is the head itself, which makes n the first entry.
  head->prev->next = n;
  head->prev = n;
}

void list_unlink(QUIC_STREAM_LIST_NODE *n) {
  if (!linked(*n)) return;
  n->prev->next = n->next;
  n->next->prev = n->prev;
  n->prev = n->next = nullptr;
}

// The stream after s (the first one for a null s), going round past the
// head; null on an empty list or for a stream no longer on it.
QUIC_STREAM *list_next(QUIC_STREAM_LIST_NODE *head, QUIC_STREAM *s, size_t node) {
  QUIC_STREAM_LIST_NODE *n = s != nullptr ? node_of(s, node)->next : head->next;
  if (n == nullptr) return nullptr;
  // With A and B listed, the node after B is the head, so this steps on to A. With A alone the
  // result is A again, and on an empty list the head follows itself and the result is null.
  if (n == head) n = n->next;
  return n == head ? nullptr : stream_of(n, node);
}

QUIC_STREAM *active_next(QUIC_STREAM_MAP *qsm, QUIC_STREAM *s) {
  return list_next(&qsm->active_list, s, kActive);
}

// ---- parts and helpers of the state update ----

bool is_local(const QUIC_STREAM_MAP *qsm, const QUIC_STREAM *s) {
  // A stream is local when its initiator bit matches our role: a server-initiated stream is local
  // on the server and remote on the client.
  return ((s->type & QUIC_STREAM_INITIATOR_SERVER) != 0) == (qsm->is_server != 0);
}

bool is_uni(const QUIC_STREAM *s) { return (s->type & QUIC_STREAM_DIR_UNI) != 0; }

bool has_recv(const QUIC_STREAM *s) { return s->recv_state != QUIC_RSTREAM_STATE_NONE; }

bool recv_can_stop(const QUIC_STREAM *s) {
  return s->recv_state == QUIC_RSTREAM_STATE_RECV || s->recv_state == QUIC_RSTREAM_STATE_SIZE_KNOWN;
}

bool totally_acked(QUIC_STREAM *s) { return s->sstream != nullptr && krvn_quic_sstream_is_totally_acked(s->sstream); }

void end_shutdown_flush(QUIC_STREAM_MAP *qsm, QUIC_STREAM *s) {
  // The flag guards the counter, so a stream that ends its flush by several routes is counted down
  // once.
  if (!s->shutdown_flush) return;
  s->shutdown_flush = 0;
  --qsm->num_shutdown_flush;
}

void free_send_buffer(QUIC_STREAM *s) {
  krvn_quic_sstream_free(s->sstream);
  s->sstream = nullptr;
}

void free_recv_buffer(QUIC_STREAM *s) {
  krvn_quic_rstream_free(s->rstream);
  s->rstream = nullptr;
}

bool allowed_by_limit(QUIC_STREAM_MAP *qsm, QUIC_STREAM *s) {
  if (!is_local(qsm, s)) return true;
  // The two low bits of an id are its type and the rest is its ordinal: id 9 gives 9 >> 2 = 2, the
  // third stream of its type.
  return krvn_quic_stream_map_is_local_allowed_by_stream_limit(qsm, s->id >> 2, is_uni(s)) != 0;
}

// A FIN alone needs no credit; bytes need the stream's limit above their
// start. The connection's credit is the packetiser's to check: a stream
// it blocks stays active, so none is forgotten when MAX_DATA comes.
bool has_data_to_send(QUIC_STREAM *s) {
  if (s->send_state != QUIC_SSTREAM_STATE_READY && s->send_state != QUIC_SSTREAM_STATE_SEND &&
      s->send_state != QUIC_SSTREAM_STATE_DATA_SENT)
    return false;
  if (s->sstream == nullptr) return false;
  KRVN_QUIC_FRAME_STREAM hdr{};
  QUIC_QTX_IOVEC iov[2];
  size_t num_iov = 2;
  if (!krvn_quic_sstream_get_stream_frame(s->sstream, 0, &hdr, iov, &num_iov)) return false;
  if (hdr.is_fin && hdr.len == 0) return true;
  // With a limit of 1000, bytes starting at 999 can go at least in part, while bytes starting at
  // 1000 must wait.
  return hdr.offset < krvn_quic_send_fc_get_limit(&s->txfc);
}

bool ready_for_gc(const QUIC_STREAM *s) {
  // A receive part counts as finished only through an acknowledged STOP_SENDING; the send part
  // must be absent or have its data or its reset acknowledged.
  return s->deleted && (!has_recv(s) || s->acked_stop_sending) &&
         (s->send_state == QUIC_SSTREAM_STATE_NONE || s->send_state == QUIC_SSTREAM_STATE_DATA_RECVD ||
          s->send_state == QUIC_SSTREAM_STATE_RESET_RECVD);
}

bool should_be_active(QUIC_STREAM_MAP *qsm, QUIC_STREAM *s) {
  // A stream over the limit stays off the list even for control frames, and a later update_state
  // has to pick it up once the limit rises. Refusing collectable streams is what lets the
  // collector free them without touching the cursor.
  if (!allowed_by_limit(qsm, s) || s->ready_for_gc) return false;
  if (s->recv_state == QUIC_RSTREAM_STATE_RECV &&
      (s->want_max_stream_data || krvn_quic_recv_fc_take_limit_changed(&s->rxfc, 0)))
    return true;
  if (s->want_stop_sending || s->want_reset_stream) return true;
  // Once the peer has asked us to stop, stream data no longer keeps the stream active; only the
  // frames checked above do.
  return !s->peer_stop_sending && has_data_to_send(s);
}

void set_active(QUIC_STREAM_MAP *qsm, QUIC_STREAM *s, bool active) {
  if (active == (s->active != 0)) return;
  if (active) {
    list_append(&qsm->active_list, &s->active_node);
    if (qsm->rr_cur == nullptr) qsm->rr_cur = s;
    s->active = 1;
    return;
  }
  // The cursor moves before the unlink, which clears the node's next pointer. If s is the only
  // active stream, its successor is s itself and the cursor becomes null.
  if (qsm->rr_cur == s) {
    QUIC_STREAM *next = active_next(qsm, s);
    qsm->rr_cur = next != s ? next : nullptr;
  }
  list_unlink(&s->active_node);
  s->active = 0;
}

void release_visit(QUIC_STREAM *s, void *arg) {
  krvn_quic_stream_map_release(static_cast<QUIC_STREAM_MAP *>(arg), s);
}

void visit_one(QUIC_STREAM *s, Visit *v) { v->cb(s, v->arg); }

}  // namespace

int krvn_quic_stream_map_init(QUIC_STREAM_MAP *qsm, krvn_quic_stream_limit_cb get_stream_limit_cb,
                              void *get_stream_limit_cb_arg, QUIC_RECV_FC *max_streams_bidi_rxfc,
                              QUIC_RECV_FC *max_streams_uni_rxfc, int is_server) {
  *qsm = QUIC_STREAM_MAP{};
  qsm->map = lh_QUIC_STREAM_new(stream_hash, stream_compare);
  if (qsm->map == nullptr) return 0;
  list_init(&qsm->active_list);
  list_init(&qsm->accept_list);
  list_init(&qsm->ready_for_gc_list);
  qsm->rr_stepping = 1;
  qsm->get_stream_limit_cb = get_stream_limit_cb;
  qsm->get_stream_limit_cb_arg = get_stream_limit_cb_arg;
  qsm->max_streams_bidi_rxfc = max_streams_bidi_rxfc;
  qsm->max_streams_uni_rxfc = max_streams_uni_rxfc;
  qsm->is_server = is_server != 0;
  return 1;
}

void krvn_quic_stream_map_cleanup(QUIC_STREAM_MAP *qsm) {
  // The map is null after a failed init or an earlier cleanup, so a repeated call does nothing.
  if (qsm->map == nullptr) return;
  // Releasing every stream may not shrink the table under the walk.
  lh_QUIC_STREAM_set_down_load(qsm->map, 0);
  // Release maintains neither the cursor nor the accept counts, so both are cleared before the
  // streams go.
  qsm->rr_cur = nullptr;
  qsm->num_accept_bidi = qsm->num_accept_uni = 0;
  krvn_quic_stream_map_visit(qsm, release_visit, qsm);
  lh_QUIC_STREAM_free(qsm->map);
  qsm->map = nullptr;
}

QUIC_STREAM *krvn_quic_stream_map_alloc(QUIC_STREAM_MAP *qsm, uint64_t stream_id, int type) {
  if (krvn_quic_stream_map_get_by_id(qsm, stream_id) != nullptr) return nullptr;
  auto *s = static_cast<QUIC_STREAM *>(KRVN_zalloc(sizeof(QUIC_STREAM)));
  if (s == nullptr) return nullptr;
  s->id = stream_id;
  s->type = static_cast<unsigned char>(type);
  s->as_server = qsm->is_server != 0;
  s->send_final_size = UINT64_MAX;
  const bool local = is_local(qsm, s);
  // A one-way stream has only one part: on a client, a server-initiated one gets no send part, and
  // one the client opens gets no receive part.
  s->send_state = !local && is_uni(s) ? QUIC_SSTREAM_STATE_NONE : QUIC_SSTREAM_STATE_READY;
  s->recv_state = local && is_uni(s) ? QUIC_RSTREAM_STATE_NONE : QUIC_RSTREAM_STATE_RECV;
  const uint32_t before = lh_QUIC_STREAM_num_items(qsm->map);
  lh_QUIC_STREAM_insert(qsm->map, s);
  // The count shows whether the insert worked. The id was checked as new above, so 3 items must
  // become 4; anything else means the table did not take the stream, and it is freed here.
  if (lh_QUIC_STREAM_num_items(qsm->map) != before + 1) {
    KRVN_free(s);
    return nullptr;
  }
  return s;
}

// Frees the stream whatever its state. Outside cleanup, it must first be off the active list and
// the accept queue, or rr_cur could dangle and the accept counts would be wrong.
void krvn_quic_stream_map_release(QUIC_STREAM_MAP *qsm, QUIC_STREAM *stream) {
  if (stream == nullptr) return;
  list_unlink(&stream->active_node);
  list_unlink(&stream->accept_node);
  list_unlink(&stream->ready_for_gc_node);
  free_send_buffer(stream);
  free_recv_buffer(stream);
  // The table finds the entry by the stream's id, so this must precede the free.
  lh_QUIC_STREAM_delete(qsm->map, stream);
  KRVN_free(stream);
}

QUIC_STREAM *krvn_quic_stream_map_get_by_id(QUIC_STREAM_MAP *qsm, uint64_t stream_id) {
  // A key with just the id is enough, since hashing and comparing read nothing else.
  QUIC_STREAM key{};
  key.id = stream_id;
  return lh_QUIC_STREAM_retrieve(qsm->map, &key);
}

void krvn_quic_stream_map_visit(QUIC_STREAM_MAP *qsm, void (*visit_cb)(QUIC_STREAM *stream, void *arg),
                                void *visit_cb_arg) {
  Visit v{visit_cb, visit_cb_arg};
  lh_QUIC_STREAM_doall_Visit(qsm->map, visit_one, &v);
}

void krvn_quic_stream_map_set_rr_stepping(QUIC_STREAM_MAP *qsm, size_t stepping) {
  qsm->rr_stepping = stepping;
  qsm->rr_counter = 0;
}

int krvn_quic_stream_map_is_local_allowed_by_stream_limit(QUIC_STREAM_MAP *qsm, uint64_t stream_ordinal,
                                                          int is_uni) {
  if (qsm->get_stream_limit_cb == nullptr) return 1;
  // Ordinals start at 0, so a limit of 3 admits 0, 1 and 2. Without a callback there is no limit.
  return stream_ordinal < qsm->get_stream_limit_cb(is_uni != 0, qsm->get_stream_limit_cb_arg);
}

void krvn_quic_stream_map_update_state(QUIC_STREAM_MAP *qsm, QUIC_STREAM *s) {
  if (s->send_state == QUIC_SSTREAM_STATE_DATA_SENT && totally_acked(s))
    krvn_quic_stream_map_notify_totally_acked(qsm, s);
  else if (s->shutdown_flush && s->send_state == QUIC_SSTREAM_STATE_SEND && totally_acked(s))
    end_shutdown_flush(qsm, s);
  // The acknowledgement step above comes first because it can bring the send part to the final
  // state tested here. The activity check comes last because it refuses a stream marked here.
  if (!s->ready_for_gc && ready_for_gc(s)) {
    s->ready_for_gc = 1;
    list_append(&qsm->ready_for_gc_list, &s->ready_for_gc_node);
  }
  set_active(qsm, s, should_be_active(qsm, s));
}

void krvn_quic_stream_map_gc(QUIC_STREAM_MAP *qsm) {
  // A ready stream is never active (so never the cursor); one still queued
  // for accept waits for its queue.
  QUIC_STREAM_LIST_NODE *head = &qsm->ready_for_gc_list;
  // The successor is read before the body runs, since release frees the node. Streams passed over
  // stay listed for the next collection.
  for (QUIC_STREAM_LIST_NODE *n = head->next, *next = n->next; n != head; n = next, next = n->next) {
    QUIC_STREAM *s = stream_of(n, kReadyForGc);
    if (!s->active && !linked(s->accept_node)) krvn_quic_stream_map_release(qsm, s);
  }
}

void krvn_quic_stream_map_push_accept_queue(QUIC_STREAM_MAP *qsm, QUIC_STREAM *stream) {
  list_append(&qsm->accept_list, &stream->accept_node);
  ++(is_uni(stream) ? qsm->num_accept_uni : qsm->num_accept_bidi);
}

QUIC_STREAM *krvn_quic_stream_map_peek_accept_queue(QUIC_STREAM_MAP *qsm) {
  return list_next(&qsm->accept_list, nullptr, kAccept);
}

void krvn_quic_stream_map_remove_from_accept_queue(QUIC_STREAM_MAP *qsm, QUIC_STREAM *stream, KRVN_TIME rtt) {
  // Returning early for an unqueued stream keeps the count right and retires its stream credit
  // once only.
  if (!linked(stream->accept_node)) return;
  list_unlink(&stream->accept_node);
  const bool uni = is_uni(stream);
  --(uni ? qsm->num_accept_uni : qsm->num_accept_bidi);
  QUIC_RECV_FC *fc = uni ? qsm->max_streams_uni_rxfc : qsm->max_streams_bidi_rxfc;
  if (fc != nullptr) krvn_quic_recv_fc_on_retire(fc, 1, rtt);
}

size_t krvn_quic_stream_map_get_accept_queue_len(QUIC_STREAM_MAP *qsm, int is_uni) {
  return is_uni ? qsm->num_accept_uni : qsm->num_accept_bidi;
}

size_t krvn_quic_stream_map_get_total_accept_queue_len(QUIC_STREAM_MAP *qsm) {
  return qsm->num_accept_uni + qsm->num_accept_bidi;
}

void krvn_quic_stream_map_begin_shutdown_flush(QUIC_STREAM_MAP *qsm) {
  qsm->num_shutdown_flush = 0;
  // The lambda captures nothing, so that it converts to a plain function pointer; the map comes in
  // through arg.
  auto mark = [](QUIC_STREAM *s, void *arg) {
    if (s->send_state != QUIC_SSTREAM_STATE_SEND && s->send_state != QUIC_SSTREAM_STATE_DATA_SENT) return;
    if (totally_acked(s)) return;
    s->shutdown_flush = 1;
    ++static_cast<QUIC_STREAM_MAP *>(arg)->num_shutdown_flush;
  };
  krvn_quic_stream_map_visit(qsm, mark, qsm);
}

int krvn_quic_stream_map_is_shutdown_flush_finished(QUIC_STREAM_MAP *qsm) { return qsm->num_shutdown_flush == 0; }

void krvn_quic_stream_iter_init(QUIC_STREAM_ITER *it, QUIC_STREAM_MAP *qsm, int advance_rr) {
  it->qsm = qsm;
  // The walk starts at the cursor as it was before any advance, so moving it affects the next
  // iterator, not this one.
  it->stream = it->first_stream = qsm->rr_cur;
  // With a stepping of 3, the counter reaches 3 on the third advancing call, which moves the
  // cursor and starts over. A stepping of 0 or 1 moves it on every such call.
  if (advance_rr && qsm->rr_cur != nullptr && ++qsm->rr_counter >= qsm->rr_stepping) {
    qsm->rr_counter = 0;
    qsm->rr_cur = active_next(qsm, qsm->rr_cur);
  }
}

void krvn_quic_stream_iter_next(QUIC_STREAM_ITER *it) {
  if (it->stream == nullptr) return;
  // A stream that left the active list since the last step has no successor, which ends the walk
  // early.
  it->stream = active_next(it->qsm, it->stream);
  if (it->stream == it->first_stream) it->stream = nullptr;
}

// ---- the send part ----

int krvn_quic_stream_map_ensure_send_part_id(QUIC_STREAM_MAP *, QUIC_STREAM *qs) {
  if (qs->send_state == QUIC_SSTREAM_STATE_NONE) return 0;
  if (qs->send_state == QUIC_SSTREAM_STATE_READY) qs->send_state = QUIC_SSTREAM_STATE_SEND;
  return 1;
}

int krvn_quic_stream_map_notify_all_data_sent(QUIC_STREAM_MAP *, QUIC_STREAM *qs) {
  if (qs->send_state != QUIC_SSTREAM_STATE_SEND || qs->sstream == nullptr) return 0;
  uint64_t final_size = 0;
  // Without a final size the part stays in SEND, as more data may still follow.
  if (!krvn_quic_sstream_get_final_size(qs->sstream, &final_size)) return 0;
  qs->send_final_size = final_size;
  qs->send_state = QUIC_SSTREAM_STATE_DATA_SENT;
  return 1;
}

int krvn_quic_stream_map_notify_totally_acked(QUIC_STREAM_MAP *qsm, QUIC_STREAM *qs) {
  if (qs->send_state != QUIC_SSTREAM_STATE_DATA_SENT) return 0;
  qs->send_state = QUIC_SSTREAM_STATE_DATA_RECVD;
  free_send_buffer(qs);
  end_shutdown_flush(qsm, qs);
  return 1;
}

int krvn_quic_stream_map_reset_stream_send_part(QUIC_STREAM_MAP *qsm, QUIC_STREAM *qs, uint64_t aec) {
  switch (qs->send_state) {
    case QUIC_SSTREAM_STATE_NONE:
    case QUIC_SSTREAM_STATE_DATA_RECVD: return 0;
    case QUIC_SSTREAM_STATE_RESET_SENT:
    case QUIC_SSTREAM_STATE_RESET_RECVD: return 1;
    default: break;
  }
  // READY passes through SEND so that the next step records a final size for it too. If 500 of 800
  // written bytes were sent, that is 500; in DATA_SENT the size already recorded stands.
  if (qs->send_state == QUIC_SSTREAM_STATE_READY) qs->send_state = QUIC_SSTREAM_STATE_SEND;
  // What was sent is the final size, so unsent data costs the peer no credit.
  if (qs->send_state == QUIC_SSTREAM_STATE_SEND) qs->send_final_size = krvn_quic_send_fc_get_sent(&qs->txfc);
  qs->reset_stream_aec = aec;
  qs->want_reset_stream = 1;
  qs->send_state = QUIC_SSTREAM_STATE_RESET_SENT;
  free_send_buffer(qs);
  end_shutdown_flush(qsm, qs);
  krvn_quic_stream_map_update_state(qsm, qs);
  return 1;
}

int krvn_quic_stream_map_notify_reset_stream_acked(QUIC_STREAM_MAP *, QUIC_STREAM *qs) {
  // A repeated acknowledgement still returns 1. The stream becomes collectable only at the next
  // update_state, which is not called here.
  if (qs->send_state == QUIC_SSTREAM_STATE_RESET_SENT) qs->send_state = QUIC_SSTREAM_STATE_RESET_RECVD;
  return qs->send_state == QUIC_SSTREAM_STATE_RESET_RECVD;
}

// ---- the receive part ----

int krvn_quic_stream_map_notify_size_known_recv_part(QUIC_STREAM_MAP *, QUIC_STREAM *qs) {
  if (qs->recv_state != QUIC_RSTREAM_STATE_RECV) return 0;
  qs->recv_state = QUIC_RSTREAM_STATE_SIZE_KNOWN;
  return 1;
}

int krvn_quic_stream_map_notify_totally_received(QUIC_STREAM_MAP *, QUIC_STREAM *qs) {
  if (qs->recv_state != QUIC_RSTREAM_STATE_SIZE_KNOWN) return 0;
  qs->recv_state = QUIC_RSTREAM_STATE_DATA_RECVD;
  // All data has arrived, so asking the peer to stop would gain nothing.
  qs->want_stop_sending = 0;
  return 1;
}

int krvn_quic_stream_map_notify_totally_read(QUIC_STREAM_MAP *, QUIC_STREAM *qs) {
  if (qs->recv_state != QUIC_RSTREAM_STATE_DATA_RECVD) return 0;
  qs->recv_state = QUIC_RSTREAM_STATE_DATA_READ;
  free_recv_buffer(qs);
  return 1;
}

int krvn_quic_stream_map_notify_reset_recv_part(QUIC_STREAM_MAP *qsm, QUIC_STREAM *qs, uint64_t aec,
                                                uint64_t final_size) {
  switch (qs->recv_state) {
    case QUIC_RSTREAM_STATE_NONE: return 0;
    case QUIC_RSTREAM_STATE_DATA_READ:
    case QUIC_RSTREAM_STATE_RESET_RECVD:
    case QUIC_RSTREAM_STATE_RESET_READ: return 1;
    case QUIC_RSTREAM_STATE_SIZE_KNOWN:
    case QUIC_RSTREAM_STATE_DATA_RECVD: {
      uint64_t known = 0;
      // A reset may not change a size already known: with 1000 on record, a reset claiming 900
      // returns 0 and leaves the stream as it was.
      if (krvn_quic_recv_fc_get_final_size(&qs->rxfc, &known) && known != final_size) return 0;
      break;
    }
    default: break;
  }
  qs->peer_reset_stream_aec = aec;
  qs->recv_state = QUIC_RSTREAM_STATE_RESET_RECVD;
  qs->want_stop_sending = 0;
  free_recv_buffer(qs);
  krvn_quic_stream_map_update_state(qsm, qs);
  return 1;
}

int krvn_quic_stream_map_notify_app_read_reset_recv_part(QUIC_STREAM_MAP *, QUIC_STREAM *qs) {
  if (qs->recv_state != QUIC_RSTREAM_STATE_RESET_RECVD) return 0;
  qs->recv_state = QUIC_RSTREAM_STATE_RESET_READ;
  return 1;
}

int krvn_quic_stream_map_stop_sending_recv_part(QUIC_STREAM_MAP *qsm, QUIC_STREAM *qs, uint64_t aec) {
  // The first request fixes the error code; a second one returns 0 and does not replace it.
  if (qs->stop_sending || !recv_can_stop(qs)) return 0;
  qs->stop_sending_aec = aec;
  qs->stop_sending = 1;
  return krvn_quic_stream_map_schedule_stop_sending(qsm, qs);
}

int krvn_quic_stream_map_schedule_stop_sending(QUIC_STREAM_MAP *qsm, QUIC_STREAM *qs) {
  if (!qs->stop_sending) return 0;
  // Returns 1 without queuing when the frame is already wanted or the receive part is past the
  // point of stopping. Once want_stop_sending has been cleared, another call queues the frame
  // again.
  if (qs->want_stop_sending || !recv_can_stop(qs)) return 1;
  qs->want_stop_sending = 1;
  krvn_quic_stream_map_update_state(qsm, qs);
  return 1;
}
