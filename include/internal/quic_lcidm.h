// The connection IDs a port has chosen for itself, for all its channels:
// random IDs of one fixed length, numbered as NEW_CONNECTION_ID frames
// number them, the client's original destination ID of a server-side
// connection, which connection an incoming destination ID belongs to, and
// the retirement of IDs the peer asks for.
//
// Connections are named by an opaque pointer the manager never follows.
// Nothing is recorded on the error queue here; what fails below (memory,
// the tables, the random generator) records its own error.
#ifndef QUORIX_INCLUDE_INTERNAL_QUIC_LCIDM_H
#define QUORIX_INCLUDE_INTERNAL_QUIC_LCIDM_H

#include <cstddef>
#include <cstdint>

#include "include/internal/quic_types.h"
#include "include/internal/quic_wire.h"
#include "include/korvane/types.h"

struct QUIC_LCIDM;
struct QUIC_LCIDM_CONN;

// What kind of ID a record holds.
#define KRVN_QUIC_LCID_TYPE_ODCID 0
#define KRVN_QUIC_LCID_TYPE_INITIAL 1
#define KRVN_QUIC_LCID_TYPE_NCID 2

// One local ID, in the manager's table and in its connection's.
struct QUIC_LCID {
  QUIC_CONN_ID cid;
  uint64_t seq_num;  // all ones for the original destination ID
  QUIC_LCIDM_CONN *conn;
  unsigned int type : 2;
};

// The tables' hash and equality of IDs: the hash is defined byte by byte
// (byte i shifted left by 8 x (i mod 4), all bytes xored), so it is the
// same on every byte order; 0 when the two are the same ID.
uint32_t lcid_hash(const QUIC_LCID *lcid);
int lcid_compare(const QUIC_LCID *a, const QUIC_LCID *b);

// Null for a length above 20.
QUIC_LCIDM *krvn_quic_lcidm_new(KRVN_LIB_CTX *libctx, size_t lcid_len);
void krvn_quic_lcidm_free(QUIC_LCIDM *lcidm);
size_t krvn_quic_lcidm_get_cid_len(const QUIC_LCIDM *lcidm);
// 0 for an unknown connection.
size_t krvn_quic_lcidm_count_cids(QUIC_LCIDM *lcidm, const void *opaque);

// The connection's first ID, sequence number 0; 0 once the connection has
// been given any number.
int krvn_quic_lcidm_new_initial_cid(QUIC_LCIDM *lcidm, void *opaque, QUIC_CONN_ID *initial_lcid);
// A further ID and its sequence number into the frame; retire-prior-to
// reads 0 and the reset token is the caller's to fill.
int krvn_quic_lcidm_issue_cid(QUIC_LCIDM *lcidm, void *opaque, KRVN_QUIC_FRAME_NEW_CONN_ID *ncid_frame);

// The client's original destination ID (8 to 20 bytes), once per
// connection for good: dropping it does not allow another.
int krvn_quic_lcidm_add_odcid(QUIC_LCIDM *lcidm, void *opaque, const QUIC_CONN_ID *odcid);
int krvn_quic_lcidm_drop_odcid(QUIC_LCIDM *lcidm, void *opaque);

// Retires at most one ID numbered below retire_prior_to, the lowest; call
// again until *did_retire comes back 0. 0 when that ID is the one the
// request arrived on (containing_pkt_dcid, may be null). The retired ID
// and its number go to the outputs that are not null.
int krvn_quic_lcidm_retire_below(QUIC_LCIDM *lcidm, void *opaque, uint64_t retire_prior_to,
                                 const QUIC_CONN_ID *containing_pkt_dcid, QUIC_CONN_ID *retired_lcid,
                                 uint64_t *retired_seq_num, int *did_retire);

// Forgets the connection and all its IDs; 0 when it is unknown.
int krvn_quic_lcidm_remove_conn(QUIC_LCIDM *lcidm, const void *opaque);

// 1 for a known ID, with its number and its connection where asked.
int krvn_quic_lcidm_lookup(QUIC_LCIDM *lcidm, const QUIC_CONN_ID *lcid, uint64_t *seq_num, void **opaque);
int krvn_quic_lcidm_remove_cid(QUIC_LCIDM *lcidm, const QUIC_CONN_ID *lcid);
// A caller's own ID with its number; the connection's next number stays.
int krvn_quic_lcidm_add_cid(QUIC_LCIDM *lcidm, void *opaque, const QUIC_CONN_ID *lcid, uint64_t seq_num);

#endif
