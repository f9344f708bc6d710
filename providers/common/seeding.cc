// The seeding functions the core handed to the built-in providers.

#include "runtime/runtime.h"
#include "include/internal/dispatch_fn.h"
#include "include/korvane/core_dispatch.h"
#include "providers/common/seeding.h"

namespace {

using GetEntropyFn = size_t(const KRVN_CORE_HANDLE *handle, unsigned char **pout, int entropy, size_t min_len,
                            size_t max_len);
using GetNonceFn = size_t(const KRVN_CORE_HANDLE *handle, unsigned char **pout, size_t min_len, size_t max_len,
                          const void *salt, size_t salt_len);
using CleanupFn = void(const KRVN_CORE_HANDLE *handle, unsigned char *buf, size_t len);

// One slot for each seeding function, null until a dispatch table has offered it. Each function
// comes in a plain and a user variant, and the calls below prefer the user one.
struct KeptSeeding {
  GetEntropyFn *get_entropy;
  GetEntropyFn *get_user_entropy;
  CleanupFn *cleanup_entropy;
  CleanupFn *cleanup_user_entropy;
  GetNonceFn *get_nonce;
  GetNonceFn *get_user_nonce;
  CleanupFn *cleanup_nonce;
  CleanupFn *cleanup_user_nonce;
};

KRVN_GLOBAL(static, KeptSeeding, kept, {});

// Every built-in provider of an opener shares one set, so a second table
// may repeat a function but not replace it.
template <class F>
bool keep_same(F *&slot, const KRVN_DISPATCH *entry) {
  // keep_first answers what the slot holds afterwards. Comparing that with the entry's own
  // function gives true for a first or repeated offer and false for a different function.
  return krvn::keep_first(slot, entry) == krvn::dispatch_fn<F>(entry);
}

}  // namespace

extern "C" {

int krvn_prov_seeding_from_dispatch(const KRVN_DISPATCH *fns) {
  KeptSeeding &k = KRVN_G(kept);
  // The table must end with an entry of id 0, the only thing that stops the walk.
  for (; fns->function_id != 0; ++fns) {
    bool ok = true;
    switch (fns->function_id) {
      case KRVN_FUNC_GET_ENTROPY: ok = keep_same(k.get_entropy, fns); break;
      case KRVN_FUNC_GET_USER_ENTROPY: ok = keep_same(k.get_user_entropy, fns); break;
      case KRVN_FUNC_CLEANUP_ENTROPY: ok = keep_same(k.cleanup_entropy, fns); break;
      case KRVN_FUNC_CLEANUP_USER_ENTROPY: ok = keep_same(k.cleanup_user_entropy, fns); break;
      case KRVN_FUNC_GET_NONCE: ok = keep_same(k.get_nonce, fns); break;
      case KRVN_FUNC_GET_USER_NONCE: ok = keep_same(k.get_user_nonce, fns); break;
      case KRVN_FUNC_CLEANUP_NONCE: ok = keep_same(k.cleanup_nonce, fns); break;
      case KRVN_FUNC_CLEANUP_USER_NONCE: ok = keep_same(k.cleanup_user_nonce, fns); break;
      // The default provider's init hands the same table to its stream setup, so ids that are not
      // about seeding are passed over.
      default: break;
    }
    // Slots filled before the conflict stay filled; nothing is rolled back.
    if (!ok) return 0;
  }
  return 1;
}

size_t krvn_prov_get_entropy(PROV_CTX *prov_ctx, unsigned char **pout, int entropy, size_t min_len,
                             size_t max_len) {
  const KeptSeeding &k = KRVN_G(kept);
  GetEntropyFn *fn = k.get_user_entropy != nullptr ? k.get_user_entropy : k.get_entropy;
  // *pout is not written in this case, so callers must test the length before they touch the
  // buffer.
  if (fn == nullptr) return 0;
  return krvn_call(fn, krvn_prov_ctx_get0_handle(prov_ctx), pout, entropy, min_len, max_len);
}

void krvn_prov_cleanup_entropy(PROV_CTX *prov_ctx, unsigned char *buf, size_t len) {
  const KeptSeeding &k = KRVN_G(kept);
  // Chosen by its own slot, not by which getter ran: a buffer returns to the source it came from
  // only when the core offers that source's getter and cleanup together.
  CleanupFn *fn = k.cleanup_user_entropy != nullptr ? k.cleanup_user_entropy : k.cleanup_entropy;
  // Without a cleanup function the buffer is left exactly as it is.
  if (fn != nullptr) krvn_call(fn, krvn_prov_ctx_get0_handle(prov_ctx), buf, len);
}

size_t krvn_prov_get_nonce(PROV_CTX *prov_ctx, unsigned char **pout, size_t min_len, size_t max_len,
                           const void *salt, size_t salt_len) {
  const KeptSeeding &k = KRVN_G(kept);
  // Nonce slots are looked at apart from the entropy ones, so a core may offer a user source for
  // one and not for the other.
  GetNonceFn *fn = k.get_user_nonce != nullptr ? k.get_user_nonce : k.get_nonce;
  if (fn == nullptr) return 0;
  return krvn_call(fn, krvn_prov_ctx_get0_handle(prov_ctx), pout, min_len, max_len, salt, salt_len);
}

void krvn_prov_cleanup_nonce(PROV_CTX *prov_ctx, unsigned char *buf, size_t len) {
  const KeptSeeding &k = KRVN_G(kept);
  CleanupFn *fn = k.cleanup_user_nonce != nullptr ? k.cleanup_user_nonce : k.cleanup_nonce;
  if (fn != nullptr) krvn_call(fn, krvn_prov_ctx_get0_handle(prov_ctx), buf, len);
}

}  // extern "C"
