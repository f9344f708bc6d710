// Run under Valgrind's memcheck: the inverse steps of RSA key generation
// with the primes and the values derived from them marked undefined, each
// by the call and with the flags the generators use: the coprimality of
// p - 1 and e (the standards-track prime search), (p - 1)^-1 mod e (the
// multi-prime generator's test of a candidate), d = e^-1 modulo lambda and
// modulo phi, and q^-1 mod p. Any branch or address that follows the secrets
// is reported. Results are marked defined and compared with the fixture key
// and with the plain inverse.
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "include/korvane/bn.h"
#include "support/kat_file.h"
#include "support/bn_secret_taint.h"
#include "support/secret_taint.h"

namespace {

BIGNUM *from_hex(const std::string &h) {
  BIGNUM *a = nullptr;
  BN_hex2bn(&a, h.c_str());
  return a;
}

BIGNUM *secret_new() {
  BIGNUM *a = BN_new();
  BN_set_flags(a, BN_FLG_CONSTTIME);
  return a;
}

int agree(const char *what, bool ok, const BIGNUM *got, const BIGNUM *want) {
  if (got != nullptr) qtest::public_number(got);
  if (ok && (want == nullptr || BN_cmp(got, want) == 0)) return 0;
  std::fprintf(stderr, "%s: wrong result\n", what);
  return 1;
}

}  // namespace

int main() {
  const std::vector<qtest::KatCase> keys = qtest::read_kat(std::string(QUORIX_VECTORS_DIR) + "/rsa/keys.txt");
  const qtest::KatCase *key = nullptr;
  for (const qtest::KatCase &k : keys)
    if (k["Name"] == "two-prime 2048") key = &k;
  if (key == nullptr) return 2;
  BN_CTX *ctx = BN_CTX_new();
  BIGNUM *p = from_hex((*key)["P"]), *q = from_hex((*key)["Q"]), *e = from_hex((*key)["E"]);
  BIGNUM *iqmp_want = from_hex((*key)["QInv"]);
  // The values derived from the primes, as the generators derive them,
  // and the plain inverses to hold the results against.
  BIGNUM *p1 = secret_new(), *q1 = secret_new(), *phi = secret_new(), *lambda = secret_new(), *g = BN_new();
  BN_sub(p1, p, BN_value_one());
  BN_sub(q1, q, BN_value_one());
  BN_mul(phi, p1, q1, ctx);
  BN_gcd(g, p1, q1, ctx);
  BN_div(lambda, nullptr, phi, g, ctx);
  BIGNUM *d_lambda = BN_mod_inverse(nullptr, e, lambda, ctx), *d_phi = BN_mod_inverse(nullptr, e, phi, ctx);
  BIGNUM *r1_want = BN_mod_inverse(nullptr, p1, e, ctx);
  BN_set_flags(p, BN_FLG_CONSTTIME);
  BN_set_flags(q, BN_FLG_CONSTTIME);
  for (const BIGNUM *s : {p, q, p1, q1, phi, lambda}) qtest::secret_number(s);

  int failures = 0;
  int coprime = BN_are_coprime(p1, e, ctx);
  qtest::public_now(coprime);
  failures += agree("coprimality of p - 1 and e", coprime == 1, nullptr, nullptr);
  BIGNUM *r1 = secret_new(), *d = secret_new(), *iqmp = secret_new();
  failures += agree("(p - 1)^-1 mod e", BN_mod_inverse(r1, p1, e, ctx) != nullptr, r1, r1_want);
  failures += agree("e^-1 mod lambda", BN_mod_inverse(d, e, lambda, ctx) != nullptr, d, d_lambda);
  failures += agree("e^-1 mod phi", BN_mod_inverse(d, e, phi, ctx) != nullptr, d, d_phi);
  failures += agree("q^-1 mod p", BN_mod_inverse(iqmp, q, p, ctx) != nullptr, iqmp, iqmp_want);

  for (BIGNUM *s : {p, q, p1, q1, phi, lambda}) qtest::public_number(s);
  for (BIGNUM *x : {p, q, e, iqmp_want, p1, q1, phi, lambda, g, d_lambda, d_phi, r1_want, r1, d, iqmp})
    BN_clear_free(x);
  BN_CTX_free(ctx);
  std::printf("%s\n", failures == 0 ? "taint run: every inverse agreed" : "taint run: inverses failed");
  return failures == 0 ? 0 : 1;
}
