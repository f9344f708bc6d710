// The send stream buffer.
#include "include/internal/quic_sstream.h"

#include "include/korvane/crypto.h"

// Returns null on any allocation failure. A zero init_buf_size skips the resize and leaves the
// ring without storage until krvn_quic_sstream_set_buffer_size gives it some.
QUIC_SSTREAM *krvn_quic_sstream_new(size_t init_buf_size) {
  auto *qss = static_cast<QUIC_SSTREAM *>(KRVN_zalloc(sizeof(QUIC_SSTREAM)));
  if (qss == nullptr) return nullptr;
  krvn_uint_set_init(&qss->new_set);
  krvn_uint_set_init(&qss->acked_set);
  if (init_buf_size > 0 && !ring_buf_resize(&qss->ring, init_buf_size, 0)) {
    KRVN_free(qss);
    return nullptr;
  }
  return qss;
}

void krvn_quic_sstream_free(QUIC_SSTREAM *qss) {
  if (qss == nullptr) return;
  krvn_uint_set_destroy(&qss->new_set);
  krvn_uint_set_destroy(&qss->acked_set);
  ring_buf_destroy(&qss->ring, qss->cleanse);
  KRVN_free(qss);
}

// Succeeds even when the ring takes only part of the data, or none of it, so callers must read
// *consumed and offer the rest again later. It fails once the final size is fixed, since the head
// offset then stands for that size.
int krvn_quic_sstream_append(QUIC_SSTREAM *qss, const unsigned char *buf, size_t buf_len, size_t *consumed) {
  *consumed = 0;
  if (qss->have_final_size) return 0;
  const uint64_t old_head = qss->ring.head_offset;
  size_t pushed = 0;
  // One push may take less than was offered, so keep pushing until the input ends or the ring
  // accepts nothing.
  while (pushed < buf_len) {
    size_t n = ring_buf_push(&qss->ring, buf + pushed, buf_len - pushed);
    if (n == 0) break;
    pushed += n;
  }
  if (pushed > 0) {
    // Ranges include both ends: with the head at 100, pushing 20 bytes records 100 to 119. An
    // empty push has no such form, hence the guard above.
    const UINT_RANGE r{old_head, old_head + pushed - 1};
    if (!krvn_uint_set_insert(&qss->new_set, &r)) {
      // Bytes missing from new_set would never be sent, so the head moves back and *consumed stays
      // 0.
      qss->ring.head_offset = old_head;
      return 0;
    }
  }
  *consumed = pushed;
  return 1;
}

void krvn_quic_sstream_fin(QUIC_SSTREAM *qss) { qss->have_final_size = 1; }

int krvn_quic_sstream_get_final_size(QUIC_SSTREAM *qss, uint64_t *final_size) {
  if (!qss->have_final_size) return 0;
  if (final_size != nullptr) *final_size = qss->ring.head_offset;
  return 1;
}

uint64_t krvn_quic_sstream_get_cur_size(QUIC_SSTREAM *qss) { return qss->ring.head_offset; }

// Describes the pending range number skip without changing any state; the range stays pending
// until krvn_quic_sstream_mark_transmitted removes it. The iov entries point into the ring's own
// storage, so they hold only while those bytes stay buffered. On entry *num_iov is the capacity,
// on success the number used.
int krvn_quic_sstream_get_stream_frame(QUIC_SSTREAM *qss, size_t skip, KRVN_QUIC_FRAME_STREAM *hdr,
                                       QUIC_QTX_IOVEC *iov, size_t *num_iov) {
  if (*num_iov < 2) return 0;
  const UINT_SET_ITEM *item = qss->new_set.first;
  for (size_t i = 0; i < skip && item != nullptr; ++i) item = item->next;
  const RING_BUF &ring = qss->ring;
  if (item == nullptr) {
    // Past the last pending range, all that can remain is an empty frame carrying the end of the
    // stream, offered until it is marked as sent.
    if (!qss->have_final_size || qss->sent_final_size) return 0;
    hdr->offset = ring.head_offset;
    hdr->len = 0;
    hdr->is_fin = 1;
    *num_iov = 0;
    return 1;
  }
  const UINT_RANGE r = item->range;
  if (r.start > ring.head_offset || r.start < ring.ctail_offset) return 0;
  // The ring wraps once, so the range comes in at most two pieces.
  uint64_t at = r.start;
  size_t used = 0;
  while (at <= r.end && used < *num_iov) {
    const unsigned char *piece = nullptr;
    size_t len = 0;
    if (!ring_buf_get_buf_at(&ring, at, &piece, &len)) return 0;
    if (len == 0) break;
    // Trims the piece to the inclusive end: at 10 with the range ending at 14, a piece of 8 bytes
    // becomes 5.
    if (len - 1 > r.end - at) len = static_cast<size_t>(r.end - at + 1);
    iov[used++] = {piece, len};
    at += len;
  }
  hdr->offset = r.start;
  hdr->len = at - r.start;
  // Only a frame reaching the very last appended byte may carry the end marker.
  hdr->is_fin = qss->have_final_size && at == ring.head_offset;
  *num_iov = used;
  return 1;
}

