// The random front end's byte draws that random values ask for. Until that
// front end exists both are served by weak stand-ins over the test
// generator (crypto/des/rand_standin.h), so the front end's own definitions
// replace them without further change.
#ifndef QUORIX_CRYPTO_BN_BN_RAND_BYTES_STANDIN_H
#define QUORIX_CRYPTO_BN_BN_RAND_BYTES_STANDIN_H

#include <cstddef>
#include <cstdint>

#include "include/korvane/types.h"

extern "C" {
int RAND_bytes_ex(KRVN_LIB_CTX *ctx, unsigned char *buf, size_t num, unsigned int strength);
int RAND_priv_bytes_ex(KRVN_LIB_CTX *ctx, unsigned char *buf, size_t num,
                       unsigned int strength);
}

namespace krvn::rand_bytes_standin {

// Test controls: make every drawn byte the given value (-1 returns to the
// generator), and count the draws since the last reset.
void set_constant(int byte);
void reset_draws();
uint32_t draws();

}  // namespace krvn::rand_bytes_standin

#endif
