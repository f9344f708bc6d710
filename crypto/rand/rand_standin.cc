// The one test generator behind the random front end's draws (see
// rand_standin.h).
#include "crypto/rand/rand_standin.h"

#include "runtime/runtime.h"

namespace {

// Serves the private and context-taking draws from one deterministic 64-bit sequence, so the same
// seed replays the same bytes. The entry points all end in draw, which counts the call, then
// applies an armed failure, then a constant byte, and only otherwise advances the sequence.
// Library context and strength have no effect.
KRVN_GLOBAL(static, uint64_t, g_state, 0x243F6A8885A308D3u);
KRVN_GLOBAL(static, int, g_fail_in, 0);
KRVN_GLOBAL(static, int, g_constant, -1);
KRVN_GLOBAL(static, uint32_t, g_draws, 0);

uint64_t next() {
  uint64_t z = (KRVN_G(g_state) += 0x9E3779B97F4A7C15u);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
  return z ^ (z >> 31);
}

// One draw of any length: counted, failed when armed, constant when asked.
int draw(unsigned char *buf, size_t num) {
  ++KRVN_G(g_draws);
  int &fail_in = KRVN_G(g_fail_in);
  // After fail_call(3) two draws succeed and the third brings the count to 0 and fails, which also
  // disarms it. The failed draw is counted but leaves buffer and sequence untouched.
  if (fail_in > 0 && --fail_in == 0) return 0;
  if (KRVN_G(g_constant) >= 0) {
    for (size_t i = 0; i < num; ++i) buf[i] = static_cast<unsigned char>(KRVN_G(g_constant));
    return 1;
  }
  // Each started group of eight bytes costs a whole word, low byte first: ten bytes use two words
  // and drop six bytes.
  for (size_t i = 0; i < num; i += 8) {
    const uint64_t r = next();
    for (size_t j = 0; j < 8 && i + j < num; ++j)
      buf[i + j] = static_cast<unsigned char>(r >> (8 * j));
  }
  return 1;
}

}  // namespace

namespace krvn::rand_standin {

void reseed(uint64_t seed) { KRVN_G(g_state) = seed; }
void fail_call(int n) { KRVN_G(g_fail_in) = n; }
void set_constant(int byte) { KRVN_G(g_constant) = byte; }
void reset_draws() { KRVN_G(g_draws) = 0; }
uint32_t draws() { return KRVN_G(g_draws); }

}  // namespace krvn::rand_standin

extern "C" {

__attribute__((weak)) int RAND_priv_bytes(unsigned char *buf, int num) {
  if (num < 0) return 0;
  return draw(buf, static_cast<size_t>(num));
}

__attribute__((weak)) int RAND_bytes_ex(KRVN_LIB_CTX *, unsigned char *buf, size_t num,
                                        unsigned int) {
  return draw(buf, num);
}

__attribute__((weak)) int RAND_priv_bytes_ex(KRVN_LIB_CTX *, unsigned char *buf, size_t num,
                                             unsigned int) {
  return draw(buf, num);
}

}  // extern "C"
