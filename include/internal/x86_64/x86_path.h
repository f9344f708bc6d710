// The x86-64 test host's own forms of the big-number limb routines and of
// the ladder loop, as one record chosen when the capability word is set
// (krvn_cpuid_setup, krvn_cpuid_set_x86), never per call. The routines
// live in the x86_64/ folders, which only that host compiles; portable
// code includes this header only there.
//
// There is no record of portable forms: those are the callers' own limb
// loops, inlined at each caller's operand layout and constant counts, and
// they run where the record is null. A caller asks for the record once
// and takes either its routine or its own loop.
#ifndef QUORIX_INTERNAL_X86_64_X86_PATH_H
#define QUORIX_INTERNAL_X86_64_X86_PATH_H

#include <cstdint>

#include "include/internal/cpuid.h"
#include "include/korvane/bn.h"
#include "include/korvane/types.h"

#if defined(__x86_64__)

// On 64-bit limbs (word pairs, low word first), each routine as
// crypto/bn/x86_64/bn_limbs_adx.h describes its krvn_bn_limbs_*_adx twin.
struct krvn_x86_path {
  uint64_t (*addmul)(uint64_t *s, const uint64_t *x, long k, uint64_t m);
  void (*product)(uint64_t *t, const uint64_t *a, long ka, const uint64_t *b, long kb);
  void (*square_cross)(uint64_t *s, const uint64_t *a, long k);
  uint64_t (*reduce)(uint64_t *s, const uint64_t *n, long k, uint64_t n0);
  void (*double_add_squares)(uint64_t *s, const uint64_t *a, long k);
  uint64_t (*submul)(uint64_t *s, const uint64_t *x, long k, uint64_t w);
  long (*karatsuba_mid)(uint64_t *mid, const uint64_t *lo, const uint64_t *hi, long k, int neg);
  uint64_t (*mont_small)(uint64_t *s, const uint64_t *a, const uint64_t *b, const uint64_t *n, uint64_t n0,
                         int k);
  // Whole Montgomery products and squares at 16, 24 and 32 limbs.
  void (*mont_mul16)(uint64_t *r, const uint64_t *a, const uint64_t *b, const uint64_t *n, uint64_t n0);
  void (*mont_sqr16)(uint64_t *r, const uint64_t *a, const uint64_t *n, uint64_t n0);
  void (*mont_mul24)(uint64_t *r, const uint64_t *a, const uint64_t *b, const uint64_t *n, uint64_t n0);
  void (*mont_sqr24)(uint64_t *r, const uint64_t *a, const uint64_t *n, uint64_t n0);
  void (*mont_mul32)(uint64_t *r, const uint64_t *a, const uint64_t *b, const uint64_t *n, uint64_t n0);
  void (*mont_sqr32)(uint64_t *r, const uint64_t *a, const uint64_t *n, uint64_t n0);
  void (*mul4)(uint64_t *r, const uint64_t *a, const uint64_t *b);
  void (*sqr4)(uint64_t *r, const uint64_t *a);
  // Sums and differences of 4 quads limbs, returning the carry or borrow.
  uint64_t (*add_quads)(uint64_t *r, const uint64_t *a, const uint64_t *b, long quads);
  uint64_t (*sub_quads)(uint64_t *r, const uint64_t *a, const uint64_t *b, long quads);
  // The ladder's main loop over the P-256 and P-384 primes on AVX-512 IFMA
  // (crypto/ec/x86_64/ecp_ladder_ifma.h), null unless the word has
  // KRVN_X86_IFMA_LOOP; the register arrays are 4 or 6 limbs.
  void (*ladder_p256)(uint64_t *X1, uint64_t *Z1, uint64_t *X2, uint64_t *Z2, const uint64_t *x,
                      const uint64_t *b, const BN_ULONG *kw, int bits);
  void (*ladder_p384)(uint64_t *X1, uint64_t *Z1, uint64_t *X2, uint64_t *Z2, const uint64_t *x,
                      const uint64_t *b, const BN_ULONG *kw, int bits);
  // The prime-field ladder's step and main loop on stack values over the
  // mulx products (crypto/ec/x86_64/ecp_ladder_mulx.h), for a group whose
  // registers take that form.
  int (*ec_ladder_step)(const EC_GROUP *g, const BN_MONT_CTX *mont, EC_POINT *r, EC_POINT *s, const EC_POINT *p);
  int (*ec_ladder_loop)(const EC_GROUP *g, const BN_MONT_CTX *mont, EC_POINT *r, EC_POINT *s, const EC_POINT *p,
                        const BN_ULONG *k, int bits);
};

// Set with the capability word (crypto/cpuid.cc).
KRVN_GLOBAL_EXTERN(const krvn_x86_path *, KORVANE_x86path);

// This opener's record: null where the word has no KRVN_X86_ADX. The
// inline fixed-count products of crypto/bn/x86_64/bn_mont_small_adx.h go
// with it: a caller that has the record may take them.
inline const krvn_x86_path *krvn_x86_current_path() { return KRVN_G(KORVANE_x86path); }

// The record a capability word chooses (crypto/x86_64/x86_path.cc).
const krvn_x86_path *krvn_x86_path_for(uint32_t caps);

#endif

#endif
