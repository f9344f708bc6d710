// RIPEMD-160 (ISO/IEC 10118-3): two lines of five rounds over each block.

#include "include/internal/block_hash.h"
#include "runtime/runtime.h"
#include "include/korvane/ripemd.h"

using krvn::rotl32;
namespace bh = krvn::block_hash;

// The compression function has C linkage and sits outside the unnamed namespace. Update and Final
// pass it as a template argument to the shared block-hash code, while Transform calls it directly.
extern "C" void ripemd160_blocks(RIPEMD160_CTX *c, const void *in, size_t blocks);

namespace {

// The starting chaining value, one word for each entry of h. RIPEMD160_Init loads it, and the
// compression function then only ever adds to and permutes those five words.
constexpr uint32_t kIv[5] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476, 0xc3d2e1f0};

// The five boolean functions; the right line takes them in reverse order.
inline uint32_t f0(uint32_t x, uint32_t y, uint32_t z) { return x ^ y ^ z; }
// A bitwise choice: where a bit of x is 1 the result takes y, elsewhere z. With x=1, y=0, z=1 the
// inner xor gives 1, the mask keeps it, and 1 ^ 1 = 0, which is y. The xor form needs one
// operation fewer than (x & y) | (~x & z).
inline uint32_t f1(uint32_t x, uint32_t y, uint32_t z) { return z ^ (x & (y ^ z)); }
inline uint32_t f2(uint32_t x, uint32_t y, uint32_t z) { return (x | ~y) ^ z; }
// The same choice as f1 with z as the selector: a set bit of z takes x, a clear bit takes y. The
// argument order therefore matters, and f1 and f3 cannot be swapped.
inline uint32_t f3(uint32_t x, uint32_t y, uint32_t z) { return y ^ (z & (x ^ y)); }
inline uint32_t f4(uint32_t x, uint32_t y, uint32_t z) { return x ^ (y | ~z); }

// Wrapping the array in a struct gives it a plain type name to hand to KRVN_GLOBAL and lets {}
// initialise it.
struct RipemdOut {
  unsigned char md[RIPEMD160_DIGEST_LENGTH];
};
// Holds the digest for callers of RIPEMD160 that pass no output buffer; the streaming functions
// never touch it.
KRVN_GLOBAL(static, RipemdOut, ripemd160_static_out, {});

}  // namespace

// One step of either line. It is a macro because it assigns to two of its arguments, a and c, and
// takes the boolean function by name. The next step passes the same five variables shifted by one
// place (al, bl, cl, dl, el becomes el, al, bl, cl, dl), so no values are moved: the new a is
// simply read as b. Sums wrap modulo 2^32, as the algorithm requires.
#define RMD_STEP(fn, a, b, c, d, e, word, k, s) \
  do {                                         \
    a = rotl32(a + fn(b, c, d) + (word) + (k), s) + e; \
    c = rotl32(c, 10);                         \
  } while (0)

