// X448 and Ed448 against Nettle on random keys and messages, the RFC files
// checked by Nettle too, and the field and scalar routines against GMP.
#include <gmp.h>
#include <gtest/gtest.h>
#include <nettle/curve448.h>
#include <nettle/eddsa.h>

#include <cstring>

#include "curve448_support.h"
#include "include/internal/curve448.h"
#include "tests/support/digest_feed.h"

namespace {

using namespace c448test;

// Computes each answer twice, with the library and with Nettle or GMP, and compares them as hex.
// The vector files go through Nettle alone, so that test checks the vectors rather than the
// library. The random tests feed both sides the same seeded bytes, and the seed in a failure
// message reproduces the case. In the GMP test an Mpz shadows each field element or scalar: it
// imports the same little-endian bytes, repeats the operation on plain integers, and is reduced by
// mod_hex just before the comparison.
struct Mpz {
  mpz_t v;
  Mpz() { mpz_init(v); }
  explicit Mpz(const Bytes &le) {
    mpz_init(v);
    mpz_import(v, le.size(), -1, 1, 0, 0, le.data());
  }
  // v owns its limbs, so an Mpz is passed by reference here; a member-wise copy would free them
  // twice.
  ~Mpz() { mpz_clear(v); }
  // mpz_export writes just the significant bytes and drops the sign, so the zero fill supplies the
  // padding. The value must already be nonnegative and fit in n bytes, which is why callers reduce
  // first.
  std::string le_hex(size_t n) const {
    Bytes out(n, 0);
    size_t count = 0;
    mpz_export(out.data(), &count, -1, 1, 0, 0, v);
    return qtest::hex(out.data(), n);
  }
};

TEST(Curve448AgainstNettle, RfcFilesAgree) {
  for (auto &c : qtest::read_kat(QUORIX_VECTORS_DIR "/curve448/x448.txt")) {
    uint8_t out[56];
    curve448_mul(out, le_bytes(c["Scalar"]).data(), le_bytes(c["U"]).data());
    EXPECT_EQ(qtest::hex(out, 56), c["Out"]) << c.where();
  }
  for (auto &c : qtest::read_kat(QUORIX_VECTORS_DIR "/curve448/x448_exchange.txt")) {
    uint8_t out[56];
    curve448_mul_g(out, le_bytes(c["PrivA"]).data());
    EXPECT_EQ(qtest::hex(out, 56), c["PubA"]);
    // Shared is reached from B's side: B's private key with A's public key.
    curve448_mul(out, le_bytes(c["PrivB"]).data(), le_bytes(c["PubA"]).data());
    EXPECT_EQ(qtest::hex(out, 56), c["Shared"]);
  }
  // Nettle's Ed448 has neither contexts nor the prehash form.
  int checked = 0;
  for (auto &c : qtest::read_kat(QUORIX_VECTORS_DIR "/curve448/ed448.txt")) {
    if (!c["Context"].empty() || c["Prehash"] != "0") continue;
    const Bytes seed = le_bytes(c["Secret"]), msg = le_bytes(c["Message"]);
    uint8_t pub[57], sig[114];
    ed448_shake256_public_key(pub, seed.data());
    EXPECT_EQ(qtest::hex(pub, 57), c["Public"]) << c.where();
    // Nettle's signer takes the public key as an input, so pub has to be derived before this call.
    ed448_shake256_sign(pub, seed.data(), msg.size(), msg.data(), sig);
    EXPECT_EQ(qtest::hex(sig, 114), c["Signature"]) << c.where();
    checked++;
  }
  // Guards against a filter that skips every record, which would otherwise pass without testing
  // anything.
  EXPECT_GT(checked, 0);
}

TEST(Curve448AgainstNettle, X448BothWaysOnRandomKeys) {
  for (uint32_t seed = 1; seed <= 40; seed++) {
    // The offsets 1000 and 2000 keep the seeds for a, b and u apart, since seed itself stops at
    // 40.
    const Bytes a = qtest::pseudo_random(56, seed), b = qtest::pseudo_random(56, seed + 1000);
    uint8_t ours[56], theirs[56], pub_b[56];
    krvn_x448_public_from_private(ours, a.data());
    curve448_mul_g(theirs, a.data());
    EXPECT_EQ(qtest::hex(ours, 56), qtest::hex(theirs, 56)) << seed;
    curve448_mul_g(pub_b, b.data());
    ASSERT_EQ(krvn_x448(ours, a.data(), pub_b), 1);
    curve448_mul(theirs, a.data(), pub_b);
    EXPECT_EQ(qtest::hex(ours, 56), qtest::hex(theirs, 56)) << seed;
    // A random u need not be on the curve: the twist's answers agree too.
    const Bytes u = qtest::pseudo_random(56, seed + 2000);
    krvn_x448(ours, a.data(), u.data());
    curve448_mul(theirs, a.data(), u.data());
    EXPECT_EQ(qtest::hex(ours, 56), qtest::hex(theirs, 56)) << seed;
  }
}

TEST(Curve448AgainstNettle, Ed448SignaturesEqualAndVerifyAcross) {
  uint32_t x = 9;
  for (uint32_t seed = 1; seed <= 30; seed++) {
    const Bytes priv = qtest::pseudo_random(57, seed);
    // x steps through a wrapping 32-bit sequence to vary the length from 0 to 599. The first step
    // gives 9 * 1664525 + 1013904223 = 1028884948, so the first message has 148 bytes.
    const Bytes msg = qtest::pseudo_random((x = x * 1664525 + 1013904223) % 600, seed + 7);
    uint8_t pub_ours[57], pub_theirs[57], sig_ours[114], sig_theirs[114];
    ASSERT_EQ(krvn_ed448_public_from_private(nullptr, pub_ours, priv.data(), nullptr), 1);
    ed448_shake256_public_key(pub_theirs, priv.data());
    ASSERT_EQ(qtest::hex(pub_ours, 57), qtest::hex(pub_theirs, 57)) << seed;
    ASSERT_EQ(krvn_ed448_sign(nullptr, sig_ours, msg.data(), msg.size(), pub_ours, priv.data(), nullptr, 0, 0, nullptr),
              1);
    // Ed448 signing is deterministic, so the two signatures must match byte for byte and not
    // merely verify.
    ed448_shake256_sign(pub_theirs, priv.data(), msg.size(), msg.data(), sig_theirs);
    EXPECT_EQ(qtest::hex(sig_ours, 114), qtest::hex(sig_theirs, 114)) << seed;
    EXPECT_EQ(ed448_shake256_verify(pub_ours, msg.size(), msg.data(), sig_ours), 1);
    EXPECT_EQ(krvn_ed448_verify(nullptr, msg.data(), msg.size(), sig_theirs, pub_theirs, nullptr, 0, 0, nullptr), 1);
    // Flips one bit in bytes 1 to 30, inside R. S stays in range, so the refusal cannot come from
    // the range check on S.
    sig_theirs[seed % 57] ^= 0x10;
    EXPECT_EQ(krvn_ed448_verify(nullptr, msg.data(), msg.size(), sig_theirs, pub_theirs, nullptr, 0, 0, nullptr), 0);
  }
}

// v mod m, reduced in place, as 56 little-endian bytes in hex.
std::string mod_hex(Mpz &v, const Mpz &m) {
  // mpz_mod gives a nonnegative result even for a negative input: 3 - 5 becomes m - 2. The
  // subtraction checks need this because the export ignores the sign.
  mpz_mod(v.v, v.v, m.v);
  return v.le_hex(56);
}

TEST(Curve448AgainstGmp, FieldAndScalarArithmeticOnRandomValues) {
  Mpz p, q, t, u;
  // Builds p = 2^448 - 2^224 - 1, with t as scratch; t is free again once p is done.
  mpz_ui_pow_ui(p.v, 2, 448);
  mpz_ui_pow_ui(t.v, 2, 224);
  mpz_sub(p.v, p.v, t.v);
  mpz_sub_ui(p.v, p.v, 1);
  mpz_ui_pow_ui(q.v, 2, 446);
  mpz_set_str(t.v, "13818066809895115352007386748515426880336692474882178609894547503885", 10);
  mpz_sub(q.v, q.v, t.v);
  for (uint32_t seed = 1; seed <= 200; seed++) {
    // Values up to 2^448 - 1, so unreduced inputs show too.
    const Bytes ab = qtest::pseudo_random(56, seed), bb = qtest::pseudo_random(56, seed + 500);
    gf a = gf_from(ab), b = gf_from(bb), c, d;
    Mpz ma(ab), mb(bb);
    gf_mul(c, a, b);
    mpz_mul(t.v, ma.v, mb.v);
    EXPECT_EQ(gf_hex(c), mod_hex(t, p)) << seed;
    // Products of unreduced sums, as the point formulas make them.
    gf sa, sb;
    gf_add_nr(sa, a, b);
    gf_add_nr(sb, b, c);
    gf_mul(d, sa, sb);
    mpz_add(u.v, ma.v, mb.v);
    // t still holds a * b mod p, left there by mod_hex, so this is the integer twin of b + c. It
    // must run before t is reused, just as sb must be formed before c is overwritten below.
    mpz_add(t.v, mb.v, t.v);
    mpz_mul(t.v, t.v, u.v);
    EXPECT_EQ(gf_hex(d), mod_hex(t, p)) << seed;
    gf_sub(c, a, b);
    mpz_sub(t.v, ma.v, mb.v);
    EXPECT_EQ(gf_hex(c), mod_hex(t, p)) << seed;
    gf_mulw_unsigned(c, a, 78164);
    mpz_mul_ui(t.v, ma.v, 78164);
    EXPECT_EQ(gf_hex(c), mod_hex(t, p)) << seed;
    // a^((p-3)/4) and its verdict: a square exactly when the Legendre
    // symbol says so.
    gf r;
    const mask_t sq = gf_isr(r, a);
    mpz_sub_ui(u.v, p.v, 3);
    // The shift by two divides exactly, because p is 3 mod 4. For a nonzero square a, r^2 * a =
    // a^((p-1)/2) = 1, so r is an inverse square root of a.
    mpz_fdiv_q_2exp(u.v, u.v, 2);
    mpz_powm(t.v, ma.v, u.v, p.v);
    EXPECT_EQ(gf_hex(r), t.le_hex(56)) << seed;
    mpz_mod(u.v, ma.v, p.v);
    EXPECT_EQ(sq == kTrue, mpz_legendre(u.v, p.v) == 1) << seed;

    // Scalars from 114 random bytes, as Ed448's hashes give them.
    const Bytes s1b = qtest::pseudo_random(114, seed + 900), s2b = qtest::pseudo_random(57, seed + 1300);
    curve448_scalar s1 = sc_from(s1b), s2 = sc_from(s2b), s3;
    Mpz m1(s1b), m2(s2b);
    // m1 starts with up to 912 bits and would not fit the 56-byte export. mod_hex leaves it
    // reduced, and the products and sums below start from that smaller value without changing
    // their residue mod q.
    EXPECT_EQ(sc_hex(s1), mod_hex(m1, q)) << seed;
    EXPECT_EQ(sc_hex(s2), mod_hex(m2, q)) << seed;
    curve448_scalar_mul(s3, s1, s2);
    mpz_mul(t.v, m1.v, m2.v);
    EXPECT_EQ(sc_hex(s3), mod_hex(t, q)) << seed;
    curve448_scalar_add(s3, s1, s2);
    mpz_add(t.v, m1.v, m2.v);
    EXPECT_EQ(sc_hex(s3), mod_hex(t, q)) << seed;
    curve448_scalar_sub(s3, s1, s2);
    mpz_sub(t.v, m1.v, m2.v);
    EXPECT_EQ(sc_hex(s3), mod_hex(t, q)) << seed;
  }
}

}  // namespace
