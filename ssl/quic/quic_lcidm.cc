// The local connection-ID manager.
//
// Every ID record is in two tables, the manager's (to route incoming
// packets) and its connection's (to walk and free one connection's IDs),
// and counted by its connection; records are added to and removed from
// both at once, so neither table ever holds a record the other lacks.
#include "include/internal/quic_lcidm.h"

#include <cstring>

#include "include/internal/lhash.h"
#include "include/internal/owned.h"
#include "include/korvane/crypto.h"

// Maps locally chosen connection IDs to the connections that own them, where a connection is known
// only by the caller's opaque pointer. Adding an ID finds or creates the connection's record and
// then links a new ID record; looking up goes from the ID to its record to the opaque pointer.
// Removal by retirement, by ID, by connection or by freeing the manager ends in one delete routine
// that undoes both links. Type and sequence number are filled in after linking, since neither
// takes part in hashing or comparing. Nothing here takes a lock.
KRVN_DEFINE_LHASH_OF(QUIC_LCID)
KRVN_DEFINE_LHASH_OF(QUIC_LCIDM_CONN)

struct QUIC_LCIDM {
  KRVN_LIB_CTX *libctx;
  // Holds the IDs of all connections together, so an ID is unique across the whole manager and not
  // just within one connection.
  KORVANE_LHASH_OF(QUIC_LCID) * lcids;
  KORVANE_LHASH_OF(QUIC_LCIDM_CONN) * conns;
  // Length of the IDs generated here. IDs handed in by the caller may have other lengths.
  size_t lcid_len;
};

struct QUIC_LCIDM_CONN {
  // Counts the ODCID too, while it is present.
  int32_t num_active_lcid;
  KORVANE_LHASH_OF(QUIC_LCID) * lcids;
  void *opaque;
  // A second pointer to a record the tables hold; null before an ODCID is added and again once it
  // is deleted.
  QUIC_LCID *odcid;
  // Number for the next generated ID. Zero means none was generated yet, which is what an Initial
  // ID requires; IDs added with a caller's own number do not advance it.
  uint64_t next_seq_num;
  // Stays set after the ODCID is dropped, so a connection record accepts one ODCID in its
  // lifetime.
  unsigned int done_odcid : 1;
};

// What the retirement walk looks for and what it found.
struct QUIC_LCIDM_RETIRE_WALK {
  // Exclusive bound: an ID with exactly this number is kept.
  uint64_t retire_prior_to;
  QUIC_LCID *earliest;
};

KRVN_DEFINE_LHASH_DOALL_ARG(QUIC_LCID, QUIC_LCIDM)
KRVN_DEFINE_LHASH_DOALL_ARG(QUIC_LCID, QUIC_LCIDM_RETIRE_WALK)
KRVN_DEFINE_LHASH_DOALL_ARG(QUIC_LCIDM_CONN, QUIC_LCIDM)

namespace {

// Sequence numbers stay below the largest variable-length integer.
constexpr uint64_t kSeqNumLimit = UINT64_C(1) << 62;
// A random ID may already be in use; the bound keeps short ID lengths, where few values exist,
// from looping forever.
constexpr int kMaxGenerateAttempts = 8;
// RFC 9000 requires a client's first destination ID to have at least 8 bytes.
constexpr size_t kMinOdcidLen = 8;

// An empty ID passes. The length must be checked before the ID is hashed or compared.
bool cid_valid(const QUIC_CONN_ID *cid) { return cid != nullptr && cid->id_len <= KRVN_QUIC_MAX_CONN_ID_LEN; }

// An overlong ID equals nothing, not even itself, so the comparison never reads past the ID's
// array.
bool cid_equal(const QUIC_CONN_ID *a, const QUIC_CONN_ID *b) {
  return a->id_len == b->id_len && a->id_len <= KRVN_QUIC_MAX_CONN_ID_LEN &&
         std::memcmp(a->id, b->id, a->id_len) == 0;
}

// Keeps the low 32 bits of the pointer. Two pointers that differ only above them share a hash and
// are told apart by the comparison.
uint32_t conn_hash(const QUIC_LCIDM_CONN *conn) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(conn->opaque));
}

