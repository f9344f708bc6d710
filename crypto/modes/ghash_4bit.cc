// GHASH by the 4-bit table method: sixteen multiples of H and a sixteen-entry
// reduction table, one nibble of the accumulator per step.
#include "crypto/modes/modes_local.h"
#include "include/internal/modes.h"

namespace {

// rem_4bit[r]: the reduction of the four bits shifted out below x^127,
// kept in the top 16 bits of the word.
constexpr uint32_t kRem4bit[16] = {
    0x0000u << 16, 0x1C20u << 16, 0x3840u << 16, 0x2460u << 16, 0x7080u << 16, 0x6CA0u << 16,
    0x48C0u << 16, 0x54E0u << 16, 0xE100u << 16, 0xFD20u << 16, 0xD940u << 16, 0xC560u << 16,
    0x9180u << 16, 0x8DA0u << 16, 0xA9C0u << 16, 0xB5E0u << 16};

// Z = Z * x^4 reduced, then Z ^= Htable[nibble].
inline void step(KRVN_GCM_U128 &z, const KRVN_GCM_U128 Htable[16], unsigned nibble) {
  const unsigned rem = static_cast<unsigned>(z.lo & 0xF);
  z.lo = (z.hi << 60) | (z.lo >> 4);
  z.hi = (z.hi >> 4) ^ (uint64_t{kRem4bit[rem]} << 32);
  z.hi ^= Htable[nibble].hi;
  z.lo ^= Htable[nibble].lo;
}

// Xi = (Xi ^ in) * H; in may be null for a plain multiplication.
void multiply(unsigned char Xi[16], const KRVN_GCM_U128 Htable[16], const unsigned char *in) {
  unsigned char x[16];
  for (int i = 0; i < 16; ++i) x[i] = in != nullptr ? static_cast<unsigned char>(Xi[i] ^ in[i]) : Xi[i];
  KRVN_GCM_U128 z = Htable[x[15] & 0xF];
  step(z, Htable, x[15] >> 4);
  for (int i = 14; i >= 0; --i) {
    step(z, Htable, x[i] & 0xF);
    step(z, Htable, x[i] >> 4);
  }
  krvn::store_be64(Xi, z.hi);
  krvn::store_be64(Xi + 8, z.lo);
}

}  // namespace

extern "C" {

void krvn_gcm_init_4bit(KRVN_GCM_U128 Htable[16], const uint64_t H[2]) {
  KRVN_GCM_U128 v = {H[0], H[1]};
  Htable[0] = {0, 0};
  Htable[8] = v;
  for (int i = 4; i > 0; i >>= 1) {
    const uint64_t mask = 0 - (v.lo & 1);
    v.lo = (v.hi << 63) | (v.lo >> 1);
    v.hi = (v.hi >> 1) ^ (mask & (uint64_t{0xE1} << 56));
    Htable[i] = v;
  }
  for (int top = 2; top <= 8; top <<= 1)
    for (int j = 1; j < top; ++j) Htable[top + j] = {Htable[top].hi ^ Htable[j].hi, Htable[top].lo ^ Htable[j].lo};
}

void krvn_gcm_gmult_4bit(unsigned char Xi[16], const KRVN_GCM_U128 Htable[16]) { multiply(Xi, Htable, nullptr); }

void krvn_gcm_ghash_4bit(unsigned char Xi[16], const KRVN_GCM_U128 Htable[16], const unsigned char *inp,
                         size_t len) {
  for (; len >= 16; len -= 16, inp += 16) multiply(Xi, Htable, inp);
}

}  // extern "C"
