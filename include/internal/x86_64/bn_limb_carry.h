// The limb carry chains on the x86-64 host, for bn_limbs.h: the compiler's carry built-ins (those behind its
// add-with-carry intrinsics, which need no processor extension) give one
// add-with-carry per limb, which it does not find on its own from the
// portable forms. The two compilers spell the subtract-with-borrow
// built-in apart.
#ifndef QUORIX_CRYPTO_BN_X86_64_BN_LIMB_CARRY_H
#define QUORIX_CRYPTO_BN_X86_64_BN_LIMB_CARRY_H

#include <cstdint>

namespace krvn::bn::limbs {

inline unsigned char add_carry(unsigned char c, uint64_t x, uint64_t y, uint64_t *out) {
  unsigned long long r;
  c = __builtin_ia32_addcarryx_u64(c, x, y, &r);
  *out = r;
  return c;
}
inline unsigned char sub_borrow(unsigned char b, uint64_t x, uint64_t y, uint64_t *out) {
  unsigned long long r;
#if defined(__clang__)
  b = __builtin_ia32_subborrow_u64(b, x, y, &r);
#else
  b = __builtin_ia32_sbb_u64(b, x, y, &r);
#endif
  *out = r;
  return b;
}

}  // namespace krvn::bn::limbs

#endif
