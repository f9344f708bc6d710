// The receive stream buffer: the bytes of one incoming stream (or the
// CRYPTO stream of an encryption level) between their arrival, in any
// order and overlapping, and the reader. Frames stay where they arrived,
// inside the decrypted packets of the QRX, each item holding a reference
// on its packet; the reader copies bytes out (read, peek) or borrows the
// next contiguous record in place. The bytes can also be moved into a
// ring so that the packets go back to the QRX early.
//
// Ranges here are half-open: [start, end).
#ifndef QUORIX_INCLUDE_INTERNAL_QUIC_RSTREAM_H
#define QUORIX_INCLUDE_INTERNAL_QUIC_RSTREAM_H

#include <cstddef>
#include <cstdint>

#include "include/internal/quic_fc.h"
#include "include/internal/quic_record_rx.h"
#include "include/internal/quic_statm.h"
#include "include/internal/ring_buf.h"

struct SFRAME_RANGE {
  uint64_t start, end;
};

struct SFRAME_ITEM {
  SFRAME_ITEM *prev, *next;
  SFRAME_RANGE range;
  KRVN_QRX_PKT *pkt;          // one reference; null once moved (or never given)
  const unsigned char *data;  // the byte of range.start; null once moved
};

// Items run in ascending order of start, and so of end: they may overlap,
// but none lies inside another or inside what its two neighbours cover.
struct SFRAME_LIST {
  SFRAME_ITEM *head, *tail;
  unsigned char fin;  // a frame with FIN arrived; never cleared
  size_t num;
  uint64_t offset;  // everything below it was consumed
  unsigned char head_locked;  // the first item is lent to a reader
  unsigned char cleanse;      // wipe bytes as they are dropped
};

typedef int (*krvn_sframe_list_write_at_cb)(uint64_t offset, const unsigned char *buf, size_t buf_len,
                                            void *cb_arg);

void krvn_sframe_list_init(SFRAME_LIST *fl);
// Releases every packet still referred to.
void krvn_sframe_list_destroy(SFRAME_LIST *fl);
// 1 also when nothing new was stored; 0 only when an item could not be
// allocated, with the list as it was. While the head is lent, a frame that
// would replace it keeps only what lies beyond it.
int krvn_sframe_list_insert(SFRAME_LIST *fl, const SFRAME_RANGE *range, KRVN_QRX_PKT *pkt,
                            const unsigned char *data, int fin);
// The next contiguous range, from offset on; *iter starts null. *data is
// null for bytes that were moved. 0 when the data stops, with *fin set
// when nothing follows and the final size is known.
int sframe_list_lookup(SFRAME_LIST *fl, SFRAME_ITEM **iter, SFRAME_RANGE *range, const unsigned char **data,
                       int *fin);
// Lends the first item's bytes from offset on and locks the head.
int krvn_sframe_list_peek(SFRAME_LIST *fl, SFRAME_RANGE *range, const unsigned char **data, int *fin);
// Consumes everything below limit, which lies between offset and the end
// of the last item, and unlocks the head.
int krvn_sframe_list_drop_frames(SFRAME_LIST *fl, uint64_t limit);
// Writes every held byte (all but the lent head's) through cb and releases
// the packets; items that meet are merged.
int krvn_sframe_list_move_data(SFRAME_LIST *fl, krvn_sframe_list_write_at_cb cb, void *cb_arg);
int krvn_sframe_list_is_head_locked(SFRAME_LIST *fl);

struct QUIC_RSTREAM {
  SFRAME_LIST fl;
  QUIC_RECV_FC *rxfc;       // borrowed, may be null
  KRVN_STATM *statm;        // borrowed, may be null
  SFRAME_RANGE head_range;  // what the last _get_record lent
  RING_BUF rbuf;            // its tail follows fl.offset
};

// rxfc and statm may be null; a zero ring size leaves the ring without storage.
QUIC_RSTREAM *krvn_quic_rstream_new(QUIC_RECV_FC *rxfc, KRVN_STATM *statm, size_t rbuf_size);
void krvn_quic_rstream_free(QUIC_RSTREAM *qrs);
void krvn_quic_rstream_set_cleanse(QUIC_RSTREAM *qrs, int cleanse);
// Takes a reference on pkt (which may be null) when the frame is stored.
int krvn_quic_rstream_queue_data(QUIC_RSTREAM *qrs, KRVN_QRX_PKT *pkt, uint64_t offset, const unsigned char *data,
                                 uint64_t data_len, int fin);
// The bytes readable without a gap, clamped to the largest size, and
// whether they reach the final size.
int krvn_quic_rstream_available(QUIC_RSTREAM *qrs, size_t *avail, int *fin);
// Copies up to size contiguous bytes; a read consumes them and reports
// them retired to the flow controller (0 when it refuses, after the
// bytes were consumed).
int krvn_quic_rstream_read(QUIC_RSTREAM *qrs, unsigned char *buf, size_t size, size_t *readbytes, int *fin);
int krvn_quic_rstream_peek(QUIC_RSTREAM *qrs, unsigned char *buf, size_t size, size_t *readbytes, int *fin);
// Lends the next contiguous record in place (in the ring: up to the end
// of its storage); no record (null, 0) while one is lent or none is there.
int krvn_quic_rstream_get_record(QUIC_RSTREAM *qrs, const unsigned char **record, size_t *rec_len, int *fin);
// Consumes read_len bytes of the lent record, or all of it for SIZE_MAX.
int krvn_quic_rstream_release_record(QUIC_RSTREAM *qrs, size_t read_len);
// 0 at once when the ring has no room.
int krvn_quic_rstream_move_to_rbuf(QUIC_RSTREAM *qrs);
// Refused while a record is lent.
int krvn_quic_rstream_resize_rbuf(QUIC_RSTREAM *qrs, size_t rbuf_size);

#endif
