// Method records built at run time, their type numbers, and the converters
// that let int-length methods fill the size-length slots.

#include <climits>

#include "runtime/runtime.h"
#include "include/internal/bio.h"
#include "include/internal/err.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/err.h"

namespace {

// Builds method records whose slots are filled one by one, and hands out type numbers for them. A
// new record starts with empty slots, and the setters store function pointers that the stream code
// later calls through the record. Read and write each have two slots, an int-length one and a
// size-length one, and their setters write both so that the pair stays consistent. When a method
// supplies the int-length form, bwrite_conv or bread_conv sits in the other slot and translates
// lengths and results.
KRVN_GLOBAL(static, CRYPTO_ONCE, index_once, CRYPTO_ONCE_STATIC_INIT);
// Holds 0 only until init_index_counter has run; BIO_get_new_index makes sure of that before it
// adds.
KRVN_GLOBAL(static, int32_t, index_counter, 0);

void init_index_counter() { KRVN_G(index_counter) = BIO_TYPE_START; }

constexpr size_t kIntMax = static_cast<size_t>(INT_MAX);

}  // namespace

extern "C" {

// The atomic add returns the raised value, so the first caller gets BIO_TYPE_START + 1 and no two
// threads get the same number. Both a failed start and a number beyond BIO_TYPE_MASK give -1, but
// only the first records an error.
int BIO_get_new_index(void) {
  KRVN_RAISE_RETURN_IF(!CRYPTO_THREAD_run_once(&KRVN_G(index_once), init_index_counter),
                       ERR_LIB_BIO, ERR_R_CRYPTO_LIB, -1);
  int32_t newval = __atomic_add_fetch(&KRVN_G(index_counter), 1, __ATOMIC_ACQ_REL);
  return newval > BIO_TYPE_MASK ? -1 : newval;
}

// The name is copied, so the caller's text may go away afterwards. A null name takes the same path
// as a failed copy and yields null. The zeroed block leaves the slots that are never set at null.
BIO_METHOD *BIO_meth_new(int type, const char *name) {
  auto *biom = static_cast<BIO_METHOD *>(KRVN_zalloc(sizeof(BIO_METHOD)));
  if (biom == nullptr) return nullptr;
  char *copy = name != nullptr ? KRVN_strdup(name) : nullptr;
  if (copy == nullptr) {
    KRVN_free(biom);
    return nullptr;
  }
  biom->name = copy;
  biom->type = type;
  return biom;
}

// Streams keep a plain pointer to their method and read it again in BIO_free, so a record must
// outlive the streams made from it.
void BIO_meth_free(BIO_METHOD *biom) {
  if (biom == nullptr) return;
  // The record owns this copy from BIO_meth_new; the const is there for the readers of the field.
  KRVN_free(const_cast<char *>(biom->name));
  KRVN_free(biom);
}

// Fits an int-length write into the size-length slot. The old function returns its count as the
// result; here the count goes to *written and the result becomes 1. So 5 turns into 1 with
// *written at 5, while -2 stays -2 with *written at 0.
int bwrite_conv(BIO *bio, const char *data, size_t datal, size_t *written) {
  // A longer request is cut to INT_MAX rather than wrapped to a negative int; the caller sees from
  // *written that data is left over.
  if (datal > kIntMax) datal = kIntMax;
  int ret = krvn_call(bio->method->bwrite_old, bio, data, static_cast<int>(datal));
  if (ret <= 0) {
    *written = 0;
    return ret;
  }
  *written = static_cast<size_t>(ret);
  return 1;
}

// The reading twin of bwrite_conv, with the same cut and the same translation of results.
int bread_conv(BIO *bio, char *data, size_t datal, size_t *readbytes) {
  if (datal > kIntMax) datal = kIntMax;
  int ret = krvn_call(bio->method->bread_old, bio, data, static_cast<int>(datal));
  if (ret <= 0) {
    *readbytes = 0;
    return ret;
  }
  *readbytes = static_cast<size_t>(ret);
  return 1;
}

int BIO_meth_set_write(BIO_METHOD *biom, int (*write)(BIO *, const char *, int)) {
  // Both slots change together: bwrite_conv finds the function through bwrite_old, so neither is
  // of use without the other.
  biom->bwrite_old = write;
  biom->bwrite = bwrite_conv;
  return 1;
}
int (*BIO_meth_get_write(const BIO_METHOD *biom))(BIO *, const char *, int) {
  return biom->bwrite_old;
}

int BIO_meth_set_write_ex(BIO_METHOD *biom, int (*bwrite)(BIO *, const char *, size_t, size_t *)) {
  // Cleared so that BIO_meth_get_write does not go on returning a function that is no longer in
  // use.
  biom->bwrite_old = nullptr;
  biom->bwrite = bwrite;
  return 1;
}
// After BIO_meth_set_write this returns bwrite_conv, not the function that was set.
int (*BIO_meth_get_write_ex(const BIO_METHOD *biom))(BIO *, const char *, size_t, size_t *) {
  return biom->bwrite;
}

int BIO_meth_set_read(BIO_METHOD *biom, int (*read)(BIO *, char *, int)) {
  biom->bread_old = read;
  biom->bread = bread_conv;
  return 1;
}
int (*BIO_meth_get_read(const BIO_METHOD *biom))(BIO *, char *, int) { return biom->bread_old; }

int BIO_meth_set_read_ex(BIO_METHOD *biom, int (*bread)(BIO *, char *, size_t, size_t *)) {
  // As for writing, a size-length function replaces the int-length one and its converter.
  biom->bread_old = nullptr;
  biom->bread = bread;
  return 1;
}
int (*BIO_meth_get_read_ex(const BIO_METHOD *biom))(BIO *, char *, size_t, size_t *) {
  return biom->bread;
}

// This slot and the ones below have a single form, so no converter is involved and the getter
// returns exactly what was set.
int BIO_meth_set_puts(BIO_METHOD *biom, int (*puts)(BIO *, const char *)) {
  biom->bputs = puts;
  return 1;
}
int (*BIO_meth_get_puts(const BIO_METHOD *biom))(BIO *, const char *) { return biom->bputs; }

int BIO_meth_set_gets(BIO_METHOD *biom, int (*gets)(BIO *, char *, int)) {
  biom->bgets = gets;
  return 1;
}
int (*BIO_meth_get_gets(const BIO_METHOD *biom))(BIO *, char *, int) { return biom->bgets; }

int BIO_meth_set_ctrl(BIO_METHOD *biom, long (*ctrl)(BIO *, int, long, void *)) {
  biom->ctrl = ctrl;
  return 1;
}
long (*BIO_meth_get_ctrl(const BIO_METHOD *biom))(BIO *, int, long, void *) { return biom->ctrl; }

// Runs while a stream is being made. Without one, the new stream is marked initialised at once;
// with one, that is left to the function.
int BIO_meth_set_create(BIO_METHOD *biom, int (*create)(BIO *)) {
  biom->create = create;
  return 1;
}
int (*BIO_meth_get_create(const BIO_METHOD *biom))(BIO *) { return biom->create; }

// Runs in BIO_free once the last reference is gone, before the application data slots are
// released.
int BIO_meth_set_destroy(BIO_METHOD *biom, int (*destroy)(BIO *)) {
  biom->destroy = destroy;
  return 1;
}
int (*BIO_meth_get_destroy(const BIO_METHOD *biom))(BIO *) { return biom->destroy; }

int BIO_meth_set_callback_ctrl(BIO_METHOD *biom, long (*callback_ctrl)(BIO *, int, BIO_info_cb *)) {
  biom->callback_ctrl = callback_ctrl;
  return 1;
}
long (*BIO_meth_get_callback_ctrl(const BIO_METHOD *biom))(BIO *, int, BIO_info_cb *) {
  return biom->callback_ctrl;
}

int BIO_meth_set_sendmmsg(BIO_METHOD *biom,
                          int (*f)(BIO *, BIO_MSG *, size_t, size_t, uint64_t, size_t *)) {
  biom->bsendmmsg = f;
  return 1;
}
int (*BIO_meth_get_sendmmsg(const BIO_METHOD *biom))(BIO *, BIO_MSG *, size_t, size_t, uint64_t,
                                                      size_t *) {
  return biom->bsendmmsg;
}

int BIO_meth_set_recvmmsg(BIO_METHOD *biom,
                          int (*f)(BIO *, BIO_MSG *, size_t, size_t, uint64_t, size_t *)) {
  biom->brecvmmsg = f;
  return 1;
}
int (*BIO_meth_get_recvmmsg(const BIO_METHOD *biom))(BIO *, BIO_MSG *, size_t, size_t, uint64_t,
                                                      size_t *) {
  return biom->brecvmmsg;
}

}  // extern "C"
