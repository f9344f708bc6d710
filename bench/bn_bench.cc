// Big-number arithmetic beside GMP's: products and squares, Montgomery
// exponentiation with a public and a full-size secret exponent (GMP's
// mpz_powm and its side-channel-silent mpz_powm_sec), modular inverses (ours
// for public and for flagged secret operands) and prime generation (GMP's
// nearest counterpart: mpz_nextprime from a random start). Both sides get
// the same operands; a modulus is odd with its top bit set, as RSA's are.
// Exponentiations build their Montgomery set-up on every call, as mpz_powm
// does.
//
// Comparable medians: pin the run to one core and repeat, e.g.
//   taskset -c 3 bench/bn_bench --benchmark_repetitions=5
//       --benchmark_report_aggregates_only=true
// and take each ratio from the same run. Ours draws its prime candidates
// at random, so the prime search's median moves with the draws more than
// the other figures do.
#include <benchmark/benchmark.h>
#include <gmp.h>

#include <cstdint>
#include <string>
#include <vector>

#include "include/korvane/bn.h"
#include "include/korvane/init.h"

namespace {

// The operands' words, from a fixed generator so every run sees the same.
class Words {
 public:
  explicit Words(uint64_t seed) : s_(seed) {}
  std::vector<unsigned char> bytes(int bits) {
    std::vector<unsigned char> out(static_cast<size_t>((bits + 7) / 8));
    for (auto &b : out) b = static_cast<unsigned char>(next() >> 56);
    out[0] |= 0x80;  // exactly `bits` bits when bits is a multiple of 8
    return out;
  }

