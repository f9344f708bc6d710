// The DH key object: agreement and its two output forms, the size gates,
// key generation on named and unnamed groups, the method in force, the
// public value as octets and the duplicate.
#include <gtest/gtest.h>

#include <vector>

#include "include/internal/dh.h"
#include "include/korvane/dh.h"
#include "include/korvane/engine.h"
#include "include/korvane/err.h"
#include "tests/bn/bn_support.h"
#include "dh_support.h"

namespace {

using bntest::Bn;
using dhtest::Dh;

// Follows a DH key from its group through key generation to the shared secret, and checks results,
// private value sizes and error reasons. Keys sit on a named group or on a bare p and g, and the
// values are then generated or set by hand. A private value of 1 turns the secret into the peer's
// own number, which lets a test pick awkward secrets. The method tests count calls in file-level
// counters that have to be cleared before the part they measure, and they release a key before the
// method it points to.
constexpr int kFfdhe2048 = 1126;
constexpr int kFfdhe3072 = 1127;

// Gives the caller a number of its own. The DH_get0 functions only lend theirs, while dhtest::over
// takes ownership of what it gets.
Bn copy(const BIGNUM *a) { return Bn(BN_dup(a)); }

// A key whose private value is 1: its secret with a peer value y is y
// itself, so the tests choose the secret's bytes.
Dh identity_key(int nid) {
  Dh dh = dhtest::named(nid);
  // The null leaves the public value unset, and the key takes over the number passed with
  // release().
  EXPECT_EQ(DH_set0_key_pair(dh.get(), nullptr, bntest::word(1).release()), 1);
  return dh;
}

TEST(DhKey, AgreementIsSymmetric) {
  Dh a = dhtest::named(kFfdhe2048), b = dhtest::named(kFfdhe2048);
  ASSERT_EQ(DH_generate_key(a.get()), 1);
  ASSERT_EQ(DH_generate_key(b.get()), 1);
  std::vector<unsigned char> za(256), zb(256);
  const int na = DH_compute_key_padded(za.data(), DH_get0_public_key(b.get()), a.get());
  const int nb = DH_compute_key_padded(zb.data(), DH_get0_public_key(a.get()), b.get());
  EXPECT_EQ(na, 256);
  EXPECT_EQ(nb, 256);
  EXPECT_EQ(za, zb);
  EXPECT_EQ(krvn_dh_check_pairwise(a.get()), 1);
}

TEST(DhKey, LeadingZerosStrippedOrPadded) {
  Dh dh = identity_key(kFfdhe2048);
  std::vector<unsigned char> y(256, 0);
  // Bytes 0 and 1 stay zero and byte 2 is 2, so the number has 254 significant bytes out of 256.
  // The zero top bytes also keep it below p.
  for (size_t i = 2; i < y.size(); i++) y[i] = static_cast<unsigned char>(i);
  Bn peer(BN_bin2bn(y.data(), static_cast<int>(y.size()), nullptr));

  // The 0xEE filling shows what the call writes: the stripped form returns 254, yet the two bytes
  // after the secret must have become zero.
  std::vector<unsigned char> out(256, 0xEE);
  ASSERT_EQ(DH_compute_key(out.data(), peer.get(), dh.get()), 254);
  EXPECT_EQ(std::vector<unsigned char>(out.begin(), out.begin() + 254),
            std::vector<unsigned char>(y.begin() + 2, y.end()));
  EXPECT_EQ(out[254], 0);
  EXPECT_EQ(out[255], 0);

  // Filled again, so that bytes left from the first call cannot make the padded result look right.
  std::fill(out.begin(), out.end(), 0xEE);
  ASSERT_EQ(DH_compute_key_padded(out.data(), peer.get(), dh.get()), 256);
  EXPECT_EQ(out, y);
}

TEST(DhKey, SecretsAnyoneCanPredictAreRefused) {
  Dh dh = identity_key(kFfdhe2048);
  Bn pm1 = copy(DH_get0_prime(dh.get()));
  ASSERT_EQ(BN_sub_word(pm1.get(), 1), 1);
  std::vector<unsigned char> out(256);
  Bn one = bntest::word(1);
  // 1 to any power is 1, and p - 1 to any power is 1 or p - 1, whatever the private value. With
  // the private value 1 the secrets are exactly 1 and p - 1.
  for (const BIGNUM *peer : {one.get(), pm1.get()}) {
    EXPECT_EQ(krvn_dh_compute_key(out.data(), peer, dh.get()), -1);
    EXPECT_EQ(bntest::last_reason(), DH_R_INVALID_SECRET);
  }
  // This key has a group but was never given a private value, which is a different error from a
  // refused secret.
  Dh none = dhtest::named(kFfdhe2048);
  EXPECT_EQ(DH_compute_key(out.data(), bntest::word(2).get(), none.get()), -1);
  EXPECT_EQ(bntest::last_reason(), DH_R_NO_PRIVATE_VALUE);
}

TEST(DhKey, ModulusSizeGates) {
  // The compute call returns 0 for a modulus that is too small and -1 for one that is too large,
  // and callers can see the difference. Key generation returns 0 for both.
  const struct {
    int bits, compute, reason;
  } cases[] = {{511, 0, DH_R_MODULUS_TOO_SMALL}, {10001, -1, DH_R_MODULUS_TOO_LARGE}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.bits);
    Bn p = bntest::make();
    // 2^(bits - 1) + 1 is odd and has exactly the wanted number of bits. It need not be prime,
    // since the size alone decides here.
    ASSERT_EQ(BN_set_bit(p.get(), c.bits - 1), 1);
    ASSERT_EQ(BN_add_word(p.get(), 1), 1);
    Dh dh = dhtest::over(std::move(p), bntest::word(2));
    ASSERT_EQ(DH_set0_key_pair(dh.get(), nullptr, bntest::word(3).release()), 1);
    std::vector<unsigned char> out(static_cast<size_t>(DH_size(dh.get())));
    EXPECT_EQ(krvn_dh_compute_key(out.data(), bntest::word(2).get(), dh.get()), c.compute);
    EXPECT_EQ(bntest::last_reason(), c.reason);
    Dh fresh = dhtest::over(copy(DH_get0_prime(dh.get())), bntest::word(2));
    EXPECT_EQ(DH_generate_key(fresh.get()), 0);
    EXPECT_EQ(bntest::last_reason(), c.reason);
  }
}

