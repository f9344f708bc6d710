// Run under Valgrind's memcheck: the words of each scalar are marked
// undefined, so that any branch or memory index the constant-time ladder
// computes from them is reported. Products are public and marked defined
// before the harness looks at them.
#include <cstdio>
#include <initializer_list>

#include "include/internal/bignum.h"
#include "include/korvane/ec.h"
#include "support/secret_taint.h"

namespace {

struct Curve {
  const char *p, *a, *b, *gx, *gy, *n;
};

// P-192, P-224, P-256, P-384 and P-521 (FIPS 186-4 appendix D.1.2): between
// them every form of the ladder's stack-value products (limb rows, the
// half-limb reduction of an odd word count in straight lines and in row
// calls, the four- and six-limb blocks).
constexpr Curve kCurves[] = {
    {"FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFEFFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFEFFFFFFFFFFFFFFFC",
     "64210519E59C80E70FA7E9AB72243049FEB8DEECC146B9B1", "188DA80EB03090F67CBF20EB43A18800F4FF0AFD82FF1012",
     "07192B95FFC8DA78631011ED6B24CDD573F977A11E794811", "FFFFFFFFFFFFFFFFFFFFFFFF99DEF836146BC9B1B4D22831"},
    {"FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF000000000000000000000001",
     "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFEFFFFFFFFFFFFFFFFFFFFFFFE",
     "B4050A850C04B3ABF54132565044B0B7D7BFD8BA270B39432355FFB4",
     "B70E0CBD6BB4BF7F321390B94A03C1D356C21122343280D6115C1D21",
     "BD376388B5F723FB4C22DFE6CD4375A05A07476444D5819985007E34",
     "FFFFFFFFFFFFFFFFFFFFFFFFFFFF16A2E0B8F03E13DD29455C5C2A3D"},
    {"FFFFFFFF00000001000000000000000000000000FFFFFFFFFFFFFFFFFFFFFFFF",
     "FFFFFFFF00000001000000000000000000000000FFFFFFFFFFFFFFFFFFFFFFFC",
     "5AC635D8AA3A93E7B3EBBD55769886BC651D06B0CC53B0F63BCE3C3E27D2604B",
     "6B17D1F2E12C4247F8BCE6E563A440F277037D812DEB33A0F4A13945D898C296",
     "4FE342E2FE1A7F9B8EE7EB4A7C0F9E162BCE33576B315ECECBB6406837BF51F5",
     "FFFFFFFF00000000FFFFFFFFFFFFFFFFBCE6FAADA7179E84F3B9CAC2FC632551"},
    {"FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFEFFFFFFFF0000000000000000FFFFFFFF",
     "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFEFFFFFFFF0000000000000000FFFFFFFC",
     "B3312FA7E23EE7E4988E056BE3F82D19181D9C6EFE8141120314088F5013875AC656398D8A2ED19D2A85C8EDD3EC2AEF",
     "AA87CA22BE8B05378EB1C71EF320AD746E1D3B628BA79B9859F741E082542A385502F25DBF55296C3A545E3872760AB7",
     "3617DE4A96262C6F5D9E98BF9292DC29F8F41DBD289A147CE9DA3113B5F0B8C00A60B1CE1D7E819D7A431D7C90EA0E5F",
     "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFC7634D81F4372DDF581A0DB248B0A77AECEC196ACCC52973"},
    {"01FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF"
     "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
     "01FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF"
     "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFC",
     "0051953EB9618E1C9A1F929A21A0B68540EEA2DA725B99B315F3B8B489918EF109E156193951EC7E937B1652C0BD3BB1BF07"
     "3573DF883D2C34F1EF451FD46B503F00",
     "00C6858E06B70404E9CD9E3ECB662395B4429C648139053FB521F828AF606B4D3DBAA14B5E77EFE75928FE1DC127A2FFA8DE"
     "3348B3C1856A429BF97E7E31C2E5BD66",
     "011839296A789A3BC0045C8A5FB42C7D1BD998F54449579B446817AFBD17273E662C97EE72995EF42640C550B9013FAD0761"
     "353C7086A272C24088BE94769FD16650",
     "01FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFA51868783BF2F966B7FCC0148F709A5D0"
     "3BB5C9B8899C47AEBB6FB71E91386409"},
};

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
int run(const Curve &c, const EC_METHOD *meth, BN_CTX *ctx) {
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
  for (const Curve &c : kCurves)
    for (const EC_METHOD *m : {EC_GFp_simple_method(), EC_GFp_mont_method(), EC_GFp_nist_method()})
      failures += run(c, m, ctx);
  BN_CTX_free(ctx);
  if (failures != 0) std::fprintf(stderr, "%d products failed\n", failures);
  return failures != 0;
}
