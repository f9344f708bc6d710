// RFC 2268's version numbers of the three RC2 effective key sizes in use,
// as the RC2 algorithm parameters carry them; the built-in records and the
// provider ciphers read and write the same numbers.
#ifndef QUORIX_INTERNAL_RC2_VERSION_H
#define QUORIX_INTERNAL_RC2_VERSION_H

#include <cstddef>

namespace krvn::rc2 {

struct Version {
  size_t bits;
  long version;
};
inline constexpr Version kVersions[] = {{128, 58}, {64, 120}, {40, 160}};

// False for a key size without a number.
inline bool version_of(size_t bits, long *version) {
  for (const Version &v : kVersions)
    if (v.bits == bits) {
      *version = v.version;
      return true;
    }
  return false;
}

// 0 for a number no key size has.
inline size_t bits_of(long version) {
  for (const Version &v : kVersions)
    if (v.version == version) return v.bits;
  return 0;
}

}  // namespace krvn::rc2

#endif
