// The ChaCha20 integer-register routine, one 64-byte block at a time, and
// the dispatch between it and the vector-unit routine.
#include <cstring>

#include "include/internal/byte_order.h"
#include "include/internal/chacha.h"
#include "include/internal/cpuid.h"

namespace {

using krvn::rotl32;

constexpr uint32_t kSigma[4] = {0x61707865u, 0x3320646Eu, 0x79622D32u, 0x6B206574u};

inline void quarter(uint32_t *x, int a, int b, int c, int d) {
  x[a] += x[b];
  x[d] = rotl32(x[d] ^ x[a], 16);
  x[c] += x[d];
  x[b] = rotl32(x[b] ^ x[c], 12);
  x[a] += x[b];
  x[d] = rotl32(x[d] ^ x[a], 8);
  x[c] += x[d];
  x[b] = rotl32(x[b] ^ x[c], 7);
}

void block(unsigned char ks[64], const uint32_t in[16]) {
  uint32_t x[16];
  for (int i = 0; i < 16; ++i) x[i] = in[i];
  // Each pass is two rounds, four columns and then four diagonals, so ten passes make twenty
  // rounds.
  for (int r = 0; r < 10; ++r) {
    quarter(x, 0, 4, 8, 12);
    quarter(x, 1, 5, 9, 13);
    quarter(x, 2, 6, 10, 14);
    quarter(x, 3, 7, 11, 15);
    quarter(x, 0, 5, 10, 15);
    quarter(x, 1, 6, 11, 12);
    quarter(x, 2, 7, 8, 13);
    quarter(x, 3, 4, 9, 14);
  }
  // Adding the input words back keeps the rounds from simply being run backwards from the
  // keystream to the key.
  for (int i = 0; i < 16; ++i) krvn::store_le32(ks + 4 * i, x[i] + in[i]);
}

}  // namespace

extern "C" {

void ChaCha20_ctr32_int(unsigned char *out, const unsigned char *inp, uint32_t len, const uint32_t key[8],
                        const uint32_t counter[4]) {
  if (len == 0) return;
  uint32_t state[16];
  std::memcpy(state, kSigma, sizeof kSigma);
  std::memcpy(state + 4, key, 8 * sizeof(uint32_t));
  std::memcpy(state + 12, counter, 4 * sizeof(uint32_t));
  unsigned char ks[64];
  while (len > 0) {
    block(ks, state);
    // Only the local copy moves, so the caller must advance its own counter. From 0xFFFFFFFF it
    // wraps to 0 without a carry into word 13, which is why the stream code cuts its runs there.
    ++state[12];
    // A length of 100 takes 64 bytes, then 36; the other 28 keystream bytes are dropped, so a
    // later call cannot resume inside that block.
    const uint32_t n = len < 64 ? len : 64;
    for (uint32_t i = 0; i < n; ++i) out[i] = static_cast<unsigned char>(inp[i] ^ ks[i]);
    out += n;
    inp += n;
    len -= n;
  }
  // Writing through volatile keeps the compiler from dropping stores to an array that is about to
  // go out of scope.
  volatile unsigned char *wipe = ks;
  for (int i = 0; i < 64; ++i) wipe[i] = 0;
}

void ChaCha20_ctr32(unsigned char *out, const unsigned char *inp, uint32_t len, const uint32_t key[8],
                    const uint32_t counter[4]) {
  // Chosen on each call from the capability bits, so both routines must produce identical output.
  if (KRVN_G(KORVANE_ppccap) & KRVN_PPC_ALTIVEC)
    ChaCha20_ctr32_vmx(out, inp, len, key, counter);
  else
    ChaCha20_ctr32_int(out, inp, len, key, counter);
}

}  // extern "C"
