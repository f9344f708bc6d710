// Streams across the provider boundary. The core hands a provider an
// opaque counted handle on a BIO and offers upcalls that work on the BIO
// behind it; a context made from a dispatch table rebuilds a BIO around
// such a handle with the "BIO to Core filter" method.
#ifndef QUORIX_INTERNAL_CORE_BIO_H
#define QUORIX_INTERNAL_CORE_BIO_H

#include <cstdarg>
#include <cstddef>

#include "runtime/runtime.h"
#include "include/korvane/bio.h"
#include "include/korvane/core.h"
#include "include/korvane/types.h"

extern "C" {


// A control the core answers itself, never passed to the BIO: when the
// handle's BIO is a memory stream whose next bytes are a whole DER object
// with a plain header (a short tag, a definite length in its shortest
// form of at most three bytes) and at least eight bytes long, the object's
// size, with parg (a const unsigned char **) pointing at it in place; with
// larg nonzero the stream also moves past it, as a seek there would. Else
// 0 and the stream stays. Only the stream itself is asked: a filter over
// a memory stream answers 0, since what it would read is not those bytes.
// A callback on the stream sees what asking for its data (and a tell and
// that seek) shows it.
#define KRVN_CORE_BIO_CTRL_DER_IN_MEMORY 0x4B50

// Core side: the functions the core's dispatch table offers.
KRVN_CORE_BIO *krvn_core_bio_new_from_bio(BIO *bio);
KRVN_CORE_BIO *krvn_core_bio_new_file(const char *filename, const char *mode);
KRVN_CORE_BIO *krvn_core_bio_new_mem_buf(const void *buf, int len);
int krvn_core_bio_read_ex(KRVN_CORE_BIO *cb, void *data, size_t dlen, size_t *readbytes);
int krvn_core_bio_write_ex(KRVN_CORE_BIO *cb, const void *data, size_t dlen, size_t *written);
int krvn_core_bio_gets(KRVN_CORE_BIO *cb, char *buf, int size);
int krvn_core_bio_puts(KRVN_CORE_BIO *cb, const char *dat);
long krvn_core_bio_ctrl(KRVN_CORE_BIO *cb, int cmd, long larg, void *parg);
int krvn_core_bio_up_ref(KRVN_CORE_BIO *cb);
int krvn_core_bio_free(KRVN_CORE_BIO *cb);
int krvn_core_bio_vprintf(KRVN_CORE_BIO *cb, const char *format, va_list args);

// The seven calls that carry a stream across the boundary, in the order a
// context keeps them. A provider takes them from the core's dispatch table
// (numbers 42, 43, 49, 48, 50, 44, 45); a missing one is null.
typedef struct krvn_bio_core_globals_st {
  int (*c_bio_read_ex)(KRVN_CORE_BIO *cb, void *data, size_t dlen, size_t *readbytes);
  int (*c_bio_write_ex)(KRVN_CORE_BIO *cb, const void *data, size_t dlen, size_t *written);
  int (*c_bio_gets)(KRVN_CORE_BIO *cb, char *buf, int size);
  int (*c_bio_puts)(KRVN_CORE_BIO *cb, const char *dat);
  long (*c_bio_ctrl)(KRVN_CORE_BIO *cb, int cmd, long larg, void *parg);
  int (*c_bio_up_ref)(KRVN_CORE_BIO *cb);
  int (*c_bio_free)(KRVN_CORE_BIO *cb);
} BIO_CORE_GLOBALS;

// Keeps the entry's function when its number is one of the seven and that
// slot is still empty: the first entry for a number wins. 1 when the
// number is one of the seven, else 0.
int krvn_bio_core_take_upcall(BIO_CORE_GLOBALS *upcalls, const KRVN_DISPATCH *entry);

// One upcall on a handle, through the native-or-68k bridge. With no table
// or no such upcall, read, write, take-a-reference and free give 0, gets,
// puts and control -1. Inline: every stream operation of a provider is
// one of these, and the call is all they do.
inline int krvn_bio_core_call_read_ex(const BIO_CORE_GLOBALS *upcalls, KRVN_CORE_BIO *cb, void *data, size_t dlen,
                                      size_t *readbytes) {
  if (upcalls == nullptr || upcalls->c_bio_read_ex == nullptr) return 0;
  return krvn_call(upcalls->c_bio_read_ex, cb, data, dlen, readbytes);
}

inline int krvn_bio_core_call_write_ex(const BIO_CORE_GLOBALS *upcalls, KRVN_CORE_BIO *cb, const void *data,
                                       size_t dlen, size_t *written) {
  if (upcalls == nullptr || upcalls->c_bio_write_ex == nullptr) return 0;
  return krvn_call(upcalls->c_bio_write_ex, cb, data, dlen, written);
}

inline int krvn_bio_core_call_gets(const BIO_CORE_GLOBALS *upcalls, KRVN_CORE_BIO *cb, char *buf, int size) {
  if (upcalls == nullptr || upcalls->c_bio_gets == nullptr) return -1;
  return krvn_call_or(-1, upcalls->c_bio_gets, cb, buf, size);
}

inline int krvn_bio_core_call_puts(const BIO_CORE_GLOBALS *upcalls, KRVN_CORE_BIO *cb, const char *dat) {
  if (upcalls == nullptr || upcalls->c_bio_puts == nullptr) return -1;
  return krvn_call_or(-1, upcalls->c_bio_puts, cb, dat);
}

inline long krvn_bio_core_call_ctrl(const BIO_CORE_GLOBALS *upcalls, KRVN_CORE_BIO *cb, int cmd, long larg,
                                    void *parg) {
  if (upcalls == nullptr || upcalls->c_bio_ctrl == nullptr) return -1;
  return krvn_call_or(-1L, upcalls->c_bio_ctrl, cb, cmd, larg, parg);
}

inline int krvn_bio_core_call_up_ref(const BIO_CORE_GLOBALS *upcalls, KRVN_CORE_BIO *cb) {
  if (upcalls == nullptr || upcalls->c_bio_up_ref == nullptr) return 0;
  return krvn_call(upcalls->c_bio_up_ref, cb);
}

inline int krvn_bio_core_call_free(const BIO_CORE_GLOBALS *upcalls, KRVN_CORE_BIO *cb) {
  if (upcalls == nullptr || upcalls->c_bio_free == nullptr) return 0;
  return krvn_call(upcalls->c_bio_free, cb);
}

// Provider side: a context's upcall table (made and freed through the
// context's object table), filled once from the dispatch table the
// context was made from.
void *krvn_bio_core_globals_new(KRVN_LIB_CTX *libctx);
void krvn_bio_core_globals_free(void *table);
int krvn_core_bio_init_from_dispatch(KRVN_LIB_CTX *libctx, const KRVN_DISPATCH *fns);
// "BIO to Core filter": every operation is one upcall of the table of the
// stream's library context on the handle the stream holds.
const BIO_METHOD *BIO_s_core(void);
BIO *BIO_new_from_core_bio(KRVN_LIB_CTX *libctx, KRVN_CORE_BIO *corebio);
}

