// ECDSA against Nettle: the RFC 6979 key pairs and signatures, NIST's
// example and the independent reference's signatures check out there too,
// and on P-192 to P-521 signatures made on either side over random keys and
// digests of every length verify on the other.
#include <gmp.h>
#include <gtest/gtest.h>
#include <nettle/ecc-curve.h>
#include <nettle/ecc.h>
#include <nettle/ecdsa.h>
#include <nettle/knuth-lfib.h>

#include <cstdlib>

#include "ecdsa_support.h"
#include "include/korvane/rand.h"

using namespace ecdsatest;

namespace {

// Takes both the "P-256" and the "secp256r1" style of name, since the vector files differ. Any
// name outside the map, such as a binary curve's, makes at() throw, so callers filter those first.
const struct ecc_curve *nettle_curve(const std::string &name) {
  static const std::map<std::string, const struct ecc_curve *(*)()> by_name = {
      {"P-192", nettle_get_secp_192r1}, {"P-224", nettle_get_secp_224r1},
      {"P-256", nettle_get_secp_256r1}, {"P-384", nettle_get_secp_384r1},
      {"P-521", nettle_get_secp_521r1}, {"secp256r1", nettle_get_secp_256r1},
      {"secp384r1", nettle_get_secp_384r1}, {"secp521r1", nettle_get_secp_521r1}};
  return by_name.at(name)();
}

// Gives Knuth's generator the void-pointer signature that Nettle expects of a random source.
void lfib_random(void *ctx, size_t n, uint8_t *dst) {
  knuth_lfib_random(static_cast<knuth_lfib_ctx *>(ctx), n, dst);
}

// Hex text is the bridge between the two big-number types; bn_of goes the other way.
void set_mpz(mpz_t z, const BIGNUM *b) { mpz_set_str(z, ectest::to_hex(b).c_str(), 16); }

Bn bn_of(const mpz_t z) {
  char *s = mpz_get_str(nullptr, 16, z);
  Bn b = hex(s);
  free(s);
  return b;
}

// One key on Nettle's side: the scalar, its point, and a signature.
class NettleKey {
 public:
  // Takes only the scalar from outside and lets Nettle compute d·G, so a wrong public point on our
  // side cannot carry over. ecc_scalar_set returns 1 only for 0 < d < order.
  NettleKey(const struct ecc_curve *curve, const BIGNUM *d) {
    mpz_inits(z_, x_, y_, nullptr);
    ecc_scalar_init(&scalar_, curve);
    ecc_point_init(&pub_, curve);
    dsa_signature_init(&sig_);
    set_mpz(z_, d);
    EXPECT_EQ(ecc_scalar_set(&scalar_, z_), 1);
    ecc_point_mul_g(&pub_, &scalar_);
  }
  ~NettleKey() {
    dsa_signature_clear(&sig_);
    ecc_point_clear(&pub_);
    ecc_scalar_clear(&scalar_);
    mpz_clears(z_, x_, y_, nullptr);
  }
  // Nettle gives affine coordinates into x_ and y_, which serve as scratch; the returned numbers
  // are the caller's own.
  std::pair<Bn, Bn> public_point() {
    ecc_point_get(&pub_, x_, y_);
    return {bn_of(x_), bn_of(y_)};
  }
  // Overwrites sig_, which sign also uses. That is harmless to earlier results, because sign
  // returns separate numbers.
  int verify(const Bytes &h, const BIGNUM *r, const BIGNUM *s) {
    set_mpz(sig_.r, r);
    set_mpz(sig_.s, s);
    return ecdsa_verify(&pub_, h.size(), h.data(), &sig_);
  }
  // The nonce is drawn from rng through lfib_random, so each call advances the caller's generator.
  std::pair<Bn, Bn> sign(knuth_lfib_ctx *rng, const Bytes &h) {
    ecdsa_sign(&scalar_, rng, lfib_random, h.size(), h.data(), &sig_);
    return {bn_of(sig_.r), bn_of(sig_.s)};
  }

