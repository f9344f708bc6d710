// The in-memory datagram streams: the datagram pair, two halves joined back
// to back, and the datagram memory stream, which reads back its own
// writes. Each half keeps the records it writes in its own ring, one record
// per datagram: a header with the length and the two addresses, then the
// payload. Every ring has its own lock, so two tasks can drive the two
// halves of a pair at once.

#include <climits>
#include <cstring>

#include "crypto/bio/dgram_ring.h"
#include "include/internal/bio.h"
#include "include/internal/byte_order.h"
#include "include/internal/err.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"

namespace {

using krvn::bio::DgramRing;

// Writes pass from the method entries through write_record into the writer's own ring; reads pass
// through read_record, which finds its source with reading_half. The entries take the locks, and
// the two record functions rely on them being held. A new pair half has no ring and refuses
// transfers until make_pair joins it to another and sets init on both, while a memory stream is
// usable as soon as mem_new succeeds. Tearing down either half of a joined pair drops the rings of
// both. The control calls set the fields of DgramHalf that the record functions check.
constexpr uint32_t kAddrLen = 16;  // a BIO_ADDR is the platform's socket address
// A record costs 36 bytes on top of its payload: 4 for the big-endian length and 16 for each of
// the two addresses, present or not.
constexpr uint32_t kHeaderLen = 4 + 2 * kAddrLen;
constexpr uint32_t kDefaultMtu = 1472;
// Room for nine full datagrams with their headers: 9 * (36 + 1472) = 13572 bytes.
constexpr uint32_t kDefaultBufLen = 9 * (kHeaderLen + kDefaultMtu);
constexpr uint32_t kMinBufLen = 1024;
constexpr uint64_t kGrowthLimit = 0x7fffffff;

// The state behind one BIO, reached through method_data. The lock guards this half's own ring, so
// whoever reads from a pair needs the peer's lock.
struct DgramHalf {
  // A link and not ownership. Joined halves point at each other, and destroy_pair clears both
  // sides so that neither keeps a pointer to a BIO that is going away.
  BIO *peer;
  DgramRing rb;
  // The ring length asked for; an unjoined pair half may have no ring yet. push_bytes raises it
  // when the ring grows.
  uint32_t req_buf_len;
  uint32_t mtu;
  uint32_t cap;
  CRYPTO_RWLOCK *lock;
  // Looked at on the reading half: a datagram too large for the buffer stays queued instead of
  // being cut.
  unsigned no_trunc : 1;
  // Must be set before a write or a read may name a local address.
  unsigned local_addr_enable : 1;
  // 0 for the first half given to make_pair and 1 for the second, which gives dgram_read one lock
  // order for both.
  unsigned role : 1;
  // Set for a new memory stream and cleared by set_write_buf_size, so a length chosen by the
  // caller stays fixed.
  unsigned grows_on_write : 1;
};

DgramHalf *half(const BIO *b) { return static_cast<DgramHalf *>(b->method_data); }

// Declared early because reading_half compares against the pair's method table, while that table
// can only be defined after the functions it points to.
const BIO_METHOD *pair_method();

// The half whose ring this half reads: the peer's for a pair, its own for
// the memory stream. Null for a pair half without a peer.
DgramHalf *reading_half(BIO *b) {
  DgramHalf *h = half(b);
  if (b->method != pair_method()) return h;
  return h->peer != nullptr ? half(h->peer) : nullptr;
}

// ---- set-up and tear-down ----

DgramHalf *new_half() {
  // Zeroed memory is the valid starting state: no peer, no ring, no capabilities and every flag
  // off.
  auto *h = static_cast<DgramHalf *>(KRVN_zalloc(sizeof(DgramHalf)));
  if (h == nullptr) return nullptr;
  h->req_buf_len = kDefaultBufLen;
  h->mtu = kDefaultMtu;
  h->lock = CRYPTO_THREAD_lock_new();
  if (h->lock == nullptr) {
    KRVN_free(h);
    return nullptr;
  }
  return h;
}

// Does not release the ring; ring_destroy has to run first or its storage is lost.
void free_half(DgramHalf *h) {
  CRYPTO_THREAD_lock_free(h->lock);
  KRVN_free(h);
}

int pair_new(BIO *b) {
  DgramHalf *h = new_half();
  if (h == nullptr) return 0;
  b->method_data = h;
  return 1;
}

int mem_new(BIO *b) {
  DgramHalf *h = new_half();
  if (h == nullptr) return 0;
  if (!krvn::bio::ring_init(&h->rb, h->req_buf_len)) {
    free_half(h);
    KRVN_RAISE_RETURN(ERR_LIB_BIO, ERR_R_BIO_LIB, 0);
  }
  h->grows_on_write = 1;
  // Attached only once the ring exists, so a failed set-up leaves no pointer to the freed half in
  // the BIO.
  b->method_data = h;
  b->init = 1;
  return 1;
}

// Drops both rings, so datagrams still queued in either direction are lost. A memory stream has no
// peer and loses just its own. The half of b must not be null.
void destroy_pair(BIO *b) {
  DgramHalf *h = half(b);
  krvn::bio::ring_destroy(&h->rb);
  b->init = 0;
  BIO *peer = h->peer;
  // The peer is changed only if it still has its state and points back at b. With init at 0 its
  // reads and writes are then refused until it is joined again.
  if (peer != nullptr && half(peer) != nullptr && half(peer)->peer == b) {
    krvn::bio::ring_destroy(&half(peer)->rb);
    peer->init = 0;
    half(peer)->peer = nullptr;
  }
  h->peer = nullptr;
}

int dgram_free(BIO *b) {
  if (b == nullptr) return 0;
  DgramHalf *h = half(b);
  if (h != nullptr) {
    // This must come before the half is freed: it needs the half to find the ring and the peer.
    destroy_pair(b);
    free_half(h);
    b->method_data = nullptr;
  }
  return 1;
}

long make_pair(BIO *b1, BIO *b2) {
  KRVN_RAISE_RETURN_IF(b1 == nullptr || b2 == nullptr, ERR_LIB_BIO, BIO_R_INVALID_ARGUMENT, 0);
  if (b1->method != pair_method() || b2->method != pair_method()) {
    ERR_raise_data(ERR_LIB_BIO, BIO_R_INVALID_ARGUMENT, "both BIOs must be BIO_dgram_pair");
    return 0;
  }
  DgramHalf *h1 = half(b1);
  DgramHalf *h2 = half(b2);
  KRVN_RAISE_RETURN_IF(h1 == nullptr || h2 == nullptr, ERR_LIB_BIO, BIO_R_UNINITIALIZED, 0);
  if (h1->peer != nullptr || h2->peer != nullptr) {
    ERR_raise_data(ERR_LIB_BIO, BIO_R_IN_USE,
                   "cannot associate a BIO_dgram_pair which is already in use");
    return 0;
  }
  KRVN_RAISE_RETURN_IF(h1->req_buf_len < kMinBufLen || h2->req_buf_len < kMinBufLen,
                       ERR_LIB_BIO, BIO_R_UNINITIALIZED, 0);
  // New rings are built in local copies and stored only when both allocations have worked. If the
  // second fails, the first new one is destroyed and both halves stay as they were. A ring that
  // already has the requested length is kept.
  DgramRing r1 = h1->rb, r2 = h2->rb;
  const bool new1 = r1.length != h1->req_buf_len;
  const bool new2 = r2.length != h2->req_buf_len;
  if (new1 && !krvn::bio::ring_init(&r1, h1->req_buf_len))
    KRVN_RAISE_RETURN(ERR_LIB_BIO, ERR_R_BIO_LIB, 0);
  if (new2 && !krvn::bio::ring_init(&r2, h2->req_buf_len)) {
    if (new1) krvn::bio::ring_destroy(&r1);
    KRVN_RAISE_RETURN(ERR_LIB_BIO, ERR_R_BIO_LIB, 0);
  }
  if (new1) {
    // The old storage goes before the copy overwrites the pointer to it; the copy then hands the
    // new storage to the half.
    krvn::bio::ring_destroy(&h1->rb);
    h1->rb = r1;
  }
  if (new2) {
    krvn::bio::ring_destroy(&h2->rb);
    h2->rb = r2;
  }
  h1->peer = b2;
  h1->role = 0;
  h2->peer = b1;
  h2->role = 1;
  b1->init = 1;
  b2->init = 1;
  return 1;
}

// Refused while the half is joined. Requests below 1024, negative ones included, become 1024. An
// existing ring is resized at once; otherwise make_pair uses the stored length later.
long set_write_buf_size(BIO *b, long larg) {
  DgramHalf *h = half(b);
  KRVN_RAISE_RETURN_IF(h->peer != nullptr, ERR_LIB_BIO, BIO_R_IN_USE, 0);
  // The ring's counters are 32 bits wide and growth stops below 2^31; a
  // 64-bit long could ask for more than that.
  KRVN_RAISE_RETURN_IF(larg > static_cast<long>(kGrowthLimit), ERR_LIB_BIO,
                       BIO_R_INVALID_ARGUMENT, 0);
  const uint32_t size = larg < static_cast<long>(kMinBufLen) ? kMinBufLen : static_cast<uint32_t>(larg);
  if (h->rb.start != nullptr && !krvn::bio::ring_resize(&h->rb, size)) return 0;
  // Stored only after the resize has worked, so a failure leaves the recorded length as it was.
  h->req_buf_len = size;
  h->grows_on_write = 0;
  return 1;
}

// ---- the records ----

// Pushes n bytes; a full ring of a growing stream is enlarged by steps of
// 8/5 of the requested length until the rest fits. The bytes pushed.
uint32_t push_bytes(DgramHalf *h, const unsigned char *data, uint32_t n) {
  uint32_t done = 0;
  while (done < n) {
    unsigned char *at;
    uint32_t run = krvn::bio::ring_push_run(&h->rb, &at);
    if (run == 0) {
      if (h->grows_on_write == 0) break;
      // With a full default ring of 13572 bytes and 36 bytes left to push, the target is 13608 and
      // one step gives 13572 * 8 / 5 = 21715. The 64-bit arithmetic keeps the sum and the product
      // from wrapping.
      const uint64_t target = uint64_t{h->req_buf_len} + (n - done);
      uint64_t grown = h->req_buf_len;
      while (grown < target && grown < kGrowthLimit) grown = grown * 8 / 5;
      if (grown >= kGrowthLimit || !krvn::bio::ring_resize(&h->rb, static_cast<uint32_t>(grown)))
        break;
      h->req_buf_len = static_cast<uint32_t>(grown);
      // The position and run were those of the old ring, so they are asked for again.
      continue;
    }
    if (run > n - done) run = n - done;
    std::memcpy(at, data + done, run);
    krvn::bio::ring_push_commit(&h->rb, run);
    done += run;
  }
  return done;
}

void put_addr(unsigned char *field, const BIO_ADDR *addr) {
  if (addr != nullptr)
    std::memcpy(field, addr, kAddrLen);
  else
    std::memset(field, 0, kAddrLen);
}

// One record into the writer's ring, whole or not at all. 0 or the reason
// of the failure.
int write_record(BIO *b, const char *data, uint32_t size, const BIO_ADDR *local,
                 const BIO_ADDR *peer, bool in_batch) {
  // A batch leaves the retry flags alone and reports through its count and reason instead.
  if (!in_batch) BIO_clear_retry_flags(b);
  if (b->init == 0) return BIO_R_UNINITIALIZED;
  DgramHalf *h = half(b);
  if (h == nullptr || h->rb.start == nullptr) return BIO_R_TRANSFER_ERROR;
  if (size > 0 && data == nullptr) return BIO_R_INVALID_ARGUMENT;
  if (local != nullptr && h->local_addr_enable == 0) return BIO_R_LOCAL_ADDRESS_NOT_AVAILABLE;
  // The half that reads this ring is the one that must take the address.
  DgramHalf *reader = reading_half(b);
  if (peer != nullptr && (reader == nullptr || (reader->cap & BIO_DGRAM_CAP_HANDLES_DST_ADDR) == 0))
    return BIO_R_PEER_ADDRESS_NOT_AVAILABLE;

  unsigned char header[kHeaderLen];
  krvn::store_be32(header, size);
  put_addr(header + 4, local);
  put_addr(header + 4 + kAddrLen, peer);
  // Taken before the first push so that a partial record can be withdrawn. Otherwise a header
  // without its full payload would stay queued, and the reader would take later bytes for the
  // missing part.
  const uint32_t count = h->rb.count;
  if (push_bytes(h, header, kHeaderLen) != kHeaderLen ||
      push_bytes(h, reinterpret_cast<const unsigned char *>(data), size) != size) {
    krvn::bio::ring_set_count(&h->rb, count);
    if (!in_batch) BIO_set_retry_write(b);
    return BIO_R_NON_FATAL_OR_TRANSIENT_ERROR;
  }
  return 0;
}

// One record out of the ring this half reads. On success *stored holds the
// bytes put into buf; otherwise the reason.
int read_record(BIO *b, char *buf, uint32_t size, BIO_ADDR *local, BIO_ADDR *peer, bool in_batch,
                uint32_t *stored) {
  if (!in_batch) BIO_clear_retry_flags(b);
  if (b->init == 0) return BIO_R_UNINITIALIZED;
  DgramHalf *h = half(b);
  DgramHalf *src = h != nullptr ? reading_half(b) : nullptr;
  if (src == nullptr || src->rb.start == nullptr) return BIO_R_TRANSFER_ERROR;
  if (size > 0 && buf == nullptr) return BIO_R_INVALID_ARGUMENT;
  if (local != nullptr && h->local_addr_enable == 0) return BIO_R_LOCAL_ADDRESS_NOT_AVAILABLE;

  DgramRing *r = &src->rb;
  // Putting these two back undoes the pop of the header when the datagram must stay queued.
  const uint32_t tail = r->tail, count = r->count;
  unsigned char header[kHeaderLen];
  const uint32_t got = krvn::bio::ring_pop(r, header, kHeaderLen);
  // Nothing is queued. An empty datagram is a different case: it still has its 36-byte header, and
  // reading it succeeds with *stored at 0.
  if (got == 0) {
    if (!in_batch) BIO_set_retry_read(b);
    return BIO_R_NON_FATAL_OR_TRANSIENT_ERROR;
  }
  if (got != kHeaderLen) return BIO_R_BROKEN_PIPE;
  const uint32_t payload = krvn::load_be32(header);
  uint32_t take = payload;
  // Take a 1400-byte datagram and a 1000-byte buffer. With no_trunc the read fails and the
  // datagram stays; without it 1000 bytes are stored and the other 400 are thrown away.
  if (payload > size) {
    if (h->no_trunc != 0) {
      r->tail = tail;
      r->count = count;
      return BIO_R_NON_FATAL_OR_TRANSIENT_ERROR;
    }
    take = size;
  }
  // The part that does not fit must leave the ring too, or the next read would take leftover
  // payload for a header.
  const uint32_t excess = payload - take;
  if (krvn::bio::ring_pop(r, reinterpret_cast<unsigned char *>(buf), take) != take ||
      krvn::bio::ring_pop(r, nullptr, excess) != excess)
    return BIO_R_TRANSFER_ERROR;
  // The addresses change sides: the writer's peer is the reader's local address, and the writer's
  // local address is the reader's peer.
  if (local != nullptr) std::memcpy(local, header + 4 + kAddrLen, kAddrLen);
  if (peer != nullptr) std::memcpy(peer, header + 4, kAddrLen);
  *stored = take;
  return 0;
}

// ---- the method entries ----

int dgram_write(BIO *b, const char *data, int size) {
  KRVN_RAISE_RETURN_IF(size < 0, ERR_LIB_BIO, BIO_R_INVALID_ARGUMENT, -1);
  DgramHalf *h = half(b);
  KRVN_RAISE_RETURN_IF(h == nullptr, ERR_LIB_BIO, BIO_R_UNINITIALIZED, -1);
  KRVN_RAISE_RETURN_IF(CRYPTO_THREAD_write_lock(h->lock) == 0, ERR_LIB_BIO,
                       ERR_R_UNABLE_TO_GET_WRITE_LOCK, -1);
  const int reason = write_record(b, data, static_cast<uint32_t>(size), nullptr, nullptr, false);
  CRYPTO_THREAD_unlock(h->lock);
  // A full ring raises an error here as well as setting the retry flag; dgram_read stays silent in
  // the matching case of an empty ring.
  KRVN_RAISE_RETURN_IF(reason != 0, ERR_LIB_BIO, reason, -1);
  return size;
}

// Reads one datagram with the locks held that the kind asks for: a pair
// half takes both rings' locks, always the second half's first, so that two
// tasks reading and writing opposite halves cannot hold one each.
int dgram_read(BIO *b, char *buf, int size) {
  KRVN_RAISE_RETURN_IF(size < 0, ERR_LIB_BIO, BIO_R_INVALID_ARGUMENT, -1);
  DgramHalf *h = half(b);
  KRVN_RAISE_RETURN_IF(h == nullptr, ERR_LIB_BIO, BIO_R_UNINITIALIZED, -1);
  CRYPTO_RWLOCK *locks[2] = {h->lock, nullptr};
  if (b->method == pair_method()) {
    KRVN_RAISE_RETURN_IF(h->peer == nullptr || half(h->peer) == nullptr, ERR_LIB_BIO,
                         BIO_R_BROKEN_PIPE, -1);
    DgramHalf *p = half(h->peer);
    locks[0] = h->role == 1 ? h->lock : p->lock;
    locks[1] = h->role == 1 ? p->lock : h->lock;
  }
  // Counts the locks really held, so that a failure on the second releases the first and nothing
  // else.
  int taken = 0;
  for (CRYPTO_RWLOCK *lock : locks) {
    if (lock == nullptr) continue;
    if (CRYPTO_THREAD_write_lock(lock) == 0) break;
    ++taken;
  }
  int reason = ERR_R_UNABLE_TO_GET_WRITE_LOCK;
  uint32_t stored = 0;
  if (taken == (locks[1] != nullptr ? 2 : 1))
    reason = read_record(b, buf, static_cast<uint32_t>(size), nullptr, nullptr, false, &stored);
  while (taken > 0) CRYPTO_THREAD_unlock(locks[--taken]);
  if (reason == BIO_R_NON_FATAL_OR_TRANSIENT_ERROR) return -1;
  KRVN_RAISE_RETURN_IF(reason != 0, ERR_LIB_BIO, reason, -1);
  return static_cast<int>(stored);
}

// Steps by the caller's stride, so a BIO_MSG may sit at the start of a larger element. With a
// stride of 64, message 2 is at byte 128.
BIO_MSG *nth_msg(BIO_MSG *msg, size_t stride, size_t i) {
  return reinterpret_cast<BIO_MSG *>(reinterpret_cast<unsigned char *>(msg) + stride * i);
}

// Moves messages one record each, under the lock of the ring they use: a
// writer's own, or the one a reader reads. Stops at the first failure; the
// batch fails only when not one message moved.
int dgram_batch(BIO *b, bool send, BIO_MSG *msg, size_t stride, size_t num_msg,
                size_t *msgs_processed) {
  *msgs_processed = 0;
  if (num_msg == 0) return 1;
  KRVN_RAISE_RETURN_IF(!send && b->init == 0, ERR_LIB_BIO, BIO_R_BROKEN_PIPE, 0);
  DgramHalf *h = half(b);
  DgramHalf *ring_owner = h == nullptr ? nullptr : send ? h : reading_half(b);
  KRVN_RAISE_RETURN_IF(ring_owner == nullptr, ERR_LIB_BIO,
                       send ? BIO_R_UNINITIALIZED : BIO_R_TRANSFER_ERROR, 0);
  KRVN_RAISE_RETURN_IF(CRYPTO_THREAD_write_lock(ring_owner->lock) == 0, ERR_LIB_BIO,
                       ERR_R_UNABLE_TO_GET_WRITE_LOCK, 0);
  int reason = 0;
  size_t done = 0;
  for (; done < num_msg; ++done) {
    BIO_MSG *m = nth_msg(msg, stride, done);
    if (send) {
      reason = write_record(b, static_cast<const char *>(m->data), m->data_len, m->local, m->peer,
                            true);
    } else {
      uint32_t stored = 0;
      reason = read_record(b, static_cast<char *>(m->data), m->data_len, m->local, m->peer, true,
                           &stored);
      // Going in, data_len is the room in the buffer; after a success it is the number of bytes
      // stored.
      if (reason == 0) m->data_len = stored;
    }
    if (reason != 0) break;
    m->flags = 0;
  }
  CRYPTO_THREAD_unlock(ring_owner->lock);
  *msgs_processed = done;
  // If the third of five messages fails, the call succeeds with a count of 2 and the reason is not
  // raised.
  if (done > 0) return 1;
  KRVN_RAISE_RETURN(ERR_LIB_BIO, reason, 0);
}

int dgram_sendmmsg(BIO *b, BIO_MSG *msg, size_t stride, size_t num_msg, uint64_t,
                   size_t *msgs_processed) {
  return dgram_batch(b, true, msg, stride, num_msg, msgs_processed);
}

int dgram_recvmmsg(BIO *b, BIO_MSG *msg, size_t stride, size_t num_msg, uint64_t,
                   size_t *msgs_processed) {
  return dgram_batch(b, false, msg, stride, num_msg, msgs_processed);
}

// ---- control ----

// The payload length of the next record, left queued; 0 when there is none.
long pending(BIO *b) {
  if (b->init == 0) return 0;
  DgramHalf *src = reading_half(b);
  if (src == nullptr || CRYPTO_THREAD_read_lock(src->lock) == 0) return 0;
  // Popping from a copy of the ring's bookkeeping moves only the copy's position, so the real
  // record stays queued.
  DgramRing peek = src->rb;
  unsigned char header[kHeaderLen];
  const bool whole = src->rb.start != nullptr && krvn::bio::ring_pop(&peek, header, kHeaderLen) == kHeaderLen;
  CRYPTO_THREAD_unlock(src->lock);
  return whole ? static_cast<long>(krvn::load_be32(header)) : 0;
}

// The free space less one header, or 0 when that is below the MTU. An empty default ring gives
// 13572 - 36 = 13536; after eight full datagrams 1508 - 36 = 1472 is left, and after nine the
// answer is 0. Possible growth is not counted.
long write_guarantee(DgramHalf *h) {
  if (CRYPTO_THREAD_read_lock(h->lock) == 0) return 0;
  uint32_t free_bytes = h->rb.length - h->rb.count;
  if (free_bytes >= kHeaderLen) free_bytes -= kHeaderLen;
  const uint32_t mtu = h->mtu;
  CRYPTO_THREAD_unlock(h->lock);
  return free_bytes < mtu ? 0 : static_cast<long>(free_bytes);
}

// Both capabilities must be announced by the half whose ring is read, which in a pair is the peer;
// one of them is not enough.
bool local_addr_cap(BIO *b) {
  if (b->init == 0) return false;
  DgramHalf *src = reading_half(b);
  const uint32_t both = uint32_t{BIO_DGRAM_CAP_HANDLES_SRC_ADDR} | BIO_DGRAM_CAP_PROVIDES_DST_ADDR;
  return src != nullptr && (src->cap & both) == both;
}

long mem_ctrl(BIO *b, int cmd, long larg, void *parg) {
  DgramHalf *h = half(b);
  switch (cmd) {
    case BIO_CTRL_RESET:
      // Drops what this half wrote and nobody has read. In a pair, datagrams coming from the peer
      // sit in the other ring and stay.
      krvn::bio::ring_clear(&h->rb);
      return 1;
    case BIO_CTRL_EOF:
      // An unjoined pair half counts as being at its end; a ring that is merely empty does not.
      if (b->init == 0) return 1;
      return h->peer != nullptr && half(h->peer) == nullptr ? -1 : 0;
    case BIO_CTRL_PENDING:
      return pending(b);
    case BIO_CTRL_FLUSH:
      return 1;
    case BIO_CTRL_DGRAM_GET_MTU:
      return static_cast<long>(h->mtu);
    case BIO_CTRL_DGRAM_SET_MTU:
      h->mtu = static_cast<uint32_t>(larg);
      // A joined peer gets the same MTU, so write_guarantee judges both directions alike.
      if (h->peer != nullptr && half(h->peer) != nullptr) half(h->peer)->mtu = h->mtu;
      return 1;
    case BIO_CTRL_DGRAM_GET_LOCAL_ADDR_CAP:
      return local_addr_cap(b) ? 1 : 0;
    case BIO_CTRL_DGRAM_GET_LOCAL_ADDR_ENABLE:
      if (parg == nullptr) return 0;
      *static_cast<int *>(parg) = h->local_addr_enable;
      return 1;
    case BIO_CTRL_DGRAM_SET_LOCAL_ADDR_ENABLE:
      if (!local_addr_cap(b)) return 0;
      h->local_addr_enable = larg != 0 ? 1 : 0;
      return 1;
    case BIO_CTRL_DGRAM_GET_EFFECTIVE_CAPS:
    case BIO_CTRL_DGRAM_GET_CAPS:
      return static_cast<long>(h->cap);
    case BIO_CTRL_DGRAM_SET_CAPS:
      h->cap = static_cast<uint32_t>(larg);
      return 1;
    case BIO_CTRL_DGRAM_GET_NO_TRUNC:
      return h->no_trunc;
    case BIO_CTRL_DGRAM_SET_NO_TRUNC:
      h->no_trunc = larg > 0 ? 1 : 0;
      return 1;
    case BIO_C_SET_WRITE_BUF_SIZE:
      return set_write_buf_size(b, larg);
    case BIO_C_GET_WRITE_BUF_SIZE:
      return static_cast<long>(h->req_buf_len);
    case BIO_C_GET_WRITE_GUARANTEE:
      return write_guarantee(h);
    default:
      return 0;
  }
}

long pair_ctrl(BIO *b, int cmd, long larg, void *parg) {
  DgramHalf *h = half(b);
  switch (cmd) {
    case BIO_C_MAKE_BIO_PAIR:
      return make_pair(b, static_cast<BIO *>(parg));
    case BIO_C_DESTROY_BIO_PAIR:
      destroy_pair(b);
      return 1;
    case BIO_CTRL_DGRAM_GET_EFFECTIVE_CAPS:
      // What a pair half can effectively use depends on the peer, so the peer's capabilities are
      // the answer. BIO_CTRL_DGRAM_GET_CAPS still gives this half's own.
      return h->peer != nullptr && half(h->peer) != nullptr ? static_cast<long>(half(h->peer)->cap)
                                                            : 0;
    default:
      return mem_ctrl(b, cmd, larg, parg);
  }
}

// The two tables share the transfer and free entries and differ in type, name, control and set-up.
// reading_half and dgram_read tell the kinds apart by the address of this table.
constexpr BIO_METHOD kPairMethod = {
    BIO_TYPE_DGRAM_PAIR, "BIO dgram pair", bwrite_conv, dgram_write,    bread_conv,
    dgram_read,          nullptr,          nullptr,     pair_ctrl,      pair_new,
    dgram_free,          nullptr,          dgram_sendmmsg, dgram_recvmmsg,
};

constexpr BIO_METHOD kMemMethod = {
    BIO_TYPE_DGRAM_MEM, "BIO dgram mem", bwrite_conv, dgram_write,    bread_conv,
    dgram_read,         nullptr,         nullptr,     mem_ctrl,       mem_new,
    dgram_free,         nullptr,         dgram_sendmmsg, dgram_recvmmsg,
};

const BIO_METHOD *pair_method() { return &kPairMethod; }

}  // namespace

extern "C" {

const BIO_METHOD *BIO_s_dgram_pair(void) { return &kPairMethod; }

const BIO_METHOD *BIO_s_dgram_mem(void) { return &kMemMethod; }

int BIO_new_bio_dgram_pair(BIO **bio1_p, size_t writebuf1, BIO **bio2_p, size_t writebuf2) {
  return bio_new_joined_pair(&kPairMethod, bio1_p, writebuf1, bio2_p, writebuf2);
}

}  // extern "C"
