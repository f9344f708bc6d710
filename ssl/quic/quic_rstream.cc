// The receive stream buffer.
#include "include/internal/quic_rstream.h"

#include <cstring>

#include "include/internal/err.h"
#include "include/internal/quic_dlist.h"
#include "include/korvane/crypto.h"

namespace {

uint64_t range_len(const SFRAME_RANGE &r) { return r.end - r.start; }

// Wipes the item's bytes when asked and gives its packet back.
void item_release(SFRAME_LIST *fl, SFRAME_ITEM *it) {
  // An item with null data has its bytes in the ring buffer, so there is nothing to wipe here.
  // Otherwise the wipe writes into the packet's own memory and must precede the release.
  if (it->data != nullptr && fl->cleanse)
    KORVANE_cleanse(const_cast<unsigned char *>(it->data), static_cast<size_t>(range_len(it->range)));
  krvn_qrx_pkt_release(it->pkt);
  it->pkt = nullptr;
  it->data = nullptr;
}

void item_remove(SFRAME_LIST *fl, SFRAME_ITEM *it) {
  item_release(fl, it);
  krvn_quic_dlist_unlink(fl, it);
  KRVN_free(it);
}

// Stores [r.start, r.end) unless it is consumed or covered already.
int insert_frame(SFRAME_LIST *fl, SFRAME_RANGE r, KRVN_QRX_PKT *pkt, const unsigned char *data) {
  // A late copy of bytes that were read already counts as success, since nothing is missing.
  if (r.end <= fl->offset) return 1;
  // The lent head's bytes must outlive the loan: a frame reaching over it
  // keeps only its part beyond the head.
  if (fl->head_locked && r.start <= fl->head->range.start) {
    // Example: with [100, 200) lent, a frame [50, 300) is stored as [200, 300), and its data
    // pointer moves on by 150.
    if (r.end <= fl->head->range.end) return 1;
    data += static_cast<size_t>(fl->head->range.end - r.start);
    r.start = fl->head->range.end;
  }
  // Frames mostly arrive in order, so the search starts at the end.
  SFRAME_ITEM *prev = fl->tail;
  while (prev != nullptr && prev->range.start >= r.start) prev = prev->prev;
  // Together with the removal below, this keeps both starts and ends strictly rising along the
  // list. Neighbours may still overlap; sframe_list_lookup skips the shared bytes.
  if (prev != nullptr && prev->range.end >= r.end) return 1;
  SFRAME_ITEM *next = prev != nullptr ? prev->next : fl->head;
  // Items from next up to after lie wholly inside the new frame and become redundant.
  SFRAME_ITEM *after = next;
  while (after != nullptr && after->range.end <= r.end) after = after->next;
  // Covered by prev and the first item it does not cover. An item that
  // starts where the frame starts covers it on its own.
  const uint64_t gap = prev != nullptr && prev->range.end > r.start ? prev->range.end : r.start;
  // With [0, 100) and [90, 300) held, a frame [80, 200) has its gap at 100 and is covered. Were
  // the second item [150, 300), the bytes 100 to 149 would be new and the frame would be stored.
  const bool covered = after != nullptr && after->range.start <= gap;
  SFRAME_ITEM *it = nullptr;
  if (!covered) {
    // Allocated before anything is removed, so a failure leaves the list as it was.
    it = static_cast<SFRAME_ITEM *>(KRVN_malloc(sizeof(SFRAME_ITEM)));
    if (it == nullptr) return 0;
    *it = SFRAME_ITEM{nullptr, nullptr, r, pkt, data};
  }
  while (next != after) {
    SFRAME_ITEM *gone = next;
    next = next->next;
    item_remove(fl, gone);
  }
  if (it == nullptr) return 1;
  // The list takes its own reference only for a frame it keeps, as the data pointer leads into the
  // packet.
  if (pkt != nullptr) krvn_qrx_pkt_up_ref(pkt);
  krvn_quic_dlist_insert_after(fl, prev, it);
  return 1;
}

// Copies n held bytes of the ring from offset on, in at most two pieces.
int ring_copy_out(const RING_BUF *r, uint64_t offset, unsigned char *dst, size_t n) {
  while (n > 0) {
    const unsigned char *piece = nullptr;
    size_t len = 0;
    if (!ring_buf_get_buf_at(r, offset, &piece, &len) || len == 0) return 0;
    if (len > n) len = n;
    std::memcpy(dst, piece, len);
    dst += len;
    offset += len;
    n -= len;
  }
  return 1;
}

int ring_write_at(uint64_t offset, const unsigned char *buf, size_t buf_len, void *cb_arg) {
  return ring_buf_write_at(static_cast<RING_BUF *>(cb_arg), offset, buf, buf_len);
}

// After the reader consumed num_bytes: the ring follows the list's offset
// and the flow controller hears of them.
int consumed(QUIC_RSTREAM *qrs, uint64_t num_bytes) {
  const uint64_t offset = qrs->fl.offset;
  // The popped range includes its last byte, hence offset - 1. The test avoids an empty range when
  // the ring has nothing below the offset.
  if (offset > qrs->rbuf.ctail_offset)
    ring_buf_cpop_range(&qrs->rbuf, qrs->rbuf.ctail_offset, offset - 1, qrs->fl.cleanse);
  if (qrs->rxfc == nullptr || num_bytes == 0) return 1;
  KRVN_RTT_INFO rtt{};
  // Without statistics the smoothed RTT is passed as zero.
  if (qrs->statm != nullptr) krvn_statm_get_rtt_info(qrs->statm, &rtt);
  return krvn_quic_recv_fc_on_retire(qrs->rxfc, num_bytes, rtt.smoothed_rtt);
}

// Copies contiguous bytes from the reading offset until buf is full or a gap comes. With drop the
// bytes are consumed and the flow controller is told; without it the stream stays unchanged.
int read_internal(QUIC_RSTREAM *qrs, unsigned char *buf, size_t size, size_t *readbytes, int *fin, bool drop) {
  SFRAME_ITEM *iter = nullptr;
  SFRAME_RANGE r{};
  const unsigned char *data = nullptr;
  int f = 0;
  size_t got = 0;
  while (sframe_list_lookup(&qrs->fl, &iter, &r, &data, &f)) {
    uint64_t n = range_len(r);
    if (n > size - got) {
      n = size - got;
      // The item is cut short, so the end of the stream is not reached even if this is the last
      // item.
      f = 0;
    }
    if (n == 0) break;
    if (data != nullptr)
      std::memcpy(buf + got, data, static_cast<size_t>(n));
    else if (!ring_copy_out(&qrs->rbuf, r.start, buf + got, static_cast<size_t>(n)))
      return 0;
    got += static_cast<size_t>(n);
    if (got == size) break;
  }
  if (drop) {
    if (!krvn_sframe_list_drop_frames(&qrs->fl, qrs->fl.offset + got)) return 0;
    if (!consumed(qrs, got)) return 0;
  }
  *readbytes = got;
  *fin = f;
  return 1;
}

}  // namespace

