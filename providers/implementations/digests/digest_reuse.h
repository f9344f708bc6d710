// The parked digest contexts of an opener. A one-shot digest makes and
// frees a context on every call; handing the last freed one to the next
// new context spares the allocator both trips. Each slot holds at most one
// context, already wiped, and an exchange on the slot gives a parked
// context to exactly one taker, so tasks need no lock and nothing grows.
//
// A slot serves every context size that maps to it. The size travels in
// the parked context's first bytes, the only ones not zero, and a taker
// whose size differs leaves the context for its owner's kind.
//
// Take and park are written here for one size each, so the slot and the
// size checks are settled when the family's file is compiled.
#ifndef QUORIX_PROVIDERS_DIGEST_REUSE_H
#define QUORIX_PROVIDERS_DIGEST_REUSE_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "runtime/runtime.h"

namespace krvn::prov::reuse {

constexpr size_t kSlots = 17;
using Tag = uint32_t;

struct Parked {
  void *slot[kSlots];
};

constexpr size_t slot_of(size_t size) { return (size / sizeof(Tag)) % kSlots; }

// A context too small to carry its size is never parked.
template <size_t Size>
constexpr bool kParks = Size >= sizeof(Tag) && static_cast<Tag>(Size) == Size;

}  // namespace krvn::prov::reuse

KRVN_GLOBAL_EXTERN(krvn::prov::reuse::Parked, krvn_digest_parked);

extern "C" {
// A context taken from a slot that another size's kind parked: back into
// the slot if it is still empty, else freed.
void krvn_digest_ctx_return_stray(void **slot, void *ctx);
// Frees a context whose slot is taken.
void krvn_digest_ctx_discard(void *ctx);
}

namespace krvn::prov::reuse {

// A parked context of exactly Size bytes, all zero, or null when none is
// parked.
template <size_t Size>
inline void *take() {
  if constexpr (!kParks<Size>) {
    return nullptr;
  } else {
    void *&slot = KRVN_G(krvn_digest_parked).slot[slot_of(Size)];
    if (__atomic_load_n(&slot, __ATOMIC_RELAXED) == nullptr) return nullptr;
    void *ctx = __atomic_exchange_n(&slot, static_cast<void *>(nullptr), __ATOMIC_ACQ_REL);
    if (ctx == nullptr) return nullptr;
    Tag tag;
    std::memcpy(&tag, ctx, sizeof(tag));
    if (tag != Size) {
      krvn_digest_ctx_return_stray(&slot, ctx);
      return nullptr;
    }
    std::memset(ctx, 0, sizeof(tag));
    return ctx;
  }
}

// Parks a context of Size bytes that its caller has wiped in full, or
// frees it when its slot is taken.
template <size_t Size>
inline void park(void *wiped) {
  if constexpr (!kParks<Size>) {
    krvn_digest_ctx_discard(wiped);
  } else {
    const Tag tag = static_cast<Tag>(Size);
    std::memcpy(wiped, &tag, sizeof(tag));
    void *empty = nullptr;
    if (!__atomic_compare_exchange_n(&KRVN_G(krvn_digest_parked).slot[slot_of(Size)], &empty, wiped, false,
                                     __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE))
      krvn_digest_ctx_discard(wiped);
  }
}

}  // namespace krvn::prov::reuse

#endif
