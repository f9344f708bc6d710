// The byte ring of the in-memory datagram streams. Each push or pop moves
// at most one contiguous run, so a caller copies in runs and never has to
// split a copy at the end of the buffer itself.
#ifndef QUORIX_CRYPTO_BIO_DGRAM_RING_H
#define QUORIX_CRYPTO_BIO_DGRAM_RING_H

#include <cstdint>

namespace krvn::bio {

struct DgramRing {
  unsigned char *start;  // null until allocated
  uint32_t length;
  uint32_t count;  // bytes stored
  uint32_t head;   // where the next byte goes
  uint32_t tail;   // the next byte to read
};

// A fresh buffer of n bytes, empty; false when memory ran out (the ring is
// then left without a buffer).
bool ring_init(DgramRing *r, uint32_t n);
void ring_destroy(DgramRing *r);
void ring_clear(DgramRing *r);
// Grows or shrinks the buffer to n bytes keeping what is stored in ring
// order; shrinking a ring that holds data fails.
bool ring_resize(DgramRing *r, uint32_t n);

// The contiguous run that a push can fill at the head, and that a pop can
// take at the tail.
uint32_t ring_push_run(const DgramRing *r, unsigned char **at);
uint32_t ring_pop_run(const DgramRing *r, unsigned char **at);
// Commit n bytes of the current run; more than the run holds is ignored.
void ring_push_commit(DgramRing *r, uint32_t n);
void ring_pop_commit(DgramRing *r, uint32_t n);

// Pops up to n bytes into out (null: the bytes are dropped), run by run;
// the number popped.
uint32_t ring_pop(DgramRing *r, unsigned char *out, uint32_t n);
// Where the stored bytes end when count bytes follow the tail: the head a
// ring had before bytes were pushed, wherever growth moved the tail since.
void ring_set_count(DgramRing *r, uint32_t count);

}  // namespace krvn::bio

#endif
