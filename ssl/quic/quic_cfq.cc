// The control frame queue.
//
// Every item is on exactly one of three lists, named by its state: new
// (kept in queue order), transmitted (in the order marked) and free.
#include "include/internal/quic_cfq.h"

#include "include/internal/quic_dlist.h"
#include "include/korvane/crypto.h"

namespace {

// Queues encoded control frames until they are sent, and keeps them afterwards in case they must
// be sent again. A frame enters the new list, moves to the transmitted list when marked sent, and
// returns to the new list if lost; release gives its buffer back and parks the item for reuse. The
// state field says which list an item is linked in, so both have to change together. Item memory
// goes back to the heap only when the whole queue is freed.
struct CfqItem : QUIC_CFQ_ITEM {
  CfqItem *prev, *next;
  // Borrowed from the caller until release, when free_cb is told that the queue is done with it.
  unsigned char *encoded;
  cfq_free_cb *free_cb;
  void *free_cb_arg;
  uint64_t frame_type;
  size_t encoded_len;
  uint32_t priority;
  uint32_t pn_space;
  uint32_t flags;
  int state;
};

struct CfqList {
  CfqItem *head, *tail;
  size_t num;
};

// The public item type is the base of CfqItem, so handles convert without a lookup. They must come
// from this queue.
CfqItem *ex(QUIC_CFQ_ITEM *item) { return static_cast<CfqItem *>(item); }
const CfqItem *ex(const QUIC_CFQ_ITEM *item) { return static_cast<const CfqItem *>(item); }

}  // namespace

struct QUIC_CFQ {
  CfqList new_list, tx_list, free_list;
};

namespace {

// Queue order: spaces lowest first, then priorities highest first.
int cfq_item_compare(const CfqItem *a, const CfqItem *b) {
  if (a->pn_space != b->pn_space) return a->pn_space < b->pn_space ? -1 : 1;
  if (a->priority != b->priority) return a->priority > b->priority ? -1 : 1;
  return 0;
}

// Before the first item not strictly ahead of it: among equals the item
// queued (or queued again) last goes first.
void cfq_list_insert_sorted(CfqList *l, CfqItem *item) {
  CfqItem *at = l->head;
  while (at != nullptr && cfq_item_compare(at, item) < 0) at = at->next;
  // With priorities 5 and 3 queued in one space, another 3 lands between them. If no item
  // qualifies, the new one goes after the tail.
  krvn_quic_dlist_insert_after(l, at != nullptr ? at->prev : l->tail, item);
}

CfqList *list_of(QUIC_CFQ *cfq, const CfqItem *item) {
  switch (item->state) {
    case QUIC_CFQ_STATE_NEW:
      return &cfq->new_list;
    case QUIC_CFQ_STATE_TX:
      return &cfq->tx_list;
    default:
      return &cfq->free_list;
  }
}

// Clearing free_cb ensures that the buffer is given back only once, even when the item is visited
// again on the free list. It does not move the item between lists.
void release_encoded(CfqItem *item) {
  if (item->free_cb != nullptr) item->free_cb(item->encoded, item->encoded_len, item->free_cb_arg);
  item->free_cb = nullptr;
  item->encoded = nullptr;
  item->encoded_len = 0;
  item->state = QUIC_CFQ_STATE_FREE;
}

void free_list_items(CfqList *l) {
  for (CfqItem *item = l->head, *next; item != nullptr; item = next) {
    next = item->next;
    release_encoded(item);
    KRVN_free(item);
  }
  *l = CfqList{};
}

const CfqItem *first_in_space(const CfqItem *item, uint32_t pn_space) {
  while (item != nullptr && item->pn_space != pn_space) item = item->next;
  return item;
}

}  // namespace

QUIC_CFQ *krvn_quic_cfq_new(void) { return static_cast<QUIC_CFQ *>(KRVN_zalloc(sizeof(QUIC_CFQ))); }

void krvn_quic_cfq_free(QUIC_CFQ *cfq) {
  if (cfq == nullptr) return;
  free_list_items(&cfq->new_list);
  free_list_items(&cfq->tx_list);
  free_list_items(&cfq->free_list);
  KRVN_free(cfq);
}

