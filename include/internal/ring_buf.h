// A byte ring addressed by 64-bit stream offsets: the byte of offset o,
// ctail_offset <= o < head_offset, is at position o modulo alloc. The
// stream buffers keep a window of a stream in it: the sender appends and
// pops what was acknowledged, the receiver writes at any offset and pops
// what was read. Offsets stay at or below 2^62, the largest stream offset.
// A zeroed record is an empty ring of size 0.
//
// Positions and sizes are 32 bits on the target while offsets are 64, so
// every position is taken from the whole offset, never a truncated one.
#ifndef QUORIX_INCLUDE_INTERNAL_RING_BUF_H
#define QUORIX_INCLUDE_INTERNAL_RING_BUF_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "include/korvane/crypto.h"

struct RING_BUF {
  unsigned char *start;  // owned
  size_t alloc;
  uint64_t head_offset;   // one past the newest byte
  uint64_t ctail_offset;  // the oldest byte still held
};

inline constexpr uint64_t KRVN_RING_BUF_MAX_OFFSET = uint64_t{1} << 62;

inline uint64_t ring_buf_used(const RING_BUF *r) { return r->head_offset - r->ctail_offset; }
inline uint64_t ring_buf_avail(const RING_BUF *r) { return r->alloc - ring_buf_used(r); }

inline size_t ring_buf_pos_(size_t alloc, uint64_t offset) { return static_cast<size_t>(offset % alloc); }

// Copies len bytes (len <= alloc) to the positions of offset onwards,
// wrapping once at the end of the storage.
inline void ring_buf_copy_in_(unsigned char *dst, size_t alloc, uint64_t offset, const unsigned char *src,
                              size_t len) {
  if (len == 0) return;
  const size_t pos = ring_buf_pos_(alloc, offset);
  const size_t first = len < alloc - pos ? len : alloc - pos;
  std::memcpy(dst + pos, src, first);
  if (len > first) std::memcpy(dst, src + first, len - first);
}

// Zeroes the held bytes of offsets [from, to).
inline void ring_buf_wipe_(RING_BUF *r, uint64_t from, uint64_t to) {
  if (r->alloc == 0 || to <= from) return;
  const size_t pos = ring_buf_pos_(r->alloc, from);
  const size_t len = static_cast<size_t>(to - from);
  const size_t first = len < r->alloc - pos ? len : r->alloc - pos;
  KORVANE_cleanse(r->start + pos, first);
  if (len > first) KORVANE_cleanse(r->start, len - first);
}

inline void ring_buf_destroy(RING_BUF *r, int cleanse) {
  if (cleanse && r->start != nullptr) KORVANE_cleanse(r->start, r->alloc);
  KRVN_free(r->start);
  r->start = nullptr;
  r->alloc = 0;
}

// Appends what fits; the bytes taken.
inline size_t ring_buf_push(RING_BUF *r, const unsigned char *data, size_t len) {
  uint64_t take = ring_buf_avail(r);
  if (take > KRVN_RING_BUF_MAX_OFFSET - r->head_offset) take = KRVN_RING_BUF_MAX_OFFSET - r->head_offset;
  if (take > len) take = len;
  if (take == 0) return 0;
  ring_buf_copy_in_(r->start, r->alloc, r->head_offset, data, static_cast<size_t>(take));
  r->head_offset += take;
  return static_cast<size_t>(take);
}

// Writes at any offset of the window [ctail_offset, ctail_offset + alloc);
// head_offset follows the end of what was written.
inline int ring_buf_write_at(RING_BUF *r, uint64_t offset, const unsigned char *data, size_t len) {
  if (offset < r->ctail_offset) return 0;
  if (len > UINT64_MAX - offset || offset + len > r->ctail_offset + r->alloc) return 0;
  if (len > KRVN_RING_BUF_MAX_OFFSET - r->head_offset) return 0;
  if (len == 0) return 1;
  ring_buf_copy_in_(r->start, r->alloc, offset, data, len);
  if (offset + len > r->head_offset) r->head_offset = offset + len;
  return 1;
}

// The held bytes from offset up to the end of the storage or head_offset,
// whichever comes first (none at head_offset).
inline int ring_buf_get_buf_at(const RING_BUF *r, uint64_t offset, const unsigned char **buf, size_t *len) {
  if (offset < r->ctail_offset || offset > r->head_offset) return 0;
  if (r->alloc == 0) {
    *buf = r->start;
    *len = 0;
    return 1;
  }
  const size_t pos = ring_buf_pos_(r->alloc, offset);
  const uint64_t held = r->head_offset - offset;
  *buf = r->start + pos;
  *len = held < r->alloc - pos ? static_cast<size_t>(held) : r->alloc - pos;
  return 1;
}

// The position of a held byte and the room from there to the end of the
// storage, which head_offset does not limit: the caller does.
inline void *ring_buf_get_ptr(const RING_BUF *r, uint64_t offset, size_t *max_len) {
  if (offset < r->ctail_offset || offset >= r->head_offset) return nullptr;
  const size_t pos = ring_buf_pos_(r->alloc, offset);
  *max_len = r->alloc - pos;
  return r->start + pos;
}

// Drops the bytes through offset end (inclusive); start must not lie above
// the tail. head_offset follows a tail that passes it. A range that ends
// below the tail drops nothing: the tail never moves back over bytes that
// are gone.
inline void ring_buf_cpop_range(RING_BUF *r, uint64_t start, uint64_t end, int cleanse) {
  if (start > r->ctail_offset || end >= KRVN_RING_BUF_MAX_OFFSET || end + 1 <= r->ctail_offset) return;
  if (cleanse) ring_buf_wipe_(r, r->ctail_offset, end + 1 < r->head_offset ? end + 1 : r->head_offset);
  r->ctail_offset = end + 1;
  if (r->head_offset < r->ctail_offset) r->head_offset = r->ctail_offset;
}

// Moves the held bytes into storage of new_alloc bytes, each at its offset
// modulo the new size; the ring is left as it was on failure.
inline int ring_buf_resize(RING_BUF *r, size_t new_alloc, int cleanse) {
  if (new_alloc == r->alloc) return 1;
  if (new_alloc < ring_buf_used(r)) return 0;
  auto *fresh = static_cast<unsigned char *>(KRVN_malloc(new_alloc));
  if (fresh == nullptr) return 0;
  uint64_t offset = r->ctail_offset;
  while (offset < r->head_offset) {
    const unsigned char *piece = nullptr;
    size_t len = 0;
    if (!ring_buf_get_buf_at(r, offset, &piece, &len) || len == 0) {
      KRVN_free(fresh);
      return 0;
    }
    ring_buf_copy_in_(fresh, new_alloc, offset, piece, len);
    offset += len;
  }
  ring_buf_destroy(r, cleanse);
  r->start = fresh;
  r->alloc = new_alloc;
  return 1;
}

#endif
