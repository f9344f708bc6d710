// A wipe of a size known where it is written. The zeros are stored in line
// (a few wide stores for a small record) instead of through a call, and the
// same barrier as KORVANE_cleanse's keeps them: the compiler must assume
// the wiped bytes are read afterwards, so it may neither drop the stores
// nor move them past a free.
#ifndef QUORIX_INTERNAL_CLEANSE_H
#define QUORIX_INTERNAL_CLEANSE_H

#include <cstddef>
#include <cstring>

namespace krvn {

template <size_t N>
inline void cleanse_fixed(void *ptr) {
  static_assert(N > 0, "nothing to wipe");
  std::memset(ptr, 0, N);
  __asm__ __volatile__("" : : "r"(ptr) : "memory");
}

template <class T>
inline void cleanse_object(T *obj) {
  cleanse_fixed<sizeof(T)>(obj);
}

}  // namespace krvn

#endif
