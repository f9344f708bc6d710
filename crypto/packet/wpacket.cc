// The packet writer. Length fields are remembered as offsets into the sink,
// not as addresses, because a growable BUF_MEM may move as it grows.
#include "include/internal/wpacket.h"

#include <cstring>

#include "include/internal/quic_vlint.h"
#include "include/korvane/crypto.h"

namespace {

// Appends bytes to a growable BUF_MEM, a fixed array or no sink at all, where they are merely
// counted, and nests sub-packets whose lengths are filled in on closing. An init function comes
// first, each started sub-packet is ended by wpacket_close, and wpacket_finish ends the outermost;
// after a failure wpacket_cleanup releases the open records. The calls share `written`, checked
// against `maxsize`, the offset `curr`, and `subs`, the innermost open record, linked to its
// parents. With `endfirst` set, bytes are laid down from the buffer's end towards its start.
constexpr uint32_t kNoLimit = 0xFFFFFFFFu;

// The most bytes a packet behind an outer length field of lenbytes may hold.
uint32_t maxmaxsize(size_t lenbytes) {
  if (lenbytes >= 4 || lenbytes == 0) return kNoLimit;
  // The limit includes the length field itself: one length byte gives 255 + 1 = 256, two give
  // 65535 + 2 = 65537.
  return static_cast<uint32_t>((uint64_t{1} << (lenbytes * 8)) - 1 + lenbytes);
}

// A fresh sub-packet record: the next pooled one while any is left.
WPACKET_SUB *new_sub(WPACKET *pkt) {
  // The pool is used as a stack and the heap serves deeper nesting. Records must therefore be
  // released innermost first: free_sub recognises just the top pooled one and passes others to
  // KRVN_free.
  if (pkt->pooled < WPACKET_POOLED_SUBS) {
    WPACKET_SUB *sub = &pkt->pool[pkt->pooled++];
    *sub = WPACKET_SUB{};
    return sub;
  }
  return static_cast<WPACKET_SUB *>(KRVN_zalloc(sizeof(WPACKET_SUB)));
}

// Gives back the innermost open record.
void free_sub(WPACKET *pkt, WPACKET_SUB *sub) {
  if (pkt->pooled > 0 && sub == &pkt->pool[pkt->pooled - 1]) {
    --pkt->pooled;
    return;
  }
  KRVN_free(sub);
}

unsigned char *sink_start(WPACKET *pkt) {
  if (pkt->staticbuf != nullptr) return pkt->staticbuf;
  if (pkt->buf != nullptr) return reinterpret_cast<unsigned char *>(pkt->buf->data);
  return nullptr;
}

bool has_sink(const WPACKET *pkt) { return pkt->buf != nullptr || pkt->staticbuf != nullptr; }

// Stores the low len bytes of v big-endian; false when v needs more bytes.
bool put_value(unsigned char *data, uint64_t v, size_t len) {
  // The last byte is stored first: 0x1234 in two bytes gives 12 34 and leaves v at 0. In one byte
  // it stores 34 and leaves 0x12, so the result is false although data was written.
  for (size_t i = len; i-- > 0;) {
    data[i] = static_cast<unsigned char>(v);
    v >>= 8;
  }
  return v == 0;
}

int init_sub(WPACKET *pkt, size_t lenbytes) {
  pkt->curr = 0;
  pkt->written = 0;
  pkt->pooled = 0;
  pkt->subs = new_sub(pkt);
  if (pkt->subs == nullptr) return 0;
  if (lenbytes == 0) return 1;
  // The contents start after the length field, so the length computed on closing leaves the field
  // out.
  pkt->subs->pwritten = static_cast<uint32_t>(lenbytes);
  pkt->subs->lenbytes = static_cast<uint32_t>(lenbytes);
  if (!wpacket_allocate_bytes(pkt, lenbytes, nullptr)) {
    free_sub(pkt, pkt->subs);
    pkt->subs = nullptr;
    return 0;
  }
  pkt->subs->packet_len = 0;
  return 1;
}

bool grow_sink(BUF_MEM *buf, uint32_t written, size_t len) {
  if (buf->length - written >= len) return true;
  // Doubling the larger of the two covers written + len, as written never exceeds the buffer
  // length. With length 100, written 90 and len 20, doubling gives 200, which is raised to 256.
  size_t reflen = len > buf->length ? len : buf->length;
  size_t newlen;
  if (reflen > 0x7FFFFFFFu)
    newlen = kNoLimit;
  else
    newlen = reflen * 2 < 256 ? 256 : reflen * 2;
  return BUF_MEM_grow(buf, newlen) != 0;
}

// Writes the DER length of an inner sub-packet in front of its contents:
// short form up to 127, else 0x80 | k followed by k bytes.
int put_der_length(WPACKET *pkt, uint32_t packlen) {
  size_t k = 1;
  for (uint32_t v = packlen >> 8; v != 0; v >>= 8) ++k;
  // The writer runs backwards, so what is written later lands in front: for 300, the bytes 01 2C
  // go first and then 0x82, which reads 82 01 2C.
  if (!wpacket_put_bytes(pkt, packlen, k)) return 0;
  if (packlen > 127 && !wpacket_put_bytes(pkt, 0x80u | k, 1)) return 0;
  return 1;
}

// Writes the length of sub; with doclose it may also abandon an empty one.
// Unlinking is the caller's.
int close_sub(WPACKET *pkt, WPACKET_SUB *sub, bool doclose) {
  // A sub-packet whose length field could not be allocated has fewer bytes
  // than its start: there is no field to write, and `packet_len` may lie
  // past the end of the sink.
  if (pkt->written < sub->pwritten) return 0;
  uint32_t packlen = pkt->written - sub->pwritten;

  if (packlen == 0 && (sub->flags & WPACKET_FLAGS_NON_ZERO_LENGTH) != 0) return 0;
  if (packlen == 0 && (sub->flags & WPACKET_FLAGS_ABANDON_ON_ZERO_LENGTH) != 0) {
    // Filling lengths early must not drop a sub-packet that may still receive contents.
    if (!doclose) return 0;
    // The field's bytes are taken back if they are the last ones written: a 2-byte field at offset
    // 10 leaves curr at 12, and both counters drop by 2. Clearing lenbytes then skips the length
    // write below.
    if (pkt->curr - sub->lenbytes == sub->packet_len) {
      pkt->written -= sub->lenbytes;
      pkt->curr -= sub->lenbytes;
    }
    sub->packet_len = 0;
    sub->lenbytes = 0;
  }

  if (sub->lenbytes > 0) {
    unsigned char *start = sink_start(pkt);
    if (start == nullptr) return 1;
    unsigned char *field = start + sub->packet_len;
    if ((sub->flags & WPACKET_FLAGS_QUIC_VLINT) != 0) {
      size_t need = krvn_quic_varint_encode_len(packlen);
      // The field width was fixed at the start, so the length must fit it; a shorter encoding is
      // still written at the full reserved width.
      if (need == 0 || need > sub->lenbytes) return 0;
      krvn_quic_varint_encode_n(field, packlen, sub->lenbytes);
      return 1;
    }
    return put_value(field, packlen, sub->lenbytes) ? 1 : 0;
  }
  // Only a real close may prepend the DER length: filling lengths early
  // would leave it in the middle of contents that are still to come.
  if (doclose && pkt->endfirst && sub->parent != nullptr &&
      (packlen != 0 || (sub->flags & WPACKET_FLAGS_ABANDON_ON_ZERO_LENGTH) == 0))
    return put_der_length(pkt, packlen);
  return 1;
}

}  // namespace

