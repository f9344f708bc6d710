// Run under Valgrind's memcheck: the words of each scalar are marked
// undefined, so that any branch or memory index the constant-time ladder
// computes from them is reported. Products are public and marked defined
// before the harness looks at them. ECDH's secret is not: from the own
// scalar to the bytes handed out nothing is marked defined by the library,
// so its store and any derivation after it are checked too.
#include <cstdio>
#include <initializer_list>

#include "include/internal/ec.h"
#include "include/internal/bignum.h"
#include "include/korvane/ec.h"
#include "include/korvane/evp.h"
#include "include/korvane/objects.h"
#include "tests/support/nist_prime_curves.h"
#include "tests/support/secret_taint.h"

namespace {

// P-192, P-224, P-256, P-384 and P-521: between
// them every form of the ladder's stack-value products (limb rows, the
// half-limb reduction of an odd word count in straight lines and in row
// calls, the four- and six-limb blocks).
constexpr const qtest::PrimeCurveHex *kCurves[] = {&qtest::kP192, &qtest::kP224, &qtest::kP256, &qtest::kP384,
                                                     &qtest::kP521};

BIGNUM *from_hex(const char *h) {
  BIGNUM *b = nullptr;
  BN_hex2bn(&b, h);
  return b;
}

void mark_secret(BIGNUM *k) {
  BN_ULONG *w = bn_get_words(k);
  VALGRIND_MAKE_MEM_UNDEFINED(w, sizeof(BN_ULONG) * static_cast<size_t>(bn_get_top(k)));
}

// k·G and k·P for a scalar of full length; 0 when every product succeeded.
int run(const qtest::PrimeCurveHex &c, const EC_METHOD *meth, BN_CTX *ctx) {
  BIGNUM *p = from_hex(c.p), *a = from_hex(c.a), *b = from_hex(c.b);
  BIGNUM *gx = from_hex(c.gx), *gy = from_hex(c.gy), *n = from_hex(c.n);
  EC_GROUP *g = EC_GROUP_new(meth);
  int failures = 0;
  if (g == nullptr || !EC_GROUP_set_curve(g, p, a, b, ctx)) return 1;
  EC_POINT *gen = EC_POINT_new(g), *q = EC_POINT_new(g), *r = EC_POINT_new(g);
  if (!EC_POINT_set_affine_coordinates(g, gen, gx, gy, ctx) ||
      !EC_GROUP_set_generator(g, gen, n, nullptr))
    return 1;
  // A public point to multiply: 5·G.
  BIGNUM *five = BN_new();
  BN_set_word(five, 5);
  failures += EC_POINT_mul(g, q, five, nullptr, nullptr, ctx) != 1;

  BIGNUM *k = BN_new();
  BN_sub(k, n, five);
  BN_rshift1(k, k);
  BN_set_bit(k, BN_num_bits(n) - 3);  // full word count, whatever bits the mark hides
  mark_secret(k);
  int ret = EC_POINT_mul(g, r, k, nullptr, nullptr, ctx);
  qtest::public_now(ret);
  failures += ret != 1;
  mark_secret(k);
  ret = EC_POINT_mul(g, r, nullptr, q, k, ctx);
  qtest::public_now(ret);
  failures += ret != 1;

  BN_free(k);
  BN_free(five);
  EC_POINT_free(r);
  EC_POINT_free(q);
  EC_POINT_free(gen);
  EC_GROUP_free(g);
  for (BIGNUM *x : {p, a, b, gx, gy, n}) BN_free(x);
  return failures;
}

// A derivation after the secret, as applications pass to ECDH_compute_key.
void *x963_sha256(const void *in, size_t inlen, void *out, size_t *outlen) {
  return ECDH_KDF_X9_62(static_cast<unsigned char *>(out), *outlen, static_cast<const unsigned char *>(in),
                        inlen, nullptr, 0, EVP_sha256()) == 1
             ? out
             : nullptr;
}

struct EcdhCase {
  const char *curve;
  BN_ULONG step;  // the own scalar is n / 3 + step; the peer point is G
  int lead;       // x's first byte, or -1 where it is not pinned
  bool kdf;
};

// For n / 3 + 36 on P-256 and n / 3 on P-521, x has a leading zero byte
// that the secret must keep.
constexpr EcdhCase kEcdh[] = {
    {"prime256v1", 0, 0x51, false}, {"prime256v1", 36, 0x00, false}, {"prime256v1", 0, 0x51, true},
    {"secp521r1", 0, 0x00, false},  {"secp521r1", 3, 0x01, false},   {"sect233k1", 0, -1, false},
};

// The shared secret from a secret own scalar; 0 when it came out as expected.
int ecdh(const EcdhCase &c) {
  EC_KEY *key = EC_KEY_new_by_curve_name(OBJ_sn2nid(c.curve));
  if (key == nullptr) return 1;
  const EC_GROUP *g = EC_KEY_get0_ec_group(key);
  BIGNUM *d = BN_dup(EC_GROUP_get0_order(g));
  int failures = d == nullptr || BN_div_word(d, 3) == static_cast<BN_ULONG>(-1) || !BN_add_word(d, c.step) ||
                 !EC_KEY_set_private_scalar(key, d);
  const size_t len = (static_cast<size_t>(EC_GROUP_get_degree(g)) + 7) / 8;
  unsigned char out[66] = {0};
  if (failures == 0) {
    mark_secret(const_cast<BIGNUM *>(EC_KEY_get0_private_scalar(key)));
    int n = ECDH_compute_key(out, len, EC_GROUP_get0_generator(g), key, c.kdf ? x963_sha256 : nullptr);
    qtest::public_now(n);
    qtest::public_now(out);
    failures += n != static_cast<int>(len) || (c.lead >= 0 && !c.kdf && out[0] != c.lead);
  }
  BN_free(d);
  EC_KEY_free(key);
  if (failures != 0) std::fprintf(stderr, "ECDH on %s, step %u failed\n", c.curve, static_cast<unsigned>(c.step));
  return failures;
}

}  // namespace

int main() {
  BN_CTX *ctx = BN_CTX_new();
  int failures = 0;
  for (const qtest::PrimeCurveHex *c : kCurves)
    for (const EC_METHOD *m : {EC_GFp_simple_method(), EC_GFp_mont_method(), EC_GFp_nist_method()})
      failures += run(*c, m, ctx);
  BN_CTX_free(ctx);
  for (const EcdhCase &c : kEcdh) failures += ecdh(c);
  if (failures != 0) std::fprintf(stderr, "%d products failed\n", failures);
  return failures != 0;
}
