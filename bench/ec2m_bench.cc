// Curves over GF(2^m) on the characteristic-two method: one field product
// and square in the public form and in the fixed-width form the ladder
// uses, one affine addition and doubling, one scalar multiplication of the
// generator and of another point by the ladder, and one compressed-point
// decoding, on K-163 and B-571. No peer library carries binary curves, so
// the figures stand alone.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "include/internal/bignum.h"
#include "include/korvane/bn.h"
#include "include/korvane/ec.h"

namespace {

// All fields are hexadecimal. f is the field polynomial with one bit per power of x: the K-163
// value has bits 163, 7, 6, 3 and 0 set. a and b are the curve's coefficients, gx and gy the
// generator and n its order.
struct CurveText {
  const char *f, *a, *b, *gx, *gy, *n;
};

// FIPS 186-4 appendix D.1.3.
const CurveText kK163 = {
    "0800000000000000000000000000000000000000C9", "1", "1",
    "02FE13C0537BBC11ACAA07D793DE4E6D5E5C94EEE8", "0289070FB05D38FF58321F2E800536D538CCDAA3D9",
    "04000000000000000000020108A2E0CC0D99F8A5EF"};
// The polynomial ends in 0x425, which is bits 10, 5, 2 and 0 below the top bit 571. Unlike K-163,
// b is a full-size field element.
const CurveText kB571 = {
    "080000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
    "000000000000000000000000000000000000000000000000000425",
    "1",
    "02F40E7E2221F295DE297117B7F3D62F5C6A97FFCB8CEFF1CD6BA8CE4A9A18AD84FFABBD8EFA59332BE7AD6756"
    "A66E294AFD185A78FF12AA520E4DE739BACA0C7FFEFF7F2955727A",
    "0303001D34B856296C16C0D40D3CD7750A93D1D2955FA80AA5F40FC8DB7B2ABDBDE53950F4C0D293CDD711A35B"
    "67FB1499AE60038614F1394ABFA3B4C850D927E1E7769C8EEC2D19",
    "037BF27342DA639B6DCCFFFEB73D69D78C6C27A6009CBBCA1980F8533921E8A684423E43BAB08A576291AF8F46"
    "1BB2A8B3531D2F0485C19B16E2F1516E23DD3C1A4827AF1B8AC15B",
    "03FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFE661CE18FF5598730805"
    "9B186823851EC7DD9CA1161DE93D5174D66E8382E9BB2FE84E47"};

// BN_hex2bn allocates the number because b starts null; the caller frees it.
BIGNUM *num(const char *hex) {
  BIGNUM *b = nullptr;
  BN_hex2bn(&b, hex);
  return b;
}

// Operands and scratch space for one curve. p, q, k, u and v are inputs fixed by the constructor,
// while r and w only receive results, so no iteration depends on the one before it.
struct Setup {
  BN_CTX *ctx = BN_CTX_new();
  EC_GROUP *g = nullptr;
  EC_POINT *p = nullptr, *q = nullptr, *r = nullptr;
  BIGNUM *k = BN_new(), *u = BN_new(), *v = BN_new(), *w = BN_new();
  // Room for five exponents and the -1 that ends the list, which both curves fill exactly: K-163
  // gives 163, 7, 6, 3, 0, -1.
  int poly[6] = {};
  explicit Setup(const CurveText &c) {
    BIGNUM *f = num(c.f), *a = num(c.a), *b = num(c.b), *x = num(c.gx), *y = num(c.gy),
           *n = num(c.n);
    g = EC_GROUP_new_curve_GF2m(f, a, b, ctx);
    EC_POINT *gen = EC_POINT_new(g);
    EC_POINT_set_affine_coordinates(g, gen, x, y, ctx);
    EC_GROUP_set_generator(g, gen, n, nullptr);
    // A random scalar below the group order, so k and the points derived from it change from run
    // to run.
    BN_rand_range(k, n);
    p = EC_POINT_new(g);
    q = EC_POINT_new(g);
    r = EC_POINT_new(g);
    // p is k times the generator and q is twice the generator, so Gf2mAdd adds two different
    // points and does not fall into the doubling case, barring a negligible chance.
    EC_POINT_mul(g, p, k, nullptr, nullptr, ctx);
    EC_POINT_dbl(g, q, gen, ctx);
    BN_GF2m_poly2arr(f, poly, 6);
    // Has to follow the multiplication that sets p: its affine coordinates serve as the two
    // operands of the field benchmarks.
    EC_POINT_get_affine_coordinates(g, p, u, v, ctx);
    EC_POINT_free(gen);
    for (BIGNUM *t : {f, a, b, x, y, n}) BN_free(t);
  }
};

// Both curves are built on the first call, whichever is asked for, and kept for the rest of the
// run. The const covers the pointers and not what they point to, so the benchmarks can still write
// to r and w.
const Setup &curve(int i) {
  static const Setup k163(kK163), b571(kB571);
  return i == 0 ? k163 : b571;
}

// One field operation: 0 the product, 1 its fixed-width form, 2 the
// square, 3 its fixed-width form.
int field_op(const Setup &s, int64_t op) {
  switch (op) {
    case 0:
      return BN_GF2m_mod_mul_arr(s.w, s.u, s.v, s.poly, s.ctx);
    case 1:
      return bn_gf2m_mod_mul_fixed_top(s.w, s.u, s.v, s.poly);
    case 2:
      return BN_GF2m_mod_sqr_arr(s.w, s.u, s.poly, s.ctx);
    default:
      return bn_gf2m_mod_sqr_fixed_top(s.w, s.u, s.poly);
  }
}
// The second argument picks the operation, and field_op's switch runs inside the timed loop,
// adding the same small dispatch to each of the four forms.
void Gf2mField(benchmark::State &state) {
  const Setup &s = curve(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(field_op(s, state.range(1)));
}
void Gf2mAdd(benchmark::State &state) {
  const Setup &s = curve(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(EC_POINT_add(s.g, s.r, s.p, s.q, s.ctx));
}
void Gf2mDbl(benchmark::State &state) {
  const Setup &s = curve(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(EC_POINT_dbl(s.g, s.r, s.p, s.ctx));
}
void Gf2mMulGenerator(benchmark::State &state) {
  const Setup &s = curve(static_cast<int>(state.range(0)));
  // EC_POINT_mul computes a multiple of the generator plus a multiple of a given point. The nulls
  // here leave out the second term; Gf2mMulPoint passes a null generator scalar to leave out the
  // first.
  for (auto _ : state)
    benchmark::DoNotOptimize(EC_POINT_mul(s.g, s.r, s.k, nullptr, nullptr, s.ctx));
}
void Gf2mMulPoint(benchmark::State &state) {
  const Setup &s = curve(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(EC_POINT_mul(s.g, s.r, nullptr, s.p, s.k, s.ctx));
}
void Gf2mDecodeCompressed(benchmark::State &state) {
  const Setup &s = curve(static_cast<int>(state.range(0)));
  // With a null buffer the call only returns the length needed: one form byte and the x
  // coordinate, so 1 + 21 = 22 bytes for K-163 and 1 + 72 = 73 for B-571. The second call writes
  // the encoding.
  std::vector<unsigned char> enc(
      EC_POINT_point2oct(s.g, s.p, POINT_CONVERSION_COMPRESSED, nullptr, 0, s.ctx));
  EC_POINT_point2oct(s.g, s.p, POINT_CONVERSION_COMPRESSED, enc.data(), enc.size(), s.ctx);
  // Only decoding is timed. It has to recover y from x and one stored bit, which means solving a
  // quadratic equation in the field.
  for (auto _ : state)
    benchmark::DoNotOptimize(EC_POINT_oct2point(s.g, s.r, enc.data(), enc.size(), s.ctx));
}

// Argument 0 is K-163, 1 is B-571.
BENCHMARK(Gf2mField)->ArgsProduct({{0, 1}, {0, 1, 2, 3}})->ArgNames({"curve", "op"});
BENCHMARK(Gf2mAdd)->Arg(0)->Arg(1);
BENCHMARK(Gf2mDbl)->Arg(0)->Arg(1);
// These three work through a whole scalar or solve for a coordinate, so they are reported in
// microseconds and not in the default nanoseconds.
BENCHMARK(Gf2mMulGenerator)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(Gf2mMulPoint)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(Gf2mDecodeCompressed)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
