// The group object's rules: curve set-up refusals, generator order and
// cofactor derivation, guarded slots, and the Montgomery and NIST methods'
// refusals before a successful set-up.
#include "ec_support.h"
#include "include/internal/ec.h"

namespace {

using namespace ectest;

// Takes groups through method, curve, generator and order, and checks refusals by reason code as
// well as by return value. Some tests call the EC_METHOD slots directly, to see the field routines
// before a set-up, after it and after a refused one. No group is shared between tests. The curve
// at index 2 supplies the real-sized inputs, while primes such as 5 and 23 keep the edge cases
// checkable by hand.
const Curve &p256() { return curve(2); }

TEST(EcGroup, CreationNeedsAMethodWithInit) {
  EXPECT_EQ(EC_GROUP_new(nullptr), nullptr);
  EXPECT_EQ(last_reason(), EC_R_SLOT_FULL);
  EC_METHOD bare{};
  EXPECT_EQ(EC_GROUP_new(&bare), nullptr);
  EXPECT_EQ(last_reason(), ERR_GET_REASON(ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED));
  // Empty slots are refused, not jumped through.
  EC_METHOD partial = *EC_GFp_simple_method();
  partial.group_get_degree = nullptr;
  partial.group_check_discriminant = nullptr;
  Group g(EC_GROUP_new(&partial));
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(EC_GROUP_get_degree(g.get()), 0);
  EXPECT_EQ(last_reason(), ERR_GET_REASON(ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED));
  EXPECT_EQ(EC_GROUP_check_discriminant(g.get(), nullptr), 0);
  EXPECT_EQ(last_reason(), ERR_GET_REASON(ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED));
  // A prime field has no basis, so the type is 0 and the two basis readers refuse without writing
  // through the null output pointers.
  EXPECT_EQ(EC_GROUP_get_basis_type(g.get()), 0);
  EXPECT_EQ(EC_GROUP_get_pentanomial_basis(g.get(), nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(last_reason(), ERR_GET_REASON(ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED));
  EXPECT_EQ(EC_GROUP_get_trinomial_basis(g.get(), nullptr), 0);
  EXPECT_EQ(last_reason(), ERR_GET_REASON(ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED));
}

TEST(EcGroup, FieldSetUp) {
  Ctx ctx(BN_CTX_new());
  struct Case {
    const char *p, *a;
    int ok, minus3;
  } cases[] = {
      {"3", "1", 0, 0},    // two bits
      {"10", "1", 0, 0},   // even
      {"5", "1", 1, 0},    // the smallest accepted prime
      {"5", "2", 1, 1},    // a = p - 3
      {"5", "-3", 1, 1},   // a = -3 as a negative number
      {"-5", "-3", 1, 1},  // the field is taken by magnitude
  };
  for (const Method &m : methods()) {
    // The NIST method accepts only its own primes, so p = 5 would be refused there for a reason
    // this table does not cover.
    if (m.get == EC_GFp_nist_method) continue;
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(m.name) + " p=" + c.p + " a=" + c.a);
      Group g(EC_GROUP_new(m.get()));
      // BN_dec2bn allocates when the pointer is null, so pp takes ownership of the result. For a
      // the pointer is already set, and the digits go into the number that a owns.
      BIGNUM *p = nullptr;
      BN_dec2bn(&p, c.p);
      Bn pp(p), a = bn(), b = word(1);
      BIGNUM *ap = a.get();
      BN_dec2bn(&ap, c.a);
      ASSERT_EQ(EC_GROUP_set_curve(g.get(), pp.get(), a.get(), b.get(), ctx.get()), c.ok);
      if (!c.ok) {
        // The Montgomery set-up meets an even p first, in its context.
        const bool even_mont = m.get == EC_GFp_mont_method && !BN_is_odd(pp.get());
        // For p = 10 the Montgomery method reports ERR_R_BN_LIB; p = 3 is odd and gives
        // EC_R_INVALID_FIELD under both methods.
        EXPECT_EQ(last_reason(), even_mont ? ERR_GET_REASON(ERR_R_BN_LIB) : EC_R_INVALID_FIELD);
        continue;
      }
      // The flag follows a + 3 ≡ 0 mod p, not how a was written: with p = 5, a = 2 gives 5 ≡ 0 and
      // sets it, a = -3 reduces to the same 2, and a = 1 gives 4 and leaves it clear.
      EXPECT_EQ(g->a_is_minus3, c.minus3);
      EXPECT_FALSE(BN_is_negative(EC_GROUP_get0_field(g.get())));
    }
  }
}

TEST(EcGroup, Discriminant) {
  Ctx ctx(BN_CTX_new());
  // Over GF(23): 4a³ + 27b² ≡ 0 for a = -3, b = 2 (a double root at x = 1).
  struct Case {
    BN_ULONG a, b;
    // ok is 1 when 4a³ + 27b² is nonzero mod 23. For a = b = 1 it is 31 ≡ 8, so the curve passes;
    // for a = 20 ≡ -3 and b = 2 it is -108 + 108 = 0, so it fails.
    int ok;
  } cases[] = {{0, 0, 0}, {0, 5, 1}, {5, 0, 1}, {20, 2, 0}, {1, 1, 1}};
  for (const Method &m : {methods()[0], methods()[1]}) {
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(m.name) + " a=" + std::to_string(c.a) + " b=" + std::to_string(c.b));
      Group g(EC_GROUP_new(m.get()));
      Bn p = word(23), a = word(c.a), b = word(c.b);
      ASSERT_EQ(EC_GROUP_set_curve(g.get(), p.get(), a.get(), b.get(), ctx.get()), 1);
      // Set-up accepts a singular curve, as the assertion above demands even for a = b = 0;
      // singularity shows only in this separate call.
      EXPECT_EQ(EC_GROUP_check_discriminant(g.get(), ctx.get()), c.ok);
      EXPECT_EQ(EC_GROUP_check_discriminant(g.get(), nullptr), c.ok);
    }
  }
}