int conn_compare(const QUIC_LCIDM_CONN *a, const QUIC_LCIDM_CONN *b) { return a->opaque != b->opaque; }

// Inserts a record whose key the table does not hold yet.
bool insert_new(KORVANE_LHASH_OF(QUIC_LCID) * table, QUIC_LCID *lcid) {
  // The returned record is ignored because the key is known to be new. A failed allocation shows
  // only in the table's error count.
  lh_QUIC_LCID_insert(table, lcid);
  return lh_QUIC_LCID_error(table) == 0;
}

bool insert_new(KORVANE_LHASH_OF(QUIC_LCIDM_CONN) * table, QUIC_LCIDM_CONN *conn) {
  lh_QUIC_LCIDM_CONN_insert(table, conn);
  return lh_QUIC_LCIDM_CONN_error(table) == 0;
}

QUIC_LCID *lcidm_get0_lcid(QUIC_LCIDM *lcidm, const QUIC_CONN_ID *cid) {
  // Hashing and comparing read only the ID, so a key with the other fields zero is enough.
  QUIC_LCID key{};
  key.cid = *cid;
  return lh_QUIC_LCID_retrieve(lcidm->lcids, &key);
}

QUIC_LCIDM_CONN *lcidm_get0_conn(QUIC_LCIDM *lcidm, const void *opaque) {
  QUIC_LCIDM_CONN key{};
  key.opaque = const_cast<void *>(opaque);
  return lh_QUIC_LCIDM_CONN_retrieve(lcidm->conns, &key);
}

// Finds the connection, or makes its record on first use.
QUIC_LCIDM_CONN *lcidm_get_conn(QUIC_LCIDM *lcidm, void *opaque) {
  QUIC_LCIDM_CONN *conn = lcidm_get0_conn(lcidm, opaque);
  if (conn != nullptr) return conn;
  conn = static_cast<QUIC_LCIDM_CONN *>(KRVN_zalloc(sizeof(QUIC_LCIDM_CONN)));
  if (conn == nullptr) return nullptr;
  conn->opaque = opaque;
  conn->lcids = lh_QUIC_LCID_new(lcid_hash, lcid_compare);
  // The connection enters the manager's table last, so on failure no table refers to it and it can
  // simply be freed.
  if (conn->lcids == nullptr || !insert_new(lcidm->conns, conn)) {
    lh_QUIC_LCID_free(conn->lcids);
    KRVN_free(conn);
    return nullptr;
  }
  return conn;
}

// The caller must have checked that the ID is not in the manager's table. An ID absent there is
// absent from the connection's table as well, so both inserts add and never replace.
QUIC_LCID *lcidm_conn_add_lcid(QUIC_LCIDM *lcidm, QUIC_LCIDM_CONN *conn, const QUIC_CONN_ID *cid) {
  auto *lcid = static_cast<QUIC_LCID *>(KRVN_zalloc(sizeof(QUIC_LCID)));
  if (lcid == nullptr) return nullptr;
  lcid->cid = *cid;
  lcid->conn = conn;
  if (!insert_new(conn->lcids, lcid)) {
    KRVN_free(lcid);
    return nullptr;
  }
  if (!insert_new(lcidm->lcids, lcid)) {
    // Undoes the first insert; otherwise the connection's table would keep a pointer to freed
    // memory.
    lh_QUIC_LCID_delete(conn->lcids, lcid);
    KRVN_free(lcid);
    return nullptr;
  }
  ++conn->num_active_lcid;
  return lcid;
}

// Also the connection's ODCID, which must not be left pointing at it.
void lcidm_delete_lcid(QUIC_LCID *lcid, QUIC_LCIDM *lcidm) {
  QUIC_LCIDM_CONN *conn = lcid->conn;
  // Both deletes find the record by hashing its ID, so it must stay intact until they are done and
  // is freed last.
  lh_QUIC_LCID_delete(lcidm->lcids, lcid);
  lh_QUIC_LCID_delete(conn->lcids, lcid);
  --conn->num_active_lcid;
  if (conn->odcid == lcid) conn->odcid = nullptr;
  KRVN_free(lcid);
}