TEST(DhKey, NamedGroupPrivateValues) {
  Dh dh = dhtest::named(kFfdhe2048);
  EXPECT_EQ(DH_get_nid(dh.get()), kFfdhe2048);
  // 225 bits is the group's key length; over many draws the top bit shows.
  int widest = 0;
  // If the top bit is set in about half of the draws, all 24 miss it about once in 17 million
  // runs, so the check of `widest` can in principle fail by chance.
  for (int i = 0; i < 24; i++) {
    Dh k = dhtest::named(kFfdhe2048);
    ASSERT_EQ(DH_generate_key(k.get()), 1);
    const int bits = BN_num_bits(DH_get0_private_key(k.get()));
    EXPECT_GE(bits, 1);
    EXPECT_LE(bits, 225);
    widest = std::max(widest, bits);
    // The flag makes later exponentiations with this value take the constant-time path.
    EXPECT_NE(BN_get_flags(DH_get0_private_key(k.get()), BN_FLG_CONSTTIME), 0);
  }
  EXPECT_EQ(widest, 225);

  Dh wide = dhtest::named(kFfdhe2048);
  // 3000 bits do not fit a 2048-bit group, so generation must fail instead of shortening the
  // value. The error belongs to the DH library but names the BN library as its reason.
  ASSERT_EQ(DH_set_length(wide.get(), 3000), 1);
  EXPECT_EQ(DH_generate_key(wide.get()), 0);
  EXPECT_EQ(ERR_GET_LIB(ERR_peek_last_error()), ERR_LIB_DH);
  EXPECT_EQ(bntest::last_reason(), ERR_GET_REASON(ERR_R_BN_LIB));
}

