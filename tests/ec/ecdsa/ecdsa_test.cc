// ECDSA: the RFC 6979 signatures exact, the DER form and its strictness,
// the range and digest-length rules of verification, precomputed set-up
// values, the nonce kinds, and the key method's empty hooks.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "crypto/ec/ec_local.h"
#include "ecdsa_support.h"
#include "include/korvane/err.h"
#include "include/korvane/rand.h"

using namespace ecdsatest;
using ectest::last_reason;

namespace {

constexpr int kSect163k1 = 721, kSect233r1 = 727;

// The r a nonce k gives: k·G by the group's own additions, its x mod n.
Bn r_of(const EC_GROUP *g, const BIGNUM *k) {
  ectest::Point kg = ectest::times(g, k, EC_GROUP_get0_generator(g), nullptr);
  Bn x = ectest::bn();
  ectest::Ctx ctx(BN_CTX_new());
  EXPECT_EQ(EC_POINT_get_affine_coordinates(g, kg.get(), x.get(), nullptr, ctx.get()), 1);
  EXPECT_EQ(BN_nnmod(x.get(), x.get(), EC_GROUP_get0_order(g), ctx.get()), 1);
  return x;
}

// Every given value is checked against another: x·G against (Ux, Uy) where
// they are given, and k against r, before the signature itself is compared:
// signing with the given k gives it, and so does the deterministic nonce
// where k is that one.
void expect_exact(const qtest::KatCase &c, const qtest::KatCase &kp, bool deterministic = true) {
  SCOPED_TRACE(c.where());
  Key key = key_with(c["Curve"], kp["x"]);
  const EC_GROUP *g = EC_KEY_get0_ec_group(key.get());
  if (kp.has("Ux")) {
    Bn ux = ectest::bn(), uy = ectest::bn();
    ASSERT_EQ(EC_POINT_get_affine_coordinates(g, EC_KEY_get0_public_point(key.get()), ux.get(),
                                              uy.get(), nullptr),
              1);
    EXPECT_EQ(BN_cmp(ux.get(), hex(kp["Ux"]).get()), 0);
    EXPECT_EQ(BN_cmp(uy.get(), hex(kp["Uy"]).get()), 0);
  }
  Bn k = hex(c["K"]), r = hex(c["R"]), s = hex(c["S"]);
  EXPECT_EQ(BN_cmp(r_of(g, k.get()).get(), r.get()), 0);

  const Bytes h = digest(c["Digest"], c["Message"]);
  Sig want = sig_of(r.get(), s.get());
  if (deterministic) {
    EXPECT_EQ(sign_der(key.get(), h, KRVN_ECDSA_NONCE_RFC6979, c["Digest"].c_str()), der_of(want.get()));
  }
  EXPECT_EQ(ECDSA_do_verify(h.data(), static_cast<int>(h.size()), want.get(), key.get()), 1);
  // The same nonce through the set-up a caller keeps gives the same s.
  Bn kinv = ectest::bn();
  ASSERT_EQ(BN_mod_inverse(kinv.get(), k.get(), EC_GROUP_get0_order(g), nullptr) != nullptr, true);
  Sig again(ECDSA_do_sign_ex(h.data(), static_cast<int>(h.size()), kinv.get(), r.get(), key.get()));
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(BN_cmp(ECDSA_SIG_get0_s(again.get()), s.get()), 0);
}

TEST(EcdsaRfc6979, SignaturesAreExact) {
  for (const qtest::KatCase &c : rfc_signatures()) expect_exact(c, rfc_key(c["Curve"]));
}

// Where only the RFC's k is at hand, the signature's r is that of k·G.
TEST(EcdsaRfc6979, BinaryCurveNoncesAreExact) {
  for (const qtest::KatCase &c : rfc_binary_nonces()) {
    SCOPED_TRACE(c.where());
    Key key = key_with(c["Curve"], rfc_key(c["Curve"])["x"]);
    const EC_GROUP *g = EC_KEY_get0_ec_group(key.get());
    const Bytes der = sign_der(key.get(), digest(c["Digest"], c["Message"]), KRVN_ECDSA_NONCE_RFC6979,
                               c["Digest"].c_str());
    const unsigned char *p = der.data();
    Sig sig(d2i_ECDSA_SIG(nullptr, &p, static_cast<long>(der.size())));
    ASSERT_NE(sig, nullptr);
    EXPECT_EQ(BN_cmp(ECDSA_SIG_get0_r(sig.get()), r_of(g, hex(c["K"]).get()).get()), 0);
  }
}

// Every curve, digest and message, from a reference that shares no code
// with the library; each record carries its own key. The records are
// checked by several test entries, each taking every kShards-th one, that
// the test runner can run side by side.
constexpr int kShards = 5;
class EcdsaReferenceShard : public ::testing::TestWithParam<int> {};

TEST_P(EcdsaReferenceShard, SignaturesAreExact) {
  const std::vector<qtest::KatCase> all = reference_signatures();
  for (size_t i = static_cast<size_t>(GetParam()); i < all.size(); i += kShards) expect_exact(all[i], all[i]);
}
INSTANTIATE_TEST_SUITE_P(IndependentReference, EcdsaReferenceShard, ::testing::Range(0, kShards));

TEST(EcdsaFips186, ExampleWithGivenNonce) {
  for (const qtest::KatCase &c : fips_examples()) expect_exact(c, c, false);
}

TEST(EcdsaSig, SizesAndSizeQuery) {
  const struct {
    int nid;
    int size;
  } cases[] = {{415, 72}, {715, 104}, {716, 139}, {kSect163k1, 48}};
  for (const auto &c : cases) {
    Key k(EC_KEY_new_by_curve_name(c.nid));
    EXPECT_EQ(ECDSA_size(k.get()), c.size) << c.nid;
    ASSERT_EQ(EC_KEY_generate_key(k.get()), 1);
    unsigned int len = 0;
    const unsigned char h[32] = {1};
    EXPECT_EQ(ECDSA_sign(0, h, sizeof h, nullptr, &len, k.get()), 1);
    EXPECT_EQ(len, static_cast<unsigned int>(c.size));
  }
  Key empty(EC_KEY_new());
  EXPECT_EQ(ECDSA_size(empty.get()), 0);
  EXPECT_EQ(ECDSA_size(nullptr), 0);
}

// The codec's three output modes agree, and decoding hands back what was
// encoded with the input pointer advanced past it.
TEST(EcdsaSig, DerRoundTripAndOutputModes) {
  Sig sig = sig_of(hex("80").get(), hex("7F").get());
  const Bytes want = {0x30, 0x07, 0x02, 0x02, 0x00, 0x80, 0x02, 0x01, 0x7F};
  EXPECT_EQ(i2d_ECDSA_SIG(sig.get(), nullptr), 9);
  EXPECT_EQ(der_of(sig.get()), want);
  unsigned char buf[16];
  unsigned char *p = buf;
  EXPECT_EQ(i2d_ECDSA_SIG(sig.get(), &p), 9);
  EXPECT_EQ(p, buf + 9);
  EXPECT_EQ(Bytes(buf, buf + 9), want);

  const unsigned char *in = want.data();
  ECDSA_SIG *raw = nullptr;
  ASSERT_NE(d2i_ECDSA_SIG(&raw, &in, static_cast<long>(want.size())), nullptr);
  Sig back(raw);
  EXPECT_EQ(in, want.data() + want.size());
  EXPECT_EQ(BN_get_word(ECDSA_SIG_get0_r(back.get())), 0x80u);
  EXPECT_EQ(BN_get_word(ECDSA_SIG_get0_s(back.get())), 0x7Fu);
  in = want.data();
  EXPECT_EQ(d2i_ECDSA_SIG(nullptr, &in, -1), nullptr);
  EXPECT_EQ(in, want.data());
  // A refused pair stays the caller's.
  BIGNUM *s = BN_new();
  EXPECT_EQ(ECDSA_SIG_set0(back.get(), nullptr, s), 0);
  BN_free(s);
}

// Only the one DER form of a valid signature verifies; every other form
// is an error (-1), not a mere mismatch.
TEST(EcdsaVerify, DerFormIsStrict) {
  Key k(EC_KEY_new_by_curve_name(415));
  ASSERT_EQ(EC_KEY_generate_key(k.get()), 1);
  const Bytes h = digest("SHA256", "strict");
  Sig sig(ECDSA_do_sign(h.data(), static_cast<int>(h.size()), k.get()));
  ASSERT_NE(sig, nullptr);
  const Bytes der = der_of(sig.get());
  auto verify = [&](const Bytes &b) {
    return ECDSA_verify(0, h.data(), static_cast<int>(h.size()), b.data(), static_cast<int>(b.size()),
                        k.get());
  };
  EXPECT_EQ(verify(der), 1);
  for (const Bytes &b : second_forms(der)) EXPECT_EQ(verify(b), -1);
}

TEST(EcdsaVerify, OutOfRangeValuesAreBadSignatures) {
  Key k(EC_KEY_new_by_curve_name(415));
  ASSERT_EQ(EC_KEY_generate_key(k.get()), 1);
  const BIGNUM *n = EC_GROUP_get0_order(EC_KEY_get0_ec_group(k.get()));
  const Bytes h = digest("SHA256", "range");
  Sig good(ECDSA_do_sign(h.data(), static_cast<int>(h.size()), k.get()));
  ASSERT_NE(good, nullptr);
  const BIGNUM *r = ECDSA_SIG_get0_r(good.get()), *s = ECDSA_SIG_get0_s(good.get());
  Bn zero = ectest::word(0), neg(BN_dup(r));
  BN_set_negative(neg.get(), 1);
  Bn n_plus_r(BN_new());
  BN_add(n_plus_r.get(), n, r);
  const BIGNUM *cases[][2] = {{n, s}, {zero.get(), s}, {neg.get(), s}, {r, n}, {r, zero.get()},
                              {n_plus_r.get(), s}};
  for (const auto &c : cases) {
    Sig bad = sig_of(c[0], c[1]);
    EXPECT_EQ(ECDSA_do_verify(h.data(), static_cast<int>(h.size()), bad.get(), k.get()), 0);
    EXPECT_EQ(last_reason(), EC_R_BAD_SIGNATURE);
  }
  Sig swapped = sig_of(s, r);
  EXPECT_EQ(ECDSA_do_verify(h.data(), static_cast<int>(h.size()), swapped.get(), k.get()), 0);
  Sig empty(ECDSA_SIG_new());
  EXPECT_EQ(ECDSA_do_verify(h.data(), static_cast<int>(h.size()), empty.get(), k.get()), -1);
  EXPECT_EQ(last_reason(), EC_R_MISSING_PARAMETERS);
}

// A group of the caller's own (here a named one with its name taken off)
// and the built-in one give one verdict: both accept the RFC's signatures
// on every prime curve and refuse them for another digest.
TEST(EcdsaVerify, NamedAndUnnamedGroupsGiveOneVerdict) {
  for (const qtest::KatCase &c : rfc_signatures()) {
    if (!prime_curve(c["Curve"])) continue;
    SCOPED_TRACE(c.where());
    Key named = key_with(c["Curve"], rfc_key(c["Curve"])["x"]);
    ectest::Group own(EC_GROUP_dup(EC_KEY_get0_ec_group(named.get())));
    ASSERT_NE(own, nullptr);
    EC_GROUP_set_curve_nid(own.get(), 0);
    Key unnamed(EC_KEY_new());
    ASSERT_EQ(EC_KEY_set_ec_group(unnamed.get(), own.get()), 1);
    ASSERT_EQ(EC_KEY_set_public_point(unnamed.get(), EC_KEY_get0_public_point(named.get())), 1);
    Bn r = hex(c["R"]), s = hex(c["S"]);
    Sig sig = sig_of(r.get(), s.get());
    Bytes h = digest(c["Digest"], c["Message"]);
    for (EC_KEY *k : {named.get(), unnamed.get()})
      EXPECT_EQ(ECDSA_do_verify(h.data(), static_cast<int>(h.size()), sig.get(), k), 1);
    h[0] ^= 1;
    for (EC_KEY *k : {named.get(), unnamed.get()})
      EXPECT_EQ(ECDSA_do_verify(h.data(), static_cast<int>(h.size()), sig.get(), k), 0);
  }
}

// Only the order's leftmost bits of a digest count; a shorter one is a
// smaller number. Binary curves whose order is not a whole number of
// bytes take the shift.
TEST(EcdsaSign, DigestLengthRules) {
  for (int nid : {415, 716, kSect163k1, kSect233r1}) {
    SCOPED_TRACE(nid);
    Key k(EC_KEY_new_by_curve_name(nid));
    ASSERT_EQ(EC_KEY_generate_key(k.get()), 1);
    const int order_bytes = BN_num_bytes(EC_GROUP_get0_order(EC_KEY_get0_ec_group(k.get())));
    Bytes h = digest("SHA512", "long");
    h.resize(80, 0xA5);
    Sig sig(ECDSA_do_sign(h.data(), static_cast<int>(h.size()), k.get()));
    ASSERT_NE(sig, nullptr);
    EXPECT_EQ(ECDSA_do_verify(h.data(), order_bytes, sig.get(), k.get()), 1);
    Bytes other = h;
    other[order_bytes] ^= 0xFF;
    EXPECT_EQ(ECDSA_do_verify(other.data(), static_cast<int>(other.size()), sig.get(), k.get()), 1);
    other[order_bytes - 1] ^= 0x01;
    const int bits = BN_num_bits(EC_GROUP_get0_order(EC_KEY_get0_ec_group(k.get())));
    // The lowest bit of the cut byte counts only when no shift drops it.
    EXPECT_EQ(ECDSA_do_verify(other.data(), static_cast<int>(other.size()), sig.get(), k.get()),
              bits % 8 == 0 ? 0 : 1);
    other[0] ^= 0x80;
    EXPECT_EQ(ECDSA_do_verify(other.data(), static_cast<int>(other.size()), sig.get(), k.get()), 0);

    const Bytes shorter = {0x01, 0x02, 0x03};
    Sig small(ECDSA_do_sign(shorter.data(), 3, k.get()));
    ASSERT_NE(small, nullptr);
    const Bytes padded = {0x00, 0x01, 0x02, 0x03};
    EXPECT_EQ(ECDSA_do_verify(padded.data(), 4, small.get(), k.get()), 1);
  }
}

// A 64-byte digest on P-256 counts its first 32 bytes.
TEST(EcdsaSign, SixtyFourByteDigestOnP256) {
  Key k(EC_KEY_new_by_curve_name(415));
  ASSERT_EQ(EC_KEY_generate_key(k.get()), 1);
  const Bytes h = digest("SHA512", "sixty-four");
  unsigned char out[72];
  unsigned int len = 0;
  ASSERT_EQ(ECDSA_sign(0, h.data(), 64, out, &len, k.get()), 1);
  EXPECT_EQ(ECDSA_verify(0, h.data(), 32, out, static_cast<int>(len), k.get()), 1);
}

TEST(EcdsaSign, PrecomputedSetupValues) {
  Key k(EC_KEY_new_by_curve_name(715));
  ASSERT_EQ(EC_KEY_generate_key(k.get()), 1);
  BIGNUM *kinv = nullptr, *r = nullptr;
  ASSERT_EQ(ECDSA_sign_setup(k.get(), nullptr, &kinv, &r), 1);
  Bn own_kinv(kinv), own_r(r);
  const Bytes h = digest("SHA384", "precomputed");
  unsigned char out[104];
  unsigned int len = 0;
  ASSERT_EQ(ECDSA_sign_ex(0, h.data(), static_cast<int>(h.size()), out, &len, kinv, r, k.get()), 1);
  EXPECT_EQ(ECDSA_verify(0, h.data(), static_cast<int>(h.size()), out, static_cast<int>(len), k.get()), 1);
  // With set-up values a null buffer is no size query, and nothing says
  // how much room the signature may take.
  EXPECT_EQ(ECDSA_sign_ex(0, h.data(), static_cast<int>(h.size()), nullptr, &len, kinv, r, k.get()), 0);
  EXPECT_EQ(last_reason(), ERR_GET_REASON(ERR_R_PASSED_NULL_PARAMETER));

  // m = -r d mod n makes s zero: the given values cannot be retried.
  const BIGNUM *n = EC_GROUP_get0_order(EC_KEY_get0_ec_group(k.get()));
  Bn m = ectest::bn();
  ectest::Ctx ctx(BN_CTX_new());
  ASSERT_EQ(BN_mod_mul(m.get(), r, EC_KEY_get0_private_scalar(k.get()), n, ctx.get()), 1);
  ASSERT_EQ(BN_sub(m.get(), n, m.get()), 1);
  Bytes zero_s(48);
  ASSERT_EQ(BN_bn2binpad(m.get(), zero_s.data(), 48), 48);
  EXPECT_EQ(ECDSA_do_sign_ex(zero_s.data(), 48, kinv, r, k.get()), nullptr);
  EXPECT_EQ(last_reason(), EC_R_NEED_NEW_SETUP_VALUES);
}

TEST(EcdsaSign, NonceKinds) {
  Key k(EC_KEY_new_by_curve_name(415));
  ASSERT_EQ(EC_KEY_generate_key(k.get()), 1);
  const Bytes h = digest("SHA256", "nonce kinds");
  auto sign = [&](unsigned int type) {
    Bytes out(72);
    unsigned int len = 0;
    EXPECT_EQ(krvn_ecdsa_deterministic_sign(h.data(), 32, out.data(), &len, k.get(), type, "SHA256",
                                            nullptr, nullptr),
              1);
    out.resize(len);
    EXPECT_EQ(ECDSA_verify(0, h.data(), 32, out.data(), static_cast<int>(len), k.get()), 1);
    return out;
  };
  EXPECT_EQ(sign(KRVN_ECDSA_NONCE_RFC6979), sign(KRVN_ECDSA_NONCE_RFC6979));
  EXPECT_NE(sign(KRVN_ECDSA_NONCE_RANDOM), sign(KRVN_ECDSA_NONCE_RANDOM));
  unsigned char out[72];
  unsigned int len = 0;
  EXPECT_EQ(krvn_ecdsa_deterministic_sign(h.data(), 32, out, &len, k.get(), 1, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(last_reason(), EC_R_INVALID_DIGEST);
  EXPECT_EQ(krvn_ecdsa_deterministic_sign(h.data(), 32, nullptr, &len, k.get(), 1, "SHA256", nullptr, nullptr), 0);
  EXPECT_EQ(last_reason(), ERR_GET_REASON(ERR_R_PASSED_NULL_PARAMETER));
}

TEST(EcdsaSign, RefusalsWithoutPrivateKeyOrHooks) {
  Key k(EC_KEY_new_by_curve_name(415));
  ASSERT_EQ(EC_KEY_generate_key(k.get()), 1);
  const Bytes h = digest("SHA256", "hooks");
  Key pub(EC_KEY_new_by_curve_name(415));
  ASSERT_EQ(EC_KEY_set_public_point(pub.get(), EC_KEY_get0_public_point(k.get())), 1);
  EXPECT_EQ(ECDSA_do_sign(h.data(), 32, pub.get()), nullptr);
  EXPECT_EQ(last_reason(), EC_R_MISSING_PRIVATE_KEY);

  EC_KEY_METHOD *meth = EC_KEY_METHOD_new(EC_KEY_builtin_method());
  EC_KEY_METHOD_set_sign(meth, nullptr, nullptr, nullptr);
  EC_KEY_METHOD_set_verify(meth, nullptr, nullptr);
  ASSERT_EQ(EC_KEY_set_method(k.get(), meth), 1);
  unsigned char out[72];
  unsigned int len = 0;
  BIGNUM *kinv = nullptr, *r = nullptr;
  Sig sig = sig_of(ectest::word(1).get(), ectest::word(1).get());
  EXPECT_EQ(ECDSA_sign(0, h.data(), 32, out, &len, k.get()), 0);
  EXPECT_EQ(last_reason(), EC_R_OPERATION_NOT_SUPPORTED);
  EXPECT_EQ(ECDSA_do_sign(h.data(), 32, k.get()), nullptr);
  EXPECT_EQ(ECDSA_sign_setup(k.get(), nullptr, &kinv, &r), 0);
  EXPECT_EQ(ECDSA_verify(0, h.data(), 32, out, 8, k.get()), -1);
  EXPECT_EQ(ECDSA_do_verify(h.data(), 32, sig.get(), k.get()), -1);
  EXPECT_EQ(last_reason(), EC_R_OPERATION_NOT_SUPPORTED);
  EXPECT_EQ(EC_KEY_set_method(k.get(), EC_KEY_builtin_method()), 1);
  EC_KEY_METHOD_free(meth);
}

}  // namespace