void krvn_sframe_list_init(SFRAME_LIST *fl) { *fl = SFRAME_LIST{}; }

void krvn_sframe_list_destroy(SFRAME_LIST *fl) {
  while (fl->head != nullptr) item_remove(fl, fl->head);
  // The setting survives the reset because krvn_quic_rstream_free still needs it for the ring.
  const unsigned char cleanse = fl->cleanse;
  *fl = SFRAME_LIST{};
  fl->cleanse = cleanse;
}

int krvn_sframe_list_insert(SFRAME_LIST *fl, const SFRAME_RANGE *range, KRVN_QRX_PKT *pkt,
                            const unsigned char *data, int fin) {
  if (!insert_frame(fl, *range, pkt, data)) return 0;
  // Set even if the frame's bytes were all held already, since a repeated frame can be the first
  // to carry the end mark.
  if (fin) fl->fin = 1;
  return 1;
}

int sframe_list_lookup(SFRAME_LIST *fl, SFRAME_ITEM **iter, SFRAME_RANGE *range, const unsigned char **data,
                       int *fin) {
  // Reading goes on where the previous item ended, so overlapping bytes come up once: after [0,
  // 100), an item [80, 150) yields [100, 150).
  const uint64_t from = *iter == nullptr ? fl->offset : (*iter)->range.end;
  SFRAME_ITEM *it = *iter == nullptr ? fl->head : (*iter)->next;
  // A gap ends the walk. The end mark is reported only when no item is left, so a missing piece in
  // the middle hides it.
  if (it == nullptr || from < it->range.start || from >= it->range.end) {
    *range = SFRAME_RANGE{from, from};
    *data = nullptr;
    *fin = it == nullptr ? fl->fin : 0;
    return 0;
  }
  *range = SFRAME_RANGE{from, it->range.end};
  *data = it->data != nullptr ? it->data + static_cast<size_t>(from - it->range.start) : nullptr;
  *fin = it->next == nullptr ? fl->fin : 0;
  *iter = it;
  return 1;
}

