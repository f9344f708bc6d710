// The packet writer: appends length-prefixed byte structures to a growable
// BUF_MEM, a caller's fixed buffer, or nothing at all (a writer that only
// counts). Length fields are reserved when a sub-packet opens and filled in
// when it closes. The end-first mode fills a fixed buffer from its end, so
// DER can be written contents first and tag and length prepended after.
//
// Every operation returns 1 for success and 0 for failure. A writer is
// initialised, written, then finished, or cleaned up after a failure. The
// sink stays the caller's: the writer never frees it.
#ifndef QUORIX_INTERNAL_WPACKET_H
#define QUORIX_INTERNAL_WPACKET_H

#include <cstddef>
#include <cstdint>

#include "include/korvane/buffer.h"

// Flags of a sub-packet, applied when it closes.
#define WPACKET_FLAGS_NONE 0u
#define WPACKET_FLAGS_NON_ZERO_LENGTH 1u          // an empty sub-packet fails to close
#define WPACKET_FLAGS_ABANDON_ON_ZERO_LENGTH 2u   // an empty one vanishes with its length field
#define WPACKET_FLAGS_QUIC_VLINT 4u               // the length field is a QUIC integer

struct WPACKET_SUB {
  WPACKET_SUB *parent;
  uint32_t packet_len;  // offset of the length field in the sink: survives a moving BUF_MEM
  uint32_t lenbytes;
  uint32_t pwritten;    // `written` where the contents began
  uint32_t flags;
};

// The sub-packet records a writer keeps in itself, outermost first. A
// handshake message nests six deep (the message, its body, the extensions,
// one extension, a list in it, an entry of the list: a key share, a PSK
// identity), so a handshake opens its sub-packets without an allocation;
// deeper ones are allocated.
#define WPACKET_POOLED_SUBS 6

struct WPACKET {
  BUF_MEM *buf;
  unsigned char *staticbuf;
  uint32_t curr;  // end-first: bytes written so far, counted from the end
  uint32_t written;
  uint32_t maxsize;
  WPACKET_SUB *subs;
  unsigned int endfirst : 1;
  // Open sub-packets are nested, so the pooled ones are the outermost:
  // pool[0 .. pooled) are in use. A writer is not copied while open.
  uint32_t pooled;
  WPACKET_SUB pool[WPACKET_POOLED_SUBS];
};

int wpacket_init(WPACKET *pkt, BUF_MEM *buf);
int wpacket_init_len(WPACKET *pkt, BUF_MEM *buf, size_t lenbytes);
int wpacket_init_static_len(WPACKET *pkt, unsigned char *buf, size_t len, size_t lenbytes);
int wpacket_init_der(WPACKET *pkt, unsigned char *buf, size_t len);
int wpacket_init_null(WPACKET *pkt, size_t lenbytes);
int wpacket_init_null_der(WPACKET *pkt);

int wpacket_set_flags(WPACKET *pkt, unsigned int flags);
int wpacket_set_max_size(WPACKET *pkt, size_t maxsize);

int wpacket_reserve_bytes(WPACKET *pkt, size_t len, unsigned char **allocbytes);
int wpacket_allocate_bytes(WPACKET *pkt, size_t len, unsigned char **allocbytes);
int wpacket_sub_reserve_bytes(WPACKET *pkt, size_t len, unsigned char **allocbytes, size_t lenbytes);
int wpacket_sub_allocate_bytes(WPACKET *pkt, size_t len, unsigned char **allocbytes, size_t lenbytes);

int wpacket_put_bytes(WPACKET *pkt, uint64_t val, size_t size);
int wpacket_memcpy(WPACKET *pkt, const void *src, size_t len);
int wpacket_memset(WPACKET *pkt, int ch, size_t len);
int wpacket_sub_memcpy(WPACKET *pkt, const void *src, size_t len, size_t lenbytes);

int wpacket_start_sub_packet_len(WPACKET *pkt, size_t lenbytes);
int wpacket_start_sub_packet(WPACKET *pkt);
int wpacket_close(WPACKET *pkt);
int wpacket_finish(WPACKET *pkt);
int wpacket_fill_lengths(WPACKET *pkt);
void wpacket_cleanup(WPACKET *pkt);

int wpacket_get_total_written(WPACKET *pkt, size_t *written);
int wpacket_get_length(WPACKET *pkt, size_t *len);
unsigned char *wpacket_get_curr(WPACKET *pkt);
int wpacket_is_null_buf(WPACKET *pkt);

// QUIC: sub-packets whose length field is a variable-length integer sized
// for the largest length expected, and minimal-size integers.
int wpacket_start_quic_sub_packet_bound(WPACKET *pkt, uint64_t max_len);
int wpacket_start_quic_sub_packet(WPACKET *pkt);
int wpacket_quic_sub_allocate_bytes(WPACKET *pkt, size_t len, unsigned char **allocbytes);
int wpacket_quic_write_vlint(WPACKET *pkt, uint64_t v);

#endif
