// Run under Valgrind's memcheck: the straight-line word products of
// crypto/bn/bn_mont_words.h (the target's curve field products) on
// operands marked undefined, so that any branch or memory index they
// compute from them is reported. The primes and orders of P-192 to P-384
// reach every laid-out form: the generic product and square at each count
// served, and the P-256 and P-384 primes' own reductions. Results are
// marked defined before they are compared.
#include <cstdio>
#include <cstring>

#include "include/internal/bn_mont_words.h"
#include "include/internal/bignum.h"
#include "tests/support/nist_prime_curves.h"
#include "tests/support/secret_taint.h"

namespace {

namespace mw = krvn::bn::mont_words;

constexpr int kMaxWords = 12;

struct Modulus {
  uint32_t p[kMaxWords] = {};
  int n = 0;
  uint32_t n0 = 0;
};

Modulus modulus_of(const char *h) {
  BIGNUM *b = nullptr;
  BN_hex2bn(&b, h);
  Modulus m;
  m.n = bn_get_top(b);
  for (int i = 0; i < m.n; ++i) m.p[i] = bn_get_words(b)[i];
  BN_free(b);
  // -1/p mod 2^32 by Newton's iteration; each step doubles the good bits.
  uint32_t inv = m.p[0];
  for (int i = 0; i < 5; ++i) inv *= 2u - m.p[0] * inv;
  m.n0 = 0u - inv;
  return m;
}

// The product of two secret values below p, and the square of one (the
// same words from both orders and through the product of one array);
// 0 when they agree.
int run(const Modulus &m) {
  uint32_t a[kMaxWords], b[kMaxWords], ab[kMaxWords], ba[kMaxWords], aa[kMaxWords], sq[kMaxWords];
  // p's words with bits flipped and a smaller top word: below p, every
  // word in use.
  for (int i = 0; i < m.n; ++i) {
    a[i] = m.p[i] ^ (0x5a5a5a5au >> (i % 7));
    b[i] = m.p[i] ^ (0x0f0f0f0fu << (i % 5));
  }
  a[m.n - 1] = m.p[m.n - 1] >> 1;
  b[m.n - 1] = m.p[m.n - 1] >> 2;
  qtest::secret(a);
  qtest::secret(b);
  mw::mont_any(ab, a, b, m.p, m.n0, m.n);
  mw::mont_any(ba, b, a, m.p, m.n0, m.n);
  mw::mont_any(sq, a, a, m.p, m.n0, m.n);
  uint32_t a2[kMaxWords];
  std::memcpy(a2, a, sizeof a);
  mw::mont_any(aa, a, a2, m.p, m.n0, m.n);
  qtest::public_now(ab);
  qtest::public_now(ba);
  qtest::public_now(aa);
  qtest::public_now(sq);
  const size_t bytes = sizeof(uint32_t) * static_cast<size_t>(m.n);
  return (std::memcmp(ab, ba, bytes) != 0) + (std::memcmp(aa, sq, bytes) != 0);
}

}  // namespace

int main() {
  int failures = 0;
  for (const qtest::PrimeCurveHex *c : {&qtest::kP192, &qtest::kP224, &qtest::kP256, &qtest::kP384})
    for (const char *h : {c->p, c->n}) failures += run(modulus_of(h));
  if (failures != 0) std::fprintf(stderr, "%d products disagreed\n", failures);
  return failures != 0;
}
