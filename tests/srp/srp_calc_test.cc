// The SRP values against RFC 5054's test vectors, their range checks and
// the known-group table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "include/korvane/bn.h"
#include "include/korvane/srp.h"
#include "tests/bn/bn_support.h"
#include "srp_support.h"

namespace {

using bntest::Bn;
using bntest::hex;
using bntest::text;

TEST(SrpCalc, Rfc5054AppendixB) {
  const auto c = srptest::appendix_b();
  // N and g below are borrowed from this table entry, so nothing here frees them.
  const SRP_gN *gN = SRP_get_default_gN("1024");
  ASSERT_NE(gN, nullptr);
  const BIGNUM *N = gN->N, *g = gN->g;
  Bn s = hex(c["s"]), a = hex(c["a"]), b = hex(c["b"]);
  const char *I = c["I"].c_str(), *P = c["P"].c_str();

  Bn x(SRP_Calc_x(s.get(), I, P));
  ASSERT_TRUE(x);
  EXPECT_EQ(text(x.get()), c["x"]);

  // A salt that is already set is used as it is, while the null verifier is filled with a new
  // number. Only the verifier gets an owner below; wrapping salt as well would free s twice.
  BIGNUM *salt = s.get(), *verifier = nullptr;
  ASSERT_EQ(SRP_create_verifier_BN(I, P, &salt, &verifier, N, g), 1);
  Bn v(verifier);
  EXPECT_EQ(salt, s.get()) << "a given salt stays the caller's";
  EXPECT_EQ(text(v.get()), c["v"]);

  // With b = 0 and v = 1, B = 1 + k.
  Bn zero = hex("0"), one = hex("1");
  // B is k·v + g^b mod N, and g^0 is 1, so taking 1 away leaves k, which can then be compared with
  // the published value.
  Bn k_plus_1(SRP_Calc_B(zero.get(), N, g, one.get()));
  ASSERT_TRUE(k_plus_1);
  ASSERT_EQ(BN_sub_word(k_plus_1.get(), 1), 1);
  EXPECT_EQ(text(k_plus_1.get()), c["k"]);

  Bn A(SRP_Calc_A(a.get(), N, g));
  Bn B(SRP_Calc_B(b.get(), N, g, v.get()));
  ASSERT_TRUE(A && B);
  EXPECT_EQ(text(A.get()), c["A"]);
  EXPECT_EQ(text(B.get()), c["B"]);
  EXPECT_EQ(SRP_Verify_A_mod_N(A.get(), N), 1);
  EXPECT_EQ(SRP_Verify_B_mod_N(B.get(), N), 1);

  Bn u(SRP_Calc_u(A.get(), B.get(), N));
  ASSERT_TRUE(u);
  EXPECT_EQ(text(u.get()), c["u"]);

  // The client works from x and a, the server from v and b, and both must arrive at the same S.
  // Note the argument order: N comes first here and last in the server's call.
  Bn client(SRP_Calc_client_key(N, B.get(), g, x.get(), a.get(), u.get()));
  Bn server(SRP_Calc_server_key(A.get(), v.get(), u.get(), b.get(), N));
  ASSERT_TRUE(client && server);
  EXPECT_EQ(text(client.get()), c["S"]);
  EXPECT_EQ(text(server.get()), c["S"]);
}

TEST(SrpCalc, HashOperandsMustLieBelowN) {
  const BIGNUM *N = SRP_get_default_gN("1024")->N;
  // The bound is exclusive and holds for both operands: N is refused in either place, while N - 1
  // is accepted.
  Bn equal(BN_dup(N)), below(BN_dup(N)), B = hex("2");
  ASSERT_EQ(BN_sub_word(below.get(), 1), 1);
  EXPECT_EQ(Bn(SRP_Calc_u(equal.get(), B.get(), N)), nullptr) << "a copy of N is not N itself";
  EXPECT_EQ(Bn(SRP_Calc_u(B.get(), equal.get(), N)), nullptr);
  EXPECT_NE(Bn(SRP_Calc_u(below.get(), B.get(), N)), nullptr);
}

TEST(SrpCalc, PublicValuesMustNotBeZeroModN) {
  const BIGNUM *N = SRP_get_default_gN("1024")->N;
  Bn twice(BN_dup(N)), plus_one(BN_dup(N)), zero = hex("0");
  // The shift overwrites the copy with 2N, a multiple of N that is neither zero nor N itself.
  ASSERT_EQ(BN_lshift1(twice.get(), N), 1);
  ASSERT_EQ(BN_add_word(plus_one.get(), 1), 1);
  // What counts is the residue and not the size: N + 1 is larger than N but leaves 1, so it
  // passes, while 0, N and 2N all leave 0.
  const struct {
    const BIGNUM *value;
    int want;
  } cases[] = {{twice.get(), 0}, {plus_one.get(), 1}, {zero.get(), 0}, {N, 0}};
  for (const auto &t : cases) {
    SCOPED_TRACE(text(t.value));
    EXPECT_EQ(SRP_Verify_A_mod_N(t.value, N), t.want);
    EXPECT_EQ(SRP_Verify_B_mod_N(t.value, N), t.want);
  }
  EXPECT_EQ(SRP_Verify_A_mod_N(nullptr, N), 0);
}

TEST(SrpCalc, NullArgumentsGiveNull) {
  const SRP_gN *gN = SRP_get_default_gN("1024");
  const BIGNUM *N = gN->N, *g = gN->g;
  // One valid number fills the other operands, so in each call below the single null is the only
  // cause for refusal.
  Bn one = hex("1");
  const BIGNUM *o = one.get();
  EXPECT_EQ(SRP_Calc_x(nullptr, "u", "p"), nullptr);
  EXPECT_EQ(SRP_Calc_x(o, nullptr, "p"), nullptr);
  EXPECT_EQ(SRP_Calc_x(o, "u", nullptr), nullptr);
  EXPECT_EQ(SRP_Calc_A(nullptr, N, g), nullptr);
  EXPECT_EQ(SRP_Calc_B(o, N, g, nullptr), nullptr);
  EXPECT_EQ(SRP_Calc_u(o, nullptr, N), nullptr);
  EXPECT_EQ(SRP_Calc_server_key(o, o, o, nullptr, N), nullptr);
  EXPECT_EQ(SRP_Calc_client_key(N, o, g, o, o, nullptr), nullptr);
  EXPECT_EQ(SRP_check_known_gN_param(nullptr, N), nullptr);
}

TEST(SrpCalc, EmptyPasswordStillHashesNameAndColon) {
  Bn s = hex("01");
  // The name, a colon and the password are joined before hashing: the first gives "alice:", while
  // the second and the one below both give "alice::".
  Bn empty(SRP_Calc_x(s.get(), "alice", "")), colon(SRP_Calc_x(s.get(), "alice:", ""));
  Bn other(SRP_Calc_x(s.get(), "alice", ":"));
  ASSERT_TRUE(empty && colon && other);
  EXPECT_NE(text(empty.get()), text(other.get()));
  EXPECT_EQ(text(colon.get()), text(Bn(SRP_Calc_x(s.get(), "alice", ":")).get()))
      << "\"alice:\" + \":\" + \"\" hashes as \"alice\" + \":\" + \":\"";
}

TEST(SrpGroups, TableOrderLookupsAndMatches) {
  const auto want = srptest::groups();
  // The count is fixed first, since a vector file read as empty would let the loop pass without
  // checking a group.
  ASSERT_EQ(want.size(), 7u);
  EXPECT_STREQ(SRP_get_default_gN(nullptr)->id, "8192");
  for (const auto &w : want) {
    SCOPED_TRACE(w.id);
    const SRP_gN *gN = SRP_get_default_gN(w.id.c_str());
    ASSERT_NE(gN, nullptr);
    EXPECT_EQ(w.id, gN->id);
    Bn g = hex(w.g), N = hex(w.N);
    EXPECT_EQ(BN_cmp(gN->N, N.get()), 0);
    EXPECT_EQ(BN_cmp(gN->g, g.get()), 0);
    // These numbers were parsed from the vectors and are not the table's own objects, so the match
    // has to be by value.
    EXPECT_STREQ(SRP_check_known_gN_param(g.get(), N.get()), gN->id);
  }
  EXPECT_EQ(SRP_get_default_gN("1000"), nullptr);
  // 5 is the generator of some larger groups in RFC 5054, but the 2048-bit group uses 2. A known N
  // with the wrong g must not match.
  Bn five = hex("5");
  EXPECT_EQ(SRP_check_known_gN_param(five.get(), SRP_get_default_gN("2048")->N), nullptr);
}

}  // namespace
