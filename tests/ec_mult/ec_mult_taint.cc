// Run under Valgrind's memcheck: the words of each scalar are marked
// undefined, so that any branch or memory index the constant-time ladder
// computes from them is reported. Products are public and marked defined
// before the harness looks at them.
#include <cstdio>
#include <initializer_list>

#include "include/internal/bignum.h"
#include "include/korvane/ec.h"
#include "support/nist_prime_curves.h"
#include "support/secret_taint.h"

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

}  // namespace

int main() {
  BN_CTX *ctx = BN_CTX_new();
  int failures = 0;
  for (const qtest::PrimeCurveHex *c : kCurves)
    for (const EC_METHOD *m : {EC_GFp_simple_method(), EC_GFp_mont_method(), EC_GFp_nist_method()})
      failures += run(*c, m, ctx);
  BN_CTX_free(ctx);
  if (failures != 0) std::fprintf(stderr, "%d products failed\n", failures);
  return failures != 0;
}