 private:
  uint64_t next() {
    uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  uint64_t s_;
};

// One value on both sides.
struct Pair {
  BIGNUM *ours = BN_new();
  mpz_t gmp;
  Pair() { mpz_init(gmp); }
  ~Pair() {
    BN_free(ours);
    mpz_clear(gmp);
  }
  Pair(const Pair &) = delete;
  Pair &operator=(const Pair &) = delete;
  void set(const std::vector<unsigned char> &be) {
    BN_bin2bn(be.data(), static_cast<int>(be.size()), ours);
    mpz_import(gmp, be.size(), 1, 1, 1, 0, be.data());
  }
  void set_word(unsigned long w) {
    BN_set_word(ours, static_cast<BN_ULONG>(w));
    mpz_set_ui(gmp, w);
  }
};

struct Operands {
  Pair a, b, m, e;
  explicit Operands(int bits, bool secret_exponent = true) {
    Words w(0x5EED0000u + static_cast<uint64_t>(bits));
    a.set(w.bytes(bits));
    b.set(w.bytes(bits));
    auto mod = w.bytes(bits);
    mod.back() |= 1;
    m.set(mod);
    if (secret_exponent)
      e.set(w.bytes(bits));
    else
      e.set_word(65537);
    // The base below the modulus, as an exponentiation's input is.
    BN_CTX *ctx = BN_CTX_new();
    BN_nnmod(a.ours, a.ours, m.ours, ctx);
    mpz_mod(a.gmp, a.gmp, m.gmp);
    BN_CTX_free(ctx);
  }
  // The next base with an inverse modulo m.
  void make_invertible() {
    mpz_t t;
    mpz_init(t);
    while (mpz_invert(t, a.gmp, m.gmp) == 0) {
      mpz_add_ui(a.gmp, a.gmp, 1);
      BN_add_word(a.ours, 1);
    }
    mpz_clear(t);
  }
};

const int kProductBits[] = {256, 512, 1024, 2048, 4096};
const int kExpBits[] = {1024, 2048, 3072, 4096};

using Body = void (*)(benchmark::State &, int);

benchmark::internal::Benchmark *reg(const std::string &op, const std::string &who, int bits,
                                    Body body) {
  return benchmark::RegisterBenchmark((op + "/" + who + "/" + std::to_string(bits)).c_str(),
                                      [body, bits](benchmark::State &s) { body(s, bits); })
      ->Unit(benchmark::kMicrosecond);
}

// The timing loop of one of our operations, with its pool and result value.
template <class Op>
void time_ours(benchmark::State &s, Op op) {
  // The toolkit's set-up, which an application's first calls bring about,
  // picks the processor's code paths; the number routines alone do not.
  KORVANE_init_crypto(0, nullptr);
  BN_CTX *ctx = BN_CTX_new();
  BIGNUM *r = BN_new();
  for (auto _ : s) benchmark::DoNotOptimize(op(r, ctx));
  BN_free(r);
  BN_CTX_free(ctx);
}

// The same for GMP's, whose functions mostly return nothing.
template <class Op>
void time_gmp(benchmark::State &s, Op op) {
  mpz_t r;
  mpz_init(r);
  for (auto _ : s) {
    op(r);
    benchmark::ClobberMemory();
  }
  mpz_clear(r);
}

void mul_ours(benchmark::State &s, int bits) {
  Operands o(bits);
  time_ours(s, [&](BIGNUM *r, BN_CTX *ctx) { return BN_mul(r, o.a.ours, o.b.ours, ctx); });
}
void mul_gmp(benchmark::State &s, int bits) {
  Operands o(bits);
  time_gmp(s, [&](mpz_ptr r) { mpz_mul(r, o.a.gmp, o.b.gmp); });
}
void sqr_ours(benchmark::State &s, int bits) {
  Operands o(bits);
  time_ours(s, [&](BIGNUM *r, BN_CTX *ctx) { return BN_sqr(r, o.a.ours, ctx); });
}
void sqr_gmp(benchmark::State &s, int bits) {
  Operands o(bits);
  // GMP squares when both operands are the same.
  time_gmp(s, [&](mpz_ptr r) { mpz_mul(r, o.a.gmp, o.a.gmp); });
}

// The Montgomery product at the curve field sizes, the ladders' inner
// step. GMP has no public Montgomery product: its nearest counterpart is
// the product and the division's remainder.
template <bool Square>
void mont_ours(benchmark::State &s, int bits) {
  Operands o(bits);
  BN_CTX *ctx = BN_CTX_new();
  BN_MONT_CTX *mont = BN_MONT_CTX_new();
  BN_MONT_CTX_set(mont, o.m.ours, ctx);
  BIGNUM *am = BN_new(), *bm = BN_new();
  BN_to_montgomery(am, o.a.ours, mont, ctx);
  BN_nnmod(bm, o.b.ours, o.m.ours, ctx);
  BN_to_montgomery(bm, bm, mont, ctx);
  const BIGNUM *other = Square ? am : bm;
  time_ours(s, [&](BIGNUM *r, BN_CTX *c) { return BN_mod_mul_montgomery(r, am, other, mont, c); });
  BN_free(bm);
  BN_free(am);
  BN_MONT_CTX_free(mont);
  BN_CTX_free(ctx);
}
template <bool Square>
void mont_gmp(benchmark::State &s, int bits) {
  Operands o(bits);
  mpz_mod(o.b.gmp, o.b.gmp, o.m.gmp);
  mpz_srcptr other = Square ? o.a.gmp : o.b.gmp;
  time_gmp(s, [&](mpz_ptr r) {
    mpz_mul(r, o.a.gmp, other);
    mpz_tdiv_r(r, r, o.m.gmp);
  });
}

template <bool Secret, bool ConstTime>
void exp_ours(benchmark::State &s, int bits) {
  Operands o(bits, Secret);
  time_ours(s, [&](BIGNUM *r, BN_CTX *ctx) {
    return ConstTime ? BN_mod_exp_mont_consttime(r, o.a.ours, o.e.ours, o.m.ours, ctx, nullptr)
                     : BN_mod_exp_mont(r, o.a.ours, o.e.ours, o.m.ours, ctx, nullptr);
  });
}
template <bool Secret, bool ConstTime>
void exp_gmp(benchmark::State &s, int bits) {
  Operands o(bits, Secret);
  time_gmp(s, [&](mpz_ptr r) {
    if (ConstTime)
      mpz_powm_sec(r, o.a.gmp, o.e.gmp, o.m.gmp);
    else
      mpz_powm(r, o.a.gmp, o.e.gmp, o.m.gmp);
  });
}

template <bool Secret>
void inv_ours(benchmark::State &s, int bits) {
  Operands o(bits);
  o.make_invertible();
  // A secret operand takes the fixed-width inverse.
  if (Secret) BN_set_flags(o.a.ours, BN_FLG_CONSTTIME);
  time_ours(s, [&](BIGNUM *r, BN_CTX *ctx) { return BN_mod_inverse(r, o.a.ours, o.m.ours, ctx); });
}
void inv_gmp(benchmark::State &s, int bits) {
  Operands o(bits);
  o.make_invertible();
  time_gmp(s, [&](mpz_ptr r) { benchmark::DoNotOptimize(mpz_invert(r, o.a.gmp, o.m.gmp)); });
}

// Each round starts afresh: ours draws its own candidates, GMP gets a new
// random start of the same length.
void prime_ours(benchmark::State &s, int bits) {
  time_ours(s, [bits](BIGNUM *r, BN_CTX *ctx) {
    return BN_generate_prime_ex2(r, bits, 0, nullptr, nullptr, nullptr, ctx);
  });
}
void prime_gmp(benchmark::State &s, int bits) {
  Words w(0x5EED);
  Pair start;
  mpz_t r;
  mpz_init(r);
  for (auto _ : s) {
    s.PauseTiming();
    start.set(w.bytes(bits));
    s.ResumeTiming();
    mpz_nextprime(r, start.gmp);
    benchmark::ClobberMemory();
  }
  mpz_clear(r);
}

void register_all() {
  for (int bits : kProductBits) {
    reg("BN_mul", "ours", bits, mul_ours);
    reg("BN_mul", "gmp", bits, mul_gmp);
  }
  for (int bits : kProductBits) {
    reg("BN_sqr", "ours", bits, sqr_ours);
    reg("BN_sqr", "gmp", bits, sqr_gmp);
  }
  for (int bits : {192, 256, 384, 512}) {
    reg("mont_mul", "ours", bits, mont_ours<false>)->Unit(benchmark::kNanosecond);
    reg("mont_mul", "gmp_mulmod", bits, mont_gmp<false>)->Unit(benchmark::kNanosecond);
    reg("mont_sqr", "ours", bits, mont_ours<true>)->Unit(benchmark::kNanosecond);
    reg("mont_sqr", "gmp_mulmod", bits, mont_gmp<true>)->Unit(benchmark::kNanosecond);
  }
  for (int bits : kExpBits) {
    reg("mod_exp_e65537", "ours", bits, exp_ours<false, false>);
    reg("mod_exp_e65537", "gmp", bits, exp_gmp<false, false>);
  }
  for (int bits : kExpBits) {
    reg("mod_exp_secret", "ours", bits, exp_ours<true, false>);
    reg("mod_exp_secret", "gmp", bits, exp_gmp<true, false>);
    reg("mod_exp_consttime", "ours", bits, exp_ours<true, true>);
    reg("mod_exp_consttime", "gmp_sec", bits, exp_gmp<true, true>);
  }
  for (int bits : {256, 1024, 2048, 4096}) {
    reg("mod_inverse", "ours", bits, inv_ours<false>);
    reg("mod_inverse", "ours_consttime", bits, inv_ours<true>);
    reg("mod_inverse", "gmp", bits, inv_gmp);
  }
  // One search takes long and varies with the start: a fixed count of them
  // averages over starts.
  reg("prime_1024", "ours", 1024, prime_ours)->Iterations(24)->Unit(benchmark::kMillisecond);
  reg("prime_1024", "gmp_nextprime", 1024, prime_gmp)->Iterations(24)->Unit(benchmark::kMillisecond);
}

[[maybe_unused]] const int registered = (register_all(), 0);

}  // namespace