// Without q the value has bits(p) - 1 bits; g = 2 with p = 3 mod 8 forces
// it even, p = 7 mod 8 leaves the low bit as drawn.
TEST(DhKey, UnboundedPrivateValues) {
  Dh named = dhtest::named(kFfdhe2048);
  Bn p7 = copy(DH_get0_prime(named.get()));
  Bn p3 = copy(p7.get());
  // Turns 7 mod 8 into 3 mod 8 and leaves the size alone. With such a p, 2 is not a square, and
  // the public value would reveal whether the private value is odd; keeping it even removes that
  // bit.
  ASSERT_EQ(BN_sub_word(p3.get(), 4), 1);
  const struct {
    const BIGNUM *p;
    bool even;
  } cases[] = {{p3.get(), true}, {p7.get(), false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.even);
    bool odd_seen = false;
    for (int i = 0; i < 24; i++) {
      Dh dh = dhtest::over(copy(c.p), bntest::word(2));
      // Forget the recognised group (its q is static, nothing leaks) so
      // that the p-only path draws.
      krvn_dh_ffc_params(dh.get())->nid = 0;
      krvn_dh_ffc_params(dh.get())->q = nullptr;
      ASSERT_EQ(DH_generate_key(dh.get()), 1);
      EXPECT_EQ(BN_num_bits(DH_get0_private_key(dh.get())), 2047);
      odd_seen |= BN_is_odd(DH_get0_private_key(dh.get())) != 0;
    }
    // In the even case no draw may be odd. In the other case one odd value in 24 draws is enough.
    EXPECT_EQ(odd_seen, !c.even);
  }
}

TEST(DhKey, NamedGroupFromNumbers) {
  Dh ref = dhtest::named(kFfdhe3072);
  // The group is given by its numbers alone; nid and q are filled in because p and g match a known
  // group.
  Dh dh = dhtest::over(copy(DH_get0_prime(ref.get())), copy(DH_get0_generator(ref.get())));
  EXPECT_EQ(DH_get_nid(dh.get()), kFfdhe3072);
  ASSERT_NE(DH_get0_subprime(dh.get()), nullptr);
  EXPECT_EQ(BN_cmp(DH_get0_subprime(dh.get()), DH_get0_subprime(ref.get())), 0);
  EXPECT_EQ(DH_security_bits(dh.get()), 128);
  EXPECT_EQ(DH_bits(dh.get()), 3072);
  EXPECT_EQ(DH_new_by_nid(999), nullptr);
  EXPECT_EQ(bntest::last_reason(), DH_R_INVALID_PARAMETER_NID);
  // The RFC 5114 constructors carry their numbers but name no group.
  Dh fixed(DH_get_2048_224());
  ASSERT_NE(fixed, nullptr);
  EXPECT_EQ(DH_get_nid(fixed.get()), 0);
  EXPECT_EQ(BN_num_bits(DH_get0_subprime(fixed.get())), 224);
  EXPECT_EQ(DH_security_bits(fixed.get()), 112);
}

