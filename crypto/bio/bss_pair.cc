// The pair: two streams joined back to back. Each half keeps a ring buffer
// of what it writes, and the other half reads from it.

#include <climits>
#include <cstring>

#include "include/internal/bio.h"
#include "include/internal/err.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"

namespace {

// 17408 bytes for each half, unless set_write_buf_size changes it before the two are joined.
constexpr uint32_t kDefaultSize = 17 * 1024;

// State of one half. The stored bytes start at offset, run for len bytes and wrap at size: with
// size 10, offset 8 and len 5 they sit at 8, 9, 0, 1 and 2. Writes on this half lengthen the run
// and reads on the peer shorten it. The copy loops rely on len being at most size and offset being
// below it.
struct BIO_PAIR_STATE {
  BIO *peer;
  int32_t closed;   // this half has shut down writing
  uint32_t len;     // bytes stored
  uint32_t offset;  // first stored byte
  uint32_t size;
  // Allocated by make_pair, kept through destroy_pair for a later join, and released by pair_free
  // or a change of size.
  char *buf;
  uint32_t request;  // what the peer last failed to read from here
};

BIO_PAIR_STATE *state(BIO *b) { return static_cast<BIO_PAIR_STATE *>(b->method_data); }
// Needs a joined half: callers check init or peer first, since an unjoined one has a null peer.
BIO_PAIR_STATE *peer_state(BIO *b) { return state(state(b)->peer); }

// Declared ahead because make_pair compares against the method table, which can only be defined
// after the functions it points to.
const BIO_METHOD *pair_method();

// Neither allocates the ring nor sets init. The size may still change, so both wait for make_pair.
int pair_new(BIO *b) {
  auto *st = static_cast<BIO_PAIR_STATE *>(KRVN_zalloc(sizeof(BIO_PAIR_STATE)));
  if (st == nullptr) return 0;
  st->size = kDefaultSize;
  b->method_data = st;
  return 1;
}

// Unlinks both halves, whichever one it is called on, and drops the unread bytes of each. With
// init cleared, later reads and writes return 0 instead of following a null peer. The buffers stay
// allocated.
void destroy_pair(BIO *b) {
  BIO_PAIR_STATE *st = state(b);
  if (st == nullptr || st->peer == nullptr) return;
  BIO *peer = st->peer;
  BIO_PAIR_STATE *ps = state(peer);
  ps->peer = nullptr;
  peer->init = 0;
  ps->len = 0;
  ps->offset = 0;
  st->peer = nullptr;
  b->init = 0;
  st->len = 0;
  st->offset = 0;
}

int pair_free(BIO *b) {
  if (b == nullptr) return 0;
  BIO_PAIR_STATE *st = state(b);
  if (st != nullptr) {
    // Has to come before the state is freed, or the peer would keep pointing at this stream.
    destroy_pair(b);
    KRVN_free(st->buf);
    KRVN_free(st);
  }
  b->method_data = nullptr;
  return 1;
}

// Takes n stored bytes off the front of a ring.
void consume(BIO_PAIR_STATE *ring, uint32_t n) {
  // n must not reach past the end of the buffer: the wrap below tests offset for equality only, so
  // callers cut their chunk there first.
  ring->len -= n;
  // An emptied ring restarts at 0, which gives the next write the whole buffer as one run.
  if (ring->len == 0) {
    ring->offset = 0;
  } else {
    ring->offset += n;
    if (ring->offset == ring->size) ring->offset = 0;
  }
}

// Copies out of the peer's ring, in two chunks when the bytes wrap. With size 10, offset 8, len 5
// and outl 4, it takes 2 bytes from index 8 and 2 from index 0, leaving offset 2 and len 1.
int pair_read(BIO *b, char *out, int outl) {
  BIO_clear_retry_flags(b);
  if (b->init == 0) return 0;
  BIO_PAIR_STATE *ps = peer_state(b);
  ps->request = 0;
  if (out == nullptr || outl <= 0) return 0;
  auto want = static_cast<uint32_t>(outl);
  if (ps->len == 0) {
    // Empty and closed is end of file; empty but still open is a retry, because the peer may yet
    // write.
    if (ps->closed != 0) return 0;
    BIO_set_retry_read(b);
    // Capped at the ring size, since the peer could not store more than that at once.
    ps->request = want < ps->size ? want : ps->size;
    return -1;
  }
  uint32_t total = want < ps->len ? want : ps->len;
  uint32_t done = 0;
  while (done < total) {
    uint32_t chunk = total - done;
    if (ps->offset + chunk > ps->size) chunk = ps->size - ps->offset;
    std::memcpy(out + done, ps->buf + ps->offset, chunk);
    consume(ps, chunk);
    done += chunk;
  }
  return static_cast<int>(total);
}

// A closed half is an error; a full one a retry.
bool can_store(BIO *b) {
  BIO_PAIR_STATE *st = state(b);
  // Any attempt to write withdraws the peer's recorded request, even if the write is then refused.
  st->request = 0;
  KRVN_RAISE_RETURN_IF(st->closed != 0, ERR_LIB_BIO, BIO_R_BROKEN_PIPE, false);
  if (st->len == st->size) {
    BIO_set_retry_write(b);
    return false;
  }
  return true;
}

// Stores what fits and returns that count, so a short write is a normal result. The -1 comes only
// from can_store, when the half is closed or full.
int pair_write(BIO *b, const char *in, int inl) {
  BIO_clear_retry_flags(b);
  if (b->init == 0 || in == nullptr || inl <= 0) return 0;
  BIO_PAIR_STATE *st = state(b);
  if (!can_store(b)) return -1;
  uint32_t space = st->size - st->len;
  auto total = static_cast<uint32_t>(inl) < space ? static_cast<uint32_t>(inl) : space;
  uint32_t done = 0;
  while (done < total) {
    // The first free byte. With size 10, offset 8 and len 5, the sum 13 wraps to 3, and the free
    // bytes are 3 to 7.
    uint32_t at = st->offset + st->len;
    if (at >= st->size) at -= st->size;
    uint32_t chunk = total - done;
    // Stops at the end of the buffer; the next pass then computes index 0 and goes on from there.
    if (at + chunk > st->size) chunk = st->size - at;
    std::memcpy(st->buf + at, in + done, chunk);
    st->len += chunk;
    done += chunk;
  }
  return static_cast<int>(total);
}

int pair_puts(BIO *b, const char *str) {
  return pair_write(b, str, static_cast<int>(std::strlen(str)));
}

// A buffer kept from an earlier pairing is reused as it is; destroy_pair has already emptied its
// ring.
bool ensure_buffer(BIO_PAIR_STATE *s) {
  if (s->buf != nullptr) return true;
  s->buf = static_cast<char *>(KRVN_malloc(s->size));
  if (s->buf == nullptr) return false;
  s->len = 0;
  s->offset = 0;
  return true;
}

int make_pair(BIO *b1, BIO *b2) {
  // Only another pair half can be joined: any other kind has other state.
  KRVN_RAISE_RETURN_IF(b2 == nullptr || b2->method != pair_method() || b1 == b2,
                       ERR_LIB_BIO, BIO_R_INVALID_ARGUMENT, 0);
  BIO_PAIR_STATE *s1 = state(b1);
  BIO_PAIR_STATE *s2 = state(b2);
  KRVN_RAISE_RETURN_IF(s1->peer != nullptr || s2->peer != nullptr, ERR_LIB_BIO, BIO_R_IN_USE, 0);
  // Both buffers are obtained before any link is made, so a failed allocation leaves the halves
  // unjoined. One that was obtained stays with its half until pair_free.
  if (!ensure_buffer(s1) || !ensure_buffer(s2)) return 0;
  s1->peer = b2;
  s1->closed = 0;
  s1->request = 0;
  s2->peer = b1;
  s2->closed = 0;
  s2->request = 0;
  b1->init = 1;
  b2->init = 1;
  return 1;
}

// Lends a pointer into the peer's ring without consuming anything. It offers only the run up to
// the buffer's end: with size 10, offset 8 and len 5 it returns 2, and the other 3 bytes are
// offered once those are consumed.
long nread0(BIO *b, char **buf) {
  BIO_clear_retry_flags(b);
  if (b->init == 0) return 0;
  BIO_PAIR_STATE *ps = peer_state(b);
  ps->request = 0;
  if (ps->len == 0) {
    char dummy;
    // Nothing stored: answer as a one-byte read would (end of file or retry).
    return pair_read(b, &dummy, 1);
  }
  uint32_t num = ps->len;
  if (ps->offset + num > ps->size) num = ps->size - ps->offset;
  if (buf != nullptr) *buf = ps->buf + ps->offset;
  return static_cast<long>(num);
}

// Like nread0, but consumes what it hands out; a negative num asks for the whole run. The bytes at
// *buf stay in place yet already count as free, so the peer's next write may overwrite them.
long nread(BIO *b, char **buf, long num) {
  if (num < 0) num = INT_MAX;
  long available = nread0(b, buf);
  // A 0 or -1 from nread0 is below any positive num, so it passes through and nothing is consumed.
  if (num > available) num = available;
  if (num <= 0) return num;
  consume(peer_state(b), static_cast<uint32_t>(num));
  return num;
}

// Offers the first free run without counting it as stored. With size 10, offset 2 and len 3 it
// returns 5 bytes at index 5; the 2 free bytes at the front are offered only after those are
// taken.
long nwrite0(BIO *b, char **buf) {
  BIO_clear_retry_flags(b);
  if (b->init == 0) return 0;
  BIO_PAIR_STATE *st = state(b);
  if (!can_store(b)) return -1;
  uint32_t num = st->size - st->len;
  uint32_t at = st->offset + st->len;
  if (at >= st->size) at -= st->size;
  if (at + num > st->size) num = st->size - at;
  if (buf != nullptr) *buf = st->buf + at;
  return static_cast<long>(num);
}

long nwrite(BIO *b, char **buf, long num) {
  if (num < 0) num = INT_MAX;
  long space = nwrite0(b, buf);
  if (num > space) num = space;
  if (num <= 0) return num;
  // The run counts as stored before the caller has filled it, so the caller must fill it before
  // the peer reads.
  state(b)->len += static_cast<uint32_t>(num);
  return num;
}

// Refused while joined: dropping the buffer would leave a live half without one, as only make_pair
// allocates it.
long set_write_buf_size(BIO *b, long num) {
  BIO_PAIR_STATE *st = state(b);
  KRVN_RAISE_RETURN_IF(st->peer != nullptr, ERR_LIB_BIO, BIO_R_IN_USE, 0);
  // Sizes beyond what the 32-bit ring counters hold are refused as well.
  KRVN_RAISE_RETURN_IF(num <= 0 || num > INT_MAX, ERR_LIB_BIO, BIO_R_INVALID_ARGUMENT, 0);
  auto size = static_cast<uint32_t>(num);
  if (st->size != size) {
    KRVN_free(st->buf);
    st->buf = nullptr;
    st->len = 0;
    st->offset = 0;
    st->size = size;
  }
  return 1;
}

long pair_ctrl(BIO *b, int cmd, long num, void *ptr) {
  BIO_PAIR_STATE *st = state(b);
  switch (cmd) {
    // Drops what this half wrote and the peer has not read; bytes waiting to be read here are
    // untouched. The answer is 0 either way.
    case BIO_CTRL_RESET:
      if (st->buf != nullptr) {
        st->len = 0;
        st->offset = 0;
      }
      return 0;
    case BIO_CTRL_EOF:
      if (st->peer == nullptr) return 1;
      return peer_state(b)->len == 0 && peer_state(b)->closed != 0 ? 1 : 0;
    case BIO_CTRL_GET_CLOSE:
      return b->shutdown;
    case BIO_CTRL_SET_CLOSE:
      b->shutdown = static_cast<int32_t>(num);
      return 1;
    case BIO_CTRL_PENDING:
      return st->peer != nullptr ? static_cast<long>(peer_state(b)->len) : 0;
    case BIO_CTRL_FLUSH:
      return 1;
    case BIO_CTRL_DUP:
      // Only the ring size is passed on, not the stored bytes or the pairing.
      state(static_cast<BIO *>(ptr))->size = st->size;
      return 1;
    case BIO_CTRL_WPENDING:
      return st->buf != nullptr ? static_cast<long>(st->len) : 0;
    case BIO_C_SET_WRITE_BUF_SIZE:
      return set_write_buf_size(b, num);
    case BIO_C_GET_WRITE_BUF_SIZE:
      return static_cast<long>(st->size);
    case BIO_C_MAKE_BIO_PAIR:
      return make_pair(b, static_cast<BIO *>(ptr));
    case BIO_C_DESTROY_BIO_PAIR:
      destroy_pair(b);
      return 1;
    case BIO_C_GET_WRITE_GUARANTEE:
      // Counts all free bytes, so when the free space wraps this can exceed the run nwrite0
      // offers.
      return st->peer == nullptr || st->closed != 0 ? 0 : static_cast<long>(st->size - st->len);
    case BIO_C_GET_READ_REQUEST:
      return static_cast<long>(st->request);
    case BIO_C_SHUTDOWN_WR:
      // Bytes already stored stay readable; the peer meets end of file only after draining them.
      st->closed = 1;
      return 1;
    case BIO_C_NREAD0:
      return nread0(b, static_cast<char **>(ptr));
    case BIO_C_NREAD:
      return nread(b, static_cast<char **>(ptr), num);
    case BIO_C_NWRITE0:
      return nwrite0(b, static_cast<char **>(ptr));
    case BIO_C_NWRITE:
      return nwrite(b, static_cast<char **>(ptr), num);
    case BIO_C_RESET_READ_REQUEST:
      st->request = 0;
      return 1;
    default:
      return 0;
  }
}

constexpr BIO_METHOD kPairMethod = {
    BIO_TYPE_BIO, "BIO pair", bwrite_conv, pair_write, bread_conv, pair_read, pair_puts,
    nullptr,      pair_ctrl,  pair_new,    pair_free,  nullptr,    nullptr,   nullptr,
};

const BIO_METHOD *pair_method() { return &kPairMethod; }

// The callers turn false into -2, which keeps an unjoined stream apart from the 0 and -1 of the
// ring calls.
bool check_init(BIO *bio) {
  if (bio->init != 0) return true;
  KRVN_RAISE_RETURN(ERR_LIB_BIO, BIO_R_UNINITIALIZED, false);
}

}  // namespace