TEST(EcGroup, GeneratorOrderAndCofactor) {
  Ctx ctx(BN_CTX_new());
  const Curve &c = p256();
  Group g(EC_GROUP_new(EC_GFp_mont_method()));
  ASSERT_EQ(EC_GROUP_set_curve(g.get(), c.p.get(), c.a.get(), c.b.get(), ctx.get()), 1);
  Point gen = point(g.get(), c.gx.get(), c.gy.get(), ctx.get());

  EXPECT_EQ(EC_GROUP_set_generator(g.get(), nullptr, c.n.get(), nullptr), 0);
  EXPECT_EQ(last_reason(), ERR_GET_REASON(ERR_R_PASSED_NULL_PARAMETER));
  // The order may be one bit longer than the field, since a curve over GF(p) can have slightly
  // more than p points. Here p and n have 256 bits: 4n has 258 and is refused, while 2n + 1 has
  // 257 and is accepted further down. Adding 1 makes it odd, as a Montgomery context needs.
  Bn two_bits_longer = bn(), one_bit_longer = bn(), zero = word(0), minus = word(1);
  BN_lshift(two_bits_longer.get(), c.n.get(), 2);
  BN_lshift1(one_bit_longer.get(), c.n.get());
  BN_add_word(one_bit_longer.get(), 1);
  BN_set_negative(minus.get(), 1);
  for (const BIGNUM *bad : {static_cast<const BIGNUM *>(two_bits_longer.get()),
                            static_cast<const BIGNUM *>(zero.get()), static_cast<const BIGNUM *>(minus.get()),
                            static_cast<const BIGNUM *>(nullptr)}) {
    EXPECT_EQ(EC_GROUP_set_generator(g.get(), gen.get(), bad, nullptr), 0);
    EXPECT_EQ(last_reason(), EC_R_INVALID_GROUP_ORDER);
  }
  EXPECT_EQ(EC_GROUP_set_generator(g.get(), gen.get(), c.n.get(), minus.get()), 0);
  EXPECT_EQ(last_reason(), EC_R_UNKNOWN_COFACTOR);

  // One bit beyond the field is still an order; an odd one gets its context.
  EXPECT_EQ(EC_GROUP_set_generator(g.get(), gen.get(), one_bit_longer.get(), nullptr), 1);
  EXPECT_NE(EC_GROUP_get_mont_data(g.get()), nullptr);
  // A small order leaves the cofactor absent, which still succeeds.
  Bn small = word(1000001), cof = bn();
  // The curve's point count lies in an interval about 4√p ≈ 2^130 wide, so a 20-bit order has many
  // multiples in it and does not single out a cofactor.
  EXPECT_EQ(EC_GROUP_set_generator(g.get(), gen.get(), small.get(), nullptr), 1);
  EXPECT_TRUE(BN_is_zero(EC_GROUP_get0_cofactor(g.get())));
  EXPECT_EQ(EC_GROUP_get_cofactor(g.get(), cof.get(), nullptr), 0);
  // An even order has no Montgomery context, so no inverse modulo it.
  Bn even = bn(), inv = bn();
  BN_copy(even.get(), c.n.get());
  BN_add_word(even.get(), 1);
  EXPECT_EQ(EC_GROUP_set_generator(g.get(), gen.get(), even.get(), nullptr), 1);
  EXPECT_EQ(EC_GROUP_get_mont_data(g.get()), nullptr);
  // 1 is its own inverse, so this failure comes from the absent context and not from the value.
  EXPECT_EQ(krvn_ec_group_do_inverse_ord(g.get(), inv.get(), BN_value_one(), ctx.get()), 0);
  // A given cofactor is kept as given.
  Bn four = word(4);
  // This curve's cofactor is 1, so reading 4 back shows that the value was stored and not derived.
  EXPECT_EQ(EC_GROUP_set_generator(g.get(), gen.get(), c.n.get(), four.get()), 1);
  EXPECT_EQ(EC_GROUP_get_cofactor(g.get(), cof.get(), nullptr), 1);
  EXPECT_TRUE(BN_is_word(cof.get(), 4));
  EXPECT_EQ(EC_GROUP_get_order(g.get(), cof.get(), nullptr), 1);
  EXPECT_EQ(BN_cmp(cof.get(), c.n.get()), 0);
}

