// The doubly linked queues of the QUIC record layer: a list record with
// head, tail and count over elements that carry their own next and prev
// links. An element is on at most one list at a time.
#ifndef QUORIX_INCLUDE_INTERNAL_QUIC_DLIST_H
#define QUORIX_INCLUDE_INTERNAL_QUIC_DLIST_H

#include <cstddef>
#include <cstdint>

#include "include/korvane/crypto.h"

template <class L, class T>
void krvn_quic_dlist_unlink(L *l, T *e) {
  (e->prev != nullptr ? e->prev->next : l->head) = e->next;
  (e->next != nullptr ? e->next->prev : l->tail) = e->prev;
  e->next = e->prev = nullptr;
  --l->num;
}

// Links e after `after`, or at the head when `after` is null.
template <class L, class T>
void krvn_quic_dlist_insert_after(L *l, T *after, T *e) {
  e->prev = after;
  e->next = after != nullptr ? after->next : l->head;
  (e->next != nullptr ? e->next->prev : l->tail) = e;
  (after != nullptr ? after->next : l->head) = e;
  ++l->num;
}

template <class L, class T>
void krvn_quic_dlist_push_tail(L *l, T *e) {
  krvn_quic_dlist_insert_after(l, l->tail, e);
}

// Frees every element of a list of single allocations.
template <class L>
void krvn_quic_dlist_free(L *l) {
  for (auto *e = l->head, *next = e; e != nullptr; e = next) {
    next = e->next;
    KRVN_free(e);
  }
  *l = L{};
}

// The size of one allocation holding a T followed by n bytes, or 0 when
// it would not fit the target's 32-bit size (refused on every host alike).
template <class T>
size_t krvn_quic_dlist_elem_size(size_t n) {
  if (n > UINT32_MAX - sizeof(T)) return 0;
  return sizeof(T) + n;
}

#endif