int krvn_sframe_list_peek(SFRAME_LIST *fl, SFRAME_RANGE *range, const unsigned char **data, int *fin) {
  if (fl->head_locked) return 0;
  SFRAME_ITEM *iter = nullptr;
  if (!sframe_list_lookup(fl, &iter, range, data, fin)) return 0;
  fl->head_locked = 1;
  return 1;
}

int krvn_sframe_list_drop_frames(SFRAME_LIST *fl, uint64_t limit) {
  if (limit < fl->offset) return 0;
  // The limit may not pass the end of the last item, and an empty list accepts only the current
  // offset.
  if (fl->tail == nullptr ? limit != fl->offset : limit > fl->tail->range.end) return 0;
  fl->offset = limit;
  while (fl->head != nullptr && fl->head->range.end <= limit) item_remove(fl, fl->head);
  // Dropping ends a loan, even if part of the head remains for the next reader.
  fl->head_locked = 0;
  return 1;
}

int krvn_sframe_list_move_data(SFRAME_LIST *fl, krvn_sframe_list_write_at_cb cb, void *cb_arg) {
  SFRAME_ITEM *it = fl->head;
  // The lent head stays where it is, because the reader holds a pointer to its bytes.
  if (fl->head_locked && it != nullptr) it = it->next;
  SFRAME_ITEM *prev = nullptr;
  while (it != nullptr) {
    SFRAME_ITEM *next = it->next;
    if (it->data != nullptr) {
      uint64_t from = prev != nullptr ? prev->range.end : fl->offset;
      // Bytes that the item before has already put in the ring, or that were consumed, are not
      // written again.
      if (from < it->range.start) from = it->range.start;
      const unsigned char *bytes = it->data + static_cast<size_t>(from - it->range.start);
      // On failure the items moved so far stay in the ring and the rest still point into their
      // packets, so the list remains readable.
      if (from < it->range.end && !cb(from, bytes, static_cast<size_t>(it->range.end - from), cb_arg)) return 0;
      item_release(fl, it);
    }
    // Both items are in the ring by now, so touching or overlapping ones can become one.
    if (prev != nullptr && prev->range.end >= it->range.start) {
      prev->range.end = it->range.end;
      krvn_quic_dlist_unlink(fl, it);
      KRVN_free(it);
    } else {
      prev = it;
    }
    it = next;
  }
  return 1;
}

int krvn_sframe_list_is_head_locked(SFRAME_LIST *fl) { return fl->head_locked; }

QUIC_RSTREAM *krvn_quic_rstream_new(QUIC_RECV_FC *rxfc, KRVN_STATM *statm, size_t rbuf_size) {
  auto *qrs = static_cast<QUIC_RSTREAM *>(KRVN_zalloc(sizeof(QUIC_RSTREAM)));
  if (qrs == nullptr) return nullptr;
  if (rbuf_size > 0 && !ring_buf_resize(&qrs->rbuf, rbuf_size, 0)) {
    KRVN_free(qrs);
    return nullptr;
  }
  krvn_sframe_list_init(&qrs->fl);
  qrs->rxfc = rxfc;
  qrs->statm = statm;
  return qrs;
}

void krvn_quic_rstream_free(QUIC_RSTREAM *qrs) {
  if (qrs == nullptr) return;
  // The list goes first, while the packets it wipes are still referenced.
  krvn_sframe_list_destroy(&qrs->fl);
  ring_buf_destroy(&qrs->rbuf, qrs->fl.cleanse);
  KRVN_free(qrs);
}

void krvn_quic_rstream_set_cleanse(QUIC_RSTREAM *qrs, int cleanse) { qrs->fl.cleanse = cleanse != 0; }

