// MD4 (RFC 1320).

#include "crypto/md4/md4_local.h"
#include "include/internal/block_hash.h"
#include "runtime/runtime.h"

using krvn::rotl32;
namespace bh = krvn::block_hash;

namespace {

// Computes MD4 digests; only the starting state and the 48 steps on a block are defined here,
// while buffering, padding and byte order come from the block_hash templates. Update and Final are
// given md4_block_data_order as a template argument and call it for full blocks, and le4_blocks
// hands each block's words and the four working variables to the steps. A context must go through
// MD4_Init before any input.
constexpr uint32_t kIv[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};

// The three round functions, in forms with fewer operations than the
// textbook ones but the same values.
inline uint32_t f(uint32_t b, uint32_t c, uint32_t d) { return d ^ (b & (c ^ d)); }
// The two terms of the majority have no bit in common, so they may be added.
inline uint32_t g(uint32_t b, uint32_t c, uint32_t d) { return (b & c) + (d & (b ^ c)); }
inline uint32_t h(uint32_t b, uint32_t c, uint32_t d) { return b ^ c ^ d; }

struct Md4Out {
  unsigned char md[MD4_DIGEST_LENGTH];
};
// Receives the digest when MD4 gets a null `md`, so that result lasts only until the next such
// call.
KRVN_GLOBAL(static, Md4Out, md4_static_out, {});

}  // namespace

// `x` is not a parameter but is taken from the scope of use. The first argument is written twice
// and must be a plain variable.
#define MD4_STEP(fn, a, b, c, d, k, s, add) \
  do {                                      \
    a += fn(b, c, d) + x[k] + (add);        \
    a = rotl32(a, s);                       \
  } while (0)

