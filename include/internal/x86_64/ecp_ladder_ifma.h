// The constant-time ladder's main loop over the P-256 and P-384 primes on
// the x86-64 host's 52-bit vector multiply-add: the step's products run
// eight at a time, one per lane, in three batches of mutually independent
// products. The registers come in and go out as the canonical Montgomery
// words of the scalar field (64-bit limbs, R = 2^256 or 2^384); what
// happens between is not observable. The ladder reaches the loop through
// the host's path record (include/internal/x86_64/x86_path.h), which holds it only
// when the capability word has it and its opt-in.
#ifndef QUORIX_CRYPTO_EC_X86_64_ECP_LADDER_IFMA_H
#define QUORIX_CRYPTO_EC_X86_64_ECP_LADDER_IFMA_H

#include <cstdint>

#include "include/korvane/bn.h"

namespace ec::ifma {

// Whether the processor has the instructions and the system keeps their
// state (KRVN_X86_IFMA): a public fact, for the tests and benchmarks that
// run the loop directly.
bool available();

// (X1, Z1) is register r, (X2, Z2) register s; x the difference point's x
// and b the curve's b, all below p in Montgomery form (R = 2^256, 2^384).
// For i = bits − 1 down to 0 the registers swap when bit i of kw differs
// from the bit before it (the first compared with 1), then s = r + s and
// r = 2r; a last swap follows the lowest bit. kw is least significant word
// first; bits is public and at least 1. Only for available() processors.
void ladder_p256(uint64_t X1[4], uint64_t Z1[4], uint64_t X2[4], uint64_t Z2[4], const uint64_t x[4],
                 const uint64_t b[4], const BN_ULONG *kw, int bits);
void ladder_p384(uint64_t X1[6], uint64_t Z1[6], uint64_t X2[6], uint64_t Z2[6], const uint64_t x[6],
                 const uint64_t b[6], const BN_ULONG *kw, int bits);

// The fields beneath the loops, open to their tests: values of eight lanes
// in radix 2^52, limb j of lane l at v[j][l], normalized (every limb but
// the top below 2^52), in Montgomery form with R = 2^(52·L).
constexpr int kLanes = 8;
template <int L>
struct Lanes {
  uint64_t v[L][kLanes];
};
namespace p256 {
constexpr int kLimbs = 5;
using Lanes = ifma::Lanes<kLimbs>;
// r = a·b/2^260 + m·p/2^260 for the m < 2^260 that makes it whole: below
// a·b/2^260 + p, the residue a·b/R.
void mul(Lanes *r, const Lanes &a, const Lanes &b);
// The same residue below p + 2^228, for a below 2^260.
void fold(Lanes *r, const Lanes &a);
// Canonical words (R = 2^256) of the first n lanes into the loop's form,
// below p + 2^228, and back: the canonical words of any a below 2^260.
void enter(Lanes *r, const uint64_t (*w)[4], int n);
void leave(uint64_t (*w)[4], const Lanes &a, int n);
}  // namespace p256
namespace p384 {
constexpr int kLimbs = 8;
using Lanes = ifma::Lanes<kLimbs>;
// As for P-256 with R = 2^416: the product exact, entry below p + 2^364
// from canonical words (R = 2^384), exit canonical from any a below 2^400.
void mul(Lanes *r, const Lanes &a, const Lanes &b);
void enter(Lanes *r, const uint64_t (*w)[6], int n);
void leave(uint64_t (*w)[6], const Lanes &a, int n);
}  // namespace p384

}  // namespace ec::ifma

#endif
