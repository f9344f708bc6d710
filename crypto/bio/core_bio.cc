// The core's side of streams handed to providers: a counted handle that
// holds one reference on a BIO, and the calls a provider makes on it.

#include <cstdint>

#include "runtime/runtime.h"
#include "include/internal/bio.h"
#include "include/internal/core_bio.h"
#include "include/korvane/bio.h"
#include "include/korvane/crypto.h"
#include "include/internal/refcount.h"

namespace {

// A handle that owns the new stream's only reference: the one inside the
// stream's record, which goes with it.
KRVN_CORE_BIO *wrap_owned(BIO *bio) {
  if (bio == nullptr) return nullptr;
  KRVN_CORE_BIO *cb = &bio->core_handle;
  bio->core_handle_taken = true;
  cb->ref_cnt = 1;
  cb->bio = bio;
  return cb;
}

// The answers to the core's own controls, for memory streams only: a
// filter over one would read other bytes.
long peek_memory(BIO *bio, void *parg) {
  if (parg == nullptr || BIO_method_type(bio) != BIO_TYPE_MEM) return 0;
  const char *left = nullptr;
  const long n = bio_mem_left(bio, &left);
  *static_cast<const unsigned char **>(parg) = reinterpret_cast<const unsigned char *>(left);
  return n > 0 && left != nullptr ? n : 0;
}

long skip_memory(BIO *bio, long n) {
  return BIO_method_type(bio) == BIO_TYPE_MEM && bio_mem_skip(bio, n) ? n : -1;
}

}  // namespace

extern "C" {

KRVN_CORE_BIO *krvn_core_bio_new_from_bio(BIO *bio) {
  // The handle holds a reference on the stream, so one inside the stream's
  // record lives as long as it is needed.
  const bool inside = !bio->core_handle_taken;
  auto *cb = inside ? &bio->core_handle : static_cast<KRVN_CORE_BIO *>(KRVN_malloc(sizeof(KRVN_CORE_BIO)));
  if (cb == nullptr) return nullptr;
  if (!BIO_up_ref(bio)) {
    if (!inside) KRVN_free(cb);
    return nullptr;
  }
  cb->ref_cnt = 1;
  cb->bio = bio;
  if (inside) bio->core_handle_taken = true;
  return cb;
}

KRVN_CORE_BIO *krvn_core_bio_new_file(const char *filename, const char *mode) {
  return wrap_owned(BIO_new_file(filename, mode));
}

KRVN_CORE_BIO *krvn_core_bio_new_mem_buf(const void *buf, int len) { return wrap_owned(BIO_new_mem_buf(buf, len)); }

int krvn_core_bio_up_ref(KRVN_CORE_BIO *cb) {
  krvn::refcount::add(cb->ref_cnt);
  return 1;
}

int krvn_core_bio_free(KRVN_CORE_BIO *cb) {
  if (cb == nullptr) return 1;
  if (!krvn::refcount::down_is_last(cb->ref_cnt)) return 1;
  BIO *bio = cb->bio;
  const bool inside = cb == &bio->core_handle;
  // Given back before the stream may go with the handle's reference.
  if (inside) bio->core_handle_taken = false;
  int ret = BIO_free(bio);
  if (!inside) KRVN_free(cb);
  return ret;
}

int krvn_core_bio_read_ex(KRVN_CORE_BIO *cb, void *data, size_t dlen, size_t *readbytes) {
  return BIO_read_ex(cb->bio, data, dlen, readbytes);
}

int krvn_core_bio_write_ex(KRVN_CORE_BIO *cb, const void *data, size_t dlen, size_t *written) {
  return BIO_write_ex(cb->bio, data, dlen, written);
}

int krvn_core_bio_gets(KRVN_CORE_BIO *cb, char *buf, int size) { return BIO_gets(cb->bio, buf, size); }

int krvn_core_bio_puts(KRVN_CORE_BIO *cb, const char *dat) { return BIO_puts(cb->bio, dat); }

long krvn_core_bio_ctrl(KRVN_CORE_BIO *cb, int cmd, long larg, void *parg) {
  switch (cmd) {
    case KRVN_CORE_BIO_CTRL_PEEK_MEMORY: return peek_memory(cb->bio, parg);
    case KRVN_CORE_BIO_CTRL_SKIP_MEMORY: return skip_memory(cb->bio, larg);
    default: return BIO_ctrl(cb->bio, cmd, larg, parg);
  }
}

int krvn_core_bio_vprintf(KRVN_CORE_BIO *cb, const char *format, va_list args) {
  return BIO_vprintf(cb->bio, format, args);
}

}  // extern "C"
