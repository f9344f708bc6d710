// Sums and doubles of eight-word curves in Montgomery form, which run on
// stack words, against the same curves under the simple method, which runs
// on number objects: every operand form (affine, Jacobian with a random Z),
// the sum's special cases (P + P, P + −P) and results written over an
// operand. Point octets, which the Montgomery method decodes on the same
// words, against the simple method's decode.
#include "include/korvane/objects.h"
#include "mult_support.h"

namespace {

using namespace ectest;

// The curve with the simple method, from the group's own parameters.
Group simple_twin(const EC_GROUP *g, BN_CTX *ctx) {
  Bn p = bn(), a = bn(), b = bn(), x = bn(), y = bn();
  if (!EC_GROUP_get_curve(g, p.get(), a.get(), b.get(), ctx)) return nullptr;
  Group s(EC_GROUP_new(EC_GFp_simple_method()));
  if (s == nullptr || !EC_GROUP_set_curve(s.get(), p.get(), a.get(), b.get(), ctx)) return nullptr;
  return s;
}

// a = −3, a = 0 and a general a.
constexpr const char *kCurves[] = {"prime256v1", "secp256k1", "brainpoolP256r1"};

// The named curve, whose Montgomery method runs on stack words, and its
// simple-method twin; null groups when either cannot be made.
std::pair<Group, Group> twins(const char *name, BN_CTX *ctx) {
  Group fast(EC_GROUP_new_by_curve_name(OBJ_sn2nid(name)));
  if (fast == nullptr) return {};
  EXPECT_EQ(EC_GROUP_method_of(fast.get()), EC_GFp_mont_method());
  Group slow = simple_twin(fast.get(), ctx);
  return {std::move(fast), std::move(slow)};
}

struct Operands {
  Bn px, py, qx, qy;
};

// The points k·G and l·G of g as affine plain residues.
Operands random_pair(const EC_GROUP *g, BN_CTX *ctx) {
  Operands o{bn(), bn(), bn(), bn()};
  for (int i = 0; i < 2; ++i) {
    Bn k = random_below(EC_GROUP_get0_order(g));
    Point r(EC_POINT_new(g));
    EXPECT_EQ(EC_POINT_mul(g, r.get(), k.get(), nullptr, nullptr, ctx), 1);
    BIGNUM *x = i == 0 ? o.px.get() : o.qx.get(), *y = i == 0 ? o.py.get() : o.qy.get();
    EXPECT_EQ(EC_POINT_get_affine_coordinates(g, r.get(), x, y, ctx), 1);
  }
  return o;
}

// One operation on P and Q of a group, each given affine or Jacobian; the
// result's affine coordinates.
struct Case {
  const char *name;
  bool p_jacobian, q_jacobian;
  enum Op { kAdd, kAddSelf, kAddNegated, kDbl, kAddInPlace, kDblInPlace } op;
};
constexpr Case kCases[] = {
    {"P + Q affine", false, false, Case::kAdd},
    {"P + Q Jacobian", true, true, Case::kAdd},
    {"P affine + Q Jacobian", false, true, Case::kAdd},
    {"P Jacobian + Q affine", true, false, Case::kAdd},
    {"P + P as two objects", true, false, Case::kAddSelf},
    {"P + P both affine", false, false, Case::kAddSelf},
    {"P + -P", true, false, Case::kAddNegated},
    {"P + -P both Jacobian", true, true, Case::kAddNegated},
    {"2P affine", false, false, Case::kDbl},
    {"2P Jacobian", true, false, Case::kDbl},
    {"P += Q", true, true, Case::kAddInPlace},
    {"P = 2P", true, false, Case::kDblInPlace},
};

std::pair<std::string, std::string> run(const EC_GROUP *g, const Operands &o, const Case &c, BN_CTX *ctx) {
  auto make = [&](const BIGNUM *x, const BIGNUM *y, bool jac) {
    return jac ? jacobian(g, x, y, ctx) : point(g, x, y, ctx);
  };
  Point p = make(o.px.get(), o.py.get(), c.p_jacobian);
  Point q = make(o.qx.get(), o.qy.get(), c.q_jacobian);
  Point r(EC_POINT_new(g));
  int ok = 0;
  switch (c.op) {
    case Case::kAdd:
      ok = EC_POINT_add(g, r.get(), p.get(), q.get(), ctx);
      break;
    case Case::kAddSelf: {
      Point same = make(o.px.get(), o.py.get(), c.q_jacobian);
      ok = EC_POINT_add(g, r.get(), p.get(), same.get(), ctx);
      break;
    }
    case Case::kAddNegated: {
      Point neg = make(o.px.get(), o.py.get(), c.q_jacobian);
      ok = EC_POINT_invert(g, neg.get(), ctx) && EC_POINT_add(g, r.get(), p.get(), neg.get(), ctx);
      break;
    }
    case Case::kDbl:
      ok = EC_POINT_dbl(g, r.get(), p.get(), ctx);
      break;
    case Case::kAddInPlace:
      ok = EC_POINT_add(g, p.get(), p.get(), q.get(), ctx) && EC_POINT_copy(r.get(), p.get());
      break;
    case Case::kDblInPlace:
      ok = EC_POINT_dbl(g, p.get(), p.get(), ctx) && EC_POINT_copy(r.get(), p.get());
      break;
  }
  EXPECT_EQ(ok, 1);
  return affine(g, r.get(), ctx);
}

// fn(fast, slow, operands, ctx) for `rounds` random pairs of points on each curve.
template <class Fn>
void on_each_curve(int rounds, const Fn &fn) {
  Ctx ctx(BN_CTX_new());
  for (const char *name : kCurves) {
    SCOPED_TRACE(name);
    auto [fast, slow] = twins(name, ctx.get());
    ASSERT_NE(fast, nullptr);
    ASSERT_NE(slow, nullptr);
    for (int round = 0; round < rounds; ++round)
      fn(fast.get(), slow.get(), random_pair(fast.get(), ctx.get()), ctx.get());
  }
}

TEST(EcJacobianWords, EightWordCurvesMatchTheNumberObjectPath) {
  on_each_curve(8, [](const EC_GROUP *fast, const EC_GROUP *slow, const Operands &o, BN_CTX *ctx) {
    for (const Case &c : kCases) {
      SCOPED_TRACE(c.name);
      const auto want = run(slow, o, c, ctx);
      EXPECT_EQ(run(fast, o, c, ctx), want);
      if (c.op == Case::kAddNegated) {
        EXPECT_EQ(want.first, "inf");
      }
    }
  });
}

// Chains of doubles and sums that stay in Jacobian form, so each result's
// Z feeds the next formula: 2^i·P + Q along the way against the other path.
TEST(EcJacobianWords, LongChainsStayOnTheCurveAndAgree) {
  Ctx ctx(BN_CTX_new());
  auto [fast, slow] = twins(kCurves[0], ctx.get());
  ASSERT_NE(fast, nullptr);
  ASSERT_NE(slow, nullptr);
  const Operands o = random_pair(fast.get(), ctx.get());
  Point fp = jacobian(fast.get(), o.px.get(), o.py.get(), ctx.get());
  Point fq = point(fast.get(), o.qx.get(), o.qy.get(), ctx.get());
  Point sp = jacobian(slow.get(), o.px.get(), o.py.get(), ctx.get());
  Point sq = point(slow.get(), o.qx.get(), o.qy.get(), ctx.get());
  for (int i = 0; i < 64; ++i) {
    ASSERT_EQ(EC_POINT_dbl(fast.get(), fp.get(), fp.get(), ctx.get()), 1);
    ASSERT_EQ(EC_POINT_dbl(slow.get(), sp.get(), sp.get(), ctx.get()), 1);
    if (i % 3 == 0) {
      ASSERT_EQ(EC_POINT_add(fast.get(), fp.get(), fq.get(), fp.get(), ctx.get()), 1);
      ASSERT_EQ(EC_POINT_add(slow.get(), sp.get(), sq.get(), sp.get(), ctx.get()), 1);
    }
    ASSERT_EQ(EC_POINT_is_on_curve(fast.get(), fp.get(), ctx.get()), 1) << i;
  }
  EXPECT_EQ(affine(fast.get(), fp.get(), ctx.get()), affine(slow.get(), sp.get(), ctx.get()));
}

// The curve equation on both paths: points on the curve in either form, and
// the same points with y moved by one, which no curve of these holds.
TEST(EcJacobianWords, CurveEquationAgreesOnAndOffTheCurve) {
  on_each_curve(4, [](const EC_GROUP *fast, const EC_GROUP *slow, const Operands &o, BN_CTX *ctx) {
    Bn moved(BN_dup(o.py.get()));
    BN_add_word(moved.get(), 1);
    BN_nnmod(moved.get(), moved.get(), EC_GROUP_get0_field(fast), ctx);
    for (const EC_GROUP *g : {fast, slow}) {
      EXPECT_EQ(EC_POINT_is_on_curve(g, point(g, o.px.get(), o.py.get(), ctx).get(), ctx), 1);
      EXPECT_EQ(EC_POINT_is_on_curve(g, jacobian(g, o.px.get(), o.py.get(), ctx).get(), ctx), 1);
      EXPECT_EQ(EC_POINT_is_on_curve(g, jacobian(g, o.px.get(), moved.get(), ctx).get(), ctx), 0);
      Point off(EC_POINT_new(g));
      Bn one = word(1);
      ASSERT_EQ(EC_POINT_set_Jprojective_coordinates_GFp(g, off.get(), o.px.get(), moved.get(), one.get(), ctx), 1);
      EXPECT_EQ(EC_POINT_is_on_curve(g, off.get(), ctx), 0);
    }
  });
}

// The coordinate values a decode can meet: the field operands of the
// support table, p and 2^256 − 1 (both refused), and points on the curve
// whose x is 0, 1 or p − 1 where the curve has them.
std::vector<std::pair<Bn, Bn>> decode_pairs(const EC_GROUP *g, const Operands &o, BN_CTX *ctx) {
  const BIGNUM *p = EC_GROUP_get0_field(g);
  std::vector<Bn> values = field_operands(p);
  values.push_back(Bn(BN_dup(p)));
  Bn top = word(1);
  BN_lshift(top.get(), top.get(), 256);
  BN_sub_word(top.get(), 1);
  values.push_back(std::move(top));
  std::vector<std::pair<Bn, Bn>> out;
  for (const Bn &x : values)
    for (const Bn &y : values) out.emplace_back(Bn(BN_dup(x.get())), Bn(BN_dup(y.get())));
  out.emplace_back(Bn(BN_dup(o.px.get())), Bn(BN_dup(o.py.get())));
  for (BN_ULONG below : {0u, 1u, 2u}) {
    Bn x = below == 2 ? Bn(BN_dup(p)) : word(below);
    if (below == 2) BN_sub_word(x.get(), 1);
    Point on(EC_POINT_new(g));
    ERR_set_mark();
    const bool has = EC_POINT_set_compressed_coordinates(g, on.get(), x.get(), 0, ctx) == 1;
    ERR_pop_to_mark();
    if (!has) continue;
    Bn y = bn();
    EXPECT_EQ(EC_POINT_get_affine_coordinates(g, on.get(), nullptr, y.get(), ctx), 1);
    Bn minus_y = bn();
    BN_sub(minus_y.get(), p, y.get());
    out.emplace_back(Bn(BN_dup(x.get())), std::move(y));
    out.emplace_back(std::move(x), std::move(minus_y));
  }
  return out;
}

// What a decode left: its result, the reason of a refusal, and the point's
// Jacobian coordinates as plain residues.
std::string decoded(const EC_GROUP *g, const std::vector<unsigned char> &in, BN_CTX *ctx) {
  Point pt(EC_POINT_new(g));
  const int ok = EC_POINT_oct2point(g, pt.get(), in.data(), in.size(), ctx);
  std::string out = std::to_string(ok) + " " + std::to_string(ok ? 0 : last_reason());
  Bn x = bn(), y = bn(), z = bn();
  EXPECT_EQ(EC_POINT_get_Jprojective_coordinates_GFp(g, pt.get(), x.get(), y.get(), z.get(), ctx), 1);
  return out + " " + to_hex(x.get()) + " " + to_hex(y.get()) + " " + to_hex(z.get());
}

// Uncompressed and both hybrid parities of every pair, without a pool and
// with one: the same result, reason and coordinates on both paths, and the
// points on the curve decoded.
TEST(EcJacobianWords, OctetsDecodeAsTheNumberObjectPathDoes) {
  on_each_curve(1, [](const EC_GROUP *fast, const EC_GROUP *slow, const Operands &o, BN_CTX *ctx) {
    const int len = BN_num_bytes(EC_GROUP_get0_field(fast));
    int on_curve = 0;
    for (const auto &[x, y] : decode_pairs(fast, o, ctx)) {
      SCOPED_TRACE(to_hex(x.get()) + " " + to_hex(y.get()));
      std::vector<unsigned char> in(1 + 2 * static_cast<size_t>(len));
      // 2^256 − 1 fills the field's bytes too, as the widest string there is.
      BN_bn2binpad(x.get(), in.data() + 1, len);
      BN_bn2binpad(y.get(), in.data() + 1 + len, len);
      if (BN_num_bytes(x.get()) > len) std::fill(in.begin() + 1, in.begin() + 1 + len, 0xff);
      if (BN_num_bytes(y.get()) > len) std::fill(in.begin() + 1 + len, in.end(), 0xff);
      for (unsigned char form : {4, 6, 7}) {
        in[0] = form;
        const std::string want = decoded(slow, in, ctx);
        EXPECT_EQ(decoded(fast, in, form == 6 ? nullptr : ctx), want) << int(form);
        on_curve += want.compare(0, 2, "1 ") == 0;
      }
    }
    // The random point and the edge points each decode in two of the forms.
    EXPECT_GE(on_curve, 2);
  });
}

}  // namespace
