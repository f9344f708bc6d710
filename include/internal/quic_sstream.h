// The send stream buffer: the bytes written to one outgoing stream (or the
// CRYPTO stream of an encryption level), kept in a ring addressed by stream
// offset until the peer acknowledges them, with the offsets still to send
// (new or lost) and those acknowledged as range sets, and the FIN's state:
// none, known, sent, acknowledged. Ranges are inclusive. The buffer never
// grows by itself: the writer enlarges it with _set_buffer_size.
//
// No operation records an error; a refusal answers 0 and leaves the
// stream as it was.
#ifndef QUORIX_INCLUDE_INTERNAL_QUIC_SSTREAM_H
#define QUORIX_INCLUDE_INTERNAL_QUIC_SSTREAM_H

#include <cstddef>
#include <cstdint>

#include "include/internal/quic_types.h"
#include "include/internal/quic_wire.h"
#include "include/internal/ring_buf.h"
#include "include/internal/uint_set.h"

struct QUIC_SSTREAM {
  RING_BUF ring;       // head offset: bytes appended so far
  UINT_SET new_set;    // appended, not yet sent or found lost
  UINT_SET acked_set;  // acknowledged
  unsigned int have_final_size : 1;
  unsigned int sent_final_size : 1;
  unsigned int acked_final_size : 1;
  unsigned int cleanse : 1;  // wipe bytes before they are freed or popped
};

// A zero size leaves the ring without storage.
QUIC_SSTREAM *krvn_quic_sstream_new(size_t init_buf_size);
void krvn_quic_sstream_free(QUIC_SSTREAM *qss);

// Takes as much as fits (*consumed, possibly 0); refused after the FIN.
int krvn_quic_sstream_append(QUIC_SSTREAM *qss, const unsigned char *buf, size_t buf_len, size_t *consumed);
void krvn_quic_sstream_fin(QUIC_SSTREAM *qss);
// The final size, once the FIN is set; final_size may be null.
int krvn_quic_sstream_get_final_size(QUIC_SSTREAM *qss, uint64_t *final_size);
uint64_t krvn_quic_sstream_get_cur_size(QUIC_SSTREAM *qss);

// The next frame to send: the range skip places above the lowest one still
// to send, as an offset, a length and a FIN flag in *hdr (its other fields
// are the caller's) and up to *num_iov pieces of the ring (at least 2 must
// be offered); a FIN-only frame when nothing is left to send but the FIN.
// Nothing is marked sent: the caller marks what it sent.
int krvn_quic_sstream_get_stream_frame(QUIC_SSTREAM *qss, size_t skip, KRVN_QUIC_FRAME_STREAM *hdr,
                                       QUIC_QTX_IOVEC *iov, size_t *num_iov);
int krvn_quic_sstream_has_pending(QUIC_SSTREAM *qss);

int krvn_quic_sstream_mark_transmitted(QUIC_SSTREAM *qss, uint64_t start, uint64_t end);
int krvn_quic_sstream_mark_transmitted_fin(QUIC_SSTREAM *qss, uint64_t final_size);
int krvn_quic_sstream_mark_lost(QUIC_SSTREAM *qss, uint64_t start, uint64_t end);
int krvn_quic_sstream_mark_lost_fin(QUIC_SSTREAM *qss);
// Acknowledged bytes at the start of what is held give their room back.
int krvn_quic_sstream_mark_acked(QUIC_SSTREAM *qss, uint64_t start, uint64_t end);
int krvn_quic_sstream_mark_acked_fin(QUIC_SSTREAM *qss);
int krvn_quic_sstream_is_totally_acked(QUIC_SSTREAM *qss);

int krvn_quic_sstream_set_buffer_size(QUIC_SSTREAM *qss, size_t num_bytes);
size_t krvn_quic_sstream_get_buffer_size(QUIC_SSTREAM *qss);
size_t krvn_quic_sstream_get_buffer_used(QUIC_SSTREAM *qss);
size_t krvn_quic_sstream_get_buffer_avail(QUIC_SSTREAM *qss);
void krvn_quic_sstream_set_cleanse(QUIC_SSTREAM *qss, int cleanse);

// Shortens the pieces so that they add up to at most len.
void krvn_quic_sstream_adjust_iov(size_t len, QUIC_QTX_IOVEC *iov, size_t num_iov);

#endif