// Folds whole 64-byte blocks into c->h and touches no other field, so padding, length counting and
// partial blocks are left to the callers. The input must hold 64 * blocks bytes; a count of zero
// leaves the state as it was. Each pass reloads h, so a block starts from the result of the one
// before.
extern "C" void ripemd160_blocks(RIPEMD160_CTX *c, const void *in, size_t blocks) {
  auto *p = static_cast<const unsigned char *>(in);
  // Declared outside the loop so that the one cleanse at the end covers it; each block overwrites
  // the words of the last.
  uint32_t x[16];
  for (; blocks > 0; --blocks, p += 64) {
    // Words are little-endian: the bytes 01 02 03 04 load as 0x04030201.
    for (int i = 0; i < 16; ++i) x[i] = krvn::load_le32(p + 4 * i);
    uint32_t al = c->h[0], bl = c->h[1], cl = c->h[2], dl = c->h[3], el = c->h[4];
    // Both lines start from the same chaining value and do not meet again until the sums after the
    // last step.
    uint32_t ar = al, br = bl, cr = cl, dr = dl, er = el;
    // Both lines written out step by step, interleaved so that their
    // independent chains overlap; the variables rotate by name and are
    // back in place after 80 steps.
    RMD_STEP(f0, al, bl, cl, dl, el, x[0], 0, 11);
    // Left and right steps alternate, and neither reads the other's variables. In this first round
    // the left line takes the words in order, while the right starts at 5 and adds 9 modulo 16
    // each time: 5, 14, 7, 0, 9 and so on.
    RMD_STEP(f4, ar, br, cr, dr, er, x[5], 0x50a28be6u, 8);
    RMD_STEP(f0, el, al, bl, cl, dl, x[1], 0, 14);
    RMD_STEP(f4, er, ar, br, cr, dr, x[14], 0x50a28be6u, 9);
    RMD_STEP(f0, dl, el, al, bl, cl, x[2], 0, 15);
    RMD_STEP(f4, dr, er, ar, br, cr, x[7], 0x50a28be6u, 9);
    RMD_STEP(f0, cl, dl, el, al, bl, x[3], 0, 12);
    RMD_STEP(f4, cr, dr, er, ar, br, x[0], 0x50a28be6u, 11);
    RMD_STEP(f0, bl, cl, dl, el, al, x[4], 0, 5);
    RMD_STEP(f4, br, cr, dr, er, ar, x[9], 0x50a28be6u, 13);
    RMD_STEP(f0, al, bl, cl, dl, el, x[5], 0, 8);
    RMD_STEP(f4, ar, br, cr, dr, er, x[2], 0x50a28be6u, 15);
    RMD_STEP(f0, el, al, bl, cl, dl, x[6], 0, 7);
    RMD_STEP(f4, er, ar, br, cr, dr, x[11], 0x50a28be6u, 15);
    RMD_STEP(f0, dl, el, al, bl, cl, x[7], 0, 9);
    RMD_STEP(f4, dr, er, ar, br, cr, x[4], 0x50a28be6u, 5);
    RMD_STEP(f0, cl, dl, el, al, bl, x[8], 0, 11);
    RMD_STEP(f4, cr, dr, er, ar, br, x[13], 0x50a28be6u, 7);
    RMD_STEP(f0, bl, cl, dl, el, al, x[9], 0, 13);
    RMD_STEP(f4, br, cr, dr, er, ar, x[6], 0x50a28be6u, 7);
    RMD_STEP(f0, al, bl, cl, dl, el, x[10], 0, 14);
    RMD_STEP(f4, ar, br, cr, dr, er, x[15], 0x50a28be6u, 8);
    RMD_STEP(f0, el, al, bl, cl, dl, x[11], 0, 15);
    RMD_STEP(f4, er, ar, br, cr, dr, x[8], 0x50a28be6u, 11);
    RMD_STEP(f0, dl, el, al, bl, cl, x[12], 0, 6);
    RMD_STEP(f4, dr, er, ar, br, cr, x[1], 0x50a28be6u, 14);
    RMD_STEP(f0, cl, dl, el, al, bl, x[13], 0, 7);
    RMD_STEP(f4, cr, dr, er, ar, br, x[10], 0x50a28be6u, 14);
    RMD_STEP(f0, bl, cl, dl, el, al, x[14], 0, 9);
    RMD_STEP(f4, br, cr, dr, er, ar, x[3], 0x50a28be6u, 12);
    RMD_STEP(f0, al, bl, cl, dl, el, x[15], 0, 8);
    RMD_STEP(f4, ar, br, cr, dr, er, x[12], 0x50a28be6u, 6);
    // Second round. Sixteen steps are three full turns of the five names plus one, so it opens
    // with el in the first place. The left word order 7, 4, 13, 1, 10, ... is also the permutation
    // that leads from each round to the next in both lines: the right line's 5, 14, 7 become
    // entries 5, 14 and 7 of it, which are 6, 11 and 3.
    RMD_STEP(f1, el, al, bl, cl, dl, x[7], 0x5a827999u, 7);
    RMD_STEP(f3, er, ar, br, cr, dr, x[6], 0x5c4dd124u, 9);
    RMD_STEP(f1, dl, el, al, bl, cl, x[4], 0x5a827999u, 6);
    RMD_STEP(f3, dr, er, ar, br, cr, x[11], 0x5c4dd124u, 13);
    RMD_STEP(f1, cl, dl, el, al, bl, x[13], 0x5a827999u, 8);
    RMD_STEP(f3, cr, dr, er, ar, br, x[3], 0x5c4dd124u, 15);
    RMD_STEP(f1, bl, cl, dl, el, al, x[1], 0x5a827999u, 13);
    RMD_STEP(f3, br, cr, dr, er, ar, x[7], 0x5c4dd124u, 7);
    RMD_STEP(f1, al, bl, cl, dl, el, x[10], 0x5a827999u, 11);
    RMD_STEP(f3, ar, br, cr, dr, er, x[0], 0x5c4dd124u, 12);
    RMD_STEP(f1, el, al, bl, cl, dl, x[6], 0x5a827999u, 9);
    RMD_STEP(f3, er, ar, br, cr, dr, x[13], 0x5c4dd124u, 8);
    RMD_STEP(f1, dl, el, al, bl, cl, x[15], 0x5a827999u, 7);
    RMD_STEP(f3, dr, er, ar, br, cr, x[5], 0x5c4dd124u, 9);
    RMD_STEP(f1, cl, dl, el, al, bl, x[3], 0x5a827999u, 15);
    RMD_STEP(f3, cr, dr, er, ar, br, x[10], 0x5c4dd124u, 11);
    RMD_STEP(f1, bl, cl, dl, el, al, x[12], 0x5a827999u, 7);
    RMD_STEP(f3, br, cr, dr, er, ar, x[14], 0x5c4dd124u, 7);
    RMD_STEP(f1, al, bl, cl, dl, el, x[0], 0x5a827999u, 12);
    RMD_STEP(f3, ar, br, cr, dr, er, x[15], 0x5c4dd124u, 7);
    RMD_STEP(f1, el, al, bl, cl, dl, x[9], 0x5a827999u, 15);
    RMD_STEP(f3, er, ar, br, cr, dr, x[8], 0x5c4dd124u, 12);
    RMD_STEP(f1, dl, el, al, bl, cl, x[5], 0x5a827999u, 9);
    RMD_STEP(f3, dr, er, ar, br, cr, x[12], 0x5c4dd124u, 7);
    RMD_STEP(f1, cl, dl, el, al, bl, x[2], 0x5a827999u, 11);
    RMD_STEP(f3, cr, dr, er, ar, br, x[4], 0x5c4dd124u, 6);
    RMD_STEP(f1, bl, cl, dl, el, al, x[14], 0x5a827999u, 7);
    RMD_STEP(f3, br, cr, dr, er, ar, x[9], 0x5c4dd124u, 15);
    RMD_STEP(f1, al, bl, cl, dl, el, x[11], 0x5a827999u, 13);
    RMD_STEP(f3, ar, br, cr, dr, er, x[1], 0x5c4dd124u, 13);
    RMD_STEP(f1, el, al, bl, cl, dl, x[8], 0x5a827999u, 12);
    RMD_STEP(f3, er, ar, br, cr, dr, x[2], 0x5c4dd124u, 11);
    // Third round, the middle one, where both lines use f2 and differ only in constants, word
    // order and shifts. The names now open at dl, as 32 mod 5 is 2.
    RMD_STEP(f2, dl, el, al, bl, cl, x[3], 0x6ed9eba1u, 11);
    RMD_STEP(f2, dr, er, ar, br, cr, x[15], 0x6d703ef3u, 9);
    RMD_STEP(f2, cl, dl, el, al, bl, x[10], 0x6ed9eba1u, 13);
    RMD_STEP(f2, cr, dr, er, ar, br, x[5], 0x6d703ef3u, 7);
    RMD_STEP(f2, bl, cl, dl, el, al, x[14], 0x6ed9eba1u, 6);
    RMD_STEP(f2, br, cr, dr, er, ar, x[1], 0x6d703ef3u, 15);
    RMD_STEP(f2, al, bl, cl, dl, el, x[4], 0x6ed9eba1u, 7);
    RMD_STEP(f2, ar, br, cr, dr, er, x[3], 0x6d703ef3u, 11);
    RMD_STEP(f2, el, al, bl, cl, dl, x[9], 0x6ed9eba1u, 14);
    RMD_STEP(f2, er, ar, br, cr, dr, x[7], 0x6d703ef3u, 8);
    RMD_STEP(f2, dl, el, al, bl, cl, x[15], 0x6ed9eba1u, 9);
    RMD_STEP(f2, dr, er, ar, br, cr, x[14], 0x6d703ef3u, 6);
    RMD_STEP(f2, cl, dl, el, al, bl, x[8], 0x6ed9eba1u, 13);
    RMD_STEP(f2, cr, dr, er, ar, br, x[6], 0x6d703ef3u, 6);
    RMD_STEP(f2, bl, cl, dl, el, al, x[1], 0x6ed9eba1u, 15);
    RMD_STEP(f2, br, cr, dr, er, ar, x[9], 0x6d703ef3u, 14);
    RMD_STEP(f2, al, bl, cl, dl, el, x[2], 0x6ed9eba1u, 14);
    RMD_STEP(f2, ar, br, cr, dr, er, x[11], 0x6d703ef3u, 12);
    RMD_STEP(f2, el, al, bl, cl, dl, x[7], 0x6ed9eba1u, 8);
    RMD_STEP(f2, er, ar, br, cr, dr, x[8], 0x6d703ef3u, 13);
    RMD_STEP(f2, dl, el, al, bl, cl, x[0], 0x6ed9eba1u, 13);
    RMD_STEP(f2, dr, er, ar, br, cr, x[12], 0x6d703ef3u, 5);
    RMD_STEP(f2, cl, dl, el, al, bl, x[6], 0x6ed9eba1u, 6);
    RMD_STEP(f2, cr, dr, er, ar, br, x[2], 0x6d703ef3u, 14);
    RMD_STEP(f2, bl, cl, dl, el, al, x[13], 0x6ed9eba1u, 5);
    RMD_STEP(f2, br, cr, dr, er, ar, x[10], 0x6d703ef3u, 13);
    RMD_STEP(f2, al, bl, cl, dl, el, x[11], 0x6ed9eba1u, 12);
    RMD_STEP(f2, ar, br, cr, dr, er, x[0], 0x6d703ef3u, 13);
    RMD_STEP(f2, el, al, bl, cl, dl, x[5], 0x6ed9eba1u, 7);
    RMD_STEP(f2, er, ar, br, cr, dr, x[4], 0x6d703ef3u, 7);
    RMD_STEP(f2, dl, el, al, bl, cl, x[12], 0x6ed9eba1u, 5);
    RMD_STEP(f2, dr, er, ar, br, cr, x[13], 0x6d703ef3u, 5);
    // Fourth round: the left line takes f3 and the right f1, the reverse of the second round, with
    // new constants. The names open at cl.
    RMD_STEP(f3, cl, dl, el, al, bl, x[1], 0x8f1bbcdcu, 11);
    RMD_STEP(f1, cr, dr, er, ar, br, x[8], 0x7a6d76e9u, 15);
    RMD_STEP(f3, bl, cl, dl, el, al, x[9], 0x8f1bbcdcu, 12);
    RMD_STEP(f1, br, cr, dr, er, ar, x[6], 0x7a6d76e9u, 5);
    RMD_STEP(f3, al, bl, cl, dl, el, x[11], 0x8f1bbcdcu, 14);
    RMD_STEP(f1, ar, br, cr, dr, er, x[4], 0x7a6d76e9u, 8);
    RMD_STEP(f3, el, al, bl, cl, dl, x[10], 0x8f1bbcdcu, 15);
    RMD_STEP(f1, er, ar, br, cr, dr, x[1], 0x7a6d76e9u, 11);
    RMD_STEP(f3, dl, el, al, bl, cl, x[0], 0x8f1bbcdcu, 14);
    RMD_STEP(f1, dr, er, ar, br, cr, x[3], 0x7a6d76e9u, 14);
    RMD_STEP(f3, cl, dl, el, al, bl, x[8], 0x8f1bbcdcu, 15);
    RMD_STEP(f1, cr, dr, er, ar, br, x[11], 0x7a6d76e9u, 14);
    RMD_STEP(f3, bl, cl, dl, el, al, x[12], 0x8f1bbcdcu, 9);
    RMD_STEP(f1, br, cr, dr, er, ar, x[15], 0x7a6d76e9u, 6);
    RMD_STEP(f3, al, bl, cl, dl, el, x[4], 0x8f1bbcdcu, 8);
    RMD_STEP(f1, ar, br, cr, dr, er, x[0], 0x7a6d76e9u, 14);
    RMD_STEP(f3, el, al, bl, cl, dl, x[13], 0x8f1bbcdcu, 9);
    RMD_STEP(f1, er, ar, br, cr, dr, x[5], 0x7a6d76e9u, 6);
    RMD_STEP(f3, dl, el, al, bl, cl, x[3], 0x8f1bbcdcu, 14);
    RMD_STEP(f1, dr, er, ar, br, cr, x[12], 0x7a6d76e9u, 9);
    RMD_STEP(f3, cl, dl, el, al, bl, x[7], 0x8f1bbcdcu, 5);
    RMD_STEP(f1, cr, dr, er, ar, br, x[2], 0x7a6d76e9u, 12);
    RMD_STEP(f3, bl, cl, dl, el, al, x[15], 0x8f1bbcdcu, 6);
    RMD_STEP(f1, br, cr, dr, er, ar, x[13], 0x7a6d76e9u, 9);
    RMD_STEP(f3, al, bl, cl, dl, el, x[14], 0x8f1bbcdcu, 8);
    RMD_STEP(f1, ar, br, cr, dr, er, x[9], 0x7a6d76e9u, 12);
    RMD_STEP(f3, el, al, bl, cl, dl, x[5], 0x8f1bbcdcu, 6);
    RMD_STEP(f1, er, ar, br, cr, dr, x[7], 0x7a6d76e9u, 5);
    RMD_STEP(f3, dl, el, al, bl, cl, x[6], 0x8f1bbcdcu, 5);
    RMD_STEP(f1, dr, er, ar, br, cr, x[10], 0x7a6d76e9u, 15);
    RMD_STEP(f3, cl, dl, el, al, bl, x[2], 0x8f1bbcdcu, 12);
    RMD_STEP(f1, cr, dr, er, ar, br, x[14], 0x7a6d76e9u, 8);
    // Fifth round: the left line ends on f4 and the right on f0 with a zero constant, mirroring
    // the first round. The names open at bl, and the last step, number 79 counting from 0, again
    // has bl in front.
    RMD_STEP(f4, bl, cl, dl, el, al, x[4], 0xa953fd4eu, 9);
    RMD_STEP(f0, br, cr, dr, er, ar, x[12], 0, 8);
    RMD_STEP(f4, al, bl, cl, dl, el, x[0], 0xa953fd4eu, 15);
    RMD_STEP(f0, ar, br, cr, dr, er, x[15], 0, 5);
    RMD_STEP(f4, el, al, bl, cl, dl, x[5], 0xa953fd4eu, 5);
    RMD_STEP(f0, er, ar, br, cr, dr, x[10], 0, 12);
    RMD_STEP(f4, dl, el, al, bl, cl, x[9], 0xa953fd4eu, 11);
    RMD_STEP(f0, dr, er, ar, br, cr, x[4], 0, 9);
    RMD_STEP(f4, cl, dl, el, al, bl, x[7], 0xa953fd4eu, 6);
    RMD_STEP(f0, cr, dr, er, ar, br, x[1], 0, 12);
    RMD_STEP(f4, bl, cl, dl, el, al, x[12], 0xa953fd4eu, 8);
    RMD_STEP(f0, br, cr, dr, er, ar, x[5], 0, 5);
    RMD_STEP(f4, al, bl, cl, dl, el, x[2], 0xa953fd4eu, 13);
    RMD_STEP(f0, ar, br, cr, dr, er, x[8], 0, 14);
    RMD_STEP(f4, el, al, bl, cl, dl, x[10], 0xa953fd4eu, 12);
    RMD_STEP(f0, er, ar, br, cr, dr, x[7], 0, 6);
    RMD_STEP(f4, dl, el, al, bl, cl, x[14], 0xa953fd4eu, 5);
    RMD_STEP(f0, dr, er, ar, br, cr, x[6], 0, 8);
    RMD_STEP(f4, cl, dl, el, al, bl, x[1], 0xa953fd4eu, 12);
    RMD_STEP(f0, cr, dr, er, ar, br, x[2], 0, 13);
    RMD_STEP(f4, bl, cl, dl, el, al, x[3], 0xa953fd4eu, 13);
    RMD_STEP(f0, br, cr, dr, er, ar, x[13], 0, 6);
    RMD_STEP(f4, al, bl, cl, dl, el, x[8], 0xa953fd4eu, 14);
    RMD_STEP(f0, ar, br, cr, dr, er, x[14], 0, 5);
    RMD_STEP(f4, el, al, bl, cl, dl, x[11], 0xa953fd4eu, 11);
    RMD_STEP(f0, er, ar, br, cr, dr, x[0], 0, 15);
    RMD_STEP(f4, dl, el, al, bl, cl, x[6], 0xa953fd4eu, 8);
    RMD_STEP(f0, dr, er, ar, br, cr, x[3], 0, 13);
    RMD_STEP(f4, cl, dl, el, al, bl, x[15], 0xa953fd4eu, 5);
    RMD_STEP(f0, cr, dr, er, ar, br, x[9], 0, 11);
    RMD_STEP(f4, bl, cl, dl, el, al, x[13], 0xa953fd4eu, 6);
    RMD_STEP(f0, br, cr, dr, er, ar, x[11], 0, 11);
    // The two lines are joined crosswise: each new word adds an old chaining word, a left variable
    // and a right variable, all from different positions. The new h[0] waits in t because the line
    // for h[4] still needs the old h[0]; the other stores are ordered so that each old word is
    // read before it is overwritten.
    uint32_t t = c->h[1] + cl + dr;
    c->h[1] = c->h[2] + dl + er;
    c->h[2] = c->h[3] + el + ar;
    c->h[3] = c->h[4] + al + br;
    c->h[4] = c->h[0] + bl + cr;
    c->h[0] = t;
  }
  // x still holds the last block's message words, so it is wiped before the stack frame is given
  // up.
  KORVANE_cleanse(x, sizeof x);
}