int krvn_quic_rstream_queue_data(QUIC_RSTREAM *qrs, KRVN_QRX_PKT *pkt, uint64_t offset, const unsigned char *data,
                                 uint64_t data_len, int fin) {
  // Refuses a length without data, an empty frame that does not end the stream, and an end that
  // would wrap: at offset UINT64_MAX - 5, ten bytes are too many.
  const bool refused = (data == nullptr && data_len != 0) || (data_len == 0 && !fin) || data_len > UINT64_MAX - offset;
  KRVN_RAISE_RETURN_IF(refused, ERR_LIB_SSL, ERR_R_INTERNAL_ERROR, 0);
  const SFRAME_RANGE r{offset, offset + data_len};
  return krvn_sframe_list_insert(&qrs->fl, &r, pkt, data, fin);
}

int krvn_quic_rstream_available(QUIC_RSTREAM *qrs, size_t *avail, int *fin) {
  SFRAME_ITEM *iter = nullptr;
  SFRAME_RANGE r{};
  const unsigned char *data = nullptr;
  // The loop ends on a failed lookup, and that one sets fin: 1 only if no gap is left before the
  // end of the stream.
  uint64_t total = 0;
  while (sframe_list_lookup(&qrs->fl, &iter, &r, &data, fin)) total += range_len(r);
  *avail = total > SIZE_MAX ? SIZE_MAX : static_cast<size_t>(total);
  return 1;
}

int krvn_quic_rstream_read(QUIC_RSTREAM *qrs, unsigned char *buf, size_t size, size_t *readbytes, int *fin) {
  return read_internal(qrs, buf, size, readbytes, fin, true);
}

int krvn_quic_rstream_peek(QUIC_RSTREAM *qrs, unsigned char *buf, size_t size, size_t *readbytes, int *fin) {
  return read_internal(qrs, buf, size, readbytes, fin, false);
}

int krvn_quic_rstream_get_record(QUIC_RSTREAM *qrs, const unsigned char **record, size_t *rec_len, int *fin) {
  *record = nullptr;
  *rec_len = 0;
  SFRAME_RANGE r{};
  const unsigned char *data = nullptr;
  // Nothing readable, or a record still on loan, is no error: the caller gets a null record.
  if (!krvn_sframe_list_peek(&qrs->fl, &r, &data, fin)) return 1;
  if (data == nullptr) {
    size_t piece = 0;
    if (!ring_buf_get_buf_at(&qrs->rbuf, r.start, &data, &piece) || piece == 0) {
      // Nothing was lent, so the lock taken by the peek is undone.
      qrs->fl.head_locked = 0;
      return 0;
    }
    // Bytes that wrap around the end of the ring are lent one piece at a time, and only the last
    // piece may report the end.
    if (piece < range_len(r)) {
      r.end = r.start + piece;
      *fin = 0;
    }
  }
  qrs->head_range = r;
  *record = data;
  *rec_len = static_cast<size_t>(range_len(r));
  return 1;
}

int krvn_quic_rstream_release_record(QUIC_RSTREAM *qrs, size_t read_len) {
  if (!qrs->fl.head_locked) return 0;
  const uint64_t lent = range_len(qrs->head_range);
  uint64_t n = read_len;
  // SIZE_MAX returns the whole record. A smaller count consumes only that much: after 120 bytes of
  // [200, 500), the next record starts at 320.
  if (read_len == SIZE_MAX)
    n = lent;
  else if (n > lent)
    return 0;
  if (!krvn_sframe_list_drop_frames(&qrs->fl, qrs->head_range.start + n)) return 0;
  return consumed(qrs, n);
}

int krvn_quic_rstream_move_to_rbuf(QUIC_RSTREAM *qrs) {
  if (ring_buf_avail(&qrs->rbuf) == 0) return 0;
  return krvn_sframe_list_move_data(&qrs->fl, ring_write_at, &qrs->rbuf);
}

int krvn_quic_rstream_resize_rbuf(QUIC_RSTREAM *qrs, size_t rbuf_size) {
  // The lent record may point into the ring, which a resize could move.
  if (qrs->fl.head_locked) return 0;
  return ring_buf_resize(&qrs->rbuf, rbuf_size, qrs->fl.cleanse);
}
