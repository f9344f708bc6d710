// The opener's parked digest contexts (providers/implementations/digests/
// digest_reuse.h): the slots themselves and the rare ways out of them.
#include "providers/implementations/digests/digest_reuse.h"

#include "include/korvane/crypto.h"
#include "providers/implementations/digests/digests.h"
#include "runtime/runtime.h"

KRVN_GLOBAL(, krvn::prov::reuse::Parked, krvn_digest_parked, {});

extern "C" {

void krvn_digest_ctx_return_stray(void **slot, void *ctx) {
  void *empty = nullptr;
  if (!__atomic_compare_exchange_n(slot, &empty, ctx, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE)) KRVN_free(ctx);
}

void krvn_digest_ctx_discard(void *ctx) { KRVN_free(ctx); }

size_t krvn_digest_ctx_drain(void) {
  size_t freed = 0;
  for (void *&slot : KRVN_G(krvn_digest_parked).slot) {
    if (void *ctx = __atomic_exchange_n(&slot, static_cast<void *>(nullptr), __ATOMIC_ACQ_REL)) {
      KRVN_free(ctx);
      ++freed;
    }
  }
  return freed;
}

}  // extern "C"