// The table being walked must not shrink under the walk, which deletes.
void lcidm_delete_conn(QUIC_LCIDM_CONN *conn, QUIC_LCIDM *lcidm) {
  lh_QUIC_LCID_set_down_load(conn->lcids, 0);
  lh_QUIC_LCID_doall_QUIC_LCIDM(conn->lcids, lcidm_delete_lcid, lcidm);
  // The walk has freed every ID record by now, so only the empty table and the connection itself
  // remain. The connection is unlinked while its opaque pointer, the table's key, can still be
  // read.
  lh_QUIC_LCIDM_CONN_delete(lcidm->conns, conn);
  lh_QUIC_LCID_free(conn->lcids);
  KRVN_free(conn);
}

int lcidm_generate(QUIC_LCIDM *lcidm, void *opaque, unsigned int type, QUIC_CONN_ID *lcid_out,
                   uint64_t *seq_num) {
  QUIC_LCIDM_CONN *conn = lcidm_get_conn(lcidm, opaque);
  if (conn == nullptr) return 0;
  // An Initial ID must be the first one generated, so it gets number 0. At the limit the
  // connection gets no more generated IDs.
  if ((type == KRVN_QUIC_LCID_TYPE_INITIAL && conn->next_seq_num != 0) || conn->next_seq_num >= kSeqNumLimit)
    return 0;
  QUIC_CONN_ID cid;
  int attempt = 0;
  for (;; ++attempt) {
    // The count is tested before generating, so at most eight IDs are tried: attempts 0 to 7 may
    // each collide, and attempt 8 gives up.
    if (attempt == kMaxGenerateAttempts || !krvn_quic_gen_rand_conn_id(lcidm->libctx, lcidm->lcid_len, &cid))
      return 0;
    if (lcidm_get0_lcid(lcidm, &cid) == nullptr) break;
  }
  QUIC_LCID *lcid = lcidm_conn_add_lcid(lcidm, conn, &cid);
  if (lcid == nullptr) return 0;
  lcid->type = type;
  // The number is used up only once the record is linked, so a failed call leaves no gap: after 0
  // and 1, a failure followed by a success yields 2.
  lcid->seq_num = conn->next_seq_num++;
  if (seq_num != nullptr) *seq_num = lcid->seq_num;
  *lcid_out = cid;
  return 1;
}

// Keeps the lowest number below the bound. With IDs 0, 1 and 2 and a bound of 2, the walk finds 0;
// after that is deleted, the next walk finds 1, and a third finds nothing. The ODCID is passed
// over by type.
void retire_candidate(QUIC_LCID *lcid, QUIC_LCIDM_RETIRE_WALK *walk) {
  if (lcid->type == KRVN_QUIC_LCID_TYPE_ODCID || lcid->seq_num >= walk->retire_prior_to) return;
  if (walk->earliest == nullptr || lcid->seq_num < walk->earliest->seq_num) walk->earliest = lcid;
}

}  // namespace

// Folds the ID into four bytes by XOR, with byte i landing in lane i % 4. The bytes 01 02 03 04 05
// give 0x04030201, then the fifth meets the first, for 0x04030204. An empty ID hashes to 0.
uint32_t lcid_hash(const QUIC_LCID *lcid) {
  const size_t len = lcid->cid.id_len <= KRVN_QUIC_MAX_CONN_ID_LEN ? lcid->cid.id_len : KRVN_QUIC_MAX_CONN_ID_LEN;
  uint32_t h = 0;
  for (size_t i = 0; i < len; ++i) h ^= static_cast<uint32_t>(lcid->cid.id[i]) << (8 * (i % 4));
  return h;
}

int lcid_compare(const QUIC_LCID *a, const QUIC_LCID *b) { return !cid_equal(&a->cid, &b->cid); }

