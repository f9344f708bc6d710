// The SRP premaster secrets beside the same arithmetic in GMP: the server's
// (A v^u)^b and the client's (B - k g^x)^(a + u x), with GMP's
// side-channel-silent mpz_powm_sec for the secret exponents, as ours runs
// them in constant time. Ours also hashes k (the client) and builds its
// Montgomery set-up on every call; the GMP side is given k.
#include <benchmark/benchmark.h>
#include <gmp.h>

#include <cstdint>
#include <vector>

#include "include/korvane/bn.h"
#include "include/korvane/srp.h"

namespace {

struct Mpz {
  Mpz() { mpz_init(z); }
  explicit Mpz(const BIGNUM *a) {
    mpz_init(z);
    std::vector<unsigned char> b(static_cast<size_t>(BN_num_bytes(a)));
    BN_bn2bin(a, b.data());
    mpz_import(z, b.size(), 1, 1, 1, 0, b.data());
  }
  ~Mpz() { mpz_clear(z); }
  Mpz(const Mpz &) = delete;
  Mpz &operator=(const Mpz &) = delete;
  mpz_t z;
};

BIGNUM *fixed(int bytes, unsigned char seed) {
  std::vector<unsigned char> b(static_cast<size_t>(bytes));
  for (size_t i = 0; i < b.size(); i++) b[i] = static_cast<unsigned char>(seed + i * 37);
  b[0] |= 0x80;
  return BN_bin2bn(b.data(), bytes, nullptr);
}

// One exchange's values in the group `id`, as in RFC 5054: 256-bit secrets.
struct Exchange {
  explicit Exchange(const char *id) : gN(SRP_get_default_gN(id)) {
    s = fixed(16, 1);
    a = fixed(32, 2);
    b = fixed(32, 3);
    SRP_create_verifier_BN("alice", "password", &s, &v, gN->N, gN->g);
    x = SRP_Calc_x(s, "alice", "password");
    A = SRP_Calc_A(a, gN->N, gN->g);
    B = SRP_Calc_B(b, gN->N, gN->g, v);
    u = SRP_Calc_u(A, B, gN->N);
    // k = (B - g^b) / v: B with b = 0 and v = 1 is 1 + k.
    BIGNUM *zero = BN_new(), *one = BN_new();
    BN_zero(zero);
    BN_one(one);
    k = SRP_Calc_B(zero, gN->N, gN->g, one);
    BN_sub_word(k, 1);
    BN_free(zero);
    BN_free(one);
  }
  ~Exchange() {
    for (BIGNUM *n : {s, a, b, v, x, A, B, u, k}) BN_free(n);
  }
  const SRP_gN *gN;
  BIGNUM *s = nullptr, *a = nullptr, *b = nullptr, *v = nullptr, *x = nullptr, *A = nullptr,
         *B = nullptr, *u = nullptr, *k = nullptr;
};

void BM_ServerKey_Ours(benchmark::State &state, const char *id) {
  Exchange e(id);
  for (auto _ : state) {
    BIGNUM *S = SRP_Calc_server_key(e.A, e.v, e.u, e.b, e.gN->N);
    benchmark::DoNotOptimize(S);
    BN_clear_free(S);
  }
}

void BM_ServerKey_Gmp(benchmark::State &state, const char *id) {
  Exchange e(id);
  Mpz N(e.gN->N), A(e.A), v(e.v), u(e.u), b(e.b), t, S;
  for (auto _ : state) {
    mpz_powm(t.z, v.z, u.z, N.z);
    mpz_mul(t.z, t.z, A.z);
    mpz_mod(t.z, t.z, N.z);
    mpz_powm_sec(S.z, t.z, b.z, N.z);
    benchmark::DoNotOptimize(S.z);
  }
}

void BM_ClientKey_Ours(benchmark::State &state, const char *id) {
  Exchange e(id);
  for (auto _ : state) {
    BIGNUM *S = SRP_Calc_client_key(e.gN->N, e.B, e.gN->g, e.x, e.a, e.u);
    benchmark::DoNotOptimize(S);
    BN_clear_free(S);
  }
}

void BM_ClientKey_Gmp(benchmark::State &state, const char *id) {
  Exchange e(id);
  Mpz N(e.gN->N), B(e.B), g(e.gN->g), x(e.x), a(e.a), u(e.u), k(e.k), t, ex, S;
  for (auto _ : state) {
    mpz_powm_sec(t.z, g.z, x.z, N.z);
    mpz_mul(t.z, t.z, k.z);
    mpz_sub(t.z, B.z, t.z);
    mpz_mod(t.z, t.z, N.z);
    mpz_mul(ex.z, u.z, x.z);
    mpz_add(ex.z, ex.z, a.z);
    mpz_powm_sec(S.z, t.z, ex.z, N.z);
    benchmark::DoNotOptimize(S.z);
  }
}

BENCHMARK_CAPTURE(BM_ServerKey_Ours, 2048, "2048")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ServerKey_Gmp, 2048, "2048")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ClientKey_Ours, 2048, "2048")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ClientKey_Gmp, 2048, "2048")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ServerKey_Ours, 4096, "4096")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ServerKey_Gmp, 4096, "4096")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ClientKey_Ours, 4096, "4096")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ClientKey_Gmp, 4096, "4096")->Unit(benchmark::kMicrosecond);

}  // namespace
