// The provider's side of streams handed across the boundary: the upcalls
// a library context took from the dispatch table it was made from, and the
// "BIO to Core filter" stream whose every operation is one of them.

#include "runtime/runtime.h"
#include "include/internal/bio.h"
#include "include/internal/core_bio.h"
#include "include/internal/dispatch_fn.h"
#include "include/internal/lib_ctx.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/crypto.h"

namespace {

// Lets a provider use streams owned by the core, through function pointers kept in one table per
// library context. krvn_core_bio_init_from_dispatch must fill that table before
// BIO_new_from_core_bio can wrap a core handle in a stream. The stream's method finds the table
// through b->libctx, so the context has to outlive its streams.
BIO_CORE_GLOBALS *context_upcalls(KRVN_LIB_CTX *libctx) {
  return static_cast<BIO_CORE_GLOBALS *>(krvn_lib_ctx_get_data(libctx, KRVN_LIB_CTX_BIO_CORE_INDEX));
}

const BIO_CORE_GLOBALS *stream_upcalls(BIO *b) { return context_upcalls(b->libctx); }

using Stream = krvn::CoreStream<stream_upcalls>;

constexpr BIO_METHOD kCoreMethod = {
    BIO_TYPE_CORE_TO_PROV, "BIO to Core filter", Stream::write, nullptr, Stream::read, nullptr,
    Stream::puts,          Stream::gets,         Stream::ctrl,  Stream::create, Stream::destroy,
    nullptr,               nullptr,              nullptr,
};

}  // namespace

extern "C" {

int krvn_bio_core_take_upcall(BIO_CORE_GLOBALS *upcalls, const KRVN_DISPATCH *entry) {
  switch (entry->function_id) {
    case KRVN_FUNC_BIO_READ_EX: krvn::keep_first(upcalls->c_bio_read_ex, entry); return 1;
    case KRVN_FUNC_BIO_WRITE_EX: krvn::keep_first(upcalls->c_bio_write_ex, entry); return 1;
    case KRVN_FUNC_BIO_GETS: krvn::keep_first(upcalls->c_bio_gets, entry); return 1;
    case KRVN_FUNC_BIO_PUTS: krvn::keep_first(upcalls->c_bio_puts, entry); return 1;
    case KRVN_FUNC_BIO_CTRL: krvn::keep_first(upcalls->c_bio_ctrl, entry); return 1;
    case KRVN_FUNC_BIO_UP_REF: krvn::keep_first(upcalls->c_bio_up_ref, entry); return 1;
    case KRVN_FUNC_BIO_FREE: krvn::keep_first(upcalls->c_bio_free, entry); return 1;
    default: return 0;
  }
}

// Zeroed, so an upcall the core did not offer reads as null and can be tested for.
void *krvn_bio_core_globals_new(KRVN_LIB_CTX *) { return KRVN_zalloc(sizeof(BIO_CORE_GLOBALS)); }

void krvn_bio_core_globals_free(void *table) { KRVN_free(table); }

int krvn_core_bio_init_from_dispatch(KRVN_LIB_CTX *libctx, const KRVN_DISPATCH *fns) {
  BIO_CORE_GLOBALS *upcalls = context_upcalls(libctx);
  if (upcalls == nullptr) return 0;
  // The table ends at function id 0. Entries for other functions are passed over, because the
  // result is ignored.
  for (; fns->function_id != 0; ++fns) krvn_bio_core_take_upcall(upcalls, fns);
  return 1;
}

const BIO_METHOD *BIO_s_core(void) { return &kCoreMethod; }

BIO *BIO_new_from_core_bio(KRVN_LIB_CTX *libctx, KRVN_CORE_BIO *corebio) {
  const BIO_CORE_GLOBALS *upcalls = context_upcalls(libctx);
  // One direction is enough, so a core that offers only reading can still be wrapped.
  if (upcalls == nullptr || (upcalls->c_bio_read_ex == nullptr && upcalls->c_bio_write_ex == nullptr))
    return nullptr;
  // The stream must be created in libctx, since stream_upcalls looks there for the table.
  BIO *b = BIO_new_ex(libctx, BIO_s_core());
  if (b == nullptr) return nullptr;
  // The handle is attached only once a reference to it is held; if that fails, the new stream is
  // freed without ever having carried the handle.
  if (!krvn_bio_core_call_up_ref(upcalls, corebio)) {
    BIO_free(b);
    return nullptr;
  }
  BIO_set_data(b, corebio);
  return b;
}

}  // extern "C"
