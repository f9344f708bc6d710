// The ladder's full-width field form against the methods' own slots: the
// same residues for operands at the edges of each field (0, 1, p − 1, word
// boundaries, where the NIST folds carry and borrow furthest) and at random,
// every result held at the prime's word count.
#include "crypto/ec/ecp_field.h"
#include "crypto/ec/ecp_ladder_words.h"
#if defined(KRVN_BN_LIMBS_ADX)
#include "crypto/ec/x86_64/ecp_ladder_words_adx.h"
#endif
#include "include/korvane/objects.h"
#include "mult_support.h"

namespace {

using namespace ectest;

// v normalised, for comparing a full-width value with a slot's result.
Bn normal(const BIGNUM *v) {
  Bn c(BN_dup(v));
  bn_correct_top(c.get());
  return c;
}

// The operands in the method's form, each at the prime's word count.
std::vector<Bn> encoded_operands(const EC_GROUP *g, BN_CTX *ctx) {
  const ec::Field slot{g, ctx};
  std::vector<Bn> enc;
  for (const Bn &v : field_operands(g->field)) {
    Bn e = bn();
    EXPECT_TRUE(slot.encode(e.get(), v.get()));
    EXPECT_EQ(krvn_bn_widen_fixed_top(e.get(), bn_get_top(g->field)), 1);
    enc.push_back(std::move(e));
  }
  return enc;
}

TEST(EcLadderField, FullWidthFormMatchesTheSlots) {
  Ctx ctx(BN_CTX_new());
  for (size_t c = 0; c < 5; ++c) {
    for (const Method &m : methods()) {
      SCOPED_TRACE(curve(c).name + " " + m.name);
      Group g = make_group(curve(c), m.get(), ctx.get());
      ASSERT_NE(g, nullptr);
      const ec::Field slot{g.get(), ctx.get()};
      const ec::SecretField scope(g.get(), ctx.get());
      ASSERT_TRUE(scope.ok());
      const ec::Field &wide = scope.field();
      const ec::Field::Form want = m.get() == EC_GFp_mont_method()   ? ec::Field::Form::mont
                                   : m.get() == EC_GFp_nist_method() ? ec::Field::Form::nist
                                                                     : ec::Field::Form::plain;
      EXPECT_EQ(wide.form, want);
      const int n = bn_get_top(g->field);

      const std::vector<Bn> enc = encoded_operands(g.get(), ctx.get());
      Bn got = bn(), want_v = bn(), spare = bn();
      for (const Bn &a : enc) {
        for (const Bn &b : enc) {
          const BIGNUM *x = a.get(), *y = &b == &a ? x : b.get();
          struct Op {
            const char *name;
            bool (ec::Field::*f)(BIGNUM *, const BIGNUM *, const BIGNUM *) const;
          };
          for (const Op &op : {Op{"mul", &ec::Field::mul}, Op{"add", &ec::Field::add},
                               Op{"sub", &ec::Field::sub}}) {
            ASSERT_TRUE((wide.*op.f)(got.get(), x, y)) << op.name;
            ASSERT_TRUE((slot.*op.f)(want_v.get(), normal(x).get(), normal(y).get())) << op.name;
            EXPECT_EQ(bn_get_top(got.get()), n) << op.name;
            EXPECT_EQ(BN_cmp(normal(got.get()).get(), want_v.get()), 0)
                << op.name << " " << to_hex(x) << " " << to_hex(y);
          }
        }
        // a⁻¹·a = 1 in the method's form, for every invertible operand.
        if (BN_is_zero(normal(a.get()).get())) continue;
        ASSERT_TRUE(wide.inv(got.get(), a.get(), spare.get())) << to_hex(a.get());
        EXPECT_EQ(bn_get_top(got.get()), n);
        ASSERT_TRUE(wide.mul(got.get(), got.get(), a.get()) && wide.decode(got.get(), got.get()));
        EXPECT_TRUE(BN_is_one(normal(got.get()).get())) << to_hex(a.get());
      }
    }
  }
}

}  // namespace

namespace {

using namespace ectest;

// The stack-value field of a Montgomery group against its big-number form,
// operation by operation over the same edge and random operands; the
// product by the curve's a takes the sums where a = −3 and a product
// elsewhere.
struct CompareWords {
  template <int N, class P>
  int run(const EC_GROUP *g, const ec::Field *wide, const std::vector<Bn> *enc) const {
    using W = ec::words::Field<N, P>;
    using V = typename W::V;
    const W words(ec::words::served(g), g->a_is_minus3 != 0);
    V coeff;
    ec::words::load(&coeff, g->a);
    Bn want = bn(), got = bn();
    int bad = 0;
    for (const Bn &a : *enc) {
      for (const Bn &b : *enc) {
        V va, vb, vr;
        ec::words::load(&va, a.get());
        ec::words::load(&vb, b.get());
        const bool same = &a == &b;  // one operand twice: the square
        struct Op {
          const char *name;
          bool (W::*w)(V *, const V *, const V *) const;
          bool (ec::Field::*f)(BIGNUM *, const BIGNUM *, const BIGNUM *) const;
          bool by_a;
        };
        for (const Op &op : {Op{"mul", &W::mul, &ec::Field::mul, false}, Op{"add", &W::add, &ec::Field::add, false},
                             Op{"sub", &W::sub, &ec::Field::sub, false},
                             Op{"mul_a", &W::mul_a, &ec::Field::mul_a, true}}) {
          const V *y = op.by_a ? &coeff : same ? &va : &vb;
          const BIGNUM *yb = op.by_a ? g->a : b.get();
          if (!(words.*op.w)(&vr, &va, y) || !(wide->*op.f)(want.get(), a.get(), yb) ||
              !ec::words::store(got.get(), vr) ||
              BN_cmp(normal(got.get()).get(), normal(want.get()).get()) != 0) {
            ADD_FAILURE() << op.name << " " << to_hex(a.get()) << " " << to_hex(yb);
            ++bad;
          }
        }
      }
    }
    return bad == 0 ? 1 : 0;
  }
};

TEST(EcLadderField, StackValuesMatchTheFullWidthForm) {
  Ctx ctx(BN_CTX_new());
  for (const Group &g : stack_value_groups(ctx.get())) {
    ASSERT_NE(g, nullptr);
    SCOPED_TRACE(to_hex(g->field));
    ASSERT_NE(ec::words::served(g.get()), nullptr);
    const ec::SecretField scope(g.get(), ctx.get());
    ASSERT_TRUE(scope.ok());
    const ec::Field &wide = scope.field();
    const int n = bn_get_top(g->field);
    const std::vector<Bn> enc = encoded_operands(g.get(), ctx.get());
    // The processor's product form, and the portable one beside it.
#if defined(KRVN_BN_LIMBS_ADX)
    if (krvn::bn::limbs::x86_path() != nullptr) {
      EXPECT_EQ(ec::words::for_words<ec::words::Mulx>(n, CompareWords{}, g.get(), &wide, &enc), 1);
    }
#endif
    EXPECT_EQ(ec::words::for_words(n, CompareWords{}, g.get(), &wide, &enc), 1);
  }
}

}  // namespace
