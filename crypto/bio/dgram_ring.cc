// The byte ring of the in-memory datagram streams.

#include "crypto/bio/dgram_ring.h"

#include <cstring>

#include "include/korvane/crypto.h"

namespace krvn::bio {

// Bytes are pushed at head and popped at tail; count tells full from empty when the two are equal.
// After a failed allocation length is 0, so both run functions offer nothing.
bool ring_init(DgramRing *r, uint32_t n) {
  r->start = static_cast<unsigned char *>(KRVN_malloc(n));
  r->length = r->start != nullptr ? n : 0;
  r->count = 0;
  r->head = 0;
  r->tail = 0;
  return r->start != nullptr;
}

void ring_destroy(DgramRing *r) {
  KRVN_free(r->start);
  r->start = nullptr;
  r->length = 0;
  ring_clear(r);
}

void ring_clear(DgramRing *r) {
  r->count = 0;
  r->head = 0;
  r->tail = 0;
}

// Growing keeps the stored bytes in order; shrinking is refused unless the ring is empty.
bool ring_resize(DgramRing *r, uint32_t n) {
  if (r->start == nullptr) return ring_init(r, n);
  if (n == r->length) return true;
  if (n < r->length && r->count > 0) return false;
  // Held in a separate pointer, so a failure leaves the old block and its contents in use.
  auto *grown = static_cast<unsigned char *>(KRVN_realloc(r->start, n));
  if (grown == nullptr) return false;
  const uint32_t old_length = r->length;
  r->start = grown;
  r->length = n;
  if (r->count == 0) {
    r->head = 0;
    r->tail = 0;
  } else if (r->head <= r->tail) {
    // The stored bytes wrap: the part from the tail to the old end moves to
    // the new end, so that they stay in ring order.
    const uint32_t growth = n - old_length;
    // Growing 8 to 12 with tail 6 and head 2 moves bytes 6 and 7 to 10 and 11 and leaves 2 to 9
    // free. The ranges can overlap, hence memmove.
    std::memmove(grown + r->tail + growth, grown + r->tail, old_length - r->tail);
    r->tail += growth;
  }
  return true;
}

uint32_t ring_push_run(const DgramRing *r, unsigned char **at) {
  const uint32_t to_end = r->length - r->head;
  const uint32_t free_bytes = r->length - r->count;
  *at = r->start + r->head;
  return to_end < free_bytes ? to_end : free_bytes;
}

uint32_t ring_pop_run(const DgramRing *r, unsigned char **at) {
  const uint32_t to_end = r->length - r->tail;
  *at = r->start + r->tail;
  return to_end < r->count ? to_end : r->count;
}

// n must fit the run that ring_push_run offers; a larger value changes nothing.
void ring_push_commit(DgramRing *r, uint32_t n) {
  unsigned char *at;
  if (n > ring_push_run(r, &at)) return;
  r->head += n;
  if (r->head == r->length) r->head = 0;
  r->count += n;
}

void ring_pop_commit(DgramRing *r, uint32_t n) {
  unsigned char *at;
  if (n > ring_pop_run(r, &at)) return;
  r->tail += n;
  if (r->tail == r->length) r->tail = 0;
  r->count -= n;
}

// Loops because wrapped bytes come as two runs. A null out discards them, and the result is short
// if the ring empties first.
uint32_t ring_pop(DgramRing *r, unsigned char *out, uint32_t n) {
  uint32_t done = 0;
  while (done < n) {
    unsigned char *at;
    uint32_t run = ring_pop_run(r, &at);
    if (run == 0) break;
    if (run > n - done) run = n - done;
    if (out != nullptr) std::memcpy(out + done, at, run);
    ring_pop_commit(r, run);
    done += run;
  }
  return done;
}

// Recomputes head from tail: with length 8, tail 6 and count 5, head is 11 % 8 = 3. count must not
// exceed length.
void ring_set_count(DgramRing *r, uint32_t count) {
  r->count = count;
  r->head = r->length == 0 ? 0 : static_cast<uint32_t>((uint64_t{r->tail} + count) % r->length);
}

}  // namespace krvn::bio