extern "C" {

const BIO_METHOD *BIO_s_bio(void) { return &kPairMethod; }

// Both outputs are set in either case: two joined streams, or two nulls on failure. A size of 0
// keeps the default. Sizes are set before the join because they are refused after it.
int bio_new_joined_pair(const BIO_METHOD *method, BIO **bio1_p, size_t writebuf1, BIO **bio2_p,
                        size_t writebuf2) {
  BIO *bio1 = BIO_new(method);
  BIO *bio2 = bio1 != nullptr ? BIO_new(method) : nullptr;
  bool ok = bio2 != nullptr;
  if (ok && writebuf1 != 0)
    ok = BIO_set_write_buf_size(bio1, static_cast<long>(writebuf1)) != 0;
  if (ok && writebuf2 != 0)
    ok = BIO_set_write_buf_size(bio2, static_cast<long>(writebuf2)) != 0;
  if (ok) ok = BIO_make_bio_pair(bio1, bio2) != 0;
  if (!ok) {
    BIO_free(bio1);
    BIO_free(bio2);
    bio1 = nullptr;
    bio2 = nullptr;
  }
  *bio1_p = bio1;
  *bio2_p = bio2;
  return ok ? 1 : 0;
}

int BIO_new_bio_pair(BIO **bio1_p, size_t writebuf1, BIO **bio2_p, size_t writebuf2) {
  return bio_new_joined_pair(&kPairMethod, bio1_p, writebuf1, bio2_p, writebuf2);
}

size_t BIO_ctrl_get_write_guarantee(BIO *b) {
  return static_cast<size_t>(BIO_ctrl(b, BIO_C_GET_WRITE_GUARANTEE, 0, nullptr));
}

size_t BIO_ctrl_get_read_request(BIO *b) {
  return static_cast<size_t>(BIO_ctrl(b, BIO_C_GET_READ_REQUEST, 0, nullptr));
}

int BIO_ctrl_reset_read_request(BIO *b) {
  return BIO_ctrl(b, BIO_C_RESET_READ_REQUEST, 0, nullptr) != 0 ? 1 : 0;
}

int BIO_nread0(BIO *bio, char **buf) {
  if (!check_init(bio)) return -2;
  return static_cast<int>(BIO_ctrl(bio, BIO_C_NREAD0, 0, buf));
}

int BIO_nread(BIO *bio, char **buf, int num) {
  if (!check_init(bio)) return -2;
  auto ret = static_cast<int>(BIO_ctrl(bio, BIO_C_NREAD, num, buf));
  // The ring functions do not touch the stream's byte counter, so it is updated here, and only for
  // bytes really taken.
  if (ret > 0) bio->num_read += static_cast<uint64_t>(ret);
  return ret;
}

int BIO_nwrite0(BIO *bio, char **buf) {
  if (!check_init(bio)) return -2;
  return static_cast<int>(BIO_ctrl(bio, BIO_C_NWRITE0, 0, buf));
}

int BIO_nwrite(BIO *bio, char **buf, int num) {
  if (!check_init(bio)) return -2;
  auto ret = static_cast<int>(BIO_ctrl(bio, BIO_C_NWRITE, num, buf));
  if (ret > 0) bio->num_write += static_cast<uint64_t>(ret);
  return ret;
}

}  // extern "C"
