// The known groups and the SRP values against GMP and Nettle's SHA-1 (host
// only): every N a safe prime with g a primitive root, and the whole
// exchange recomputed independently for random secrets in each group.
#include <gmp.h>
#include <gtest/gtest.h>
#include <nettle/sha1.h>

#include <string>
#include <vector>

#include "include/korvane/bn.h"
#include "include/korvane/srp.h"
#include "tests/bn/bn_gmp_support.h"
#include "srp_support.h"

namespace {

using bntest::Bn;
using bntest::Mpz;

// Each id is also the bit length of its N. A small case of the root check: N = 23 gives q = 11,
// and g = 5 gives 5^11 mod 23 = 22, which is -1.
TEST(SrpGroupsGmp, SafePrimesWithPrimitiveRoots) {
  for (const auto &w : srptest::groups()) {
    SCOPED_TRACE(w.id);
    const SRP_gN *gN = SRP_get_default_gN(w.id.c_str());
    ASSERT_NE(gN, nullptr);
    Mpz N(gN->N), g(gN->g), q, r;
    EXPECT_EQ(mpz_sizeinbase(N.get(), 2), std::stoul(w.id));
    EXPECT_GT(mpz_probab_prime_p(N.get(), 10), 0);
    mpz_sub_ui(q.get(), N.get(), 1);
    // N is odd, so the shift halves N - 1 exactly.
    mpz_fdiv_q_2exp(q.get(), q.get(), 1);
    EXPECT_GT(mpz_probab_prime_p(q.get(), 10), 0) << "(N - 1) / 2 is prime";
    // With N = 2q + 1, g generates the whole group when g^q = -1, g != -1.
    mpz_powm(r.get(), g.get(), q.get(), N.get());
    // r lies in 0..N-1, so r + 1 equals N only when r is N - 1; no reduction is wanted after the
    // addition.
    mpz_add_ui(r.get(), r.get(), 1);
    EXPECT_EQ(mpz_cmp(r.get(), N.get()), 0) << "g is a primitive root";
  }
}

// Big-endian bytes of z, filled with zeros on the left up to pad; a pad below the number's own
// length cuts nothing. 0x1FF has 9 bits, so 2 bytes, and pad 4 gives 00 00 01 FF.
std::vector<unsigned char> bytes(const mpz_t z, size_t pad = 0) {
  size_t n = (mpz_sizeinbase(z, 2) + 7) / 8;
  // mpz_sizeinbase answers 1 for zero, which would otherwise add a zero byte to the hash input.
  if (mpz_sgn(z) == 0) n = 0;
  std::vector<unsigned char> out(std::max(n, pad));
  mpz_export(out.data() + (out.size() - n), nullptr, 1, 1, 1, 0, z);
  return out;
}

// Hashes the parts as one run of bytes with no lengths or separators between them, then reads the
// digest as a big-endian number. Leading zero bytes are lost in the number, so a caller that
// hashes it again must pad it back to 20.
void sha1_mpz(mpz_t out, const std::vector<std::vector<unsigned char>> &parts) {
  sha1_ctx ctx;
  sha1_init(&ctx);
  for (const auto &p : parts) sha1_update(&ctx, p.size(), p.data());
  unsigned char d[SHA1_DIGEST_SIZE];
  sha1_digest(&ctx, sizeof d, d);
  mpz_import(out, sizeof d, 1, 1, 1, 0, d);
}

std::vector<unsigned char> text(const std::string &s) { return {s.begin(), s.end()}; }

std::string hex(const mpz_t z) {
  // Two more than the digits: room for a sign and the closing NUL.
  std::vector<char> buf(mpz_sizeinbase(z, 16) + 2);
  mpz_get_str(buf.data(), 16, z);
  return buf.data();
}

// Goes through GMP so that both sides of a comparison are printed by the same code, and a mismatch
// shows both values.
std::string hex(const BIGNUM *a) {
  Mpz z(a);
  return hex(z.get());
}

TEST(SrpCalcGmp, ExchangeMatchesAnIndependentComputation) {
  bntest::Gen gen(5054);
  // The empty name and password still hash the colon (":pw"), and "x:y" puts a second colon into
  // the input.
  const struct {
    const char *group, *user, *pass;
  } cases[] = {
      {"1024", "alice", ""},       {"1536", "bob", "secret"}, {"2048", "", "pw"},
      {"3072", "carol", "x:y"},    {"8192", "dave", "pw"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.group);
    const SRP_gN *gN = SRP_get_default_gN(c.group);
    Mpz N(gN->N), g(gN->g), s, a, b, x, v, k, A, B, u, S, t, e;
    const size_t len = (mpz_sizeinbase(N.get(), 2) + 7) / 8;
    Bn sb = bntest::make(), ab = bntest::make(), bb = bntest::make();
    gen.fill(sb.get(), 4, false);
    gen.fill(ab.get(), 8, false);
    gen.fill(bb.get(), 8, false);
    Mpz sm(sb.get()), am(ab.get()), bm(bb.get());

    // x = H(s | H(I ":" P)), v = g^x, k = H(N | PAD(g)).
    mpz_t h;
    mpz_init(h);
    sha1_mpz(h, {text(c.user), text(":"), text(c.pass)});
    // The salt goes in at its shortest length, but the inner digest at its full 20 bytes; a digest
    // starting with a zero byte would otherwise give another x.
    sha1_mpz(x.get(), {bytes(sm.get()), bytes(h, 20)});
    mpz_clear(h);
    mpz_powm(v.get(), g.get(), x.get(), N.get());
    sha1_mpz(k.get(), {bytes(N.get()), bytes(g.get(), len)});
    // A = g^a, B = k v + g^b, u = H(PAD(A) | PAD(B)).
    mpz_powm(A.get(), g.get(), am.get(), N.get());
    mpz_powm(t.get(), g.get(), bm.get(), N.get());
    mpz_addmul(t.get(), k.get(), v.get());
    mpz_mod(B.get(), t.get(), N.get());
    sha1_mpz(u.get(), {bytes(A.get(), len), bytes(B.get(), len)});
    // S = (B - k g^x)^(a + u x).
    mpz_powm(t.get(), g.get(), x.get(), N.get());
    mpz_mul(t.get(), t.get(), k.get());
    // The difference may be negative; mpz_mod brings it into 0..N-1 before it serves as the base.
    mpz_sub(t.get(), B.get(), t.get());
    mpz_mod(t.get(), t.get(), N.get());
    // The exponent a + u x is kept as a whole integer, without reduction.
    mpz_mul(e.get(), u.get(), x.get());
    mpz_add(e.get(), e.get(), am.get());
    mpz_powm(S.get(), t.get(), e.get(), N.get());

    Bn xo(SRP_Calc_x(sb.get(), c.user, c.pass));
    ASSERT_TRUE(xo);
    EXPECT_EQ(hex(xo.get()), hex(x.get()));
    // A salt that is already set is used as it is and stays owned by sb; the verifier is new and
    // goes to vo.
    BIGNUM *salt = sb.get(), *verifier = nullptr;
    ASSERT_EQ(SRP_create_verifier_BN(c.user, c.pass, &salt, &verifier, gN->N, gN->g), 1);
    Bn vo(verifier);
    EXPECT_EQ(hex(vo.get()), hex(v.get()));
    Bn Ao(SRP_Calc_A(ab.get(), gN->N, gN->g));
    Bn Bo(SRP_Calc_B(bb.get(), gN->N, gN->g, vo.get()));
    ASSERT_TRUE(Ao && Bo);
    EXPECT_EQ(hex(Ao.get()), hex(A.get()));
    EXPECT_EQ(hex(Bo.get()), hex(B.get()));
    Bn uo(SRP_Calc_u(Ao.get(), Bo.get(), gN->N));
    ASSERT_TRUE(uo);
    EXPECT_EQ(hex(uo.get()), hex(u.get()));
    // The client raises to its a and the server to its b, yet both must reach the one S computed
    // above.
    Bn client(SRP_Calc_client_key(gN->N, Bo.get(), gN->g, xo.get(), ab.get(), uo.get()));
    Bn server(SRP_Calc_server_key(Ao.get(), vo.get(), uo.get(), bb.get(), gN->N));
    ASSERT_TRUE(client && server);
    EXPECT_EQ(hex(client.get()), hex(S.get()));
    EXPECT_EQ(hex(server.get()), hex(S.get()));
  }
}

TEST(SrpVbaseNettle, FakeSaltIsTheDigestOfSeedKeyAndName) {
  SRP_VBASE *vb = SRP_VBASE_new(const_cast<char *>("the seed"));
  ASSERT_NE(vb, nullptr);
  const SRP_gN *gN = SRP_get_default_gN("1024");
  // No file is loaded here, so the default group for fake users is set by hand.
  vb->default_g = gN->g;
  vb->default_N = gN->N;
  SRP_user_pwd *fake = SRP_VBASE_get1_by_user(vb, const_cast<char *>("nobody"));
  ASSERT_NE(fake, nullptr);
  Mpz want;
  // Seed first, then name, with nothing between: the digest is of "the seednobody".
  sha1_mpz(want.get(), {text("the seed"), text("nobody")});
  EXPECT_EQ(hex(fake->s), hex(want.get()));
  EXPECT_LE(BN_num_bytes(fake->v), 20);
  SRP_user_pwd_free(fake);
  SRP_VBASE_free(vb);
}

}  // namespace
