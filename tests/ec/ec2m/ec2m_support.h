// The binary-curve data file and an affine schoolbook reference over the
// big-number GF(2^m) operations, independent of the curve method.
#ifndef QUORIX_TESTS_EC2M_EC2M_SUPPORT_H
#define QUORIX_TESTS_EC2M_EC2M_SUPPORT_H

#include <sstream>
#include <string>
#include <vector>

#include "tests/ec/group/ec_support.h"

namespace ec2test {

using ectest::Bn;
using ectest::bn;
using ectest::Group;
using ectest::hex;
using ectest::Point;

struct BinaryCurve {
  std::string name;
  std::vector<int> poly;  // exponents, highest first, closed by -1
  Bn f, a, b, gx, gy, n, h;
};

inline std::vector<BinaryCurve> binary_curves() {
  std::vector<BinaryCurve> out;
  for (const auto &c : qtest::read_kat(std::string(QUORIX_VECTORS_DIR) + "/ec/binary_curves.txt")) {
    BinaryCurve bc{c["Name"],    {},           bn(),        hex(c["a"]), hex(c["b"]),
                   hex(c["Gx"]), hex(c["Gy"]), hex(c["n"]), hex(c["h"])};
    std::stringstream ss(c["poly"]);
    for (std::string e; std::getline(ss, e, ',');) bc.poly.push_back(std::stoi(e));
    bc.poly.push_back(-1);
    EXPECT_EQ(BN_GF2m_arr2poly(bc.poly.data(), bc.f.get()), 1);
    out.push_back(std::move(bc));
  }
  return out;
}

inline const std::vector<BinaryCurve> &all_binary_curves() {
  static const std::vector<BinaryCurve> all = binary_curves();
  return all;
}
inline const BinaryCurve &binary_curve(size_t i) { return all_binary_curves().at(i); }
inline size_t binary_curves_count() { return all_binary_curves().size(); }

// Affine points; an empty x stands for infinity.
struct Pt {
  Bn x, y;
  bool inf() const { return x == nullptr; }
};

class Gf2mRef {
 public:
  Gf2mRef(const BinaryCurve &c, BN_CTX *ctx) : c_(c), ctx_(ctx) {}

  Pt add(const Pt &P, const Pt &Q) const {
    if (P.inf()) return copy(Q);
    if (Q.inf()) return copy(P);
    const BIGNUM *p = c_.f.get();
    Bn l = bn(), t = bn(), u = bn();
    Pt R{bn(), bn()};
    if (BN_cmp(P.x.get(), Q.x.get()) == 0) {
      BN_GF2m_add(t.get(), P.y.get(), Q.y.get());
      // Q = −P, or P of order two.
      if (!BN_is_zero(t.get()) || BN_is_zero(P.x.get())) return {};
      // λ = x + y/x; x3 = λ² + λ + a; y3 = x² + (λ + 1)·x3
      BN_GF2m_mod_div(l.get(), P.y.get(), P.x.get(), p, ctx_);
      BN_GF2m_add(l.get(), l.get(), P.x.get());
      BN_GF2m_mod_sqr(R.x.get(), l.get(), p, ctx_);
      BN_GF2m_add(R.x.get(), R.x.get(), l.get());
      BN_GF2m_add(R.x.get(), R.x.get(), c_.a.get());
      BN_GF2m_mod_sqr(t.get(), P.x.get(), p, ctx_);
      BN_GF2m_add(u.get(), l.get(), BN_value_one());
      BN_GF2m_mod_mul(u.get(), u.get(), R.x.get(), p, ctx_);
      BN_GF2m_add(R.y.get(), t.get(), u.get());
      return R;
    }
    // λ = (y1 + y2)/(x1 + x2); x3 = λ² + λ + x1 + x2 + a; y3 = λ·(x1 + x3) + x3 + y1
    BN_GF2m_add(t.get(), P.x.get(), Q.x.get());
    BN_GF2m_add(u.get(), P.y.get(), Q.y.get());
    BN_GF2m_mod_div(l.get(), u.get(), t.get(), p, ctx_);
    BN_GF2m_mod_sqr(R.x.get(), l.get(), p, ctx_);
    BN_GF2m_add(R.x.get(), R.x.get(), l.get());
    BN_GF2m_add(R.x.get(), R.x.get(), t.get());
    BN_GF2m_add(R.x.get(), R.x.get(), c_.a.get());
    BN_GF2m_add(t.get(), P.x.get(), R.x.get());
    BN_GF2m_mod_mul(R.y.get(), l.get(), t.get(), p, ctx_);
    BN_GF2m_add(R.y.get(), R.y.get(), R.x.get());
    BN_GF2m_add(R.y.get(), R.y.get(), P.y.get());
    return R;
  }

