// The TX packet information manager.
#include "include/internal/quic_txpim.h"

#include <cstdlib>

#include "include/internal/quic_dlist.h"
#include "include/korvane/crypto.h"

namespace {

// Hands out per-packet records and takes them back through a free list, so that a record and its
// chunk array are reused instead of allocated again. A record has its public part and chunk count
// reset when it is handed out, then collects retransmission items and stream chunks until it is
// released. Chunks are appended in any order and sorted only when they are read. The manager
// counts the records in use but keeps no list of them, so only released records are freed with it.
struct TxpimPkt : QUIC_TXPIM_PKT {
  TxpimPkt *prev, *next;
  QUIC_TXPIM_CHUNK *chunks;
  size_t num_chunks;
  size_t alloc_chunks;
  unsigned int chunks_need_sort : 1;
};

struct TxpimList {
  TxpimPkt *head, *tail;
  size_t num;
};

TxpimPkt *ex(QUIC_TXPIM_PKT *fpkt) { return static_cast<TxpimPkt *>(fpkt); }
const TxpimPkt *ex(const QUIC_TXPIM_PKT *fpkt) { return static_cast<const TxpimPkt *>(fpkt); }

}  // namespace

struct QUIC_TXPIM {
  TxpimList free_list;
  size_t in_use;
};

namespace {

// Capacities run 4, 6, 9, 14, ... 363, 512, so a small packet's log stays
// small and no record ever holds more than the limit.
size_t next_capacity(size_t cap) {
  if (cap == 0) return 4;
  const size_t grown = cap * 8 / 5;
  return grown < QUIC_TXPIM_MAX_CHUNKS ? grown : QUIC_TXPIM_MAX_CHUNKS;
}

// Orders by stream ID, then by start. It compares instead of subtracting because a difference
// might not fit the int result.
int txpim_chunk_compare(const void *a, const void *b) {
  const auto *x = static_cast<const QUIC_TXPIM_CHUNK *>(a);
  const auto *y = static_cast<const QUIC_TXPIM_CHUNK *>(b);
  if (x->stream_id != y->stream_id) return x->stream_id < y->stream_id ? -1 : 1;
  if (x->start != y->start) return x->start < y->start ? -1 : 1;
  return 0;
}

}  // namespace

QUIC_TXPIM *krvn_quic_txpim_new(void) { return static_cast<QUIC_TXPIM *>(KRVN_zalloc(sizeof(QUIC_TXPIM))); }

void krvn_quic_txpim_free(QUIC_TXPIM *txpim) {
  if (txpim == nullptr) return;
  for (TxpimPkt *p = txpim->free_list.head, *next; p != nullptr; p = next) {
    next = p->next;
    KRVN_free(p->chunks);
    KRVN_free(p);
  }
  txpim->free_list = TxpimList{};
  KRVN_free(txpim);
}

QUIC_TXPIM_PKT *krvn_quic_txpim_pkt_alloc(QUIC_TXPIM *txpim) {
  TxpimPkt *p = txpim->free_list.head;
  if (p == nullptr) {
    p = static_cast<TxpimPkt *>(KRVN_zalloc(sizeof(TxpimPkt)));
    if (p == nullptr) return nullptr;
    // A new record joins the free list first, so the unlink below serves new and reused records
    // alike.
    krvn_quic_dlist_push_tail(&txpim->free_list, p);
  }
  // The whole public part, the packet type too: the packetiser writes it
  // for every packet.
  *static_cast<QUIC_TXPIM_PKT *>(p) = QUIC_TXPIM_PKT{};
  p->num_chunks = 0;
  krvn_quic_dlist_unlink(&txpim->free_list, p);
  ++txpim->in_use;
  return p;
}

void krvn_quic_txpim_pkt_release(QUIC_TXPIM *txpim, QUIC_TXPIM_PKT *fpkt) {
  krvn_quic_dlist_push_tail(&txpim->free_list, ex(fpkt));
  --txpim->in_use;
}

void krvn_quic_txpim_pkt_add_cfq_item(QUIC_TXPIM_PKT *fpkt, QUIC_CFQ_ITEM *item) {
  item->pkt_prev = nullptr;
  // Items are pushed at the head, so following pkt_next visits the newest first.
  item->pkt_next = fpkt->retx_head;
  fpkt->retx_head = item;
}

void krvn_quic_txpim_pkt_clear_chunks(QUIC_TXPIM_PKT *fpkt) { ex(fpkt)->num_chunks = 0; }

int krvn_quic_txpim_pkt_append_chunk(QUIC_TXPIM_PKT *fpkt, const QUIC_TXPIM_CHUNK *chunk) {
  TxpimPkt *p = ex(fpkt);
  if (p->num_chunks == p->alloc_chunks) {
    const size_t cap = next_capacity(p->alloc_chunks);
    // At the limit next_capacity returns the same value again, so a full record refuses the chunk.
    if (cap == p->num_chunks) return 0;
    auto *grown = static_cast<QUIC_TXPIM_CHUNK *>(
        KRVN_realloc(p->chunks, static_cast<uint32_t>(cap * sizeof(QUIC_TXPIM_CHUNK))));
    // p->chunks is replaced only after success, so a failure leaves the record with its old array
    // and count.
    if (grown == nullptr) return 0;
    p->chunks = grown;
    p->alloc_chunks = cap;
  }
  p->chunks[p->num_chunks++] = *chunk;
  p->chunks_need_sort = 1;
  return 1;
}

// The result points into the record's own array: a later append may move it, and it is null if the
// record never held a chunk.
const QUIC_TXPIM_CHUNK *krvn_quic_txpim_pkt_get_chunks(QUIC_TXPIM_PKT *fpkt) {
  TxpimPkt *p = ex(fpkt);
  if (p->chunks_need_sort) {
    if (p->num_chunks > 1) std::qsort(p->chunks, p->num_chunks, sizeof(QUIC_TXPIM_CHUNK), txpim_chunk_compare);
    p->chunks_need_sort = 0;
  }
  return p->chunks;
}

size_t krvn_quic_txpim_pkt_get_num_chunks(const QUIC_TXPIM_PKT *fpkt) { return ex(fpkt)->num_chunks; }

size_t krvn_quic_txpim_get_in_use(const QUIC_TXPIM *txpim) { return txpim->in_use; }