TEST(EcGroup, NistMethodMatchesOnlyItsPrimes) {
  Ctx ctx(BN_CTX_new());
  const Curve &c = p256();
  Group g(EC_GROUP_new(EC_GFp_nist_method()));
  const EC_METHOD *m = EC_GROUP_method_of(g.get());
  Bn r = bn();
  // Before any set-up there is no reduction to call.
  EXPECT_EQ(m->field_mul(g.get(), r.get(), BN_value_one(), BN_value_one(), ctx.get()), 0);
  EXPECT_EQ(last_reason(), EC_R_NOT_INITIALIZED);
  EXPECT_EQ(m->field_sqr(g.get(), r.get(), BN_value_one(), ctx.get()), 0);
  EXPECT_EQ(last_reason(), EC_R_NOT_INITIALIZED);

  Bn near = bn();
  // near is p + 2, still odd and of the same length, so the refusal rests on the match with a
  // known prime and not on parity or size.
  BN_copy(near.get(), c.p.get());
  BN_add_word(near.get(), 2);
  EXPECT_EQ(EC_GROUP_set_curve(g.get(), near.get(), c.a.get(), c.b.get(), ctx.get()), 0);
  EXPECT_EQ(last_reason(), EC_R_NOT_A_NIST_PRIME);
  Bn neg(BN_dup(c.p.get()));
  BN_set_negative(neg.get(), 1);
  ASSERT_EQ(EC_GROUP_set_curve(g.get(), neg.get(), c.a.get(), c.b.get(), ctx.get()), 1);
  EXPECT_EQ(BN_cmp(EC_GROUP_get0_field(g.get()), c.p.get()), 0);
  // Set-up also picks the reduction that the field slots call, the one that was missing in the
  // first two calls.
  EXPECT_EQ(g->field_mod_func, BN_nist_mod_256);
}

TEST(EcGroup, MontgomeryMethodData) {
  Ctx ctx(BN_CTX_new());
  const Curve &c = p256();
  Group g(EC_GROUP_new(EC_GFp_mont_method()));
  const EC_METHOD *m = EC_GROUP_method_of(g.get());
  Bn r = bn(), ten = word(10);
  EXPECT_EQ(m->field_mul(g.get(), r.get(), ten.get(), ten.get(), ctx.get()), 0);
  EXPECT_EQ(last_reason(), EC_R_NOT_INITIALIZED);
  EXPECT_EQ(m->field_set_to_one(g.get(), r.get(), ctx.get()), 0);
  EXPECT_EQ(last_reason(), EC_R_NOT_INITIALIZED);
  EXPECT_EQ(m->field_inv(g.get(), r.get(), ten.get(), ctx.get()), 0);
  // A copy of a group without data has none either.
  Group d(EC_GROUP_dup(g.get()));
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->field_data1, nullptr);

  ASSERT_EQ(EC_GROUP_set_curve(g.get(), c.p.get(), c.a.get(), c.b.get(), ctx.get()), 1);
  Bn one = bn(), plain = bn();
  ASSERT_EQ(m->field_set_to_one(g.get(), one.get(), ctx.get()), 1);
  // Inside this method 1 is held as R mod p, where R is a power of two above p, so the value
  // differs from 1 until field_decode removes the factor.
  EXPECT_FALSE(BN_is_one(one.get()));
  ASSERT_EQ(m->field_decode(g.get(), plain.get(), one.get(), ctx.get()), 1);
  EXPECT_TRUE(BN_is_one(plain.get()));
  ASSERT_EQ(m->field_inv(g.get(), r.get(), BN_value_one(), ctx.get()), 1);
  EXPECT_TRUE(BN_is_one(r.get()));
  Bn zero = word(0);
  EXPECT_EQ(m->field_inv(g.get(), r.get(), zero.get(), ctx.get()), 0);
  EXPECT_EQ(last_reason(), EC_R_CANNOT_INVERT);
  // A failed set-up leaves no stale field data behind.
  Bn even = word(10);
  EXPECT_EQ(EC_GROUP_set_curve(g.get(), even.get(), c.a.get(), c.b.get(), ctx.get()), 0);
  // Drops the records of the refused set-up, so that the reason read below belongs to field_mul.
  ERR_clear_error();
  EXPECT_EQ(m->field_mul(g.get(), r.get(), ten.get(), ten.get(), ctx.get()), 0);
  EXPECT_EQ(last_reason(), EC_R_NOT_INITIALIZED);
}

