// SM3 (GB/T 32905).

#include "include/internal/block_hash.h"
#include "include/internal/sm3.h"

using krvn::rotl32;
namespace bh = krvn::block_hash;

namespace {

// Starting chaining value, given to the shared init for each new hash.
constexpr uint32_t kIv[8] = {0x7380166f, 0x4914b2b9, 0x172442d7, 0xda8a0600,
                             0xa96f30bc, 0x163138aa, 0xe38dee4d, 0xb0fb0e4e};

// p0 mixes the new h word in every round, while p1 is used only in message expansion.
inline uint32_t p0(uint32_t x) { return x ^ rotl32(x, 9) ^ rotl32(x, 17); }
inline uint32_t p1(uint32_t x) { return x ^ rotl32(x, 15) ^ rotl32(x, 23); }
// ff0 and gg0 are plain parity and serve rounds 0 to 15; ff1 and gg1 take over from round 16.
inline uint32_t ff0(uint32_t x, uint32_t y, uint32_t z) { return x ^ y ^ z; }
// Bitwise majority. x & y has a bit only where x and y agree, x ^ y only where they differ, so the
// addition never carries. For bits x = 1, y = 0, z = 1 it gives 0 + 1 = 1.
inline uint32_t ff1(uint32_t x, uint32_t y, uint32_t z) { return (x & y) + (z & (x ^ y)); }  // disjoint terms
inline uint32_t gg0(uint32_t x, uint32_t y, uint32_t z) { return x ^ y ^ z; }
// Bitwise choice: where x is 1 the result takes y, where x is 0 it takes z.
inline uint32_t gg1(uint32_t x, uint32_t y, uint32_t z) { return z ^ (x & (y ^ z)); }

// T_j rotated left by j mod 32, per round.
struct RoundConstants {
  uint32_t t[64];
};
// Evaluated at compile time through kT, so the rounds only read a table.
constexpr RoundConstants make_round_constants() {
  RoundConstants r{};
  for (unsigned j = 0; j < 64; ++j) {
    uint32_t t = j < 16 ? 0x79cc4519u : 0x7a879d8au;
    unsigned n = j % 32;
    // A rotation by 0, at j = 0 and j = 32, needs its own case because shifting a 32-bit value by
    // 32 is undefined. For j = 1, 0x79cc4519 becomes 0xf3988a32.
    r.t[j] = n == 0 ? t : (t << n) | (t >> (32 - n));
  }
  return r;
}
constexpr RoundConstants kT = make_round_constants();

}  // namespace

// The mask maps the 68 schedule words onto 16 slots, so word 16 replaces word 0.
#define SM3_W(j) w[(j) & 15]
// Word j - 16 shares its slot with word j and is read before being overwritten. Words must be made
// in ascending order: word 16 reads slots 0, 7, 13, 3 and 10 and writes slot 0.
#define SM3_EXPAND(j)                                                                                  \
  SM3_W(j) = p1(SM3_W((j) - 16) ^ SM3_W((j) - 9) ^ rotl32(SM3_W((j) - 3), 15)) ^ rotl32(SM3_W((j) - 13), 7) ^ \
             SM3_W((j) - 6)
// Changes only four variables instead of moving all eight: d becomes the next round's a, and h its
// e. b and f are rotated last because ff and gg need their old values.
#define SM3_R(ff, gg, a, b, c, d, e, f, g, h, j)       \
  do {                                                 \
    uint32_t a12 = rotl32(a, 12);                      \
    uint32_t ss1 = rotl32(a12 + e + kT.t[j], 7);       \
    d += ff(a, b, c) + (ss1 ^ a12) + (SM3_W(j) ^ SM3_W((j) + 4)); \
    h = p0(h + gg(e, f, g) + ss1 + SM3_W(j));          \
    b = rotl32(b, 9);                                  \
    f = rotl32(f, 19);                                 \
  } while (0)

