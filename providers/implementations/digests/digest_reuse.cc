// The parked digest contexts of an opener. A one-shot digest makes and
// frees a context on every call; handing the last freed one to the next
// new context spares the allocator both trips. Each slot holds at most one
// context, already wiped, and an exchange on the slot gives a parked
// context to exactly one taker, so tasks need no lock and nothing grows.
//
// A slot serves every context size that maps to it. The size travels in
// the parked context's first bytes, the only ones not zero, and a taker
// whose size differs leaves the context for its owner's kind.
#include <cstdint>
#include <cstring>

#include "include/korvane/crypto.h"
#include "providers/implementations/digests/digestcommon.h"
#include "runtime/runtime.h"

namespace {

constexpr size_t kSlots = 17;

struct Parked {
  void *slot[kSlots];
};
KRVN_GLOBAL(static, Parked, parked, {});

using Tag = uint32_t;

size_t slot_of(size_t size) { return (size / sizeof(Tag)) % kSlots; }

void *exchange(void *&slot, void *ctx) { return __atomic_exchange_n(&slot, ctx, __ATOMIC_ACQ_REL); }

// Parks the context if the slot is empty; else it is the caller's still.
bool park(void *&slot, void *ctx) {
  void *empty = nullptr;
  return __atomic_compare_exchange_n(&slot, &empty, ctx, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE);
}

}  // namespace

extern "C" {

void *krvn_digest_ctx_take(size_t size) {
  if (size < sizeof(Tag)) return nullptr;
  void *&slot = KRVN_G(parked).slot[slot_of(size)];
  if (__atomic_load_n(&slot, __ATOMIC_RELAXED) == nullptr) return nullptr;
  void *ctx = exchange(slot, nullptr);
  if (ctx == nullptr) return nullptr;
  Tag tag;
  std::memcpy(&tag, ctx, sizeof(tag));
  if (tag != size) {
    if (!park(slot, ctx)) KRVN_free(ctx);
    return nullptr;
  }
  std::memset(ctx, 0, sizeof(tag));
  return ctx;
}

void krvn_digest_ctx_release(void *ctx, size_t size) {
  if (ctx == nullptr) return;
  KORVANE_cleanse(ctx, size);
  const Tag tag = static_cast<Tag>(size);
  if (size >= sizeof(Tag) && tag == size) {
    std::memcpy(ctx, &tag, sizeof(tag));
    if (park(KRVN_G(parked).slot[slot_of(size)], ctx)) return;
  }
  KRVN_free(ctx);
}

size_t krvn_digest_ctx_drain(void) {
  size_t freed = 0;
  for (void *&slot : KRVN_G(parked).slot) {
    if (void *ctx = exchange(slot, nullptr)) {
      KRVN_free(ctx);
      ++freed;
    }
  }
  return freed;
}

}  // extern "C"
