// Test generator behind RAND_priv_bytes (see rand_standin.h). Not a source
// of secrets: it only gives the callers of the private generator something
// deterministic to run against until the front end arrives.
#include "crypto/des/rand_standin.h"

#include "include/internal/per_opener.h"

namespace {

KRVN_GLOBAL(static, uint64_t, g_state, 0x243F6A8885A308D3u);
KRVN_GLOBAL(static, int, g_fail_in, 0);

uint64_t next() {
  uint64_t z = (KRVN_G(g_state) += 0x9E3779B97F4A7C15u);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
  return z ^ (z >> 31);
}

}  // namespace

namespace krvn::rand_standin {

void reseed(uint64_t seed) { KRVN_G(g_state) = seed; }
void fail_call(int n) { KRVN_G(g_fail_in) = n; }

}  // namespace krvn::rand_standin

extern "C" __attribute__((weak)) int RAND_priv_bytes(unsigned char *buf, int num) {
  if (num < 0) return 0;
  int &fail_in = KRVN_G(g_fail_in);
  if (fail_in > 0 && --fail_in == 0) return 0;
  for (int i = 0; i < num; i += 8) {
    uint64_t r = next();
    for (int j = 0; j < 8 && i + j < num; ++j) buf[i + j] = static_cast<unsigned char>(r >> (8 * j));
  }
  return 1;
}