namespace krvn {

// The operations of a stream that stands for a core handle: the handle is
// the stream's data, and Upcalls names the table its calls go through
// (null when the stream has none). Both sides of the boundary build their
// "BIO to Core filter" from these.
template <const BIO_CORE_GLOBALS *(*Upcalls)(BIO *)>
struct CoreStream {
  static KRVN_CORE_BIO *handle(BIO *b) { return static_cast<KRVN_CORE_BIO *>(BIO_get_data(b)); }
  static int read(BIO *b, char *data, size_t dlen, size_t *readbytes) {
    return krvn_bio_core_call_read_ex(Upcalls(b), handle(b), data, dlen, readbytes);
  }
  static int write(BIO *b, const char *data, size_t dlen, size_t *written) {
    return krvn_bio_core_call_write_ex(Upcalls(b), handle(b), data, dlen, written);
  }
  static int puts(BIO *b, const char *str) { return krvn_bio_core_call_puts(Upcalls(b), handle(b), str); }
  static int gets(BIO *b, char *buf, int size) {
    return krvn_bio_core_call_gets(Upcalls(b), handle(b), buf, size);
  }
  static long ctrl(BIO *b, int cmd, long larg, void *parg) {
    return krvn_bio_core_call_ctrl(Upcalls(b), handle(b), cmd, larg, parg);
  }
  static int create(BIO *b) {
    BIO_set_init(b, 1);
    return 1;
  }
  static int destroy(BIO *b) {
    const BIO_CORE_GLOBALS *upcalls = Upcalls(b);
    if (upcalls == nullptr) return 0;
    BIO_set_init(b, 0);
    krvn_bio_core_call_free(upcalls, handle(b));
    return 1;
  }
};

}  // namespace krvn

#endif
