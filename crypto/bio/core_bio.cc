// The core's side of streams handed to providers: a counted handle that
// holds one reference on a BIO, and the calls a provider makes on it.

#include <climits>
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

// The whole size of the DER object at p, from a header with a short tag
// and a definite length in its shortest form; 0 for any other header,
// which the stream reader judges.
long plain_der_size(const unsigned char *p, long avail) {
  if (avail < 2 || (p[0] & 0x1F) == 0x1F) return 0;
  const unsigned first = p[1];
  if (first < 0x80) return 2 + static_cast<long>(first);
  const long count = static_cast<long>(first & 0x7F);
  // Indefinite, longer than the reader takes, a leading zero, or a long
  // form for a short length.
  if (count == 0 || count > 3 || avail < 2 + count || p[2] == 0) return 0;
  long content = 0;
  for (long i = 0; i < count; ++i) content = (content << 8) | p[2 + i];
  if (content < 0x80) return 0;
  return 2 + count + content;
}

// Objects shorter than this the stream reader reads past; they take its path.
constexpr long kShortestInPlace = 8;

// The answer to the core's own control.
long der_in_memory(BIO *bio, bool take, void *parg) {
  if (parg == nullptr || BIO_method_type(bio) != BIO_TYPE_MEM) return 0;
  const char *left = nullptr;
  const long avail = bio_mem_left(bio, &left);
  if (avail <= 0 || left == nullptr) return 0;
  const long size = plain_der_size(reinterpret_cast<const unsigned char *>(left), avail);
  if (size < kShortestInPlace || size > avail || size > INT_MAX) return 0;
  if (take && !bio_mem_skip(bio, size)) return 0;
  *static_cast<const unsigned char **>(parg) = reinterpret_cast<const unsigned char *>(left);
  return size;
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
  if (cmd == KRVN_CORE_BIO_CTRL_DER_IN_MEMORY) return der_in_memory(cb->bio, larg != 0, parg);
  return BIO_ctrl(cb->bio, cmd, larg, parg);
}

int krvn_core_bio_vprintf(KRVN_CORE_BIO *cb, const char *format, va_list args) {
  return BIO_vprintf(cb->bio, format, args);
}

}  // extern "C"
