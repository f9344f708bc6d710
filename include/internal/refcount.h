// Reference counts of shared objects. Every count is a signed 32-bit word
// changed atomically; the object whose count reaches zero is freed by the
// task that dropped the last reference, so the drop must order after
// every earlier use (acquire-release).
#ifndef QUORIX_INTERNAL_REFCOUNT_H
#define QUORIX_INTERNAL_REFCOUNT_H

#include <cstdint>

namespace krvn::refcount {

// Takes a reference; 1 when the object was alive (held before), 0 when
// the count had already dropped to zero.
inline int up(int32_t &count) { return __atomic_add_fetch(&count, 1, __ATOMIC_ACQ_REL) > 1 ? 1 : 0; }

// Takes a reference without asking whether the object was alive.
inline int32_t add(int32_t &count) { return __atomic_add_fetch(&count, 1, __ATOMIC_ACQ_REL); }

// Drops a reference; true when it was the last and the caller frees.
inline bool down_is_last(int32_t &count) { return __atomic_sub_fetch(&count, 1, __ATOMIC_ACQ_REL) <= 0; }

// Drops a reference and answers what is left.
inline int32_t sub(int32_t &count) { return __atomic_sub_fetch(&count, 1, __ATOMIC_ACQ_REL); }

}  // namespace krvn::refcount

#endif
