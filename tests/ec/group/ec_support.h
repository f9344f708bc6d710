// Helpers the EC group tests share: owned numbers, groups and points, the
// curve data file, and an affine schoolbook reference built on plain
// big-number arithmetic, independent of the curve methods.
#ifndef QUORIX_TESTS_EC_GROUP_EC_SUPPORT_H
#define QUORIX_TESTS_EC_GROUP_EC_SUPPORT_H

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "crypto/ec/ec_local.h"
#include "include/korvane/bn.h"
#include "include/korvane/ec.h"
#include "include/korvane/err.h"
#include "tests/support/kat_file.h"

namespace ectest {

struct BnFree {
  void operator()(BIGNUM *b) const { BN_free(b); }
};
struct CtxFree {
  void operator()(BN_CTX *c) const { BN_CTX_free(c); }
};
struct GroupFree {
  void operator()(EC_GROUP *g) const { EC_GROUP_free(g); }
};
struct PointFree {
  void operator()(EC_POINT *p) const { EC_POINT_free(p); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;
using Ctx = std::unique_ptr<BN_CTX, CtxFree>;
using Group = std::unique_ptr<EC_GROUP, GroupFree>;
using Point = std::unique_ptr<EC_POINT, PointFree>;

inline Bn bn() { return Bn(BN_new()); }
inline Bn hex(const std::string &h) {
  BIGNUM *b = nullptr;
  EXPECT_GT(BN_hex2bn(&b, h.c_str()), 0) << h;
  return Bn(b);
}
inline Bn word(BN_ULONG w) {
  Bn b = bn();
  BN_set_word(b.get(), w);
  return b;
}
inline std::string to_hex(const BIGNUM *b) {
  char *s = BN_bn2hex(b);
  std::string r(s);
  CRYPTO_free(s, __FILE__, __LINE__);
  return r;
}
inline Bn random_below(const BIGNUM *range) {
  Bn r = bn();
  EXPECT_EQ(BN_rand_range(r.get(), range), 1);
  return r;
}

// The last error's reason, and the queue cleared for the next case.
inline int last_reason() {
  const uint32_t e = ERR_peek_last_error();
  ERR_clear_error();
  return ERR_GET_REASON(e);
}

struct Curve {
  std::string name;
  Bn p, a, b, gx, gy, n, h;
};

inline std::vector<Curve> curves() {
  std::vector<Curve> out;
  for (const auto &c : qtest::read_kat(std::string(QUORIX_VECTORS_DIR) + "/ec/prime_curves.txt"))
    out.push_back({c["Name"], hex(c["p"]), hex(c["a"]), hex(c["b"]), hex(c["Gx"]), hex(c["Gy"]),
                   hex(c["n"]), hex(c["h"])});
  return out;
}

// One curve of the data file by position (P-192 ... P-521), read once.
inline const Curve &curve(size_t i) {
  static const std::vector<Curve> all = curves();
  return all.at(i);
}

struct Method {
  const char *name;
  const EC_METHOD *(*get)();
};
inline const std::vector<Method> &methods() {
  static const std::vector<Method> m = {{"simple", EC_GFp_simple_method},
                                        {"mont", EC_GFp_mont_method},
                                        {"nist", EC_GFp_nist_method}};
  return m;
}

// A group with its generator set; the cofactor is left for the group to derive.
inline Group make_group(const Curve &c, const EC_METHOD *meth, BN_CTX *ctx) {
  Group g(EC_GROUP_new(meth));
  if (g == nullptr || !EC_GROUP_set_curve(g.get(), c.p.get(), c.a.get(), c.b.get(), ctx))
    return nullptr;
  Point gen(EC_POINT_new(g.get()));
  if (!EC_POINT_set_affine_coordinates(g.get(), gen.get(), c.gx.get(), c.gy.get(), ctx))
    return nullptr;
  if (!EC_GROUP_set_generator(g.get(), gen.get(), c.n.get(), nullptr)) return nullptr;
  return g;
}

inline Point point(const EC_GROUP *g, const BIGNUM *x, const BIGNUM *y, BN_CTX *ctx) {
  Point p(EC_POINT_new(g));
  EXPECT_EQ(EC_POINT_set_affine_coordinates(g, p.get(), x, y, ctx), 1);
  return p;
}

// The same point in Jacobian form with a random Z, so that the formulas'
// general branches run rather than the affine shortcuts.
inline Point jacobian(const EC_GROUP *g, const BIGNUM *x, const BIGNUM *y, BN_CTX *ctx) {
  const BIGNUM *p = EC_GROUP_get0_field(g);
  Bn z = random_below(p), z2 = bn(), z3 = bn(), X = bn(), Y = bn();
  if (BN_is_zero(z.get())) BN_one(z.get());
  BN_mod_sqr(z2.get(), z.get(), p, ctx);
  BN_mod_mul(z3.get(), z2.get(), z.get(), p, ctx);
  BN_mod_mul(X.get(), x, z2.get(), p, ctx);
  BN_mod_mul(Y.get(), y, z3.get(), p, ctx);
  Point r(EC_POINT_new(g));
  EXPECT_EQ(EC_POINT_set_Jprojective_coordinates_GFp(g, r.get(), X.get(), Y.get(), z.get(), ctx),
            1);
  return r;
}

inline std::pair<std::string, std::string> affine(const EC_GROUP *g, const EC_POINT *pt,
                                                  BN_CTX *ctx) {
  if (EC_POINT_is_at_infinity(g, pt)) return {"inf", "inf"};
  Bn x = bn(), y = bn();
  EXPECT_EQ(EC_POINT_get_affine_coordinates(g, pt, x.get(), y.get(), ctx), 1);
  return {to_hex(x.get()), to_hex(y.get())};
}

// Right-to-left double-and-add through the group's own add and dbl, for
// checking orders and multiples without any scalar-multiplication code.
inline Point times(const EC_GROUP *g, const BIGNUM *k, const EC_POINT *p, BN_CTX *ctx) {
  Point acc(EC_POINT_new(g)), run(EC_POINT_dup(p, g));
  EC_POINT_set_to_infinity(g, acc.get());
  for (int i = 0; i < BN_num_bits(k); ++i) {
    if (BN_is_bit_set(k, i)) {
      EXPECT_EQ(EC_POINT_add(g, acc.get(), acc.get(), run.get(), ctx), 1);
    }
    EXPECT_EQ(EC_POINT_dbl(g, run.get(), run.get(), ctx), 1);
  }
  return acc;
}

// Affine points as plain residues; an empty x stands for infinity.
struct Affine {
  Bn x, y;
  bool inf() const { return x == nullptr; }
};

class AffineRef {
 public:
  AffineRef(const BIGNUM *p, const BIGNUM *a, BN_CTX *ctx) : p_(p), a_(a), ctx_(ctx) {}

  Affine add(const Affine &P, const Affine &Q) const {
    if (P.inf()) return copy(Q);
    if (Q.inf()) return copy(P);
    Bn num = bn(), den = bn(), t = bn();
    if (BN_cmp(P.x.get(), Q.x.get()) == 0) {
      BN_mod_add(t.get(), P.y.get(), Q.y.get(), p_, ctx_);
      if (BN_is_zero(t.get())) return {};
      // λ = (3x² + a) / 2y
      BN_mod_sqr(num.get(), P.x.get(), p_, ctx_);
      BN_mul_word(num.get(), 3);
      BN_mod_add(num.get(), num.get(), a_, p_, ctx_);
      BN_mod_add(den.get(), P.y.get(), P.y.get(), p_, ctx_);
    } else {
      BN_mod_sub(num.get(), Q.y.get(), P.y.get(), p_, ctx_);
      BN_mod_sub(den.get(), Q.x.get(), P.x.get(), p_, ctx_);
    }
    Bn l = bn();
    BN_mod_inverse(den.get(), den.get(), p_, ctx_);
    BN_mod_mul(l.get(), num.get(), den.get(), p_, ctx_);
    Affine R{bn(), bn()};
    BN_mod_sqr(R.x.get(), l.get(), p_, ctx_);
    BN_mod_sub(R.x.get(), R.x.get(), P.x.get(), p_, ctx_);
    BN_mod_sub(R.x.get(), R.x.get(), Q.x.get(), p_, ctx_);
    BN_mod_sub(t.get(), P.x.get(), R.x.get(), p_, ctx_);
    BN_mod_mul(R.y.get(), l.get(), t.get(), p_, ctx_);
    BN_mod_sub(R.y.get(), R.y.get(), P.y.get(), p_, ctx_);
    return R;
  }

  static std::pair<std::string, std::string> text(const Affine &P) {
    if (P.inf()) return {"inf", "inf"};
    return {to_hex(P.x.get()), to_hex(P.y.get())};
  }

 private:
  static Affine copy(const Affine &P) {
    if (P.inf()) return {};
    return {Bn(BN_dup(P.x.get())), Bn(BN_dup(P.y.get()))};
  }
  const BIGNUM *p_, *a_;
  BN_CTX *ctx_;
};

}  // namespace ectest

#endif