QUIC_LCIDM *krvn_quic_lcidm_new(KRVN_LIB_CTX *libctx, size_t lcid_len) {
  if (lcid_len > KRVN_QUIC_MAX_CONN_ID_LEN) return nullptr;
  // The owner frees a half-built manager on the early returns; the zeroed allocation lets the free
  // routine see which tables were never made.
  krvn::Owned<QUIC_LCIDM, krvn_quic_lcidm_free> lcidm(static_cast<QUIC_LCIDM *>(KRVN_zalloc(sizeof(QUIC_LCIDM))));
  if (!lcidm) return nullptr;
  lcidm->libctx = libctx;
  lcidm->lcid_len = lcid_len;
  lcidm->lcids = lh_QUIC_LCID_new(lcid_hash, lcid_compare);
  lcidm->conns = lh_QUIC_LCIDM_CONN_new(conn_hash, conn_compare);
  if (lcidm->lcids == nullptr || lcidm->conns == nullptr) return nullptr;
  return lcidm.release();
}

void krvn_quic_lcidm_free(QUIC_LCIDM *lcidm) {
  if (lcidm == nullptr) return;
  // Connections go first, because deleting each one also takes its ID records out of the manager's
  // ID table, which must still exist then.
  if (lcidm->conns != nullptr) {
    lh_QUIC_LCIDM_CONN_set_down_load(lcidm->conns, 0);
    lh_QUIC_LCIDM_CONN_doall_QUIC_LCIDM(lcidm->conns, lcidm_delete_conn, lcidm);
  }
  lh_QUIC_LCIDM_CONN_free(lcidm->conns);
  lh_QUIC_LCID_free(lcidm->lcids);
  KRVN_free(lcidm);
}

size_t krvn_quic_lcidm_get_cid_len(const QUIC_LCIDM *lcidm) { return lcidm->lcid_len; }

// An unknown connection counts as 0 and gets no record, unlike the calls that add IDs.
size_t krvn_quic_lcidm_count_cids(QUIC_LCIDM *lcidm, const void *opaque) {
  const QUIC_LCIDM_CONN *conn = lcidm_get0_conn(lcidm, opaque);
  return conn == nullptr ? 0 : static_cast<size_t>(conn->num_active_lcid);
}

int krvn_quic_lcidm_new_initial_cid(QUIC_LCIDM *lcidm, void *opaque, QUIC_CONN_ID *initial_lcid) {
  return lcidm_generate(lcidm, opaque, KRVN_QUIC_LCID_TYPE_INITIAL, initial_lcid, nullptr);
}

// Both numbers are cleared first, so they are 0 if no ID can be issued. A retire_prior_to of 0
// asks the peer to retire nothing.
int krvn_quic_lcidm_issue_cid(QUIC_LCIDM *lcidm, void *opaque, KRVN_QUIC_FRAME_NEW_CONN_ID *ncid_frame) {
  ncid_frame->seq_num = 0;
  ncid_frame->retire_prior_to = 0;
  return lcidm_generate(lcidm, opaque, KRVN_QUIC_LCID_TYPE_NCID, &ncid_frame->conn_id, &ncid_frame->seq_num);
}

int krvn_quic_lcidm_add_odcid(QUIC_LCIDM *lcidm, void *opaque, const QUIC_CONN_ID *odcid) {
  if (!cid_valid(odcid) || odcid->id_len < kMinOdcidLen) return 0;
  QUIC_LCIDM_CONN *conn = lcidm_get_conn(lcidm, opaque);
  if (conn == nullptr || conn->done_odcid || lcidm_get0_lcid(lcidm, odcid) != nullptr) return 0;
  QUIC_LCID *lcid = lcidm_conn_add_lcid(lcidm, conn, odcid);
  if (lcid == nullptr) return 0;
  lcid->type = KRVN_QUIC_LCID_TYPE_ODCID;
  // Lies above the limit for generated numbers, so it cannot be mistaken for one of them.
  lcid->seq_num = UINT64_MAX;
  conn->odcid = lcid;
  conn->done_odcid = 1;
  return 1;
}

