// Run under Valgrind's memcheck: the secret bytes are marked undefined, so
// any branch or memory index that depends on them is reported. The
// outputs are public and marked defined before the harness looks at them.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "include/internal/curve448.h"
#include "tests/support/secret_taint.h"

using qtest::public_now;
using qtest::secret;

int main() {
  uint8_t k[56], seed[57], u[56] = {5}, out[56], pub[57], sig[114];
  const uint8_t msg[] = "a message of no importance";
  for (size_t i = 0; i < sizeof k; i++) k[i] = static_cast<uint8_t>(i * 29 + 7);
  for (size_t i = 0; i < sizeof seed; i++) seed[i] = static_cast<uint8_t>(i * 13 + 1);
  int failures = 0;

  secret(k);
  int r = krvn_x448(out, k, u);
  public_now(r);
  public_now(out);
  failures += r != 1;
  krvn_x448_public_from_private(out, k);
  public_now(out);

  secret(seed);
  r = krvn_ed448_public_from_private(nullptr, pub, seed, nullptr);
  public_now(r);
  public_now(pub);
  failures += r != 1;
  const uint8_t context[] = {'c', 't', 'x'};
  for (uint8_t ph = 0; ph < 2; ph++) {
    r = krvn_ed448_sign(nullptr, sig, msg, sizeof msg, pub, seed, context, sizeof context, ph, nullptr);
    public_now(r);
    public_now(sig);
    failures += r != 1;
    failures += krvn_ed448_verify(nullptr, msg, sizeof msg, sig, pub, context, sizeof context, ph, nullptr) != 1;
  }
  if (failures != 0) std::fprintf(stderr, "%d operations failed\n", failures);
  return failures != 0;
}
