// Until the random front end exists, its byte draws are served by one test
// generator: a SplitMix64 sequence per opener. Not a source of secrets. The
// definitions are weak, so the front end's own replace them without further
// change, and this file goes with the stand-in.
#ifndef QUORIX_CRYPTO_RAND_RAND_STANDIN_H
#define QUORIX_CRYPTO_RAND_RAND_STANDIN_H

#include <cstddef>
#include <cstdint>

#include "include/korvane/types.h"

extern "C" {
int RAND_priv_bytes(unsigned char *buf, int num);
int RAND_bytes_ex(KRVN_LIB_CTX *ctx, unsigned char *buf, size_t num, unsigned int strength);
int RAND_priv_bytes_ex(KRVN_LIB_CTX *ctx, unsigned char *buf, size_t num,
                       unsigned int strength);
}

namespace krvn::rand_standin {

// Test controls: restart the sequence from a seed; make the n-th draw from
// now (1 = the next) fail, 0 disarms; make every drawn byte the given value
// (-1 returns to the sequence); count the draws since the last reset.
void reseed(uint64_t seed);
void fail_call(int n);
void set_constant(int byte);
void reset_draws();
uint32_t draws();

}  // namespace krvn::rand_standin

#endif
