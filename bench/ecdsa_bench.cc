// ECDSA signing and verification on P-256 and P-384 beside Nettle's, one
// key and one digest per curve. Our signing includes the DER encoding
// (ECDSA_sign) and the raw value (ECDSA_do_sign); Nettle signs raw. The
// signer's inverse modulo the order stands beside the general constant-time
// power it replaced and GMP's (variable-time) mpz_invert.
#include <benchmark/benchmark.h>
#include <gmp.h>
#include <nettle/ecc-curve.h>
#include <nettle/ecc.h>
#include <nettle/ecdsa.h>
#include <nettle/knuth-lfib.h>

#include <cstdlib>
#include <string>

#include "include/internal/ec.h"
#include "include/korvane/bn.h"
#include "include/korvane/ec.h"

namespace {

// Times signing, verification and inversion modulo the group order for each curve in a small
// table. Registration runs during static initialisation and stores one closure per operation and
// library. Each closure builds its own key and signature before its timed loop, so key set-up
// stays out of the figures. The Nettle side imports the private scalar of our freshly made key, so
// both libraries work on the same key and digest, though each makes its own signature.
struct CurveInfo {
  const char *name;
  int nid;
  const struct ecc_curve *(*nettle)();
};

const CurveInfo kCurves[] = {{"P-256", 415, nettle_get_secp_256r1}, {"P-384", 715, nettle_get_secp_384r1}};

// P-256 uses the first 32 bytes and P-384 all 48, so digest_len must not return more than 48.
const unsigned char kDigest[48] = {0x5A, 0x11, 0x93, 0xC7, 0x02, 0xEE, 0x4B, 0x81, 0x3D, 0x70, 0x29, 0xF6,
                                   0x18, 0xA4, 0xD5, 0x6E, 0xB0, 0x07, 0x9C, 0x35, 0x62, 0xCB, 0x1F, 0x88,
                                   0x47, 0xE3, 0x0A, 0xB9, 0x74, 0x26, 0xDD, 0x51, 0x9E, 0x03, 0x6A, 0xF1,
                                   0x2C, 0x85, 0xBE, 0x40, 0x17, 0xD9, 0x63, 0xAF, 0x38, 0xC2, 0x0B, 0x94};

size_t digest_len(const CurveInfo &c) { return c.nid == 415 ? 32 : 48; }

// Our key and a signature over the digest.
struct Ours {
  EC_KEY *key = nullptr;
  ECDSA_SIG *sig = nullptr;
  // The key pair has to exist before the signature is made with it.
  explicit Ours(const CurveInfo &c) : key(EC_KEY_new_by_curve_name(c.nid)) {
    EC_KEY_generate_key(key);
    sig = ECDSA_do_sign(kDigest, static_cast<int>(digest_len(c)), key);
  }
  ~Ours() {
    ECDSA_SIG_free(sig);
    EC_KEY_free(key);
  }
};

// Gives the generator the void-pointer signature that Nettle's callbacks expect, so no function
// pointer is cast.
void lfib_random(void *ctx, size_t n, uint8_t *dst) {
  knuth_lfib_random(static_cast<knuth_lfib_ctx *>(ctx), n, dst);
}

// Nettle's key made from ours, and its signature over the digest.
struct Theirs {
  struct ecc_scalar key;
  struct ecc_point pub;
  struct dsa_signature sig;
  knuth_lfib_ctx rng;
  // The scalar crosses from BIGNUM to mpz_t as hexadecimal text and is copied, so o is needed only
  // during construction.
  Theirs(const CurveInfo &c, const Ours &o) {
    mpz_t z;
    mpz_init(z);
    char *h = BN_bn2hex(EC_KEY_get0_private_scalar(o.key));
    mpz_set_str(z, h, 16);
    CRYPTO_free(h, __FILE__, __LINE__);
    ecc_scalar_init(&key, c.nettle());
    ecc_point_init(&pub, c.nettle());
    ecc_scalar_set(&key, z);
    // Recomputes the public point from the imported scalar, which must be set first.
    ecc_point_mul_g(&pub, &key);
    mpz_clear(z);
    dsa_signature_init(&sig);
    // The generator must be seeded before ecdsa_sign draws its nonce from it.
    knuth_lfib_init(&rng, 41);
    ecdsa_sign(&key, &rng, lfib_random, digest_len(c), kDigest, &sig);
  }
  ~Theirs() {
    dsa_signature_clear(&sig);
    ecc_point_clear(&pub);
    ecc_scalar_clear(&key);
  }
};

void Register() {
  for (const CurveInfo &ci : kCurves) {
    const std::string name = ci.name;
    // The closures run after this function has returned, so they hold a pointer into the static
    // table.
    const CurveInfo *c = &ci;
    benchmark::RegisterBenchmark(("Sign/" + name + "/Quorix").c_str(), [c](benchmark::State &s) {
      Ours o(*c);
      // Room for the longest P-384 encoding: two integers of 2 + 49 bytes and a 2-byte sequence
      // header, 104 in all.
      unsigned char out[104];
      unsigned int len = 0;
      for (auto _ : s)
        benchmark::DoNotOptimize(ECDSA_sign(0, kDigest, static_cast<int>(digest_len(*c)), out, &len, o.key));
    });
    benchmark::RegisterBenchmark(("SignRaw/" + name + "/Quorix").c_str(), [c](benchmark::State &s) {
      Ours o(*c);
      // Each call returns a new signature object, so its release is part of the timed work.
      for (auto _ : s) ECDSA_SIG_free(ECDSA_do_sign(kDigest, static_cast<int>(digest_len(*c)), o.key));
    });
    benchmark::RegisterBenchmark(("Sign/" + name + "/Nettle").c_str(), [c](benchmark::State &s) {
      Ours o(*c);
      Theirs t(*c, o);
      // Overwrites t.sig and advances t.rng, so successive signatures draw fresh nonces.
      for (auto _ : s) ecdsa_sign(&t.key, &t.rng, lfib_random, digest_len(*c), kDigest, &t.sig);
    });
    benchmark::RegisterBenchmark(("InverseOrder/" + name + "/Quorix").c_str(), [c](benchmark::State &s) {
      Ours o(*c);
      const EC_GROUP *g = EC_KEY_get0_ec_group(o.key);
      BIGNUM *inv = BN_new();
      for (auto _ : s) benchmark::DoNotOptimize(krvn_ec_group_do_inverse_ord(g, inv, ECDSA_SIG_get0_s(o.sig), nullptr));
      BN_free(inv);
    });
    benchmark::RegisterBenchmark(("InverseOrder/" + name + "/Quorix-general-power").c_str(), [c](benchmark::State &s) {
      Ours o(*c);
      const EC_GROUP *g = EC_KEY_get0_ec_group(o.key);
      BIGNUM *inv = BN_new(), *e = BN_dup(EC_GROUP_get0_order(g));
      BN_CTX *ctx = BN_CTX_new();
      // The order n is prime, so s^(n-2) is the inverse of s. With n = 7 and s = 3, 3^5 = 243
      // leaves 5, and 3·5 = 15 leaves 1.
      BN_sub_word(e, 2);
      for (auto _ : s)
        benchmark::DoNotOptimize(BN_mod_exp_mont_consttime(inv, ECDSA_SIG_get0_s(o.sig), e, EC_GROUP_get0_order(g), ctx,
                                                           EC_GROUP_get_mont_data(g)));
      BN_CTX_free(ctx);
      BN_free(e);
      BN_free(inv);
    });
    benchmark::RegisterBenchmark(("InverseOrder/" + name + "/GMP").c_str(), [c](benchmark::State &s) {
      Ours o(*c);
      mpz_t x, n, r;
      mpz_inits(x, n, r, nullptr);
      char *h = BN_bn2hex(ECDSA_SIG_get0_s(o.sig));
      mpz_set_str(x, h, 16);
      CRYPTO_free(h, __FILE__, __LINE__);
      h = BN_bn2hex(EC_GROUP_get0_order(EC_KEY_get0_ec_group(o.key)));
      mpz_set_str(n, h, 16);
      CRYPTO_free(h, __FILE__, __LINE__);
      // Both conversions from text are done by now, so only the inversion is timed.
      for (auto _ : s) benchmark::DoNotOptimize(mpz_invert(r, x, n));
      mpz_clears(x, n, r, nullptr);
    });
    benchmark::RegisterBenchmark(("Verify/" + name + "/Quorix").c_str(), [c](benchmark::State &s) {
      Ours o(*c);
      for (auto _ : s)
        benchmark::DoNotOptimize(ECDSA_do_verify(kDigest, static_cast<int>(digest_len(*c)), o.sig, o.key));
    });
    benchmark::RegisterBenchmark(("Verify/" + name + "/Nettle").c_str(), [c](benchmark::State &s) {
      Ours o(*c);
      Theirs t(*c, o);
      // Checks the signature Nettle made in the constructor, over the same digest length.
      for (auto _ : s) benchmark::DoNotOptimize(ecdsa_verify(&t.pub, digest_len(*c), kDigest, &t.sig));
    });
  }
}

// Register returns void, so the comma expression supplies the 0 that initialises the constant.
const int kRegistered = (Register(), 0);

}  // namespace