extern "C" {

// Folds whole 64-byte blocks into c->h and touches no other field of the context. With blocks = 0
// the state stays as it was.
void krvn_sm3_blocks(SM3_CTX *c, const void *in, size_t blocks) {
  auto *p = static_cast<const unsigned char *>(in);
  uint32_t w[16];
  for (; blocks > 0; --blocks, p += 64) {
    // Words are read high byte first: bytes 61 62 63 80 load as 0x61626380.
    for (int j = 0; j < 16; ++j) w[j] = krvn::load_be32(p + 4 * j);
    uint32_t a = c->h[0], b = c->h[1], cc = c->h[2], d = c->h[3];
    uint32_t e = c->h[4], f = c->h[5], g = c->h[6], h = c->h[7];
    // Written out round by round; the variables rotate by name (back in
    // place after 64 rounds), and word j + 4 of the schedule is made in
    // the ring of 16 just before round j needs it.
    SM3_R(ff0, gg0, a, b, cc, d, e, f, g, h, 0);
    // Round 0 left the new a in d and the new e in h, so each half of the argument list moves
    // round by one place. The pattern repeats every four rounds.
    SM3_R(ff0, gg0, d, a, b, cc, h, e, f, g, 1);
    SM3_R(ff0, gg0, cc, d, a, b, g, h, e, f, 2);
    SM3_R(ff0, gg0, b, cc, d, a, f, g, h, e, 3);
    SM3_R(ff0, gg0, a, b, cc, d, e, f, g, h, 4);
    SM3_R(ff0, gg0, d, a, b, cc, h, e, f, g, 5);
    SM3_R(ff0, gg0, cc, d, a, b, g, h, e, f, 6);
    SM3_R(ff0, gg0, b, cc, d, a, f, g, h, e, 7);
    SM3_R(ff0, gg0, a, b, cc, d, e, f, g, h, 8);
    SM3_R(ff0, gg0, d, a, b, cc, h, e, f, g, 9);
    SM3_R(ff0, gg0, cc, d, a, b, g, h, e, f, 10);
    SM3_R(ff0, gg0, b, cc, d, a, f, g, h, e, 11);
    // Rounds 0 to 11 needed nothing beyond word 15. Round 12 needs word 16, whose slot held word
    // 0, last read in round 0.
    SM3_EXPAND(16);
    SM3_R(ff0, gg0, a, b, cc, d, e, f, g, h, 12);
    SM3_EXPAND(17);
    SM3_R(ff0, gg0, d, a, b, cc, h, e, f, g, 13);
    SM3_EXPAND(18);
    SM3_R(ff0, gg0, cc, d, a, b, g, h, e, f, 14);
    SM3_EXPAND(19);
    SM3_R(ff0, gg0, b, cc, d, a, f, g, h, e, 15);
    SM3_EXPAND(20);
    // From here the majority and choice functions replace parity; the constant changes at the same
    // round through kT.
    SM3_R(ff1, gg1, a, b, cc, d, e, f, g, h, 16);
    SM3_EXPAND(21);
    SM3_R(ff1, gg1, d, a, b, cc, h, e, f, g, 17);
    SM3_EXPAND(22);
    SM3_R(ff1, gg1, cc, d, a, b, g, h, e, f, 18);
    SM3_EXPAND(23);
    SM3_R(ff1, gg1, b, cc, d, a, f, g, h, e, 19);
    SM3_EXPAND(24);
    SM3_R(ff1, gg1, a, b, cc, d, e, f, g, h, 20);
    SM3_EXPAND(25);
    SM3_R(ff1, gg1, d, a, b, cc, h, e, f, g, 21);
    SM3_EXPAND(26);
    SM3_R(ff1, gg1, cc, d, a, b, g, h, e, f, 22);
    SM3_EXPAND(27);
    SM3_R(ff1, gg1, b, cc, d, a, f, g, h, e, 23);
    SM3_EXPAND(28);
    SM3_R(ff1, gg1, a, b, cc, d, e, f, g, h, 24);
    SM3_EXPAND(29);
    SM3_R(ff1, gg1, d, a, b, cc, h, e, f, g, 25);
    SM3_EXPAND(30);
    SM3_R(ff1, gg1, cc, d, a, b, g, h, e, f, 26);
    SM3_EXPAND(31);
    SM3_R(ff1, gg1, b, cc, d, a, f, g, h, e, 27);
    SM3_EXPAND(32);
    SM3_R(ff1, gg1, a, b, cc, d, e, f, g, h, 28);
    SM3_EXPAND(33);
    SM3_R(ff1, gg1, d, a, b, cc, h, e, f, g, 29);
    SM3_EXPAND(34);
    SM3_R(ff1, gg1, cc, d, a, b, g, h, e, f, 30);
    SM3_EXPAND(35);
    SM3_R(ff1, gg1, b, cc, d, a, f, g, h, e, 31);
    SM3_EXPAND(36);
    SM3_R(ff1, gg1, a, b, cc, d, e, f, g, h, 32);
    SM3_EXPAND(37);
    SM3_R(ff1, gg1, d, a, b, cc, h, e, f, g, 33);
    SM3_EXPAND(38);
    SM3_R(ff1, gg1, cc, d, a, b, g, h, e, f, 34);
    SM3_EXPAND(39);
    SM3_R(ff1, gg1, b, cc, d, a, f, g, h, e, 35);
    SM3_EXPAND(40);
    SM3_R(ff1, gg1, a, b, cc, d, e, f, g, h, 36);
    SM3_EXPAND(41);
    SM3_R(ff1, gg1, d, a, b, cc, h, e, f, g, 37);
    SM3_EXPAND(42);
    SM3_R(ff1, gg1, cc, d, a, b, g, h, e, f, 38);
    SM3_EXPAND(43);
    SM3_R(ff1, gg1, b, cc, d, a, f, g, h, e, 39);
    SM3_EXPAND(44);
    SM3_R(ff1, gg1, a, b, cc, d, e, f, g, h, 40);
    SM3_EXPAND(45);
    SM3_R(ff1, gg1, d, a, b, cc, h, e, f, g, 41);
    SM3_EXPAND(46);
    SM3_R(ff1, gg1, cc, d, a, b, g, h, e, f, 42);
    SM3_EXPAND(47);
    SM3_R(ff1, gg1, b, cc, d, a, f, g, h, e, 43);
    SM3_EXPAND(48);
    SM3_R(ff1, gg1, a, b, cc, d, e, f, g, h, 44);
    SM3_EXPAND(49);
    SM3_R(ff1, gg1, d, a, b, cc, h, e, f, g, 45);
    SM3_EXPAND(50);
    SM3_R(ff1, gg1, cc, d, a, b, g, h, e, f, 46);
    SM3_EXPAND(51);
    SM3_R(ff1, gg1, b, cc, d, a, f, g, h, e, 47);
    SM3_EXPAND(52);
    SM3_R(ff1, gg1, a, b, cc, d, e, f, g, h, 48);
    SM3_EXPAND(53);
    SM3_R(ff1, gg1, d, a, b, cc, h, e, f, g, 49);
    SM3_EXPAND(54);
    SM3_R(ff1, gg1, cc, d, a, b, g, h, e, f, 50);
    SM3_EXPAND(55);
    SM3_R(ff1, gg1, b, cc, d, a, f, g, h, e, 51);
    SM3_EXPAND(56);
    SM3_R(ff1, gg1, a, b, cc, d, e, f, g, h, 52);
    SM3_EXPAND(57);
    SM3_R(ff1, gg1, d, a, b, cc, h, e, f, g, 53);
    SM3_EXPAND(58);
    SM3_R(ff1, gg1, cc, d, a, b, g, h, e, f, 54);
    SM3_EXPAND(59);
    SM3_R(ff1, gg1, b, cc, d, a, f, g, h, e, 55);
    SM3_EXPAND(60);
    SM3_R(ff1, gg1, a, b, cc, d, e, f, g, h, 56);
    SM3_EXPAND(61);
    SM3_R(ff1, gg1, d, a, b, cc, h, e, f, g, 57);
    SM3_EXPAND(62);
    SM3_R(ff1, gg1, cc, d, a, b, g, h, e, f, 58);
    SM3_EXPAND(63);
    SM3_R(ff1, gg1, b, cc, d, a, f, g, h, e, 59);
    SM3_EXPAND(64);
    SM3_R(ff1, gg1, a, b, cc, d, e, f, g, h, 60);
    SM3_EXPAND(65);
    SM3_R(ff1, gg1, d, a, b, cc, h, e, f, g, 61);
    SM3_EXPAND(66);
    SM3_R(ff1, gg1, cc, d, a, b, g, h, e, f, 62);
    // The last word made, as round 63 reads word 67. Expansion covers words 16 to 67, 52 in all.
    SM3_EXPAND(67);
    SM3_R(ff1, gg1, b, cc, d, a, f, g, h, e, 63);
    // The old chaining value is combined by XOR, not by the addition SHA-256 uses.
    c->h[0] ^= a;
    c->h[1] ^= b;
    c->h[2] ^= cc;
    c->h[3] ^= d;
    c->h[4] ^= e;
    c->h[5] ^= f;
    c->h[6] ^= g;
    c->h[7] ^= h;
  }
  // The schedule holds message words, so it is wiped once after the last block.
  KORVANE_cleanse(w, sizeof w);
}

#undef SM3_R
#undef SM3_EXPAND
#undef SM3_W

int krvn_sm3_init(SM3_CTX *c) { return bh::init(c, kIv); }

// The block function is a template argument, so the shared buffering code is tied to SM3 at
// compile time.
int krvn_sm3_update(SM3_CTX *c, const void *data, size_t len) {
  return bh::update<SM3_CTX, krvn_sm3_blocks>(c, data, len);
}

// md needs room for 32 bytes, the eight state words written high byte first.
int krvn_sm3_final(unsigned char *md, SM3_CTX *c) {
  return bh::final_all_words<SM3_CTX, bh::Order::kBig, krvn_sm3_blocks>(md, c);
}

// Compresses exactly 64 bytes straight into the state, with no padding, buffering or length
// counting.
void krvn_sm3_transform(SM3_CTX *c, const unsigned char *block) { krvn_sm3_blocks(c, block, 1); }

}  // extern "C"