#undef RMD_STEP

extern "C" {

// Must run before the first Update, Final or Transform on a context, as those build on the
// chaining words set here.
int RIPEMD160_Init(RIPEMD160_CTX *c) { return bh::init(c, kIv); }

// len may be any number of bytes, but ripemd160_blocks takes only whole blocks, so splitting the
// input falls to the shared template.
int RIPEMD160_Update(RIPEMD160_CTX *c, const void *data, size_t len) {
  return bh::update<RIPEMD160_CTX, ripemd160_blocks>(c, data, len);
}

int RIPEMD160_Final(unsigned char *md, RIPEMD160_CTX *c) {
  // All five words go out as the 20-byte digest, low byte first to match the way the message is
  // loaded: a word 0x67452301 would appear as 01 23 45 67.
  return bh::final_all_words<RIPEMD160_CTX, bh::Order::kLittle, ripemd160_blocks>(md, c);
}

// Runs the compression once on exactly 64 bytes at b. It bypasses Update, so the block changes h
// but is not recorded in any other field of the context.
void RIPEMD160_Transform(RIPEMD160_CTX *c, const unsigned char *b) { ripemd160_blocks(c, b, 1); }

// Hashes n bytes in one call by running Init, Update and Final through the shared helper. A digest
// left in the static buffer lasts only until the next call with a null md, and that buffer must
// not be freed.
unsigned char *RIPEMD160(const unsigned char *d, size_t n, unsigned char *md) {
  if (md == nullptr) md = KRVN_G(ripemd160_static_out).md;  // one per opener: not re-entrant
  return bh::one_shot<RIPEMD160_CTX, RIPEMD160_Init, RIPEMD160_Update, RIPEMD160_Final>(d, n, md);
}

}  // extern "C"
