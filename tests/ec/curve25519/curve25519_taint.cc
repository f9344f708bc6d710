// Run under Valgrind's memcheck: the private keys are marked undefined, so
// any branch or memory index that depends on them is reported. Results are
// public and marked defined before the harness looks at them.
#include <cstdint>
#include <cstdio>

#include "include/internal/curve25519.h"
#include "include/internal/ecx.h"
#include "tests/support/secret_taint.h"

using qtest::public_now;
using qtest::secret;

int main() {
  uint8_t k[32], seed[32], u[32] = {9}, out[32], pub[32], sig[64];
  const uint8_t msg[] = "a message of no importance";
  for (size_t i = 0; i < sizeof k; i++) k[i] = static_cast<uint8_t>(i * 29 + 7);
  for (size_t i = 0; i < sizeof seed; i++) seed[i] = static_cast<uint8_t>(i * 13 + 1);
  int failures = 0;

  secret(k);
  int r = krvn_x25519(out, k, u);
  public_now(r);
  public_now(out);
  failures += r != 1;
  krvn_x25519_public_from_private(out, k);
  public_now(out);

  secret(seed);
  r = krvn_ed25519_public_from_private(nullptr, pub, seed, nullptr);
  public_now(r);
  public_now(pub);
  failures += r != 1;
  // Ed25519, Ed25519ctx and Ed25519ph.
  const uint8_t context[] = {'c', 't', 'x'};
  const struct {
    int dom2flag, phflag, csflag;
    size_t context_len;
  } variants[] = {{0, 0, 0, 0}, {1, 0, 1, sizeof context}, {1, 1, 0, 0}};
  // The raw call checks the pair; a record holds a pair it derived.
  ECX_KEY *key = krvn_ecx_key_op(nullptr, seed, sizeof seed, ECX_NID_ED25519, KEY_OP_PRIVATE, nullptr, nullptr);
  failures += key == nullptr;
  for (const auto &v : variants) {
    r = krvn_ed25519_sign(sig, msg, sizeof msg, pub, seed, v.dom2flag, v.phflag, v.csflag, context, v.context_len,
                          nullptr, nullptr);
    public_now(r);
    public_now(sig);
    failures += r != 1;
    if (key != nullptr) {
      r = krvn_ecx_ed25519_sign(key, sig, msg, sizeof msg, v.dom2flag, v.phflag, v.csflag, context, v.context_len);
      public_now(r);
      public_now(sig);
      failures += r != 1;
    }
    failures += krvn_ed25519_verify(msg, sizeof msg, sig, pub, v.dom2flag, v.phflag, v.csflag, context,
                                    v.context_len, nullptr, nullptr) != 1;
  }
  krvn_ecx_key_free(key);
  if (failures != 0) std::fprintf(stderr, "%d operations failed\n", failures);
  return failures != 0;
}
