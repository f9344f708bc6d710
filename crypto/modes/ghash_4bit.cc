// GHASH by the 4-bit table method: sixteen multiples of H and a sixteen-entry
// reduction table, one nibble of the accumulator per step. Runs of blocks
// go a byte per step instead: a second table of the multiples times x^4,
// made on the stack for the call, takes the low nibble, and the eight bits
// shifted out are reduced at once.
#include "crypto/modes/modes_local.h"
#include "include/internal/modes.h"
#include "include/korvane/crypto.h"

namespace {

// The reduction of the low bits of an element that has only those bits,
// once they are shifted out below x^127 (a multiplication by x^bits), in
// the top 16 bits of the word.
constexpr uint32_t reduction(unsigned r, int bits) {
  uint64_t hi = 0, lo = r;
  for (int i = 0; i < bits; ++i) {
    const uint64_t out = lo & 1;
    lo = (hi << 63) | (lo >> 1);
    hi = (hi >> 1) ^ (out * (uint64_t{0xE1} << 56));
  }
  return static_cast<uint32_t>(hi >> 32);
}

struct Rem8bit {
  uint32_t r[256];
  constexpr Rem8bit() : r() {
    for (unsigned i = 0; i < 256; ++i) r[i] = reduction(i, 8);
  }
};
constexpr Rem8bit kRem8bit;

// rem_4bit[r]: the reduction of the four bits shifted out below x^127,
// kept in the top 16 bits of the word.
constexpr uint32_t kRem4bit[16] = {
    0x0000u << 16, 0x1C20u << 16, 0x3840u << 16, 0x2460u << 16, 0x7080u << 16, 0x6CA0u << 16,
    0x48C0u << 16, 0x54E0u << 16, 0xE100u << 16, 0xFD20u << 16, 0xD940u << 16, 0xC560u << 16,
    0x9180u << 16, 0x8DA0u << 16, 0xA9C0u << 16, 0xB5E0u << 16};

static_assert(reduction(1, 4) == kRem4bit[1] && reduction(15, 4) == kRem4bit[15] &&
              reduction(8, 4) == kRem4bit[8]);

inline void times_x4(KRVN_GCM_U128 &z) {
  const unsigned rem = static_cast<unsigned>(z.lo & 0xF);
  z.lo = (z.hi << 60) | (z.lo >> 4);
  z.hi = (z.hi >> 4) ^ (uint64_t{kRem4bit[rem]} << 32);
}

inline void add(KRVN_GCM_U128 &z, const KRVN_GCM_U128 &v) {
  z.hi ^= v.hi;
  z.lo ^= v.lo;
}

// Z = Z * x^4 reduced, then Z ^= Htable[nibble].
inline void step(KRVN_GCM_U128 &z, const KRVN_GCM_U128 Htable[16], unsigned nibble) {
  times_x4(z);
  add(z, Htable[nibble]);
}

// Two nibble steps in one: Z = Z * x^8 + Htable[low] * x^4 + Htable[high],
// with shifted[] holding Htable[] * x^4.
inline void byte_step(KRVN_GCM_U128 &z, const KRVN_GCM_U128 Htable[16], const KRVN_GCM_U128 shifted[16],
                      unsigned byte) {
  const unsigned rem = static_cast<unsigned>(z.lo & 0xFF);
  z.lo = (z.hi << 56) | (z.lo >> 8);
  z.hi = (z.hi >> 8) ^ (uint64_t{kRem8bit.r[rem]} << 32);
  add(z, shifted[byte & 0xF]);
  add(z, Htable[byte >> 4]);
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

// Xi = (Xi ^ in) * H, a byte per step.
void multiply_bytes(unsigned char Xi[16], const KRVN_GCM_U128 Htable[16], const KRVN_GCM_U128 shifted[16],
                    const unsigned char *in) {
  unsigned char x[16];
  for (int i = 0; i < 16; ++i) x[i] = static_cast<unsigned char>(Xi[i] ^ in[i]);
  KRVN_GCM_U128 z = shifted[x[15] & 0xF];
  add(z, Htable[x[15] >> 4]);
  for (int i = 14; i >= 0; --i) byte_step(z, Htable, shifted, x[i]);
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
  if (len < 32) {
    for (; len >= 16; len -= 16, inp += 16) multiply(Xi, Htable, inp);
    return;
  }
  KRVN_GCM_U128 shifted[16];
  for (int i = 0; i < 16; ++i) {
    shifted[i] = Htable[i];
    times_x4(shifted[i]);
  }
  for (; len >= 16; len -= 16, inp += 16) multiply_bytes(Xi, Htable, shifted, inp);
  KORVANE_cleanse(shifted, sizeof shifted);
}

}  // extern "C"
