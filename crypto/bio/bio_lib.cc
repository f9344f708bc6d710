// The stream object: creation and reference counting, the accessors, and
// the application data slots.

#include <cstdint>

#include "runtime/runtime.h"
#include "include/internal/bio.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/ex_data.h"
#include "include/internal/refcount.h"

namespace {

// Creates streams, counts the references to them and tears them down when the last one goes. The
// constructors end in new_stream, which sets the count to 1, opens the application data slots and
// then runs the method's create. BIO_free undoes this backwards: the method's destroy, the slots,
// then the memory. BIO_free_all repeats that along next_bio until it meets a stream that had other
// holders. The accessors work on the record directly and take no reference.
void free_record(BIO *b) {
  bio_free_ex_data(b);
  KRVN_free(b);
}

// Where a stream's own state starts in its block, aligned for any type.
constexpr size_t kStateAt = (sizeof(BIO) + 15) / 16 * 16;

// Record and method state share one zeroed block, so a single KRVN_free releases both and a method
// must not free such state by itself. If a BIO took 100 bytes, the state would start at 112, and
// 40 bytes of state would make a block of 152. A state_size of 0 leaves method_data null.
BIO *new_stream(KRVN_LIB_CTX *libctx, const BIO_METHOD *method, size_t state_size) {
  // Keeps the sum below within the 32 bits passed to KRVN_zalloc; a wrapped size would give a
  // block shorter than the state.
  if (state_size > UINT32_MAX - kStateAt) return nullptr;
  const size_t size = state_size == 0 ? sizeof(BIO) : kStateAt + state_size;
  auto *b = static_cast<BIO *>(KRVN_zalloc(static_cast<uint32_t>(size)));
  if (b == nullptr) return nullptr;
  if (state_size != 0) {
    b->method_data = reinterpret_cast<unsigned char *>(b) + kStateAt;
    b->state_in_record = true;
  }
  b->libctx = libctx;
  b->method = method;
  b->shutdown = 1;
  b->references = 1;
  if (!CRYPTO_new_ex_data(CRYPTO_EX_INDEX_BIO, b, &b->ex_data)) {
    // The slots were not set up, so the block goes back directly and not through free_record.
    KRVN_free(b);
    return nullptr;
  }
  if (method != nullptr && method->create != nullptr) {
    // The record already has its count, method and slots when create runs. If create returns 0,
    // destroy is not called, so create must release what it took before it fails.
    if (krvn_call(method->create, b) == 0) {
      ERR_raise(ERR_LIB_BIO, ERR_R_INIT_FAIL);
      free_record(b);
      return nullptr;
    }
  } else {
    // With no create to decide on readiness, the stream counts as initialised from the start.
    b->init = 1;
  }
  return b;
}

}  // namespace

extern "C" {

BIO *BIO_new_ex(KRVN_LIB_CTX *libctx, const BIO_METHOD *method) { return new_stream(libctx, method, 0); }

BIO *BIO_new(const BIO_METHOD *method) { return BIO_new_ex(nullptr, method); }

BIO *bio_new_with_state(const BIO_METHOD *method, size_t state_size) {
  return new_stream(nullptr, method, state_size);
}

BIO *bio_new_with_fd(const BIO_METHOD *method, int fd, int close_flag) {
  BIO *b = BIO_new(method);
  if (b == nullptr) return nullptr;
  BIO_int_ctrl(b, BIO_C_SET_FD, close_flag, fd);
  return b;
}

int BIO_up_ref(BIO *b) {
  return krvn::refcount::up(b->references);
}

int BIO_free(BIO *b) {
  if (b == nullptr) return 0;
  if (!krvn::refcount::down_is_last(b->references)) return 1;
  if (b->callback != nullptr || b->callback_ex != nullptr) {
    // Runs before destroy, so the callback still finds the method's state in place.
    if (bio_call_callback(b, BIO_CB_FREE, nullptr, 0, 0, 0L, 1L, nullptr) <= 0) return 0;
  }
  if (b->method != nullptr && b->method->destroy != nullptr) krvn_call(b->method->destroy, b);
  free_record(b);
  return 1;
}

void BIO_vfree(BIO *b) { BIO_free(b); }

void BIO_free_all(BIO *b) {
  while (b != nullptr) {
    // Count and link are both read before BIO_free, because the record may be gone afterwards.
    int32_t refs = __atomic_load_n(&b->references, __ATOMIC_ACQUIRE);
    BIO *next = b->next_bio;
    BIO_free(b);
    // Still owned elsewhere: the rest of the chain belongs to that owner too.
    if (refs > 1) break;
    b = next;
  }
}

void BIO_set_data(BIO *b, void *ptr) { b->method_data = ptr; }
void *BIO_get_data(BIO *b) { return b->method_data; }
void BIO_set_init(BIO *b, int init) { b->init = init; }
int BIO_get_init(BIO *b) { return b->init; }
void BIO_set_shutdown(BIO *b, int shut) { b->shutdown = shut; }
int BIO_get_shutdown(BIO *b) { return b->shutdown; }
void BIO_set_flags(BIO *b, int flags) { b->flags |= flags; }
void BIO_clear_flags(BIO *b, int flags) { b->flags &= ~flags; }
int BIO_test_flags(const BIO *b, int flags) { return b->flags & flags; }
void BIO_set_callback(BIO *b, BIO_callback_fn callback) { b->callback = callback; }
BIO_callback_fn BIO_get_callback(const BIO *b) { return b->callback; }
void BIO_set_callback_ex(BIO *b, BIO_callback_fn_ex callback) { b->callback_ex = callback; }
BIO_callback_fn_ex BIO_get_callback_ex(const BIO *b) { return b->callback_ex; }
void BIO_set_callback_arg(BIO *b, char *arg) { b->cb_arg = arg; }
char *BIO_get_callback_arg(const BIO *b) { return b->cb_arg; }
const char *BIO_method_name(const BIO *b) { return b->method->name; }
int BIO_method_type(const BIO *b) { return b->method->type; }
int BIO_get_retry_reason(BIO *bio) { return bio->retry_reason; }
void BIO_set_retry_reason(BIO *bio, int reason) { bio->retry_reason = reason; }
BIO *BIO_next(BIO *b) { return b != nullptr ? b->next_bio : nullptr; }
// Changes the forward link alone; no reference is taken on next or dropped on the old one.
void BIO_set_next(BIO *b, BIO *next) { b->next_bio = next; }
uint64_t BIO_number_read(BIO *bio) { return bio != nullptr ? bio->num_read : 0; }
uint64_t BIO_number_written(BIO *bio) { return bio != nullptr ? bio->num_write : 0; }

int BIO_set_ex_data(BIO *bio, int idx, void *data) { return CRYPTO_set_ex_data(&bio->ex_data, idx, data); }

void *BIO_get_ex_data(const BIO *bio, int idx) { return CRYPTO_get_ex_data(&bio->ex_data, idx); }

void bio_free_ex_data(BIO *bio) { CRYPTO_free_ex_data(CRYPTO_EX_INDEX_BIO, bio, &bio->ex_data); }

}  // extern "C"