// Both methods invert plain residues through a random blinding factor; the
// Montgomery method's products bring factors R that must cancel.
TEST(EcGroup, FieldInversionRefusesZeroAndInverts) {
  Ctx ctx(BN_CTX_new());
  const Curve &c = p256();
  for (const EC_METHOD *meth : {EC_GFp_simple_method(), EC_GFp_mont_method()}) {
    Group g = make_group(c, meth, ctx.get());
    const EC_METHOD *m = EC_GROUP_method_of(g.get());
    Bn r = bn(), zero = word(0), prod = bn();
    EXPECT_EQ(m->field_inv(g.get(), r.get(), zero.get(), ctx.get()), 0);
    EXPECT_EQ(last_reason(), EC_R_CANNOT_INVERT);
    // The inputs are random, so the product r·x mod p is checked instead of a fixed answer; 0 is
    // skipped because it has no inverse.
    for (int i = 0; i < 8; ++i) {
      Bn x = random_below(c.p.get());
      if (BN_is_zero(x.get())) continue;
      ASSERT_EQ(m->field_inv(g.get(), r.get(), x.get(), nullptr), 1);
      BN_mod_mul(prod.get(), r.get(), x.get(), c.p.get(), ctx.get());
      EXPECT_TRUE(BN_is_one(prod.get()));
    }
  }
}

}  // namespace

namespace {

using namespace ectest;

TEST(EcGroup, CurveConstructorAndJacobianReadBack) {
  Ctx ctx(BN_CTX_new());
  const Curve &c = curve(2);
  Group g(EC_GROUP_new_curve_GFp(c.p.get(), c.a.get(), c.b.get(), ctx.get()));
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(EC_GROUP_method_of(g.get()), EC_GFp_mont_method());
  EXPECT_EQ(EC_GROUP_field_type_nid(g.get()), 406);
  EXPECT_EQ(EC_METHOD_get_field_type(EC_GFp_nist_method()), 406);
  Bn even = word(10);
  EXPECT_EQ(EC_GROUP_new_curve_GFp(even.get(), c.a.get(), c.b.get(), ctx.get()), nullptr);
  ERR_clear_error();

  // Coordinates read back plain, whatever the method keeps inside.
  Point p = jacobian(g.get(), c.gx.get(), c.gy.get(), ctx.get());
  Bn X = bn(), Y = bn(), Z = bn(), z2 = bn(), t = bn();
  ASSERT_EQ(EC_POINT_get_Jprojective_coordinates_GFp(g.get(), p.get(), X.get(), Y.get(), Z.get(),
                                                     ctx.get()),
            1);
  // The affine point is x = X/Z², y = Y/Z³, so comparing x·Z² with X and y·Z³ with Y needs no
  // inversion: x = 2 with Z = 3 must read back as X = 18 mod p. z2 becomes Z³ only after the X
  // check has used it.
  BN_mod_sqr(z2.get(), Z.get(), c.p.get(), ctx.get());
  BN_mod_mul(t.get(), c.gx.get(), z2.get(), c.p.get(), ctx.get());
  EXPECT_EQ(BN_cmp(t.get(), X.get()), 0);
  BN_mod_mul(z2.get(), z2.get(), Z.get(), c.p.get(), ctx.get());
  BN_mod_mul(t.get(), c.gy.get(), z2.get(), c.p.get(), ctx.get());
  EXPECT_EQ(BN_cmp(t.get(), Y.get()), 0);
}

}  // namespace