  Pt neg(const Pt &P) const {
    if (P.inf()) return {};
    Pt R{Bn(BN_dup(P.x.get())), bn()};
    BN_GF2m_add(R.y.get(), P.x.get(), P.y.get());
    return R;
  }

  // Left-to-right double-and-add.
  Pt mul(const BIGNUM *k, const Pt &P) const {
    Pt acc;
    for (int i = BN_num_bits(k) - 1; i >= 0; --i) {
      acc = add(acc, acc);
      if (BN_is_bit_set(k, i)) acc = add(acc, P);
    }
    return acc;
  }

  // A point from x, when z² + z = x + a + b/x² has a root.
  Pt lift(const BIGNUM *x) const {
    const BIGNUM *p = c_.f.get();
    Bn t = bn(), z = bn();
    BN_GF2m_mod_sqr(t.get(), x, p, ctx_);
    BN_GF2m_mod_div(t.get(), c_.b.get(), t.get(), p, ctx_);
    BN_GF2m_add(t.get(), t.get(), c_.a.get());
    BN_GF2m_add(t.get(), t.get(), x);
    ERR_set_mark();
    const int solved = BN_GF2m_mod_solve_quad(z.get(), t.get(), p, ctx_);
    ERR_pop_to_mark();
    if (!solved) return {};
    Pt R{Bn(BN_dup(x)), bn()};
    BN_GF2m_mod_mul(R.y.get(), x, z.get(), p, ctx_);
    return R;
  }

  // A random point with nonzero x.
  Pt random_point() const {
    const int m = c_.poly[0];
    for (;;) {
      Bn x = bn();
      BN_rand(x.get(), m, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY);
      if (BN_is_zero(x.get())) continue;
      Pt P = lift(x.get());
      if (!P.inf()) return P;
    }
  }

  // The point of order two, (0, √b).
  Pt order_two() const {
    Pt R{bn(), bn()};
    BN_GF2m_mod_sqrt(R.y.get(), c_.b.get(), c_.f.get(), ctx_);
    return R;
  }

  static std::string text(const Pt &P) {
    if (P.inf()) return "inf";
    return ectest::to_hex(P.x.get()) + "," + ectest::to_hex(P.y.get());
  }

 private:
  static Pt copy(const Pt &P) {
    if (P.inf()) return {};
    return {Bn(BN_dup(P.x.get())), Bn(BN_dup(P.y.get()))};
  }
  const BinaryCurve &c_;
  BN_CTX *ctx_;
};

inline std::string text(const EC_GROUP *g, const EC_POINT *pt, BN_CTX *ctx) {
  if (EC_POINT_is_at_infinity(g, pt)) return "inf";
  const auto xy = ectest::affine(g, pt, ctx);
  return xy.first + "," + xy.second;
}

// The curve's group with its generator; the cofactor is left to be derived.
inline Group make_group(const BinaryCurve &c, BN_CTX *ctx) {
  Group g(EC_GROUP_new_curve_GF2m(c.f.get(), c.a.get(), c.b.get(), ctx));
  if (g == nullptr) return nullptr;
  Point gen(EC_POINT_new(g.get()));
  if (!EC_POINT_set_affine_coordinates(g.get(), gen.get(), c.gx.get(), c.gy.get(), ctx) ||
      !EC_GROUP_set_generator(g.get(), gen.get(), c.n.get(), nullptr))
    return nullptr;
  return g;
}

inline Point point(const EC_GROUP *g, const Pt &P, BN_CTX *ctx) {
  Point r(EC_POINT_new(g));
  if (P.inf())
    EXPECT_EQ(EC_POINT_set_to_infinity(g, r.get()), 1);
  else
    EXPECT_EQ(EC_POINT_set_affine_coordinates(g, r.get(), P.x.get(), P.y.get(), ctx), 1);
  return r;
}

// One curve's group with its generator, a pool and the reference.
struct OnCurve {
  explicit OnCurve(const BinaryCurve &curve)
      : c(curve), pool(BN_CTX_new()), g(make_group(curve, pool.get())), ref(curve, pool.get()) {}
  const BinaryCurve &c;
  ectest::Ctx pool;
  Group g;
  Gf2mRef ref;
};

// body(curve, group, pool, reference) on curve i of the file, or on every
// curve when i is negative.
template <class F>
void on_curves(int i, F body) {
  for (size_t k = 0; k < binary_curves_count(); ++k) {
    if (i >= 0 && static_cast<size_t>(i) != k) continue;
    const BinaryCurve &c = binary_curve(k);
    SCOPED_TRACE(c.name);
    OnCurve on(c);
    ASSERT_NE(on.g, nullptr);
    body(c, on.g.get(), on.pool.get(), on.ref);
  }
}

}  // namespace ec2test

#endif
