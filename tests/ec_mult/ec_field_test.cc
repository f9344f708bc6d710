// The ladder's full-width field form against the methods' own slots: the
// same residues for operands at the edges of each field (0, 1, p − 1, word
// boundaries, where the NIST folds carry and borrow furthest) and at random,
// every result held at the prime's word count.
#include <vector>

#include "crypto/ec/ecp_field.h"
#include "ec_mult/mult_support.h"

namespace {

using namespace ectest;

// v normalised, for comparing a full-width value with a slot's result.
Bn normal(const BIGNUM *v) {
  Bn c(BN_dup(v));
  bn_correct_top(c.get());
  return c;
}

std::vector<Bn> operands(const BIGNUM *p) {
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

      std::vector<Bn> enc;
      for (const Bn &v : operands(g->field)) {
        Bn e = bn();
        ASSERT_TRUE(slot.encode(e.get(), v.get()));
        ASSERT_EQ(krvn_bn_widen_fixed_top(e.get(), n), 1);
        enc.push_back(std::move(e));
      }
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
