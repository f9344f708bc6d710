// The five-limb field form held against the ten-limb one: every operation on
// the same values gives the same canonical bytes, for random elements, values
// around p and 2^255, and operands that are sums and differences of three
// reduced elements (the most a product is handed), whose limbs carry the
// most.
#include <gtest/gtest.h>

#include <random>

#include "curve25519_support.h"

#if defined(QUORIX_CURVE25519_RADIX51)

namespace {

using c25519::Bytes;
using c25519::fe_bytes;
using c25519::fe_of;

// One value in both forms, built the same way.
struct Pair {
  fe25519_10 a;
  fe25519_51 b;
};

Pair pair_of(const Bytes &s) { return {fe_of<fe25519_10>(s), fe_of<fe25519_51>(s)}; }

void expect_same(const Pair &p, const std::string &what) {
  EXPECT_EQ(fe_bytes(p.a), fe_bytes(p.b)) << what;
}

// The headroom every product relies on: a reduced five-limb element has no
// limb of 2^52 or more in magnitude.
void expect_reduced(const fe25519_51 &f, const std::string &what) {
  for (int64_t x : f.v) EXPECT_LT(x < 0 ? -x : x, int64_t{1} << 52) << what;
}

// The ten-limb form's: even limbs within 2^25, odd ones within 2^24, and
// limb 1 within 2^24 + 2^17 for the carry that wraps back round.
void expect_reduced(const fe25519_10 &f, const std::string &what) {
  for (int i = 0; i < 10; ++i) {
    const int64_t x = f.v[i], bound = i % 2 == 0 ? int64_t{1} << 25 : (int64_t{1} << 24) + (i == 1 ? 1 << 17 : 0);
    EXPECT_LE(x < 0 ? -x : x, bound) << what << ", limb " << i;
  }
}

// Both forms' limbs after a product.
void expect_reduced(const Pair &p, const std::string &what) {
  expect_reduced(p.a, what);
  expect_reduced(p.b, what);
}

Bytes from_hex(const char *h) { return qtest::unhex(h); }

// Bytes around the edges: 0, 1, 18, 19, p - 1, p, p + 1, p + 18, 2^255 - 1
// (all with bit 255 clear and set), limbs full of ones, and powers of two at
// the limb boundaries of both forms.
std::vector<Bytes> edge_values() {
  std::vector<Bytes> v = {c25519::small(0), c25519::small(1), c25519::small(18), c25519::small(19),
                          c25519::p_minus_one(), c25519::p_plus(0), c25519::p_plus(1), c25519::p_plus(18),
                          Bytes(32, 0xff)};
  Bytes top(32, 0xff);
  top[31] = 0x7f;
  v.push_back(top);
  for (int bit : {25, 26, 51, 76, 102, 127, 153, 204, 229, 254}) {
    Bytes s(32, 0);
    s[bit / 8] = static_cast<unsigned char>(1 << (bit % 8));
    v.push_back(s);
    Bytes below(32, 0);  // 2^bit - 1
    for (int i = 0; i < bit; ++i) below[i / 8] |= static_cast<unsigned char>(1 << (i % 8));
    v.push_back(below);
  }
  v.push_back(from_hex("ecffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f"));  // p - 1 + 2^255
  return v;
}

std::vector<Pair> elements() {
  std::vector<Pair> out;
  for (const Bytes &s : edge_values()) out.push_back(pair_of(s));
  std::mt19937 rng(2551);
  for (int i = 0; i < 40; ++i) out.push_back(pair_of(c25519::random_bytes(rng, 32)));
  return out;
}

// r = op(x, y) in both forms.
template <class Op>
Pair both(const Pair &x, const Pair &y, Op op) {
  Pair r;
  op(&r.a, &x.a, &y.a);
  op(&r.b, &x.b, &y.b);
  return r;
}

const auto add = [](auto *h, const auto *f, const auto *g) { fe25519_add(h, f, g); };
const auto sub = [](auto *h, const auto *f, const auto *g) { fe25519_sub(h, f, g); };
const auto mul = [](auto *h, const auto *f, const auto *g) { fe25519_mul(h, f, g); };

// Sums and differences of three reduced elements, formed limb-wise in each
// form as the point formulas form them, and three products at their largest.
std::vector<Pair> carry_heavy(const std::vector<Pair> &e) {
  std::vector<Pair> out;
  const Pair zero = pair_of(c25519::small(0));
  for (size_t i = 0; i + 2 < e.size(); i += 3) {
    const Pair &x = e[i], &y = e[i + 1], &z = e[i + 2];
    out.push_back(both(both(x, y, add), z, add));
    out.push_back(both(both(x, y, sub), z, sub));
    out.push_back(both(both(both(zero, x, sub), y, sub), z, add));
  }
  const Pair big = pair_of(c25519::p_minus_one());
  const Pair m = both(big, big, mul);
  out.push_back(both(both(m, m, add), m, add));
  Pair q;
  fe25519_sq(&q.a, &big.a);
  fe25519_sq(&q.b, &big.b);
  out.push_back(both(both(q, q, add), q, add));
  out.push_back(both(both(both(zero, q, sub), m, sub), q, sub));
  return out;
}

TEST(Fe25519Forms, DecodingAndEncodingAgree) {
  for (const Bytes &s : edge_values()) expect_same(pair_of(s), qtest::hex(s.data(), s.size()));
  std::mt19937 rng(19);
  for (int i = 0; i < 200; ++i) {
    const Bytes s = c25519::random_bytes(rng, 32);
    expect_same(pair_of(s), qtest::hex(s.data(), s.size()));
  }
}

TEST(Fe25519Forms, ProductsAndSquaresAgree) {
  std::vector<Pair> all = elements();
  const std::vector<Pair> heavy = carry_heavy(all);
  all.insert(all.end(), heavy.begin(), heavy.end());
  for (size_t i = 0; i < all.size(); ++i) {
    const Pair &x = all[i];
    const std::string at = "element " + std::to_string(i);
    expect_same(x, at);
    Pair r;
    fe25519_sq(&r.a, &x.a);
    fe25519_sq(&r.b, &x.b);
    expect_same(r, at + " squared");
    expect_reduced(r, at + " squared");
    fe25519_sq2(&r.a, &x.a);
    fe25519_sq2(&r.b, &x.b);
    expect_same(r, at + " squared twice");
    expect_reduced(r.a, at + " squared twice");
    fe25519_mul121666(&r.a, &x.a);
    fe25519_mul121666(&r.b, &x.b);
    expect_same(r, at + " times 121666");
    expect_reduced(r.b, at + " times 121666");
    EXPECT_EQ(fe25519_is_negative(&x.a), fe25519_is_negative(&x.b)) << at;
    EXPECT_EQ(fe25519_is_nonzero(&x.a), fe25519_is_nonzero(&x.b)) << at;
    for (size_t j = i; j < all.size(); j += 7) {
      const Pair &y = all[j];
      fe25519_mul(&r.a, &x.a, &y.a);
      fe25519_mul(&r.b, &x.b, &y.b);
      expect_same(r, at + " times element " + std::to_string(j));
      expect_reduced(r, at + " times element " + std::to_string(j));
    }
  }
}

TEST(Fe25519Forms, InversionAndSquareRootPowerAgree) {
  std::vector<Pair> all = elements();
  const std::vector<Pair> heavy = carry_heavy(all);
  all.insert(all.end(), heavy.begin(), heavy.end());
  for (size_t i = 0; i < all.size(); ++i) {
    const Pair &x = all[i];
    Pair r;
    fe25519_invert(&r.a, &x.a);
    fe25519_invert(&r.b, &x.b);
    expect_same(r, "inverse of element " + std::to_string(i));
    fe25519_pow_p58(&r.a, &x.a);
    fe25519_pow_p58(&r.b, &x.b);
    expect_same(r, "(p-5)/8 power of element " + std::to_string(i));
  }
}

}  // namespace

#endif