TEST(DhKey, PublicValueAsOctets) {
  Dh dh = dhtest::named(kFfdhe2048);
  ASSERT_EQ(DH_generate_key(dh.get()), 1);
  unsigned char small[255];
  unsigned char *buf = small;
  // The buffer is one byte short of the 256 needed. With the last argument 0 the caller's buffer
  // is used, and the call returns 0 instead of a cut-off value.
  EXPECT_EQ(krvn_dh_key2buf(dh.get(), &buf, sizeof(small), 0), 0u);
  EXPECT_EQ(bntest::last_reason(), DH_R_INVALID_SIZE);
  unsigned char *made = nullptr;
  // With the last argument 1 the function allocates the buffer itself, and the test frees it.
  ASSERT_EQ(krvn_dh_key2buf(dh.get(), &made, 0, 1), 256u);

  Dh peer = dhtest::named(kFfdhe2048);
  ASSERT_EQ(krvn_dh_buf2key(peer.get(), made, 256), 1);
  EXPECT_EQ(BN_cmp(DH_get0_public_key(peer.get()), DH_get0_public_key(dh.get())), 0);
  KRVN_free(made);
  // A public value of 1 is out of range. The refusal must leave the peer's earlier public value in
  // place, which the last line checks.
  const unsigned char one = 1;
  EXPECT_EQ(krvn_dh_buf2key(peer.get(), &one, 1), 0);
  EXPECT_EQ(bntest::last_reason(), DH_R_INVALID_PUBLIC_KEY);
  EXPECT_EQ(BN_cmp(DH_get0_public_key(peer.get()), DH_get0_public_key(dh.get())), 0);
}

TEST(DhKey, DuplicateBySelection) {
  Dh dh = dhtest::named(kFfdhe2048);
  ASSERT_EQ(DH_generate_key(dh.get()), 1);
  // 0x02 alone yields no copy. Adding 0x04 gives one with the group and the public value but no
  // private value, and 0x87 brings the private value as well.
  EXPECT_EQ(krvn_dh_dup(dh.get(), 0x02), nullptr);
  Dh pub(krvn_dh_dup(dh.get(), 0x06));
  ASSERT_NE(pub, nullptr);
  EXPECT_EQ(DH_get0_private_key(pub.get()), nullptr);
  EXPECT_EQ(BN_cmp(DH_get0_public_key(pub.get()), DH_get0_public_key(dh.get())), 0);
  EXPECT_EQ(DH_get_nid(pub.get()), kFfdhe2048);
  Dh all(krvn_dh_dup(dh.get(), 0x87));
  ASSERT_NE(all, nullptr);
  EXPECT_EQ(BN_cmp(DH_get0_private_key(all.get()), DH_get0_private_key(dh.get())), 0);
}

// A method that records whether the secret reached it constant-time.
int g_exp_calls, g_exp_consttime;
// In this signature p is the exponent and m the modulus, so the flag is read from the secret
// exponent. The real work still goes to BN_mod_exp_mont, which keeps the results correct.
int recording_exp(const DH *, BIGNUM *r, const BIGNUM *a, const BIGNUM *p, const BIGNUM *m,
                  BN_CTX *ctx, BN_MONT_CTX *mont) {
  g_exp_calls++;
  if (BN_get_flags(p, BN_FLG_CONSTTIME) != 0) g_exp_consttime++;
  return BN_mod_exp_mont(r, a, p, m, ctx, mont);
}

