// Run under Valgrind's memcheck: what the key managers and the DHKEM key
// derivation must do without a branch or memory index on a secret. The
// words of two private scalars are marked undefined before the EC manager
// matches them, and the input keying material before X25519 and X448 key
// pairs are derived from it; results are public and marked defined before
// the program looks at them.
#include <cstdio>

#include "include/internal/bignum.h"
#include "include/internal/ec_dhkem.h"
#include "include/internal/ecx.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/ec.h"
#include "providers/implementations/keymgmt/keymgmts.h"
#include "tests/support/core_table.h"
#include "tests/support/secret_taint.h"

namespace {

using MatchFn = int(const void *, const void *, int);
constexpr int kP256 = 415;

void mark(const BIGNUM *k, bool secret) {
  const size_t n = sizeof(BN_ULONG) * static_cast<size_t>(bn_get_top(k));
  if (secret)
    VALGRIND_MAKE_MEM_UNDEFINED(bn_get_words(k), n);
  else
    VALGRIND_MAKE_MEM_DEFINED(bn_get_words(k), n);
}

// Two keys of one scalar and one of another: the private comparison says
// equal and unequal without looking at the scalars' values.
int match_private_scalars() {
  auto *match = qtest::provider_fn<MatchFn>(krvn_ec_keymgmt_functions, KRVN_FUNC_KEYMGMT_MATCH);
  EC_KEY *a = EC_KEY_new_by_curve_name(kP256);
  EC_KEY *c = EC_KEY_new_by_curve_name(kP256);
  if (match == nullptr || a == nullptr || c == nullptr || !EC_KEY_generate_key(a) || !EC_KEY_generate_key(c))
    return 1;
  EC_KEY *b = EC_KEY_dup(a);
  if (b == nullptr) return 1;
  int failures = 0;
  for (EC_KEY *k : {a, b, c}) mark(EC_KEY_get0_private_scalar(k), true);
  int same = match(a, b, KRVN_KEYMGMT_SELECT_PRIVATE_KEY);
  int other = match(a, c, KRVN_KEYMGMT_SELECT_PRIVATE_KEY);
  qtest::public_now(same);
  qtest::public_now(other);
  for (EC_KEY *k : {a, b, c}) mark(EC_KEY_get0_private_scalar(k), false);
  failures += same != 1;
  failures += other != 0;
  EC_KEY_free(a);
  EC_KEY_free(b);
  EC_KEY_free(c);
  return failures;
}

int derive(ECX_KEY_TYPE type, size_t sklen) {
  ECX_KEY *key = krvn_ecx_key_new(nullptr, type, 0, nullptr);
  if (key == nullptr) return 1;
  unsigned char ikm[64], sk[56];
  for (size_t i = 0; i < sizeof ikm; ++i) ikm[i] = static_cast<unsigned char>(i * 37 + 11);
  qtest::secret(ikm);
  int ok = krvn_ecx_dhkem_derive_private(key, sk, ikm, sklen);
  qtest::public_now(ok);
  qtest::public_bytes(sk, sizeof sk);
  krvn_ecx_key_free(key);
  return ok != 1;
}

}  // namespace

int main() {
  int failures = match_private_scalars();
  failures += derive(ECX_KEY_TYPE_X25519, 32);
  failures += derive(ECX_KEY_TYPE_X448, 56);
  if (failures != 0) std::printf("%d operations failed\n", failures);
  return failures != 0;
}