 private:
  mpz_t z_, x_, y_;
  struct ecc_scalar scalar_;
  struct ecc_point pub_;
  struct dsa_signature sig_;
};

// c holds the signature and kp the key. Records that carry both are passed twice.
void expect_nettle_agrees(const qtest::KatCase &c, const qtest::KatCase &kp) {
  SCOPED_TRACE(c.where());
  Bn d = hex(kp["x"]);
  NettleKey theirs(nettle_curve(c["Curve"]), d.get());
  auto [x, y] = theirs.public_point();
  // Checks the recorded public point against Nettle's own d·G before the signature, so a bad key
  // record shows up as such.
  EXPECT_EQ(BN_cmp(x.get(), hex(kp["Ux"]).get()), 0);
  EXPECT_EQ(BN_cmp(y.get(), hex(kp["Uy"]).get()), 0);
  EXPECT_EQ(theirs.verify(digest(c["Digest"], c["Message"]), hex(c["R"]).get(), hex(c["S"]).get()), 1);
}

// The RFC's, NIST's and the independent reference's values on the prime
// curves.
TEST(EcdsaNettle, RfcKeyPairsAndSignaturesCheckOut) {
  // The prefix test keeps K- and B- curves out, for which nettle_curve has no entry.
  for (const qtest::KatCase &c : rfc_signatures())
    if (prime_curve(c["Curve"])) expect_nettle_agrees(c, rfc_key(c["Curve"]));
  for (const qtest::KatCase &c : reference_signatures())
    if (prime_curve(c["Curve"])) expect_nettle_agrees(c, c);
  for (const qtest::KatCase &c : fips_examples()) expect_nettle_agrees(c, c);
}

// Keys GnuTLS's certtool made decode, pass the key check, and sign with
// either nonce so that Nettle, holding the same scalar, verifies.
TEST(EcdsaNettle, CerttoolKeysSign) {
  for (const qtest::KatCase &c : certtool_keys()) {
    SCOPED_TRACE(c.where());
    Key k = decode_certtool(c);
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(EC_KEY_check_key(k.get()), 1);
    const EC_GROUP *g = EC_KEY_get0_ec_group(k.get());
    NettleKey theirs(nettle_curve(c["Curve"]), EC_KEY_get0_private_scalar(k.get()));
    auto [x, y] = theirs.public_point();
    // Compared as hex text, which puts our affine coordinates and Nettle's into one form.
    EXPECT_EQ(ectest::affine(g, EC_KEY_get0_public_point(k.get()), nullptr),
              std::make_pair(ectest::to_hex(x.get()), ectest::to_hex(y.get())));
    const char *md = certtool_digest(EC_GROUP_get_curve_nid(g));
    const Bytes h = digest(md, "certtool");
    for (unsigned int nonce : {KRVN_ECDSA_NONCE_RANDOM, KRVN_ECDSA_NONCE_RFC6979}) {
      const Bytes der = sign_der(k.get(), h, nonce, md);
      // d2i advances the pointer it is given, so it gets a separate one.
      const unsigned char *p = der.data();
      Sig sig(d2i_ECDSA_SIG(nullptr, &p, static_cast<long>(der.size())));
      ASSERT_NE(sig, nullptr);
      EXPECT_EQ(theirs.verify(h, ECDSA_SIG_get0_r(sig.get()), ECDSA_SIG_get0_s(sig.get())), 1) << nonce;
    }
  }
}

TEST(EcdsaNettle, RandomSignaturesCrossVerify) {
  knuth_lfib_ctx rng;
  // The fixed seed repeats Nettle's random stream on each run; keys and digests still come from
  // RAND_bytes and differ.
  knuth_lfib_init(&rng, 6979);
  for (const char *curve : {"P-192", "P-224", "P-256", "P-384", "P-521"}) {
    SCOPED_TRACE(curve);
    // Lengths on both sides of the orders' sizes. ECDSA keeps only the leftmost bits of a long
    // digest: for P-521, 66 bytes are 528 bits, so the last 7 are dropped, while 20 bytes are used
    // whole.
    for (size_t len : {1u, 20u, 28u, 32u, 48u, 64u, 66u, 80u}) {
      Key ours(EC_KEY_new_by_curve_name(nid_of(curve)));
      ASSERT_EQ(EC_KEY_generate_key(ours.get()), 1);
      NettleKey theirs(nettle_curve(curve), EC_KEY_get0_private_scalar(ours.get()));
      Bytes h(len);
      ASSERT_EQ(RAND_bytes(h.data(), static_cast<int>(len)), 1);
      const int n = static_cast<int>(len);

      Sig mine(ECDSA_do_sign(h.data(), n, ours.get()));
      ASSERT_NE(mine, nullptr);
      EXPECT_EQ(theirs.verify(h, ECDSA_SIG_get0_r(mine.get()), ECDSA_SIG_get0_s(mine.get())), 1) << len;
      auto [r, s] = theirs.sign(&rng, h);
      Sig yours = sig_of(r.get(), s.get());
      EXPECT_EQ(ECDSA_do_verify(h.data(), n, yours.get(), ours.get()), 1) << len;
      // The first byte survives truncation on every curve, so this flip always changes the number
      // that is signed. A flip in the last byte of an 80-byte digest would be cut off and go
      // unnoticed.
      h[0] ^= 0x40;
      // Each signature is now checked over the altered digest, and both libraries must answer 0,
      // which is a plain mismatch and not an error.
      EXPECT_EQ(theirs.verify(h, ECDSA_SIG_get0_r(mine.get()), ECDSA_SIG_get0_s(mine.get())), 0) << len;
      EXPECT_EQ(ECDSA_do_verify(h.data(), n, yours.get(), ours.get()), 0) << len;
    }
  }
}

}  // namespace
