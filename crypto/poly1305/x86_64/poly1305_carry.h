// The 128-bit sums of Poly1305's limb form on the x86-64 host: the
// compiler's add-with-carry built-in keeps the chain in flags and
// registers, where the portable form (poly1305_int.cc) goes through the
// stack. Included only by that host's build.
#ifndef QUORIX_CRYPTO_POLY1305_X86_64_POLY1305_CARRY_H
#define QUORIX_CRYPTO_POLY1305_X86_64_POLY1305_CARRY_H

#include <cstdint>

namespace krvn::poly1305 {

// *sum = a + b + carry_in (0 or 1); returns the carry out.
inline uint64_t add_carry(uint64_t carry_in, uint64_t a, uint64_t b, uint64_t *sum) {
  unsigned long long s;
  const unsigned char c = __builtin_ia32_addcarryx_u64(static_cast<unsigned char>(carry_in), a, b, &s);
  *sum = s;
  return c;
}

}  // namespace krvn::poly1305

#endif
