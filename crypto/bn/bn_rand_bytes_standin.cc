// Weak stand-ins for the random front end's byte draws (see
// bn_rand_bytes_standin.h). There is only the one test generator so far, so
// the public and the private draw share it.
#include "crypto/bn/bn_rand_bytes_standin.h"

#include <climits>

#include "crypto/des/rand_standin.h"
#include "include/internal/per_opener.h"

namespace {

KRVN_GLOBAL(static, int, g_constant, -1);
KRVN_GLOBAL(static, uint32_t, g_draws, 0);

int draw(unsigned char *buf, size_t num) {
  ++KRVN_G(g_draws);
  if (KRVN_G(g_constant) >= 0) {
    for (size_t i = 0; i < num; ++i) buf[i] = static_cast<unsigned char>(KRVN_G(g_constant));
    return 1;
  }
  while (num > 0) {
    const int chunk = num > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(num);
    if (RAND_priv_bytes(buf, chunk) <= 0) return 0;
    buf += chunk;
    num -= static_cast<size_t>(chunk);
  }
  return 1;
}

}  // namespace

namespace krvn::rand_bytes_standin {

void set_constant(int byte) { KRVN_G(g_constant) = byte; }
void reset_draws() { KRVN_G(g_draws) = 0; }
uint32_t draws() { return KRVN_G(g_draws); }

}  // namespace krvn::rand_bytes_standin

extern "C" {

__attribute__((weak)) int RAND_bytes_ex(KRVN_LIB_CTX *, unsigned char *buf, size_t num,
                                        unsigned int) {
  return draw(buf, num);
}

__attribute__((weak)) int RAND_priv_bytes_ex(KRVN_LIB_CTX *, unsigned char *buf, size_t num,
                                             unsigned int) {
  return draw(buf, num);
}

}  // extern "C"
