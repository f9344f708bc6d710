// Scalar multiplication on P-224, P-256, P-384 and P-521 beside Nettle (the
// odd word counts of P-224 and P-521 take their own Montgomery form in the
// ladder): the fixed-base and
// variable-base products of a secret scalar (the ladder), and the
// verification sum u1·G + u2·Q (the wNAF path, with and without the
// generator table; Nettle's figure is its whole ECDSA verification). Beneath
// them, one P-256 Montgomery product of the ladder's stack field, generic and
// in the prime's own form, and the square in that form, as a chain where
// each waits for the last.
#include <benchmark/benchmark.h>
#include <gmp.h>
#include <nettle/ecc-curve.h>
#include <nettle/ecc.h>
#include <nettle/ecdsa.h>
#include <nettle/knuth-lfib.h>

#include <cstdlib>
#include <string>

#include "crypto/ec/ec_local.h"
#include "include/internal/bignum.h"
#include "include/internal/cpuid.h"
#include "include/korvane/bn.h"
#include "include/korvane/ec.h"
#include "tests/support/nist_prime_curves.h"
#include "tests/support/x86_caps.h"
#if defined(__x86_64__)
#include "include/internal/x86_64/bn_mont_small_adx.h"
#include "include/internal/x86_64/ecp_ladder_ifma.h"
#endif

namespace {

struct CurveData {
  const qtest::PrimeCurveHex *hex;
  const struct ecc_curve *(*nettle)();
};

const CurveData kCurves[] = {
    {&qtest::kP256, nettle_get_secp_256r1},
    {&qtest::kP384, nettle_get_secp_384r1},
    {&qtest::kP224, nettle_get_secp_224r1},
    {&qtest::kP521, nettle_get_secp_521r1},
};
constexpr size_t kCurveCount = sizeof kCurves / sizeof kCurves[0];

BIGNUM *from_hex(const char *h) {
  BIGNUM *b = nullptr;
  BN_hex2bn(&b, h);
  return b;
}

// One curve's group with fixed scalars u1, u2 and a point Q = k·G; set up once.
struct Ours {
  EC_GROUP *group = nullptr, *tabled = nullptr;
  EC_POINT *q = nullptr, *r = nullptr;
  BIGNUM *u1 = nullptr, *u2 = nullptr;
  BN_CTX *ctx = BN_CTX_new();

  Ours(const CurveData &c, const EC_METHOD *meth) {
    const qtest::PrimeCurveHex &h = *c.hex;
    BIGNUM *p = from_hex(h.p), *a = from_hex(h.a), *b = from_hex(h.b), *x = from_hex(h.gx),
           *y = from_hex(h.gy), *n = from_hex(h.n);
    for (EC_GROUP **g : {&group, &tabled}) {
      *g = EC_GROUP_new(meth);
      EC_POINT *gen = EC_POINT_new(*g);
      if (!EC_GROUP_set_curve(*g, p, a, b, ctx) ||
          !EC_POINT_set_affine_coordinates(*g, gen, x, y, ctx) ||
          !EC_GROUP_set_generator(*g, gen, n, nullptr))
        std::abort();
      EC_POINT_free(gen);
    }
    if (!EC_GROUP_precompute_mult(tabled, ctx)) std::abort();
    u1 = BN_new();
    u2 = BN_new();
    BIGNUM *k = BN_new();
    BN_rand_range(u1, n);
    BN_rand_range(u2, n);
    BN_rand_range(k, n);
    q = EC_POINT_new(group);
    r = EC_POINT_new(group);
    if (!EC_POINT_mul(group, q, k, nullptr, nullptr, ctx)) std::abort();
    for (BIGNUM *v : {p, a, b, x, y, n, k}) BN_free(v);
  }
};

Ours &ours(size_t curve, bool mont) {
  static Ours *made[kCurveCount][2] = {};
  Ours *&o = made[curve][mont ? 1 : 0];
  if (o == nullptr) o = new Ours(kCurves[curve], mont ? EC_GFp_mont_method() : EC_GFp_nist_method());
  return *o;
}

// Nettle's side: a scalar, a point and a signature to verify.
struct Theirs {
  const struct ecc_curve *curve;
  struct ecc_scalar key;
  struct ecc_point pub, r;
  struct dsa_signature sig;
  uint8_t digest[66] = {0x5a};

