// X448 and Ed448 (plain and ph) under memcheck with their secrets marked.
#include <cstddef>
#include <cstdint>

#include "include/internal/curve448.h"
#include "tests/support/ecx_taint.h"

namespace {

// Signs and verifies one message with ph 0 and then 1, counting each call that does not return 1,
// so 0 means success and 4 is the maximum. The result and signature go through public_now and
// public_bytes before the comparison and the verification use them.
int sign_all(uint8_t *sig, const uint8_t *msg, size_t msg_len, const uint8_t *pub, const uint8_t *seed) {
  const uint8_t context[] = {'c', 't', 'x'};
  int failures = 0;
  for (uint8_t ph = 0; ph < 2; ph++) {
    int r = krvn_ed448_sign(nullptr, sig, msg, msg_len, pub, seed, context, sizeof context, ph, nullptr);
    qtest::public_now(r);
    qtest::public_bytes(sig, 114);
    failures += r != 1;
    failures += krvn_ed448_verify(nullptr, msg, msg_len, sig, pub, context, sizeof context, ph, nullptr) != 1;
  }
  return failures;
}

}  // namespace

int main() {
  return qtest::ecx_taint_run<56, 57, 114, 5, krvn_x448, krvn_x448_public_from_private, krvn_ed448_public_from_private,
                              sign_all>();
}