int wpacket_init_len(WPACKET *pkt, BUF_MEM *buf, size_t lenbytes) {
  if (buf == nullptr) return 0;
  pkt->staticbuf = nullptr;
  pkt->buf = buf;
  pkt->maxsize = maxmaxsize(lenbytes);
  pkt->endfirst = 0;
  return init_sub(pkt, lenbytes);
}

int wpacket_init(WPACKET *pkt, BUF_MEM *buf) { return wpacket_init_len(pkt, buf, 0); }

int wpacket_init_static_len(WPACKET *pkt, unsigned char *buf, size_t len, size_t lenbytes) {
  if (buf == nullptr || len == 0) return 0;
  uint32_t max = maxmaxsize(lenbytes);
  pkt->staticbuf = buf;
  pkt->buf = nullptr;
  // The smaller bound wins: a 1000-byte array behind a one-byte length field is limited to 256.
  pkt->maxsize = len < max ? static_cast<uint32_t>(len) : max;
  pkt->endfirst = 0;
  return init_sub(pkt, lenbytes);
}

int wpacket_init_der(WPACKET *pkt, unsigned char *buf, size_t len) {
  // The write address is computed from the buffer's end, so the whole
  // buffer must be addressable by the 32-bit offsets.
  if (buf == nullptr || len == 0 || len > kNoLimit) return 0;
  pkt->staticbuf = buf;
  pkt->buf = nullptr;
  pkt->maxsize = static_cast<uint32_t>(len);
  pkt->endfirst = 1;
  return init_sub(pkt, 0);
}

int wpacket_init_null(WPACKET *pkt, size_t lenbytes) {
  pkt->staticbuf = nullptr;
  pkt->buf = nullptr;
  // Here lenbytes sets just the limit. No field is reserved, so the count starts at 0.
  pkt->maxsize = maxmaxsize(lenbytes);
  pkt->endfirst = 0;
  return init_sub(pkt, 0);
}

