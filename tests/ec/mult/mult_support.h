// The two ways a product can be reached through the public calls: a lone
// term takes the constant-time ladder, a second (zero) term forces the wNAF
// sum, so either path can be compared with the other and with a reference.
#ifndef QUORIX_TESTS_EC_MULT_MULT_SUPPORT_H
#define QUORIX_TESTS_EC_MULT_MULT_SUPPORT_H

#include <vector>

#include "tests/ec/group/ec_support.h"
#include "include/internal/bignum.h"
#include "include/korvane/objects.h"

namespace ectest {

enum class Path { kLadder, kWnaf };
inline const char *path_name(Path p) { return p == Path::kLadder ? "ladder" : "wNAF"; }

// k·P, or k·G when p is null.
inline Point mul(const EC_GROUP *g, const BIGNUM *k, const EC_POINT *p, Path path, BN_CTX *ctx) {
  Point r(EC_POINT_new(g));
  Bn zero = bn();
  BN_zero(zero.get());
  int ok = 0;
  if (path == Path::kLadder) {
    ok = p == nullptr ? EC_POINT_mul(g, r.get(), k, nullptr, nullptr, ctx)
                      : EC_POINT_mul(g, r.get(), nullptr, p, k, ctx);
  } else if (p == nullptr) {
    const EC_POINT *pts[] = {EC_GROUP_get0_generator(g)};
    const BIGNUM *scs[] = {zero.get()};
    ok = EC_POINTs_mul(g, r.get(), k, 1, pts, scs, ctx);
  } else {
    ok = EC_POINT_mul(g, r.get(), zero.get(), p, k, ctx);
  }
  EXPECT_EQ(ok, 1) << path_name(path);
  return r;
}

// k·P by the group's own additions and doublings, k reduced to [0, n).
inline std::pair<std::string, std::string> reference(const EC_GROUP *g, const BIGNUM *k,
                                                     const EC_POINT *p, BN_CTX *ctx) {
  Bn e = bn();
  BN_nnmod(e.get(), k, EC_GROUP_get0_order(g), ctx);
  Point r = times(g, e.get(), p, ctx);
  return affine(g, r.get(), ctx);
}

// The curve with the simple method and the same generator and order.
inline Group simple_twin_with_generator(const EC_GROUP *g, BN_CTX *ctx) {
  Bn p = bn(), a = bn(), b = bn(), x = bn(), y = bn();
  if (!EC_GROUP_get_curve(g, p.get(), a.get(), b.get(), ctx) ||
      !EC_POINT_get_affine_coordinates(g, EC_GROUP_get0_generator(g), x.get(), y.get(), ctx))
    return nullptr;
  Group s(EC_GROUP_new(EC_GFp_simple_method()));
  if (s == nullptr || !EC_GROUP_set_curve(s.get(), p.get(), a.get(), b.get(), ctx)) return nullptr;
  Point gen(EC_POINT_new(s.get()));
  if (!EC_POINT_set_affine_coordinates(s.get(), gen.get(), x.get(), y.get(), ctx) ||
      !EC_GROUP_set_generator(s.get(), gen.get(), EC_GROUP_get0_order(g), EC_GROUP_get0_cofactor(g)))
    return nullptr;
  return s;
}

// Field operands for the prime p: 0, 1, 2, p − 1, p − 2, (p − 1)/2, the top
// word's lowest bit and the words below it all ones, and some at random.
inline std::vector<Bn> field_operands(const BIGNUM *p) {
  std::vector<Bn> out;
  for (BN_ULONG w : {0u, 1u, 2u}) out.push_back(word(w));
  for (BN_ULONG w : {1u, 2u}) {
    Bn v(BN_dup(p));
    BN_sub_word(v.get(), w);
    out.push_back(std::move(v));
  }
  Bn half(BN_dup(p));
  BN_rshift1(half.get(), half.get());
  out.push_back(std::move(half));
  Bn edge = word(1);
  BN_lshift(edge.get(), edge.get(), BN_BITS2 * (bn_get_top(p) - 1));
  out.push_back(Bn(BN_dup(edge.get())));
  BN_sub_word(edge.get(), 1);
  out.push_back(std::move(edge));
  for (int i = 0; i < 6; ++i) out.push_back(random_below(p));
  return out;
}

// (a·b + m·p) / 2^bits with m = −a·b/p mod 2^bits: the value every
// Montgomery form with that radix leaves before its final subtraction.
inline Bn montgomery_before_subtraction(const BIGNUM *a, const BIGNUM *b, const BIGNUM *p, int bits, BN_CTX *ctx) {
  Bn t = bn(), m = bn(), q = bn(), minv = bn(), r = word(1);
  BN_lshift(r.get(), r.get(), bits);
  BN_mul(t.get(), a, b, ctx);
  BN_mod_inverse(minv.get(), p, r.get(), ctx);
  BN_mod_mul(m.get(), t.get(), minv.get(), r.get(), ctx);
  BN_sub(m.get(), r.get(), m.get());
  BN_nnmod(m.get(), m.get(), r.get(), ctx);
  BN_mul(q.get(), m.get(), p, ctx);
  BN_add(t.get(), t.get(), q.get());
  BN_rshift(t.get(), t.get(), bits);
  return t;
}
// Whether that value is at or above p, where the masked choice must take
// the difference.
inline bool lands_at_or_above_p(const BIGNUM *a, const BIGNUM *b, const BIGNUM *p, int bits, BN_CTX *ctx) {
  return BN_cmp(montgomery_before_subtraction(a, b, p, bits, ctx).get(), p) >= 0;
}

// The driver's main loop through the step slot, the reference for the
// one-call loops: per bit from bits − 1 down, the registers exchanged where
// the bit differs from the one before (the first compared with 1), then one
// step; the closing exchange after the lowest bit. k is least significant
// word first.
inline bool ladder_by_slot_steps(const EC_GROUP *g, EC_POINT *r, EC_POINT *s, EC_POINT *p, const BN_ULONG *k,
                                 int bits, BN_CTX *ctx) {
  auto swap = [&] {
    BN_swap(r->X, s->X);
    BN_swap(r->Y, s->Y);
    BN_swap(r->Z, s->Z);
  };
  BN_ULONG prev = 1;
  for (int i = bits - 1; i >= 0; --i) {
    const BN_ULONG bit = (k[i / BN_BITS2] >> (i % BN_BITS2)) & 1u;
    if (bit != prev) swap();
    if (krvn_ec_GFp_simple_ladder_step(g, r, s, p, ctx) != 1) return false;
    prev = bit;
  }
  if (prev != 0) swap();
  return true;
}

// The NIST curves, and named curves beside them whose primes reach the top
// of their limbs (secp256k1: the window's carry limb) or whose a is not −3.
inline std::vector<Group> stack_value_groups(BN_CTX *ctx) {
  std::vector<Group> out;
  for (size_t c = 0; c < 5; ++c) out.push_back(make_group(curve(c), EC_GFp_mont_method(), ctx));
  for (const char *name : {"secp256k1", "brainpoolP256r1", "brainpoolP384r1", "brainpoolP512r1"})
    out.push_back(Group(EC_GROUP_new_by_curve_name(OBJ_sn2nid(name))));
  return out;
}

}  // namespace ectest

#endif
