// Until the random front end exists, RAND_priv_bytes is served by a test
// generator: a SplitMix64 sequence per opener. Its definition is weak, so
// the front end's own replaces it without further change.
#ifndef QUORIX_CRYPTO_DES_RAND_STANDIN_H
#define QUORIX_CRYPTO_DES_RAND_STANDIN_H

#include <cstdint>

extern "C" {
int RAND_priv_bytes(unsigned char *buf, int num);
}

namespace krvn::rand_standin {

// Test controls: restart the sequence from a seed, and make the n-th call
// from now (1 = the next) fail; 0 disarms.
void reseed(uint64_t seed);
void fail_call(int n);

}  // namespace krvn::rand_standin

#endif