// Makes the same DER calls countable without a buffer; wpacket_get_total_written then gives the
// size.
int wpacket_init_null_der(WPACKET *pkt) {
  pkt->staticbuf = nullptr;
  pkt->buf = nullptr;
  pkt->maxsize = kNoLimit;
  pkt->endfirst = 1;
  return init_sub(pkt, 0);
}

int wpacket_set_flags(WPACKET *pkt, unsigned int flags) {
  if (pkt->subs == nullptr) return 0;
  // Replaces the flags of the innermost open sub-packet instead of adding to them, so a call after
  // a QUIC start would also clear its varint flag.
  pkt->subs->flags = flags;
  return 1;
}

int wpacket_set_max_size(WPACKET *pkt, size_t maxsize) {
  if (pkt->subs == nullptr) return 0;
  WPACKET_SUB *outer = pkt->subs;
  while (outer->parent != nullptr) outer = outer->parent;
  uint32_t lenbytes = outer->lenbytes == 0 ? 4 : outer->lenbytes;
  if (maxsize < pkt->written || maxsize > maxmaxsize(lenbytes)) return 0;
  pkt->maxsize = static_cast<uint32_t>(maxsize);
  return 1;
}

int wpacket_reserve_bytes(WPACKET *pkt, size_t len, unsigned char **allocbytes) {
  if (pkt->subs == nullptr || len == 0) return 0;
  // Subtracting cannot wrap, since written stays at or below maxsize, whereas adding len to
  // written could.
  if (pkt->maxsize - pkt->written < len) return 0;
  // Growth comes before the address is taken because it may move the data. For the same reason a
  // returned pointer into a BUF_MEM holds only until the next growth.
  if (pkt->buf != nullptr && !grow_sink(pkt->buf, pkt->written, len)) return 0;
  if (allocbytes != nullptr) {
    *allocbytes = wpacket_get_curr(pkt);
    if (pkt->endfirst && *allocbytes != nullptr) *allocbytes -= len;
  }
  return 1;
}

int wpacket_allocate_bytes(WPACKET *pkt, size_t len, unsigned char **allocbytes) {
  if (!wpacket_reserve_bytes(pkt, len, allocbytes)) return 0;
  pkt->written += static_cast<uint32_t>(len);
  pkt->curr += static_cast<uint32_t>(len);
  return 1;
}

int wpacket_sub_reserve_bytes(WPACKET *pkt, size_t len, unsigned char **allocbytes, size_t lenbytes) {
  if (pkt->endfirst && lenbytes > 0) return 0;
  if (len > kNoLimit || lenbytes > kNoLimit - len) return 0;
  if (!wpacket_reserve_bytes(pkt, lenbytes + len, allocbytes)) return 0;
  // Points past the room for a length field, to where the contents will land once a sub-packet
  // with that field is started.
  if (allocbytes != nullptr && *allocbytes != nullptr) *allocbytes += lenbytes;
  return 1;
}

int wpacket_sub_allocate_bytes(WPACKET *pkt, size_t len, unsigned char **allocbytes, size_t lenbytes) {
  return wpacket_start_sub_packet_len(pkt, lenbytes) && wpacket_allocate_bytes(pkt, len, allocbytes) &&
         wpacket_close(pkt);
}

int wpacket_put_bytes(WPACKET *pkt, uint64_t val, size_t size) {
  unsigned char *data = nullptr;
  if (size > sizeof(uint64_t) || !wpacket_allocate_bytes(pkt, size, &data)) return 0;
  // The space is already counted when the value proves too wide, so a failure here does not undo
  // the write.
  if (data != nullptr && !put_value(data, val, size)) return 0;
  return 1;
}

int wpacket_memcpy(WPACKET *pkt, const void *src, size_t len) {
  // Reserving zero bytes is an error, so an empty copy has to succeed before it gets there.
  if (len == 0) return 1;
  unsigned char *dest = nullptr;
  if (!wpacket_allocate_bytes(pkt, len, &dest)) return 0;
  if (dest != nullptr) std::memcpy(dest, src, len);
  return 1;
}

int wpacket_memset(WPACKET *pkt, int ch, size_t len) {
  if (len == 0) return 1;
  unsigned char *dest = nullptr;
  if (!wpacket_allocate_bytes(pkt, len, &dest)) return 0;
  if (dest != nullptr) std::memset(dest, ch, len);
  return 1;
}

int wpacket_sub_memcpy(WPACKET *pkt, const void *src, size_t len, size_t lenbytes) {
  return wpacket_start_sub_packet_len(pkt, lenbytes) && wpacket_memcpy(pkt, src, len) && wpacket_close(pkt);
}