TEST(DhKey, MethodInForce) {
  EXPECT_EQ(DH_get_default_method(), DH_builtin_method());
  // A copy, so the changes below do not reach the built-in method; its name is checked afterwards.
  DH_METHOD *mine = DH_meth_dup(DH_builtin_method());
  ASSERT_NE(mine, nullptr);
  ASSERT_EQ(DH_meth_set1_name(mine, "recording"), 1);
  EXPECT_STREQ(DH_meth_get0_name(DH_builtin_method()), "Korvane DH Method");
  EXPECT_EQ(DH_meth_get_compute_key(mine), DH_meth_get_compute_key(DH_builtin_method()));
  ASSERT_EQ(DH_meth_set_bn_mod_exp(mine, recording_exp), 1);
  ASSERT_EQ(DH_meth_set_init(mine, nullptr), 1);  // no Montgomery cache, no cache flag
  EXPECT_EQ(DH_meth_get_bn_mod_exp(mine), recording_exp);

  // The default is looked up when a key is created. dh is made while `mine` is in force and keeps
  // it; `after`, made once null has restored the built-in method, does not.
  DH_set_default_method(mine);
  Dh dh = dhtest::named(kFfdhe2048);
  DH_set_default_method(nullptr);
  EXPECT_EQ(DH_get_default_method(), DH_builtin_method());
  Dh after(DH_new());
  EXPECT_EQ(krvn_dh_get_method(after.get()), DH_builtin_method());

  EXPECT_EQ(krvn_dh_get_method(dh.get()), mine);
  EXPECT_EQ(DH_test_flags(dh.get(), DH_FLAG_CACHE_MONT_P), 0);
  EXPECT_EQ(krvn_dh_is_foreign(dh.get()), 1);
  // Cleared just before the measured part. The expected 2 is one exponentiation for the public
  // value in key generation and one for the secret.
  g_exp_calls = g_exp_consttime = 0;
  ASSERT_EQ(DH_generate_key(dh.get()), 1);
  // A private value set from outside, never flagged by its maker.
  Bn x = bntest::word(12345);
  ASSERT_EQ(DH_set0_key_pair(dh.get(), nullptr, x.release()), 1);
  std::vector<unsigned char> out(256);
  EXPECT_EQ(DH_compute_key(out.data(), bntest::word(5).get(), dh.get()), 256);
  EXPECT_EQ(g_exp_calls, 2);
  // The second private value came without the flag, so a count of 2 means that the flag was set on
  // the way to the exponentiation.
  EXPECT_EQ(g_exp_consttime, 2);
  // dh still points to `mine`, so the key has to go first.
  dh.reset();
  DH_meth_free(mine);
}

int g_inits, g_finishes;
// The comma expression counts the call and then returns 1, so success does not depend on the
// count.
int count_init(DH *) { return ++g_inits, 1; }
int count_finish(DH *) { return ++g_finishes, 1; }

// A key made with an engine holds it and runs the engine's method until it
// is given another; an engine without a DH method makes no key.
TEST(DhKey, EngineSuppliesMethod) {
  // Has just the two counting hooks added below; no key is generated or used in this test, so it
  // needs no arithmetic.
  DH_METHOD *m = DH_meth_new("engine DH", 0);
  ASSERT_EQ(DH_meth_set_init(m, count_init), 1);
  ASSERT_EQ(DH_meth_set_finish(m, count_finish), 1);
  ENGINE *bare = ENGINE_new();
  ENGINE *e = ENGINE_new();
  ASSERT_EQ(ENGINE_set_id(e, "dh-test"), 1);
  ASSERT_EQ(ENGINE_set_DH(e, m), 1);
  g_inits = g_finishes = 0;

  // An engine that was never given a DH method makes the constructor fail; it does not fall back
  // to the built-in method.
  EXPECT_EQ(DH_new_method(bare), nullptr);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), ERR_GET_REASON(ERR_R_ENGINE_LIB));
  ERR_clear_error();

  Dh dh(DH_new_method(e));
  ASSERT_NE(dh, nullptr);
  EXPECT_EQ(krvn_dh_get_method(dh.get()), m);
  EXPECT_EQ(DH_get0_engine(dh.get()), e);
  EXPECT_EQ(g_inits, 1);
  // Switching the method ends the old one first: its finish hook runs and the engine is let go.
  EXPECT_EQ(DH_set_method(dh.get(), DH_builtin_method()), 1);
  EXPECT_EQ(g_finishes, 1);
  EXPECT_EQ(DH_get0_engine(dh.get()), nullptr);
  EXPECT_EQ(krvn_dh_is_foreign(dh.get()), 0);
  dh.reset();
  // Still 1, because the key now runs the built-in method and destroying it does not call the
  // engine method's hook again.
  EXPECT_EQ(g_finishes, 1);
  EXPECT_EQ(ENGINE_free(e), 1);
  EXPECT_EQ(ENGINE_free(bare), 1);
  // Freed last, after the key that used it and the engine that pointed to it.
  DH_meth_free(m);
}

}  // namespace
