// The ladder's whole main loop in one call against the driver's own loop:
// per bit the registers' exchange and the step slot, then the closing
// exchange. Every register's words must agree, Y included (the loop leaves
// it to one exchange), for registers from the set-up and for crafted ones
// at the field's edges, over scalars at the ends of the range, regular bit
// patterns and random ones, and over short and full lengths.
#include <vector>

#include "crypto/ec/ec_local.h"
#include "crypto/ec/ecp_field.h"
#include "crypto/ec/ecp_ladder_words.h"
#include "mult_support.h"
#include "include/internal/cpuid.h"
#include "tests/support/x86_caps.h"

namespace {

using namespace ectest;

struct Registers {
  Point r, s;
};

// v in the group's Montgomery form at the field's width.
void set_field(const EC_GROUP *g, BIGNUM *out, const BIGNUM *v, BN_CTX *ctx) {
  const ec::Field f{g, ctx};
  ASSERT_TRUE(f.encode(out, v));
  ASSERT_EQ(krvn_bn_widen_fixed_top(out, bn_get_top(g->field)), 1);
}

std::vector<Registers> start_states(const EC_GROUP *g, EC_POINT *p, BN_CTX *ctx) {
  std::vector<Registers> out;
  Registers pre{Point(EC_POINT_new(g)), Point(EC_POINT_new(g))};
  EXPECT_EQ(krvn_ec_GFp_simple_ladder_pre(g, pre.r.get(), pre.s.get(), p, ctx), 1);
  out.push_back(std::move(pre));
  // Crafted registers: a zero X or Z, p − 1, p − 2 and random values.
  Bn m1(BN_dup(g->field)), m2(BN_dup(g->field)), zero = word(0);
  BN_sub_word(m1.get(), 1);
  BN_sub_word(m2.get(), 2);
  const std::vector<std::vector<const BIGNUM *>> rows = {
      {BN_value_one(), m1.get(), m2.get(), BN_value_one()},
      {zero.get(), m1.get(), m1.get(), m2.get()},
      {m2.get(), zero.get(), BN_value_one(), m1.get()},
  };
  for (const auto &row : rows) {
    Registers c{Point(EC_POINT_new(g)), Point(EC_POINT_new(g))};
    set_field(g, c.r->X, row[0], ctx);
    set_field(g, c.r->Z, row[1], ctx);
    set_field(g, c.s->X, row[2], ctx);
    set_field(g, c.s->Z, row[3], ctx);
    for (EC_POINT *q : {c.r.get(), c.s.get()}) {
      q->Z_is_one = 0;
      Bn y = random_below(g->field);
      set_field(g, q->Y, y.get(), ctx);
    }
    out.push_back(std::move(c));
  }
  return out;
}

std::vector<BN_ULONG> scalar_words(const BIGNUM *k, int words) {
  std::vector<BN_ULONG> w(static_cast<size_t>(words), 0);
  for (int i = 0; i < words && i < bn_get_top(k); ++i) w[static_cast<size_t>(i)] = k->d[i];
  return w;
}

// The processor forms the loop can take here: all it has, the vector loop
// opted in where the processor has it, then without the vector loop, then
// without the mulx products.
std::vector<uint32_t> loop_forms() {
#if defined(__x86_64__)
  krvn_cpuid_setup();
  const uint32_t caps = KRVN_G(KORVANE_x86cap);
  const uint32_t vector = KRVN_X86_IFMA | KRVN_X86_IFMA_LOOP;
  std::vector<uint32_t> forms{(caps & KRVN_X86_IFMA) != 0 ? caps | KRVN_X86_IFMA_LOOP : caps};
  if ((caps & KRVN_X86_IFMA) != 0) forms.push_back(caps & ~vector);
  if ((caps & KRVN_X86_ADX) != 0) forms.push_back(caps & ~(vector | KRVN_X86_ADX));
  return forms;
#else
  return {0};
#endif
}

TEST(EcLadderLoop, WholeLoopMatchesTheStepSlotBitByBit) {
  Ctx ctx(BN_CTX_new());
  for (uint32_t form : loop_forms()) {
    SCOPED_TRACE(form);
    for (const Group &g : stack_value_groups(ctx.get())) {
      ASSERT_NE(g, nullptr);
      SCOPED_TRACE(to_hex(g->field));
      Point p(EC_POINT_dup(EC_GROUP_get0_generator(g.get()), g.get()));
      const BIGNUM *n = EC_GROUP_get0_order(g.get());
      const int nbits = BN_num_bits(n);
      const int words = (nbits + 1) / BN_BITS2 + 2;
      Bn minus1(BN_dup(n)), ones = word(0), alternate = word(0);
      BN_sub_word(minus1.get(), 1);
      for (int i = 0; i <= nbits; ++i) {
        BN_set_bit(ones.get(), i);
        if (i % 2 == 0) BN_set_bit(alternate.get(), i);
      }
      std::vector<Bn> scalars;
      for (BN_ULONG w : {1u, 2u, 3u}) scalars.push_back(word(w));
      scalars.push_back(std::move(minus1));
      scalars.push_back(std::move(ones));
      scalars.push_back(std::move(alternate));
      for (int i = 0; i < 4; ++i) scalars.push_back(random_below(n));
      for (const Bn &k : scalars) {
        const std::vector<BN_ULONG> kw = scalar_words(k.get(), words);
        for (int bits : {1, 2, 64, nbits + 1}) {
          std::vector<Registers> mine = start_states(g.get(), p.get(), ctx.get());
          for (Registers &st : mine) {
            Registers ref{Point(EC_POINT_dup(st.r.get(), g.get())), Point(EC_POINT_dup(st.s.get(), g.get()))};
            for (EC_POINT *q : {ref.r.get(), ref.s.get()})
              for (BIGNUM *c : {q->X, q->Y, q->Z}) ASSERT_EQ(krvn_bn_widen_fixed_top(c, bn_get_top(g->field)), 1);
            ASSERT_TRUE(ladder_by_slot_steps(g.get(), ref.r.get(), ref.s.get(), p.get(), kw.data(), bits, ctx.get()));
            {
              const qtest::CapsScope scope(form);
              ASSERT_EQ(krvn_ec_GFp_simple_ladder_loop(g.get(), st.r.get(), st.s.get(), p.get(), kw.data(), bits), 1);
            }
            for (int i = 0; i < 2; ++i) {
              const EC_POINT *a = i == 0 ? st.r.get() : st.s.get(), *b = i == 0 ? ref.r.get() : ref.s.get();
              EXPECT_EQ(to_hex(a->X), to_hex(b->X)) << "k " << to_hex(k.get()) << " bits " << bits << " reg " << i;
              EXPECT_EQ(to_hex(a->Y), to_hex(b->Y)) << "k " << to_hex(k.get()) << " bits " << bits << " reg " << i;
              EXPECT_EQ(to_hex(a->Z), to_hex(b->Z)) << "k " << to_hex(k.get()) << " bits " << bits << " reg " << i;
            }
          }
        }
      }
    }
  }
}

// A group outside the stack form is left to the driver's steps, untouched.
TEST(EcLadderLoop, OtherGroupsAreLeftToTheSteps) {
  Ctx ctx(BN_CTX_new());
  Group g = make_group(curve(2), EC_GFp_simple_method(), ctx.get());
  ASSERT_NE(g, nullptr);
  Point p(EC_POINT_dup(EC_GROUP_get0_generator(g.get()), g.get()));
  Point r(EC_POINT_new(g.get())), s(EC_POINT_new(g.get()));
  ASSERT_EQ(krvn_ec_GFp_simple_ladder_pre(g.get(), r.get(), s.get(), p.get(), ctx.get()), 1);
  const std::string before = to_hex(r->X) + to_hex(s->Z);
  const BN_ULONG k[2] = {5, 0};
  EXPECT_EQ(krvn_ec_GFp_simple_ladder_loop(g.get(), r.get(), s.get(), p.get(), k, 3), -1);
  EXPECT_EQ(to_hex(r->X) + to_hex(s->Z), before);
}

}  // namespace
