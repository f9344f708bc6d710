// Small QUIC types that every layer of the QUIC code passes around.
#ifndef QUORIX_INCLUDE_INTERNAL_QUIC_TYPES_H
#define QUORIX_INCLUDE_INTERNAL_QUIC_TYPES_H

#include <cstddef>
#include <cstdint>

#include "include/korvane/types.h"

// The longest connection ID QUIC version 1 allows.
#define KRVN_QUIC_MAX_CONN_ID_LEN 20

// A connection ID: the first id_len bytes of id are the ID.
struct QUIC_CONN_ID {
  uint8_t id_len;
  unsigned char id[KRVN_QUIC_MAX_CONN_ID_LEN];
};

inline bool krvn_quic_conn_id_eq(const QUIC_CONN_ID *a, const QUIC_CONN_ID *b) {
  return a->id_len == b->id_len && __builtin_memcmp(a->id, b->id, a->id_len) == 0;
}

// The smallest datagram a QUIC endpoint must be able to send and receive.
#define KRVN_QUIC_MIN_INITIAL_DGRAM_LEN 1200

// Datagrams moved by one batched receive or send call.
#define KRVN_QUIC_MMSG_BATCH 32

// One piece of a packet's payload, borrowed from where the bytes live.
struct QUIC_QTX_IOVEC {
  const unsigned char *buf;
  size_t buf_len;
};

// A connection ID of len random bytes from the context's generator. A
// length above 20 fails and leaves *cid untouched; a failed draw records a
// random-library error and leaves the ID empty.
int krvn_quic_gen_rand_conn_id(KRVN_LIB_CTX *libctx, size_t len, QUIC_CONN_ID *cid);

#endif
