// Run under Valgrind's memcheck: the words of each scalar are marked
// undefined, so that any branch or memory index the characteristic-two
// ladder or the field arithmetic beneath it computes from them is reported.
// Products are public and marked defined before the harness looks at them;
// each is checked against the windowed method, which takes public scalars.
#include <cstdio>
#include <initializer_list>

#include "include/internal/ec.h"
#include "include/internal/bignum.h"
#include "include/korvane/ec.h"
#include "include/korvane/objects.h"
#include "tests/support/secret_taint.h"

namespace {

void mark_secret(BIGNUM *k) {
  VALGRIND_MAKE_MEM_UNDEFINED(bn_get_words(k), sizeof(BN_ULONG) * static_cast<size_t>(bn_get_top(k)));
}

void mark_public(BIGNUM *k) {
  VALGRIND_MAKE_MEM_DEFINED(bn_get_words(k), sizeof(BN_ULONG) * static_cast<size_t>(bn_get_top(k)));
}

// A random scalar below the order with a high bit set, so that it has the
// order's word count whatever the mark hides.
BIGNUM *secret_scalar(const BIGNUM *order) {
  BIGNUM *k = BN_new();
  BN_rand_range(k, order);
  BN_set_bit(k, BN_num_bits(order) - 3);
  return k;
}

// k·G, k·Q and k·G + k·Q by the ladder, for a public Q; 0 when each agrees
// with the windowed sum of the same terms, which the method takes for two
// point terms.
int run(const char *curve, BN_CTX *ctx) {
  EC_GROUP *g = EC_GROUP_new_by_curve_name(OBJ_sn2nid(curve));
  if (g == nullptr) return 1;
  EC_POINT *q = EC_POINT_new(g), *r = EC_POINT_new(g), *want = EC_POINT_new(g);
  BIGNUM *five = BN_new(), *zero = BN_new();
  BN_set_word(five, 5);
  BN_zero(zero);
  int failures = EC_POINT_mul(g, q, five, nullptr, nullptr, ctx) != 1;
  BIGNUM *k = secret_scalar(EC_GROUP_get0_order(g));
  const EC_POINT *pts[2] = {EC_GROUP_get0_generator(g), q};

  struct Terms {
    bool on_g, on_q;
  };
  for (const Terms t : {Terms{true, false}, Terms{false, true}, Terms{true, true}}) {
    const BIGNUM *ks[2] = {t.on_g ? k : zero, t.on_q ? k : zero};
    failures += EC_POINTs_mul(g, want, nullptr, 2, pts, ks, ctx) != 1;
    mark_secret(k);
    int ret = EC_POINT_mul(g, r, t.on_g ? k : nullptr, t.on_q ? q : nullptr, t.on_q ? k : nullptr, ctx);
    qtest::public_now(ret);
    mark_public(k);
    failures += ret != 1 || EC_POINT_cmp(g, r, want, ctx) != 0;
  }

  BN_free(k);
  BN_free(zero);
  BN_free(five);
  EC_POINT_free(want);
  EC_POINT_free(r);
  EC_POINT_free(q);
  EC_GROUP_free(g);
  if (failures != 0) std::fprintf(stderr, "%s: %d products failed\n", curve, failures);
  return failures;
}

}  // namespace

int main() {
  BN_CTX *ctx = BN_CTX_new();
  int failures = 0;
  for (const char *c : {"sect163k1", "sect163r2", "sect233k1", "sect571r1"}) failures += run(c, ctx);
  BN_CTX_free(ctx);
  return failures != 0;
}
