// The stateless reset tokens a port's peers announced, for every channel of
// the port: given the last 16 bytes of a datagram, which channels (owners)
// registered that token. Tokens are held and compared only after blinding
// with AES-128 under a key of the manager's own, so neither the tables'
// layout nor their timing follows the token bytes themselves.
//
// Owners are opaque pointers the manager never follows. A failed table
// insertion fails the manager for good: from then on every add, remove,
// cull and lookup answers 0, and only freeing is left.
#ifndef QUORIX_INCLUDE_INTERNAL_QUIC_SRTM_H
#define QUORIX_INCLUDE_INTERNAL_QUIC_SRTM_H

#include <cstddef>
#include <cstdint>

#include "include/internal/quic_wire.h"
#include "include/korvane/types.h"

struct QUIC_SRTM;

// Null when the key, the cipher or the tables cannot be had.
QUIC_SRTM *krvn_quic_srtm_new(KRVN_LIB_CTX *libctx, const char *propq);
void krvn_quic_srtm_free(QUIC_SRTM *srtm);

// token is KRVN_QUIC_STATELESS_RESET_TOKEN_LEN bytes. 0 when the owner
// already has a token with that sequence number.
int krvn_quic_srtm_add(QUIC_SRTM *srtm, void *opaque, uint64_t seq_num, const unsigned char *token);
int krvn_quic_srtm_remove(QUIC_SRTM *srtm, void *opaque, uint64_t seq_num);
// Forgets every token of the owner; 1 also when it had none.
int krvn_quic_srtm_cull(QUIC_SRTM *srtm, void *opaque);
// The idx-th owner of the token (owners highest first), asked for with idx
// 0, 1, 2, ... until 0 comes back. Either output may be null.
int krvn_quic_srtm_lookup(QUIC_SRTM *srtm, const unsigned char *token, size_t idx, void **opaque,
                          uint64_t *seq_num);
// A place for consistency checks of the tables; it checks nothing.
void krvn_quic_srtm_check(const QUIC_SRTM *srtm);

#endif