int krvn_quic_sstream_has_pending(QUIC_SSTREAM *qss) {
  KRVN_QUIC_FRAME_STREAM hdr;
  QUIC_QTX_IOVEC iov[2];
  size_t num_iov = 2;
  return krvn_quic_sstream_get_stream_frame(qss, 0, &hdr, iov, &num_iov);
}

int krvn_quic_sstream_mark_transmitted(QUIC_SSTREAM *qss, uint64_t start, uint64_t end) {
  const UINT_RANGE r{start, end};
  return krvn_uint_set_remove(&qss->new_set, &r);
}

int krvn_quic_sstream_mark_transmitted_fin(QUIC_SSTREAM *qss, uint64_t final_size) {
  if (!qss->have_final_size || final_size != qss->ring.head_offset) return 0;
  qss->sent_final_size = 1;
  return 1;
}

int krvn_quic_sstream_mark_lost(QUIC_SSTREAM *qss, uint64_t start, uint64_t end) {
  const UINT_RANGE r{start, end};
  return krvn_uint_set_insert(&qss->new_set, &r);
}

// Makes the end marker due again, unless its receipt was already acknowledged.
int krvn_quic_sstream_mark_lost_fin(QUIC_SSTREAM *qss) {
  if (qss->acked_final_size) return 0;
  qss->sent_final_size = 0;
  return 1;
}

int krvn_quic_sstream_mark_acked(QUIC_SSTREAM *qss, uint64_t start, uint64_t end) {
  const UINT_RANGE r{start, end};
  if (!krvn_uint_set_insert(&qss->acked_set, &r)) return 0;
  // Storage is released only from the tail up. With the tail at 0, acknowledging 10 to 19 is
  // recorded but frees nothing until the bytes before it are acknowledged too.
  const UINT_RANGE &low = qss->acked_set.first->range;
  if (low.start <= qss->ring.ctail_offset && low.end < KRVN_RING_BUF_MAX_OFFSET)
    ring_buf_cpop_range(&qss->ring, low.start, low.end, qss->cleanse);
  return 1;
}

int krvn_quic_sstream_mark_acked_fin(QUIC_SSTREAM *qss) {
  if (!qss->have_final_size) return 0;
  qss->acked_final_size = 1;
  return 1;
}

// A stream with no final size can also qualify, on its bytes alone. After 100 appended bytes, the
// acknowledged set must be the single range 0 to 99.
int krvn_quic_sstream_is_totally_acked(QUIC_SSTREAM *qss) {
  if (qss->have_final_size && !qss->acked_final_size) return 0;
  const uint64_t appended = qss->ring.head_offset;
  if (appended == 0) return 1;
  const UINT_SET &acked = qss->acked_set;
  return acked.num_items == 1 && acked.first->range.start == 0 && acked.first->range.end == appended - 1;
}

int krvn_quic_sstream_set_buffer_size(QUIC_SSTREAM *qss, size_t num_bytes) {
  return ring_buf_resize(&qss->ring, num_bytes, qss->cleanse);
}

size_t krvn_quic_sstream_get_buffer_size(QUIC_SSTREAM *qss) { return qss->ring.alloc; }

size_t krvn_quic_sstream_get_buffer_used(QUIC_SSTREAM *qss) { return static_cast<size_t>(ring_buf_used(&qss->ring)); }

size_t krvn_quic_sstream_get_buffer_avail(QUIC_SSTREAM *qss) {
  return static_cast<size_t>(ring_buf_avail(&qss->ring));
}

void krvn_quic_sstream_set_cleanse(QUIC_SSTREAM *qss, int cleanse) { qss->cleanse = cleanse != 0; }

// Cuts the pieces to len bytes in total: lengths 8 and 6 with len 10 become 8 and 2. Later pieces
// may drop to zero length but stay in the array, and the frame header is left to the caller.
void krvn_quic_sstream_adjust_iov(size_t len, QUIC_QTX_IOVEC *iov, size_t num_iov) {
  size_t left = len;
  for (size_t i = 0; i < num_iov; ++i) {
    if (iov[i].buf_len > left) iov[i].buf_len = left;
    left -= iov[i].buf_len;
  }
}
