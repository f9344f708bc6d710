// What every key manager of the built-in providers does alike: taking over
// a decoder's key by reference, handing one parameter array to an export
// callback, and relaying the prime generators' progress to the caller's
// callback.
#ifndef QUORIX_PROVIDERS_KEYMGMT_KEYMGMT_COMMON_H
#define QUORIX_PROVIDERS_KEYMGMT_KEYMGMT_COMMON_H

#include <cstddef>

#include "include/korvane/bn.h"
#include "include/korvane/core.h"
#include "include/korvane/params.h"
#include "providers/common/provider_ctx.h"

namespace krvn::prov::keymgmt {

// The decoder's variable that holds the key pointer, or null when the
// reference is not the size of a pointer (the reference is then not ours
// to read).
void **reference_variable(const void *reference, size_t reference_sz);

// Takes the key out of the decoder's variable when `accept` agrees with
// it; the variable is then cleared, as ownership moves to load's caller.
// A refused key stays where it was.
template <class Key, class Accept>
Key *take_reference(const void *reference, size_t reference_sz, Accept accept) {
  void **slot = reference_variable(reference, reference_sz);
  if (slot == nullptr) return nullptr;
  Key *key = static_cast<Key *>(*slot);
  if (key == nullptr || !accept(key)) return nullptr;
  *slot = nullptr;
  return key;
}

// Calls `cb` once with the array that `fill` (bool(KRVN_PARAM_BLD *))
// built, frees the array and the builder, and answers what the callback
// answered; a failure before the callback answers 0 without calling it.
int export_built(bool (*fill)(KRVN_PARAM_BLD *bld, void *arg), void *arg, KRVN_CALLBACK *cb, void *cbarg);

template <class Fill>
int export_with(Fill &&fill, KRVN_CALLBACK *cb, void *cbarg) {
  return export_built([](KRVN_PARAM_BLD *bld, void *arg) -> bool { return (*static_cast<Fill *>(arg))(bld); },
                      &fill, cb, cbarg);
}

// The caller's progress callback, as the prime generators see it: each
// (potential, iteration) report becomes {"potential", "iteration"} for the
// caller, whose answer (0 stops the generation) goes back to the
// generator.
struct Progress {
  KRVN_CALLBACK *cb = nullptr;
  void *cbarg = nullptr;
};

// A big-number callback record bound to `progress`, or null when it cannot
// be allocated: generation then runs without reports. Freed with
// BN_GENCB_free.
BN_GENCB *progress_gencb(Progress *progress);

}  // namespace krvn::prov::keymgmt

#endif