// The steps only change the working variables; adding the state from before the block, which MD4
// requires, is left to le4_blocks.
extern "C" void md4_block_data_order(MD4_CTX *c, const void *in, size_t blocks) {
  bh::le4_blocks(c, in, blocks, [](const uint32_t *x, uint32_t &a, uint32_t &b, uint32_t &cc, uint32_t &d) {
    // Written out step by step: word index, shift and constant are fixed
    // per step (round 3 takes the words in bit-reversed order), and the
    // variables rotate by name.
    MD4_STEP(f, a, b, cc, d, 0, 3, 0);
    // Reads the `a` written by the step above as its second variable. Each step depends on the one
    // before in this way, so none can be moved.
    MD4_STEP(f, d, a, b, cc, 1, 7, 0);
    MD4_STEP(f, cc, d, a, b, 2, 11, 0);
    MD4_STEP(f, b, cc, d, a, 3, 19, 0);
    MD4_STEP(f, a, b, cc, d, 4, 3, 0);
    MD4_STEP(f, d, a, b, cc, 5, 7, 0);
    MD4_STEP(f, cc, d, a, b, 6, 11, 0);
    MD4_STEP(f, b, cc, d, a, 7, 19, 0);
    MD4_STEP(f, a, b, cc, d, 8, 3, 0);
    MD4_STEP(f, d, a, b, cc, 9, 7, 0);
    MD4_STEP(f, cc, d, a, b, 10, 11, 0);
    MD4_STEP(f, b, cc, d, a, 11, 19, 0);
    MD4_STEP(f, a, b, cc, d, 12, 3, 0);
    MD4_STEP(f, d, a, b, cc, 13, 7, 0);
    MD4_STEP(f, cc, d, a, b, 14, 11, 0);
    MD4_STEP(f, b, cc, d, a, 15, 19, 0);
    // Round 2 takes the words in strides of four (0, 4, 8, 12, then 1, 5, 9, 13), with shifts 3,
    // 5, 9, 13 and one constant throughout.
    MD4_STEP(g, a, b, cc, d, 0, 3, 0x5a827999u);
    MD4_STEP(g, d, a, b, cc, 4, 5, 0x5a827999u);
    MD4_STEP(g, cc, d, a, b, 8, 9, 0x5a827999u);
    MD4_STEP(g, b, cc, d, a, 12, 13, 0x5a827999u);
    MD4_STEP(g, a, b, cc, d, 1, 3, 0x5a827999u);
    MD4_STEP(g, d, a, b, cc, 5, 5, 0x5a827999u);
    MD4_STEP(g, cc, d, a, b, 9, 9, 0x5a827999u);
    MD4_STEP(g, b, cc, d, a, 13, 13, 0x5a827999u);
    MD4_STEP(g, a, b, cc, d, 2, 3, 0x5a827999u);
    MD4_STEP(g, d, a, b, cc, 6, 5, 0x5a827999u);
    MD4_STEP(g, cc, d, a, b, 10, 9, 0x5a827999u);
    MD4_STEP(g, b, cc, d, a, 14, 13, 0x5a827999u);
    MD4_STEP(g, a, b, cc, d, 3, 3, 0x5a827999u);
    MD4_STEP(g, d, a, b, cc, 7, 5, 0x5a827999u);
    MD4_STEP(g, cc, d, a, b, 11, 9, 0x5a827999u);
    MD4_STEP(g, b, cc, d, a, 15, 13, 0x5a827999u);
    // Round 3's bit reversal works on the four-bit position: position 1 (0001) takes word 8
    // (1000), and position 3 (0011) takes word 12 (1100).
    MD4_STEP(h, a, b, cc, d, 0, 3, 0x6ed9eba1u);
    MD4_STEP(h, d, a, b, cc, 8, 9, 0x6ed9eba1u);
    MD4_STEP(h, cc, d, a, b, 4, 11, 0x6ed9eba1u);
    MD4_STEP(h, b, cc, d, a, 12, 15, 0x6ed9eba1u);
    MD4_STEP(h, a, b, cc, d, 2, 3, 0x6ed9eba1u);
    MD4_STEP(h, d, a, b, cc, 10, 9, 0x6ed9eba1u);
    MD4_STEP(h, cc, d, a, b, 6, 11, 0x6ed9eba1u);
    MD4_STEP(h, b, cc, d, a, 14, 15, 0x6ed9eba1u);
    MD4_STEP(h, a, b, cc, d, 1, 3, 0x6ed9eba1u);
    MD4_STEP(h, d, a, b, cc, 9, 9, 0x6ed9eba1u);
    MD4_STEP(h, cc, d, a, b, 5, 11, 0x6ed9eba1u);
    MD4_STEP(h, b, cc, d, a, 13, 15, 0x6ed9eba1u);
    MD4_STEP(h, a, b, cc, d, 3, 3, 0x6ed9eba1u);
    MD4_STEP(h, d, a, b, cc, 11, 9, 0x6ed9eba1u);
    MD4_STEP(h, cc, d, a, b, 7, 11, 0x6ed9eba1u);
    MD4_STEP(h, b, cc, d, a, 15, 15, 0x6ed9eba1u);
  });
}

#undef MD4_STEP

extern "C" {

int MD4_Init(MD4_CTX *c) { return bh::init(c, kIv); }

int MD4_Update(MD4_CTX *c, const void *data, size_t len) {
  return bh::update<MD4_CTX, md4_block_data_order>(c, data, len);
}

// The state words go out in little-endian order, so `md` needs room for MD4_DIGEST_LENGTH bytes.
int MD4_Final(unsigned char *md, MD4_CTX *c) {
  return bh::final_all_words<MD4_CTX, bh::Order::kLittle, md4_block_data_order>(md, c);
}

// Reads exactly 64 bytes from `b` and goes past MD4_Update, so bytes already buffered in the
// context are not taken into account.
void MD4_Transform(MD4_CTX *c, const unsigned char *b) { md4_block_data_order(c, b, 1); }

unsigned char *MD4(const unsigned char *d, size_t n, unsigned char *md) {
  if (md == nullptr) md = KRVN_G(md4_static_out).md;  // one per opener: not re-entrant
  return bh::one_shot<MD4_CTX, MD4_Init, MD4_Update, MD4_Final>(d, n, md);
}

}  // extern "C"