int wpacket_start_sub_packet_len(WPACKET *pkt, size_t lenbytes) {
  if (pkt->subs == nullptr || (pkt->endfirst && lenbytes > 0)) return 0;
  if (lenbytes > kNoLimit - pkt->written) return 0;
  WPACKET_SUB *sub = new_sub(pkt);
  if (sub == nullptr) return 0;
  sub->parent = pkt->subs;
  pkt->subs = sub;
  sub->pwritten = pkt->written + static_cast<uint32_t>(lenbytes);
  sub->lenbytes = static_cast<uint32_t>(lenbytes);
  if (lenbytes == 0) {
    sub->packet_len = 0;
    return 1;
  }
  // The field's offset must be recorded before the allocation below moves curr past it.
  sub->packet_len = pkt->curr;
  return wpacket_allocate_bytes(pkt, lenbytes, nullptr);
}

int wpacket_start_sub_packet(WPACKET *pkt) { return wpacket_start_sub_packet_len(pkt, 0); }

int wpacket_close(WPACKET *pkt) {
  // The outermost packet is refused here; wpacket_finish closes it.
  if (pkt->subs == nullptr || pkt->subs->parent == nullptr) return 0;
  if (!close_sub(pkt, pkt->subs, true)) return 0;
  WPACKET_SUB *sub = pkt->subs;
  pkt->subs = sub->parent;
  free_sub(pkt, sub);
  return 1;
}

int wpacket_finish(WPACKET *pkt) {
  if (pkt->subs == nullptr || pkt->subs->parent != nullptr) return 0;
  if (!close_sub(pkt, pkt->subs, true)) return 0;
  free_sub(pkt, pkt->subs);
  pkt->subs = nullptr;
  return 1;
}

// Writes the lengths so far, innermost to outermost, and leaves all sub-packets open, so writing
// can go on and a later close stores the final values.
int wpacket_fill_lengths(WPACKET *pkt) {
  if (pkt->subs == nullptr) return 0;
  for (WPACKET_SUB *sub = pkt->subs; sub != nullptr; sub = sub->parent)
    if (!close_sub(pkt, sub, false)) return 0;
  return 1;
}

void wpacket_cleanup(WPACKET *pkt) {
  for (WPACKET_SUB *sub = pkt->subs; sub != nullptr;) {
    WPACKET_SUB *parent = sub->parent;
    free_sub(pkt, sub);
    sub = parent;
  }
  pkt->subs = nullptr;
}

int wpacket_get_total_written(WPACKET *pkt, size_t *written) {
  if (written == nullptr) return 0;
  *written = pkt->written;
  return 1;
}

int wpacket_get_length(WPACKET *pkt, size_t *len) {
  if (pkt->subs == nullptr || len == nullptr) return 0;
  *len = pkt->written - pkt->subs->pwritten;
  return 1;
}

unsigned char *wpacket_get_curr(WPACKET *pkt) {
  unsigned char *start = sink_start(pkt);
  if (start == nullptr) return nullptr;
  // The free space ends here: with maxsize 100 and curr 30, bytes 70 to 99 are used and the next
  // goes to 69.
  if (pkt->endfirst) return start + pkt->maxsize - pkt->curr;
  return start + pkt->curr;
}

int wpacket_is_null_buf(WPACKET *pkt) { return has_sink(pkt) ? 0 : 1; }

int wpacket_start_quic_sub_packet_bound(WPACKET *pkt, uint64_t max_len) {
  size_t enclen = krvn_quic_varint_encode_len(max_len);
  if (enclen == 0) return 0;
  if (!wpacket_start_sub_packet_len(pkt, enclen)) return 0;
  // Set after the start, because the flag belongs to the new innermost record.
  pkt->subs->flags |= WPACKET_FLAGS_QUIC_VLINT;
  return 1;
}

// A two-byte varint ends at 16383, so this bound reserves a four-byte field.
int wpacket_start_quic_sub_packet(WPACKET *pkt) { return wpacket_start_quic_sub_packet_bound(pkt, 16384); }

int wpacket_quic_sub_allocate_bytes(WPACKET *pkt, size_t len, unsigned char **allocbytes) {
  if (len == 0) return 0;
  return wpacket_start_quic_sub_packet_bound(pkt, len) && wpacket_allocate_bytes(pkt, len, allocbytes) &&
         wpacket_close(pkt);
}

int wpacket_quic_write_vlint(WPACKET *pkt, uint64_t v) {
  size_t enclen = krvn_quic_varint_encode_len(v);
  unsigned char *out = nullptr;
  if (enclen == 0 || !wpacket_allocate_bytes(pkt, enclen, &out)) return 0;
  if (out != nullptr) krvn_quic_varint_encode_n(out, v, enclen);
  return 1;
}
