// X25519 and Ed25519 (plain, ctx and ph, by the raw call and through a key
// record) under memcheck with their secrets marked.
#include <cstddef>
#include <cstdint>

#include "include/internal/curve25519.h"
#include "include/internal/ecx.h"
#include "tests/support/ecx_taint.h"

namespace {

using qtest::public_bytes;
using qtest::public_now;

int sign_all(uint8_t *sig, const uint8_t *msg, size_t msg_len, const uint8_t *pub, const uint8_t *seed) {
  const uint8_t context[] = {'c', 't', 'x'};
  const struct {
    int dom2flag, phflag, csflag;
    size_t context_len;
  } variants[] = {{0, 0, 0, 0}, {1, 0, 1, sizeof context}, {1, 1, 0, 0}};
  int failures = 0;
  // The raw call checks the pair; a record holds a pair it derived.
  ECX_KEY *key = krvn_ecx_key_op(nullptr, seed, 32, ECX_NID_ED25519, KEY_OP_PRIVATE, nullptr, nullptr);
  failures += key == nullptr;
  for (const auto &v : variants) {
    int r = krvn_ed25519_sign(sig, msg, msg_len, pub, seed, v.dom2flag, v.phflag, v.csflag, context, v.context_len,
                              nullptr, nullptr);
    public_now(r);
    public_bytes(sig, 64);
    failures += r != 1;
    if (key != nullptr) {
      r = krvn_ecx_ed25519_sign(key, sig, msg, msg_len, v.dom2flag, v.phflag, v.csflag, context, v.context_len);
      public_now(r);
      public_bytes(sig, 64);
      failures += r != 1;
    }
    failures += krvn_ed25519_verify(msg, msg_len, sig, pub, v.dom2flag, v.phflag, v.csflag, context, v.context_len,
                                    nullptr, nullptr) != 1;
  }
  krvn_ecx_key_free(key);
  return failures;
}

}  // namespace

int main() {
  return qtest::ecx_taint_run<32, 32, 64, 9, krvn_x25519, krvn_x25519_public_from_private,
                              krvn_ed25519_public_from_private, sign_all>();
}
