// Run under Valgrind's memcheck: the words of the nonce, of its inverse and
// of the private scalar are marked undefined, so that any branch or memory
// index that the inverse modulo the order or the signing equation computes
// from them is reported. The signature is public and marked defined before
// the harness looks at it. The second run takes the path an application
// does: only d is marked here, and the nonce's random bytes are marked by
// the toolkit where they leave the generator, so the draw, k·G, k^-1 and s
// are all checked.
#include <cstdio>
#include <initializer_list>

#include "crypto/ec/ec_local.h"
#include "include/internal/bignum.h"
#include "include/internal/ec_signing.h"
#include "include/korvane/bn.h"
#include "include/korvane/ec.h"
#include "tests/support/secret_taint.h"

namespace {

void mark_secret(const BIGNUM *k) {
  VALGRIND_MAKE_MEM_UNDEFINED(bn_get_words(k), sizeof(BN_ULONG) * static_cast<size_t>(bn_get_top(k)));
}

void mark_public(const BIGNUM *k) {
  VALGRIND_MAKE_MEM_DEFINED(bn_get_words(k), sizeof(BN_ULONG) * static_cast<size_t>(bn_get_top(k)));
}

// A nonce as the set-up holds it: bits(n) + 1 bits wide, below n.
BIGNUM *nonce_register(const BIGNUM *n, BN_CTX *ctx) {
  BIGNUM *k = BN_secure_new();
  if (k == nullptr || !BN_set_bit(k, BN_num_bits(n)) || !krvn_bn_priv_rand_range_fixed_top(k, n, 0, ctx)) {
    BN_clear_free(k);
    return nullptr;
  }
  return k;
}

// The inverse of a secret k, then a signature from a secret d and a
// secret k^-1; 0 when every step succeeded.
int run(int nid, BN_CTX *ctx) {
  EC_KEY *key = EC_KEY_new_by_curve_name(nid);
  if (key == nullptr || !EC_KEY_generate_key(key)) return 1;
  const EC_GROUP *g = EC_KEY_get0_ec_group(key);
  const BIGNUM *n = EC_GROUP_get0_order(g);
  int failures = 0;

  BIGNUM *k = nonce_register(n, ctx), *kinv = BN_new(), *r = BN_new();
  if (k == nullptr || kinv == nullptr || r == nullptr) return 1;
  mark_secret(k);
  // The signers' form of the inverse, which keeps the order's width.
  int ret = krvn_ec_group_inverse_ord_fixed_top(g, kinv, k, ctx);
  qtest::public_now(ret);
  failures += ret != 1;
  mark_public(kinv);

  // r need not belong to k here: only the arithmetic's shape is checked.
  failures += BN_rand_range(r, n) != 1;
  const unsigned char digest[32] = {0x5A, 0x11, 0x93, 0xC7, 0x02, 0xEE, 0x4B, 0x81, 0x3D, 0x70, 0x29,
                                    0xF6, 0x18, 0xA4, 0xD5, 0x6E, 0xB0, 0x07, 0x9C, 0x35, 0x62, 0xCB};
  mark_secret(kinv);
  mark_secret(EC_KEY_get0_private_scalar(key));
  ECDSA_SIG *sig = ECDSA_do_sign_ex(digest, sizeof digest, kinv, r, key);
  qtest::public_now(sig);
  mark_public(EC_KEY_get0_private_scalar(key));
  failures += sig == nullptr;
  ECDSA_SIG_free(sig);

  BN_clear_free(k);
  BN_clear_free(kinv);
  BN_free(r);
  EC_KEY_free(key);
  return failures;
}

// d secret, the nonce drawn inside: the hedged draw of ECDSA_do_sign, the
// DER front end and the RFC 6979 nonce. 0 when every signature verifies.
int run_whole(int nid) {
  EC_KEY *key = EC_KEY_new_by_curve_name(nid);
  if (key == nullptr || !EC_KEY_generate_key(key)) return 1;
  const unsigned char digest[32] = {0xC3, 0x0E, 0x71, 0x9A, 0x25, 0xD8, 0x4F, 0x06, 0xB2, 0x6C, 0x13,
                                    0xE9, 0x57, 0x80, 0x3A, 0xF4, 0x1D, 0x62, 0xAB, 0x98, 0x05, 0x7E};
  const BIGNUM *d = EC_KEY_get0_private_scalar(key);
  int failures = 0;

  mark_secret(d);
  ECDSA_SIG *sig = ECDSA_do_sign(digest, sizeof digest, key);
  qtest::public_now(sig);
  unsigned char der[160];
  unsigned int der_len = sizeof der;
  int signed_der = ECDSA_sign(0, digest, sizeof digest, der, &der_len, key);
  qtest::public_now(signed_der);
  unsigned char det[160];
  unsigned int det_len = sizeof det;
  int signed_det = krvn_ecdsa_deterministic_sign(digest, sizeof digest, det, &det_len, key,
                                                 KRVN_ECDSA_NONCE_RFC6979, "SHA256", nullptr, nullptr);
  qtest::public_now(signed_det);
  mark_public(d);

  failures += sig == nullptr || ECDSA_do_verify(digest, sizeof digest, sig, key) != 1;
  failures += signed_der != 1 || ECDSA_verify(0, digest, sizeof digest, der, static_cast<int>(der_len), key) != 1;
  failures += signed_det != 1 || ECDSA_verify(0, digest, sizeof digest, det, static_cast<int>(det_len), key) != 1;
  ECDSA_SIG_free(sig);
  EC_KEY_free(key);
  return failures;
}

}  // namespace

int main() {
  BN_CTX *ctx = BN_CTX_new();
  int failures = 0;
  // P-224 and P-521 have an odd word count, the others an even one.
  for (int nid : {713, 415, 715, 716, 714})
    failures += run(nid, ctx) + run_whole(nid);
  BN_CTX_free(ctx);
  if (failures != 0) std::fprintf(stderr, "%d steps failed\n", failures);
  return failures != 0;
}
