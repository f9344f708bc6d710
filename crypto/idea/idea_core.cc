// IDEA: the key schedules and the block function.
#include "include/korvane/idea.h"

namespace {

// Multiplication modulo 65537 with 0 standing for 65536.
inline uint32_t mul(uint32_t a, uint32_t b) {
  const uint32_t p = a * b;
  uint32_t r;
  // 65536 is -1 modulo 65537, so the product reduces to its low half minus its high half, plus one
  // on a borrow. For 256 * 256 the halves are 0 and 1, and the result is 0, which stands for
  // 65536.
  if (p != 0) {
    r = (p & 0xFFFF) - (p >> 16);
    r -= r >> 16;
  } else {
    // A zero product means that one operand is 0, that is -1, so the result is the other one
    // negated.
    r = 1 - a - b;
  }
  return r & 0xFFFF;
}

// The multiplicative inverse modulo 65537; 0 (65536) and 1 are their own.
uint32_t inverse(uint32_t x) {
  if (x <= 1) return x;
  // Extended Euclid: b2 * x stays congruent to n2, and as 65537 is prime n2 reaches 1. For x = 2
  // b2 ends at -32768, which becomes 32769.
  int32_t n1 = 0x10001, n2 = static_cast<int32_t>(x), b1 = 0, b2 = 1;
  while (n2 != 1) {
    const int32_t q = n1 / n2, r = n1 % n2;
    const int32_t t = b1 - q * b2;
    n1 = n2;
    n2 = r;
    b1 = b2;
    b2 = t;
  }
  if (b2 < 0) b2 += 0x10001;
  return static_cast<uint32_t>(b2);
}

inline uint32_t neg(uint32_t x) { return (0x10000 - x) & 0xFFFF; }

}  // namespace

extern "C" {

const char *IDEA_options(void) { return "idea(int)"; }

void IDEA_set_encrypt_key(const unsigned char *key, IDEA_KEY_SCHEDULE *ks) {
  uint32_t *k = &ks->data[0][0];
  for (int i = 0; i < 8; ++i) k[i] = (uint32_t{key[2 * i]} << 8) | key[2 * i + 1];
  // Each group of eight is the previous 128 bits rotated left by 25.
  for (int i = 8; i < 54; ++i) {
    // A rotation by 25 is one word and 9 bits: k[8] joins the low 7 bits of k[1] to the top 9 of
    // k[2].
    const uint32_t *prev = k + (i / 8 - 1) * 8;
    const int j = i % 8;
    k[i] = ((prev[(j + 1) % 8] << 9) | (prev[(j + 2) % 8] >> 7)) & 0xFFFF;
  }
}

// dk must not be ek, whose rows are still read after dk's first are written.
void IDEA_set_decrypt_key(const IDEA_KEY_SCHEDULE *ek, IDEA_KEY_SCHEDULE *dk) {
  for (int r = 0; r < 9; ++r) {
    const uint32_t *e = ek->data[8 - r];
    uint32_t *d = dk->data[r];
    d[0] = inverse(e[0]);
    d[1] = neg(e[2]);
    d[2] = neg(e[1]);
    d[3] = inverse(e[3]);
    if (r < 8) {
      d[4] = ek->data[7 - r][4];
      d[5] = ek->data[7 - r][5];
    }
  }
  // The outer additive pairs are not exchanged by the cipher.
  for (int r = 0; r <= 8; r += 8) {
    const uint32_t t = dk->data[r][1];
    dk->data[r][1] = dk->data[r][2];
    dk->data[r][2] = t;
  }
}

void IDEA_encrypt(uint32_t *d, const IDEA_KEY_SCHEDULE *key) {
  uint32_t x1 = d[0] >> 16, x2 = d[0] & 0xFFFF, x3 = d[1] >> 16, x4 = d[1] & 0xFFFF;
  for (int r = 0; r < 8; ++r) {
    const uint32_t *z = key->data[r];
    x1 = mul(x1, z[0]);
    x2 = (x2 + z[1]) & 0xFFFF;
    x3 = (x3 + z[2]) & 0xFFFF;
    x4 = mul(x4, z[3]);
    uint32_t t0 = mul(x1 ^ x3, z[4]);
    const uint32_t t1 = mul((t0 + (x2 ^ x4)) & 0xFFFF, z[5]);
    t0 = (t0 + t1) & 0xFFFF;
    x1 ^= t1;
    x4 ^= t0;
    const uint32_t m = x2 ^ t0;
    x2 = x3 ^ t1;
    x3 = m;
  }
  const uint32_t *z = key->data[8];
  // Each round leaves the middle words exchanged; taking x3 before x2 undoes the last exchange.
  const uint32_t y1 = mul(x1, z[0]), y2 = (x3 + z[1]) & 0xFFFF;
  const uint32_t y3 = (x2 + z[2]) & 0xFFFF, y4 = mul(x4, z[3]);
  d[0] = (y1 << 16) | y2;
  d[1] = (y3 << 16) | y4;
}

}  // extern "C"