  explicit Theirs(const CurveData &c) : curve(c.nettle()) {
    struct knuth_lfib_ctx rnd;
    knuth_lfib_init(&rnd, 17);
    ecc_scalar_init(&key, curve);
    ecc_point_init(&pub, curve);
    ecc_point_init(&r, curve);
    ecc_scalar_random(&key, &rnd, reinterpret_cast<nettle_random_func *>(knuth_lfib_random));
    ecc_point_mul_g(&pub, &key);
    dsa_signature_init(&sig);
    ecdsa_sign(&key, &rnd, reinterpret_cast<nettle_random_func *>(knuth_lfib_random),
               sizeof digest, digest, &sig);
  }
};

Theirs &theirs(size_t curve) {
  static Theirs *made[kCurveCount] = {};
  if (made[curve] == nullptr) made[curve] = new Theirs(kCurves[curve]);
  return *made[curve];
}

void register_all() {
  for (size_t ci = 0; ci < kCurveCount; ++ci) {
    const std::string name = kCurves[ci].hex->name;
    for (bool mont : {false, true}) {
      const std::string who = mont ? "/Quorix-mont" : "/Quorix-nist";
      benchmark::RegisterBenchmark(("FixedBase/" + name + who).c_str(), [ci, mont](benchmark::State &s) {
        Ours &o = ours(ci, mont);
        for (auto _ : s) benchmark::DoNotOptimize(EC_POINT_mul(o.group, o.r, o.u1, nullptr, nullptr, o.ctx));
      });
      benchmark::RegisterBenchmark(("VariableBase/" + name + who).c_str(), [ci, mont](benchmark::State &s) {
        Ours &o = ours(ci, mont);
        for (auto _ : s) benchmark::DoNotOptimize(EC_POINT_mul(o.group, o.r, nullptr, o.q, o.u1, o.ctx));
      });
      benchmark::RegisterBenchmark(("U1G+U2Q/" + name + who).c_str(), [ci, mont](benchmark::State &s) {
        Ours &o = ours(ci, mont);
        for (auto _ : s) benchmark::DoNotOptimize(EC_POINT_mul(o.group, o.r, o.u1, o.q, o.u2, o.ctx));
      });
      benchmark::RegisterBenchmark(("U1G+U2Q/" + name + who + "-table").c_str(), [ci, mont](benchmark::State &s) {
        Ours &o = ours(ci, mont);
        for (auto _ : s) benchmark::DoNotOptimize(EC_POINT_mul(o.tabled, o.r, o.u1, o.q, o.u2, o.ctx));
      });
    }
    benchmark::RegisterBenchmark(("FixedBase/" + name + "/Nettle").c_str(), [ci](benchmark::State &s) {
      Theirs &t = theirs(ci);
      for (auto _ : s) ecc_point_mul_g(&t.r, &t.key);
    });
    benchmark::RegisterBenchmark(("VariableBase/" + name + "/Nettle").c_str(), [ci](benchmark::State &s) {
      Theirs &t = theirs(ci);
      for (auto _ : s) ecc_point_mul(&t.r, &t.key, &t.pub);
    });
    benchmark::RegisterBenchmark(("U1G+U2Q/" + name + "/Nettle-ecdsa-verify").c_str(), [ci](benchmark::State &s) {
      Theirs &t = theirs(ci);
      for (auto _ : s) benchmark::DoNotOptimize(ecdsa_verify(&t.pub, sizeof t.digest, t.digest, &t.sig));
    });
  }
}

#if defined(KRVN_BN_LIMBS_ADX)
bool with_rows(benchmark::State &s) {
  krvn_cpuid_setup();
  if (krvn::bn::limbs::x86_path() != nullptr) return true;
  s.SkipWithError("no mulx/adx on this processor");
  return false;
}

// x = x·y / 2^256 mod p (or x·x), over and over, for p the P-256 prime.
// Form: 0 the generic product, 1 the prime's own, 2 its own square, 3 the
// generic square.
template <int Form>
void p256_product_chain(benchmark::State &s) {
  if (!with_rows(s)) return;
  const uint64_t p[4] = {0xffffffffffffffffu, 0x00000000ffffffffu, 0, 0xffffffff00000001u};
  uint64_t x[4] = {0x0123456789abcdefu, 0xfedcba9876543210u, 0x0f1e2d3c4b5a6978u, 0x7766554433221100u};
  const uint64_t y[4] = {0x6b17d1f2e12c4247u, 0xf8bce6e563a440f2u, 0x77037d812deb33a0u, 0xf4a13945d898c296u};
  for (auto _ : s) {
    if constexpr (Form == 3)
      krvn::bn::limbs::fixed::mont4_sqr_adx(x, x, p, 1);
    else if constexpr (Form == 2)
      krvn::bn::limbs::fixed::mont4_p256_sqr_adx(x, x, p);
    else if constexpr (Form == 1)
      krvn::bn::limbs::fixed::mont4_p256_adx(x, x, y, p);
    else
      krvn::bn::limbs::fixed::mont4_adx(x, x, y, p, 1);
    benchmark::DoNotOptimize(x);
  }
}

// Four independent chains: the product's throughput rather than its latency.
void p256_product_lanes(benchmark::State &s) {
  if (!with_rows(s)) return;
  const uint64_t p[4] = {0xffffffffffffffffu, 0x00000000ffffffffu, 0, 0xffffffff00000001u};
  uint64_t x[4][4] = {{0x0123456789abcdefu, 0xfedcba9876543210u, 0x0f1e2d3c4b5a6978u, 0x7766554433221100u},
                      {1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
  const uint64_t y[4] = {0x6b17d1f2e12c4247u, 0xf8bce6e563a440f2u, 0x77037d812deb33a0u, 0xf4a13945d898c296u};
  for (auto _ : s) {
    for (auto &v : x) krvn::bn::limbs::fixed::mont4_p256_adx(v, v, y, p);
    benchmark::DoNotOptimize(x);
  }
}
BENCHMARK(p256_product_lanes)->Name("FieldMul4Lanes/P-256/Quorix-p256-form");
BENCHMARK(p256_product_chain<0>)->Name("FieldMul/P-256/Quorix-mont4");
BENCHMARK(p256_product_chain<1>)->Name("FieldMul/P-256/Quorix-p256-form");
BENCHMARK(p256_product_chain<2>)->Name("FieldSqr/P-256/Quorix-p256-form");
BENCHMARK(p256_product_chain<3>)->Name("FieldSqr/P-256/Quorix-mont4");

// The same chain for p the P-384 prime: 0 the generic product, 1 the
// prime's own, 2 its own square, 3 the generic square.
template <int Form>
void p384_product_chain(benchmark::State &s) {
  if (!with_rows(s)) return;
  const uint64_t p[6] = {0x00000000ffffffffu, 0xffffffff00000000u, 0xfffffffffffffffeu,
                         0xffffffffffffffffu, 0xffffffffffffffffu, 0xffffffffffffffffu};
  uint64_t x[6] = {0x0123456789abcdefu, 0xfedcba9876543210u, 0x0f1e2d3c4b5a6978u,
                   0x7766554433221100u, 0x3a545e3872760ab7u, 0x2a1b0c9d8e7f6051u};
  const uint64_t y[6] = {0x3a545e3872760ab7u, 0x5502f25dbf55296cu, 0x59f741e082542a38u,
                         0x6e1d3b628ba79b98u, 0x8eb1c71ef320ad74u, 0xaa87ca22be8b0537u};
  for (auto _ : s) {
    if constexpr (Form == 3)
      krvn::bn::limbs::fixed::mont6_sqr_adx(x, x, p, 0x100000001u);
    else if constexpr (Form == 2)
      krvn::bn::limbs::fixed::mont6_p384_sqr_adx(x, x, p);
    else if constexpr (Form == 1)
      krvn::bn::limbs::fixed::mont6_p384_adx(x, x, y, p);
    else
      krvn::bn::limbs::fixed::mont6_adx(x, x, y, p, 0x100000001u);
    benchmark::DoNotOptimize(x);
  }
}
BENCHMARK(p384_product_chain<0>)->Name("FieldMul/P-384/Quorix-mont6");
BENCHMARK(p384_product_chain<1>)->Name("FieldMul/P-384/Quorix-p384-form");
BENCHMARK(p384_product_chain<2>)->Name("FieldSqr/P-384/Quorix-p384-form");
BENCHMARK(p384_product_chain<3>)->Name("FieldSqr/P-384/Quorix-mont6");
#endif

const int kRegistered = (register_all(), 0);


// The ladder's main loop alone over the driver's bits (P-256 257, P-384
// 385): the vector loop, the driver's one-call loop (which takes the vector
// loop where the processor has it), and the step slot called once a bit.
struct LadderStart {
  EC_GROUP *group = nullptr;
  EC_POINT *r = nullptr, *s = nullptr, *p = nullptr;
  BN_CTX *ctx = nullptr;
  int words = 0, bits = 0;
  BN_ULONG kw[13] = {};
  LadderStart(const qtest::PrimeCurveHex &c, int field_words) : words(field_words), bits(32 * field_words + 1) {
    ctx = BN_CTX_new();
    BIGNUM *bp = nullptr, *ba = nullptr, *bb = nullptr, *gx = nullptr, *gy = nullptr;
    BN_hex2bn(&bp, c.p);
    BN_hex2bn(&ba, c.a);
    BN_hex2bn(&bb, c.b);
    BN_hex2bn(&gx, c.gx);
    BN_hex2bn(&gy, c.gy);
    group = EC_GROUP_new(EC_GFp_mont_method());
    EC_GROUP_set_curve(group, bp, ba, bb, ctx);
    r = EC_POINT_new(group);
    s = EC_POINT_new(group);
    p = EC_POINT_new(group);
    EC_POINT_set_affine_coordinates(group, p, gx, gy, ctx);
    krvn_ec_GFp_simple_ladder_pre(group, r, s, p, ctx);
    for (BIGNUM *v : {r->X, r->Z, s->X, s->Z}) bn_expand_words(v, words);
    for (int i = 0; i < field_words; ++i) kw[i] = 0x9e3779b9u * static_cast<BN_ULONG>(i + 1);
    kw[field_words] = 1;
    for (BIGNUM *v : {bp, ba, bb, gx, gy}) BN_free(v);
  }
  void slot_loop() {
    BN_ULONG prev = 1;
    for (int i = bits - 1; i >= 0; --i) {
      const BN_ULONG bit = (kw[i / BN_BITS2] >> (i % BN_BITS2)) & 1u;
      BN_consttime_swap(bit ^ prev, r->X, s->X, words);
      BN_consttime_swap(bit ^ prev, r->Z, s->Z, words);
      krvn_ec_GFp_simple_ladder_step(group, r, s, p, ctx);
      prev = bit;
    }
    BN_consttime_swap(prev, r->X, s->X, words);
    BN_consttime_swap(prev, r->Z, s->Z, words);
  }
  static void words_of(uint64_t *out, const BIGNUM *v, int words) {
    BN_ULONG w[12];
    bn_copy_words(w, v, words);
    for (int i = 0; i < words / 2; ++i) out[i] = static_cast<uint64_t>(w[2 * i + 1]) << 32 | w[2 * i];
  }
};

LadderStart &ladder_start(int curve) {
  static LadderStart p256(qtest::kP256, 8), p384(qtest::kP384, 12);
  return curve == 256 ? p256 : p384;
}

template <int Curve>
void ladder_slot(benchmark::State &st) {
  LadderStart &l = ladder_start(Curve);
  for (auto _ : st) l.slot_loop();
}
BENCHMARK(ladder_slot<256>)->Name("Ladder/P-256/slot-steps");
BENCHMARK(ladder_slot<384>)->Name("Ladder/P-384/slot-steps");

// The loop the driver calls: on stack values, or the vector loop.
template <int Curve>
void ladder_stack(benchmark::State &st) {
  LadderStart &l = ladder_start(Curve);
  for (auto _ : st) benchmark::DoNotOptimize(krvn_ec_GFp_simple_ladder_loop(l.group, l.r, l.s, l.p, l.kw, l.bits));
}
BENCHMARK(ladder_stack<256>)->Name("Ladder/P-256/stack-loop");
BENCHMARK(ladder_stack<384>)->Name("Ladder/P-384/stack-loop");

#if defined(__x86_64__)
// The same loop in its mulx/adx form on a processor that would take the
// vector loop: the capability word without the vector bit for the run.
template <int Curve>
void ladder_stack_adx(benchmark::State &st) {
  krvn_cpuid_setup();
  LadderStart &l = ladder_start(Curve);
  const uint32_t caps = KRVN_G(KORVANE_x86cap);
  if ((caps & KRVN_X86_ADX) == 0) {
    st.SkipWithError("no mulx/adx on this processor");
    return;
  }
  const qtest::CapsScope scope(caps & ~KRVN_X86_IFMA);
  for (auto _ : st) benchmark::DoNotOptimize(krvn_ec_GFp_simple_ladder_loop(l.group, l.r, l.s, l.p, l.kw, l.bits));
}
BENCHMARK(ladder_stack_adx<256>)->Name("Ladder/P-256/stack-loop-adx");
BENCHMARK(ladder_stack_adx<384>)->Name("Ladder/P-384/stack-loop-adx");
#endif

#if defined(__x86_64__)
template <int Curve>
void ladder_ifma(benchmark::State &st) {
  krvn_cpuid_setup();
  if (!ec::ifma::available()) {
    st.SkipWithError("no AVX-512 IFMA on this processor");
    return;
  }
  LadderStart &l = ladder_start(Curve);
  uint64_t reg[4][6], x[6], b[6];
  const BIGNUM *in[6] = {l.r->X, l.r->Z, l.s->X, l.s->Z, l.p->X, l.group->b};
  uint64_t *to[6] = {reg[0], reg[1], reg[2], reg[3], x, b};
  for (int i = 0; i < 6; ++i) LadderStart::words_of(to[i], in[i], l.words);
  for (auto _ : st) {
    if constexpr (Curve == 256)
      ec::ifma::ladder_p256(reg[0], reg[1], reg[2], reg[3], x, b, l.kw, l.bits);
    else
      ec::ifma::ladder_p384(reg[0], reg[1], reg[2], reg[3], x, b, l.kw, l.bits);
    benchmark::DoNotOptimize(reg);
  }
}
BENCHMARK(ladder_ifma<256>)->Name("Ladder/P-256/ifma");
BENCHMARK(ladder_ifma<384>)->Name("Ladder/P-384/ifma");
#endif

}  // namespace
