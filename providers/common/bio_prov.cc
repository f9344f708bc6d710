// The core's stream functions as the built-in providers keep them, and the
// stream method built over them.

#include "runtime/runtime.h"
#include "include/internal/core_bio.h"
#include "include/internal/dispatch_fn.h"
#include "include/korvane/core_dispatch.h"
#include "providers/common/bio_prov.h"

namespace {

// A pointer here stays null until a core's table supplies the function, which is why the wrappers
// have to allow for a missing one.
struct KeptFunctions {
  KRVN_CORE_BIO *(*new_file)(const char *filename, const char *mode);
  KRVN_CORE_BIO *(*new_membuf)(const void *buf, int len);
  int (*vprintf)(KRVN_CORE_BIO *bio, const char *format, va_list ap);
  BIO_CORE_GLOBALS upcalls;
};

KRVN_GLOBAL(static, KeptFunctions, kept, {});

// Lets the stream template find the core functions. The BIO argument is ignored because the set is
// not stored per stream.
const BIO_CORE_GLOBALS *kept_upcalls(BIO *) { return &KRVN_G(kept).upcalls; }

using Stream = krvn::CoreStream<kept_upcalls>;

}  // namespace

extern "C" {

// Walks the table up to the entry whose function_id is 0, so fns must not be null and the table
// must be terminated. Identifiers without a case of their own are offered to
// krvn_bio_core_take_upcall.
int krvn_prov_bio_from_dispatch(const KRVN_DISPATCH *fns) {
  KeptFunctions &k = KRVN_G(kept);
  for (; fns->function_id != 0; ++fns) {
    switch (fns->function_id) {
      case KRVN_FUNC_BIO_NEW_FILE: krvn::keep_first(k.new_file, fns); break;
      case KRVN_FUNC_BIO_NEW_MEMBUF: krvn::keep_first(k.new_membuf, fns); break;
      case KRVN_FUNC_BIO_VPRINTF: krvn::keep_first(k.vprintf, fns); break;
      default: krvn_bio_core_take_upcall(&k.upcalls, fns); break;
    }
  }
  return 1;
}

KRVN_CORE_BIO *krvn_prov_bio_new_file(const char *filename, const char *mode) {
  auto *fn = KRVN_G(kept).new_file;
  return fn != nullptr ? krvn_call(fn, filename, mode) : nullptr;
}

KRVN_CORE_BIO *krvn_prov_bio_new_membuf(const char *buf, int len) {
  auto *fn = KRVN_G(kept).new_membuf;
  return fn != nullptr ? krvn_call(fn, buf, len) : nullptr;
}

// This wrapper and those down to krvn_prov_bio_free pass the kept set along with each call and
// leave a missing function to the helper they call.
int krvn_prov_bio_read_ex(KRVN_CORE_BIO *bio, void *data, size_t len, size_t *bytes_read) {
  return krvn_bio_core_call_read_ex(&KRVN_G(kept).upcalls, bio, data, len, bytes_read);
}

int krvn_prov_bio_write_ex(KRVN_CORE_BIO *bio, const void *data, size_t len, size_t *written) {
  return krvn_bio_core_call_write_ex(&KRVN_G(kept).upcalls, bio, data, len, written);
}

int krvn_prov_bio_gets(KRVN_CORE_BIO *bio, char *buf, int size) {
  return krvn_bio_core_call_gets(&KRVN_G(kept).upcalls, bio, buf, size);
}

int krvn_prov_bio_puts(KRVN_CORE_BIO *bio, const char *str) {
  return krvn_bio_core_call_puts(&KRVN_G(kept).upcalls, bio, str);
}

long krvn_prov_bio_ctrl(KRVN_CORE_BIO *bio, int cmd, long num, void *ptr) {
  return krvn_bio_core_call_ctrl(&KRVN_G(kept).upcalls, bio, cmd, num, ptr);
}

int krvn_prov_bio_up_ref(KRVN_CORE_BIO *bio) { return krvn_bio_core_call_up_ref(&KRVN_G(kept).upcalls, bio); }

int krvn_prov_bio_free(KRVN_CORE_BIO *bio) { return krvn_bio_core_call_free(&KRVN_G(kept).upcalls, bio); }

int krvn_prov_bio_vprintf(KRVN_CORE_BIO *bio, const char *format, va_list ap) {
  auto *fn = KRVN_G(kept).vprintf;
  // A missing function gives -1 and not 0, since 0 is a valid count of characters printed.
  return fn != nullptr ? krvn_call_or(-1, fn, bio, format, ap) : -1;
}

// Turns the variable arguments into a va_list for the function above; va_end has to run before the
// return, so the result is held in ret.
int krvn_prov_bio_printf(KRVN_CORE_BIO *bio, const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  int ret = krvn_prov_bio_vprintf(bio, format, ap);
  va_end(ap);
  return ret;
}

BIO_METHOD *krvn_bio_prov_init_bio_method(void) {
  BIO_METHOD *m = BIO_meth_new(BIO_TYPE_CORE_TO_PROV, "BIO to Core filter");
  // The chain stops at the first failure. Testing m first means that no setter runs on a null
  // method, and the same cleanup serves every failing step.
  if (m == nullptr || !BIO_meth_set_write_ex(m, Stream::write) || !BIO_meth_set_read_ex(m, Stream::read) ||
      !BIO_meth_set_puts(m, Stream::puts) || !BIO_meth_set_gets(m, Stream::gets) ||
      !BIO_meth_set_ctrl(m, Stream::ctrl) || !BIO_meth_set_create(m, Stream::create) ||
      !BIO_meth_set_destroy(m, Stream::destroy)) {
    BIO_meth_free(m);
    return nullptr;
  }
  return m;
}

BIO *krvn_bio_new_from_core_bio(PROV_CTX *provctx, KRVN_CORE_BIO *corebio) {
  BIO_METHOD *m = krvn_prov_ctx_get0_core_bio_method(provctx);
  if (m == nullptr) return nullptr;
  BIO *b = BIO_new(m);
  if (b == nullptr) return nullptr;
  // Takes the reference before the handle is stored in b. If that fails, b is freed without ever
  // having been given corebio, so the free cannot give up a reference that was not obtained.
  if (!krvn_prov_bio_up_ref(corebio)) {
    BIO_free(b);
    return nullptr;
  }
  BIO_set_data(b, corebio);
  return b;
}

}  // extern "C"
