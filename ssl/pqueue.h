// A small queue of items kept in order of an 8-byte key compared bytewise,
// each key at most once: what DTLS keeps of records and handshake messages
// that arrived before their turn, handed out lowest key first.
#ifndef QUORIX_SSL_PQUEUE_H
#define QUORIX_SSL_PQUEUE_H

#include <cstddef>

struct pitem {
  unsigned char priority[8];
  void *data;
  pitem *next;
};

typedef pitem *piterator;
typedef struct pqueue_st pqueue;

extern "C" {

// The item is the caller's until it is inserted; null when memory runs out.
pitem *pitem_new(const unsigned char *prio64be, void *data);
void pitem_free(pitem *item);

pqueue *pqueue_new(void);
// The queue must be empty: its items and their data are the caller's.
void pqueue_free(pqueue *pq);

// The item, or null (and the queue unchanged) when its key is present.
pitem *pqueue_insert(pqueue *pq, pitem *item);
pitem *pqueue_peek(pqueue *pq);
pitem *pqueue_pop(pqueue *pq);
pitem *pqueue_find(pqueue *pq, const unsigned char *prio64be);
piterator pqueue_iterator(pqueue *pq);
// The item the iterator stands on, moving it to the next; null at the end.
pitem *pqueue_next(piterator *iter);
size_t pqueue_size(pqueue *pq);

}  // extern "C"

#endif