// Reuses a free item when there is one. Returns null if memory runs out; free_cb has then not been
// called, and the buffer is still the caller's.
QUIC_CFQ_ITEM *krvn_quic_cfq_add_frame(QUIC_CFQ *cfq, uint32_t priority, uint32_t pn_space, uint64_t frame_type,
                                       uint32_t flags, unsigned char *encoded, size_t encoded_len,
                                       cfq_free_cb *free_cb, void *free_cb_arg) {
  CfqItem *item = cfq->free_list.head;
  if (item == nullptr) {
    item = static_cast<CfqItem *>(KRVN_zalloc(sizeof(CfqItem)));
    if (item == nullptr) return nullptr;
    item->state = QUIC_CFQ_STATE_FREE;
    // A fresh item joins the free list first, so that both cases share the unlink below.
    krvn_quic_dlist_push_tail(&cfq->free_list, item);
  }
  item->priority = priority;
  item->pn_space = pn_space;
  item->frame_type = frame_type;
  item->flags = flags;
  item->encoded = encoded;
  item->encoded_len = encoded_len;
  item->free_cb = free_cb;
  item->free_cb_arg = free_cb_arg;
  krvn_quic_dlist_unlink(&cfq->free_list, item);
  item->state = QUIC_CFQ_STATE_NEW;
  cfq_list_insert_sorted(&cfq->new_list, item);
  return item;
}

// Has no effect unless the item is waiting to be sent, so marking twice does no harm.
void krvn_quic_cfq_mark_tx(QUIC_CFQ *cfq, QUIC_CFQ_ITEM *item) {
  CfqItem *i = ex(item);
  if (i->state != QUIC_CFQ_STATE_NEW) return;
  krvn_quic_dlist_unlink(&cfq->new_list, i);
  krvn_quic_dlist_push_tail(&cfq->tx_list, i);
  i->state = QUIC_CFQ_STATE_TX;
}

// Queues a lost frame again, optionally at a new priority. An unreliable frame is not worth
// repeating and is released instead, which ends the use of its handle.
void krvn_quic_cfq_mark_lost(QUIC_CFQ *cfq, QUIC_CFQ_ITEM *item, uint32_t priority) {
  CfqItem *i = ex(item);
  if (krvn_quic_cfq_item_is_unreliable(item)) {
    krvn_quic_cfq_release(cfq, item);
    return;
  }
  switch (i->state) {
    case QUIC_CFQ_STATE_NEW:
      // Staying put matters: inserting it again at the same priority would move it ahead of its
      // equals.
      if (priority == QUIC_CFQ_PRIORITY_KEEP || priority == i->priority) return;
      krvn_quic_dlist_unlink(&cfq->new_list, i);
      i->priority = priority;
      cfq_list_insert_sorted(&cfq->new_list, i);
      return;
    case QUIC_CFQ_STATE_TX:
      if (priority != QUIC_CFQ_PRIORITY_KEEP) i->priority = priority;
      krvn_quic_dlist_unlink(&cfq->tx_list, i);
      i->state = QUIC_CFQ_STATE_NEW;
      cfq_list_insert_sorted(&cfq->new_list, i);
      return;
    default:
      return;
  }
}

void krvn_quic_cfq_release(QUIC_CFQ *cfq, QUIC_CFQ_ITEM *item) {
  CfqItem *i = ex(item);
  if (i->state == QUIC_CFQ_STATE_FREE) return;
  // The list is found from the state, so this must come before release_encoded marks the item
  // free.
  krvn_quic_dlist_unlink(list_of(cfq, i), i);
  krvn_quic_dlist_push_tail(&cfq->free_list, i);
  release_encoded(i);
}

QUIC_CFQ_ITEM *krvn_quic_cfq_get_priority_head(const QUIC_CFQ *cfq, uint32_t pn_space) {
  return const_cast<CfqItem *>(first_in_space(cfq->new_list.head, pn_space));
}

// Fetch the next item before marking this one sent or releasing it. Those calls move it to another
// list, and its next pointer then leads elsewhere.
QUIC_CFQ_ITEM *krvn_quic_cfq_item_get_priority_next(const QUIC_CFQ_ITEM *item, uint32_t pn_space) {
  if (item == nullptr) return nullptr;
  return const_cast<CfqItem *>(first_in_space(ex(item)->next, pn_space));
}

uint64_t krvn_quic_cfq_item_get_frame_type(const QUIC_CFQ_ITEM *item) { return ex(item)->frame_type; }

const unsigned char *krvn_quic_cfq_item_get_encoded(const QUIC_CFQ_ITEM *item) { return ex(item)->encoded; }

size_t krvn_quic_cfq_item_get_encoded_len(const QUIC_CFQ_ITEM *item) { return ex(item)->encoded_len; }

int krvn_quic_cfq_item_get_state(const QUIC_CFQ_ITEM *item) { return ex(item)->state; }

uint32_t krvn_quic_cfq_item_get_pn_space(const QUIC_CFQ_ITEM *item) { return ex(item)->pn_space; }

int krvn_quic_cfq_item_is_unreliable(const QUIC_CFQ_ITEM *item) {
  return (ex(item)->flags & QUIC_CFQ_ITEM_FLAG_UNRELIABLE) != 0;
}
