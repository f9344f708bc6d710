// Dispatch tables: writing a constant one, reading an entry's function in
// its own type, and the rule by which a reader keeps the first entry of
// each number.
#ifndef QUORIX_INTERNAL_DISPATCH_FN_H
#define QUORIX_INTERNAL_DISPATCH_FN_H

#include <atomic>

#include "include/korvane/core.h"

// An entry of a constant dispatch table. The cast is the one the table's
// reader undoes; the compiler still lays the table out as constant data.
#define KRVN_DISPATCH_ENTRY(id, fn) {(id), reinterpret_cast<void (*)(void)>(fn)}
#define KRVN_DISPATCH_END {0, nullptr}

namespace krvn {

// The entry's function as the type its number stands for.
template <class F>
F *dispatch_fn(const KRVN_DISPATCH *entry) {
  return reinterpret_cast<F *>(entry->function);
}

// Keeps the entry's function unless one is kept already, and answers the
// one kept. Kept slots are filled once and then only read, but two tasks
// starting providers at once may fill the same one: the exchange makes the
// first fill win and orders it before every later reader's plain loads.
template <class F>
F *keep_first(F *&slot, const KRVN_DISPATCH *entry) {
  F *expected = nullptr;
  F *fn = dispatch_fn<F>(entry);
  if (std::atomic_ref<F *>(slot).compare_exchange_strong(expected, fn, std::memory_order_acq_rel,
                                                         std::memory_order_acquire))
    return fn;
  return expected;
}

// The same rule for a record still being built, which no other task can
// see yet: a plain store does. True when this entry's function was kept
// (a repeated number counts once).
template <class F>
bool take_first(F *&field, void (*fn)(void)) {
  if (field != nullptr) return false;
  field = reinterpret_cast<F *>(fn);
  return true;
}

}  // namespace krvn

#endif