int krvn_quic_lcidm_drop_odcid(QUIC_LCIDM *lcidm, void *opaque) {
  QUIC_LCIDM_CONN *conn = lcidm_get_conn(lcidm, opaque);
  if (conn == nullptr || conn->odcid == nullptr) return 0;
  lcidm_delete_lcid(conn->odcid, lcidm);
  return 1;
}

// Retires at most one ID per call, the oldest below the bound, so a caller repeats it until
// did_retire comes back 0. Returning 1 with did_retire 0 means nothing was left to retire, also
// for an unknown connection.
int krvn_quic_lcidm_retire_below(QUIC_LCIDM *lcidm, void *opaque, uint64_t retire_prior_to,
                                 const QUIC_CONN_ID *containing_pkt_dcid, QUIC_CONN_ID *retired_lcid,
                                 uint64_t *retired_seq_num, int *did_retire) {
  if (did_retire == nullptr) return 0;
  *did_retire = 0;
  QUIC_LCIDM_CONN *conn = lcidm_get0_conn(lcidm, opaque);
  if (conn == nullptr) return 1;
  QUIC_LCIDM_RETIRE_WALK walk{retire_prior_to, nullptr};
  lh_QUIC_LCID_doall_QUIC_LCIDM_RETIRE_WALK(conn->lcids, retire_candidate, &walk);
  QUIC_LCID *lcid = walk.earliest;
  if (lcid == nullptr) return 1;
  // The peer may not retire the ID its request was sent to.
  if (containing_pkt_dcid != nullptr && cid_equal(containing_pkt_dcid, &lcid->cid)) return 0;
  *did_retire = 1;
  // Copied out before the delete below frees the record.
  if (retired_lcid != nullptr) *retired_lcid = lcid->cid;
  if (retired_seq_num != nullptr) *retired_seq_num = lcid->seq_num;
  lcidm_delete_lcid(lcid, lcidm);
  return 1;
}

int krvn_quic_lcidm_remove_conn(QUIC_LCIDM *lcidm, const void *opaque) {
  QUIC_LCIDM_CONN *conn = lcidm_get0_conn(lcidm, opaque);
  if (conn == nullptr) return 0;
  lcidm_delete_conn(conn, lcidm);
  return 1;
}

// Both outputs are optional and stay untouched when the ID is unknown. An ODCID reports UINT64_MAX
// as its number.
int krvn_quic_lcidm_lookup(QUIC_LCIDM *lcidm, const QUIC_CONN_ID *lcid, uint64_t *seq_num, void **opaque) {
  if (!cid_valid(lcid)) return 0;
  const QUIC_LCID *found = lcidm_get0_lcid(lcidm, lcid);
  if (found == nullptr) return 0;
  if (seq_num != nullptr) *seq_num = found->seq_num;
  if (opaque != nullptr) *opaque = found->conn->opaque;
  return 1;
}

int krvn_quic_lcidm_remove_cid(QUIC_LCIDM *lcidm, const QUIC_CONN_ID *lcid) {
  if (!cid_valid(lcid)) return 0;
  QUIC_LCID *found = lcidm_get0_lcid(lcidm, lcid);
  if (found == nullptr) return 0;
  lcidm_delete_lcid(found, lcidm);
  return 1;
}

int krvn_quic_lcidm_add_cid(QUIC_LCIDM *lcidm, void *opaque, const QUIC_CONN_ID *lcid, uint64_t seq_num) {
  // The ID is checked before the connection is looked up, so a refused one does not leave a new
  // connection record behind.
  if (!cid_valid(lcid) || lcidm_get0_lcid(lcidm, lcid) != nullptr) return 0;
  QUIC_LCIDM_CONN *conn = lcidm_get_conn(lcidm, opaque);
  if (conn == nullptr) return 0;
  QUIC_LCID *added = lcidm_conn_add_lcid(lcidm, conn, lcid);
  if (added == nullptr) return 0;
  added->type = KRVN_QUIC_LCID_TYPE_NCID;
  added->seq_num = seq_num;
  return 1;
}
