// The ordered queue: a singly linked list sorted by key. DTLS keeps a
// hundred items at most, so a walk per insertion costs less than a tree.
#include "ssl/pqueue.h"

#include <cstring>

#include "include/korvane/crypto.h"

// A sorted list and its length. Items belong to the callers and are linked in place, so inserting
// allocates nothing; insert and pop are the places where count changes, and both must keep it in
// step with the links.
struct pqueue_st {
  pitem *items;
  size_t count;
};

namespace {

// For big-endian keys the byte order is the numeric order: 255 (00 ff) sorts before 256 (01 00). A
// little-endian key would be misplaced.
int compare(const unsigned char *a, const unsigned char *b) { return std::memcmp(a, b, sizeof(pitem::priority)); }

}  // namespace

extern "C" {

// The key is copied, but data is kept as a bare pointer, which pitem_free does not release.
pitem *pitem_new(const unsigned char *prio64be, void *data) {
  pitem *item = static_cast<pitem *>(CRYPTO_malloc(sizeof(pitem), KRVN_FILE, __LINE__));
  if (item == nullptr) return nullptr;
  std::memcpy(item->priority, prio64be, sizeof(item->priority));
  item->data = data;
  item->next = nullptr;
  return item;
}

void pitem_free(pitem *item) { CRYPTO_free(item, KRVN_FILE, __LINE__); }

// Zeroed memory is already a valid empty queue.
pqueue *pqueue_new(void) { return static_cast<pqueue *>(CRYPTO_zalloc(sizeof(pqueue), KRVN_FILE, __LINE__)); }

void pqueue_free(pqueue *pq) { CRYPTO_free(pq, KRVN_FILE, __LINE__); }

pitem *pqueue_insert(pqueue *pq, pitem *item) {
  // Walks the links rather than the items, so the head needs no special case. Inserting 2 into 1,
  // 3 stops at the link that leads to 3.
  pitem **at = &pq->items;
  while (*at != nullptr) {
    const int c = compare((*at)->priority, item->priority);
    if (c == 0) return nullptr;
    if (c > 0) break;
    at = &(*at)->next;
  }
  item->next = *at;
  *at = item;
  ++pq->count;
  return item;
}

pitem *pqueue_peek(pqueue *pq) { return pq->items; }

pitem *pqueue_pop(pqueue *pq) {
  pitem *item = pq->items;
  if (item == nullptr) return nullptr;
  pq->items = item->next;
  // A popped item must not keep pointing into the queue.
  item->next = nullptr;
  --pq->count;
  return item;
}

pitem *pqueue_find(pqueue *pq, const unsigned char *prio64be) {
  for (pitem *p = pq->items; p != nullptr; p = p->next) {
    const int c = compare(p->priority, prio64be);
    if (c == 0) return p;
    // The list is sorted, so a larger key proves that the wanted one is absent.
    if (c > 0) break;
  }
  return nullptr;
}

// The iterator is just a pointer to the next item due, so that item must not be freed while the
// walk goes on.
piterator pqueue_iterator(pqueue *pq) { return pq->items; }

pitem *pqueue_next(piterator *iter) {
  if (iter == nullptr || *iter == nullptr) return nullptr;
  pitem *item = *iter;
  *iter = item->next;
  return item;
}

size_t pqueue_size(pqueue *pq) { return pq->count; }

}  // extern "C"
