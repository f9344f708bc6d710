// The numbers of the built-in finite-field groups as read-only static data,
// so that every opener's keys can hold them without copies or ownership.
#include <cstdint>

#include "crypto/bn/bn_local.h"
#include "include/internal/bn_prime.h"
#include "include/korvane/bn.h"

namespace {

#include "crypto/bn/bn_ffc_values.inc"

// The word count N comes from the array's type and serves as both the used and the allocated
// length. Nothing trims leading zeros, so the array's last, most significant word must be
// non-zero. The const_cast is there only because the field is a non-const pointer; writing through
// it would be undefined behaviour.
template <int N>
constexpr bignum_st constant(const BN_ULONG (&w)[N]) {
  return {const_cast<BN_ULONG *>(w), N, N, 0, BN_FLG_STATIC_DATA};
}

constexpr BN_ULONG kTwoWords[1] = {2};
constexpr bignum_st kTwo = constant(kTwoWords);

constexpr bignum_st kFfdhe2048p = constant(kFfdhe2048P), kFfdhe2048q = constant(kFfdhe2048Q);
constexpr bignum_st kFfdhe3072p = constant(kFfdhe3072P), kFfdhe3072q = constant(kFfdhe3072Q);
constexpr bignum_st kFfdhe4096p = constant(kFfdhe4096P), kFfdhe4096q = constant(kFfdhe4096Q);
constexpr bignum_st kFfdhe6144p = constant(kFfdhe6144P), kFfdhe6144q = constant(kFfdhe6144Q);
constexpr bignum_st kFfdhe8192p = constant(kFfdhe8192P), kFfdhe8192q = constant(kFfdhe8192Q);
// Only q is held for these six; their p is looked up by bit length on each call.
constexpr bignum_st kModp1536q = constant(kModp1536Q), kModp2048q = constant(kModp2048Q);
constexpr bignum_st kModp3072q = constant(kModp3072Q), kModp4096q = constant(kModp4096Q);
constexpr bignum_st kModp6144q = constant(kModp6144Q), kModp8192q = constant(kModp8192Q);
// Unlike the groups above, which share kTwo, this one and the next two bring their own generator.
constexpr bignum_st k1024p = constant(kRfc51141024160P), k1024q = constant(kRfc51141024160Q),
                    k1024g = constant(kRfc51141024160G);
constexpr bignum_st k2048s224p = constant(kRfc51142048224P),
                    k2048s224q = constant(kRfc51142048224Q),
                    k2048s224g = constant(kRfc51142048224G);
constexpr bignum_st k2048s256p = constant(kRfc51142048256P),
                    k2048s256q = constant(kRfc51142048256Q),
                    k2048s256g = constant(kRfc51142048256G);

// When p is set, modp_bits is 0 and is not read.
struct Group {
  const bignum_st *p;  // null: the RFC 3526 prime of `modp_bits` bits
  int modp_bits;
  const bignum_st *q, *g;
};

// The position in this table is the index callers pass, so reordering or inserting entries changes
// which group they get. Index 6, for example, yields the 2048-bit RFC 3526 prime with kModp2048q
// and generator 2.
constexpr Group kGroups[] = {
    {&kFfdhe2048p, 0, &kFfdhe2048q, &kTwo}, {&kFfdhe3072p, 0, &kFfdhe3072q, &kTwo},
    {&kFfdhe4096p, 0, &kFfdhe4096q, &kTwo}, {&kFfdhe6144p, 0, &kFfdhe6144q, &kTwo},
    {&kFfdhe8192p, 0, &kFfdhe8192q, &kTwo}, {nullptr, 1536, &kModp1536q, &kTwo},
    {nullptr, 2048, &kModp2048q, &kTwo},    {nullptr, 3072, &kModp3072q, &kTwo},
    {nullptr, 4096, &kModp4096q, &kTwo},    {nullptr, 6144, &kModp6144q, &kTwo},
    {nullptr, 8192, &kModp8192q, &kTwo},    {&k1024p, 0, &k1024q, &k1024g},
    {&k2048s224p, 0, &k2048s224q, &k2048s224g}, {&k2048s256p, 0, &k2048s256q, &k2048s256g},
};

}  // namespace

extern "C" {

int krvn_bn_get0_ffc_group(int index, const BIGNUM **p, const BIGNUM **q, const BIGNUM **g) {
  // Valid indexes are 0 to 13; any other returns 0 with the three outputs untouched.
  if (index < 0 || index >= static_cast<int>(sizeof kGroups / sizeof kGroups[0])) return 0;
  const Group &grp = kGroups[index];
  *p = grp.p != nullptr ? grp.p : krvn_bn_get0_rfc3526_prime(grp.modp_bits);
  *q = grp.q;
  *g = grp.g;
  return 1;
}

}  // extern "C"
