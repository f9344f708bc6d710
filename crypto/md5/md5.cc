// MD5 (RFC 1321).

#include "crypto/md5/md5_local.h"
#include "include/internal/block_hash.h"
#include "runtime/runtime.h"

using krvn::rotl32;
namespace bh = krvn::block_hash;

namespace {

// Computes MD5 digests by supplying a starting state and a 64-step block function to the shared
// block_hash templates, which do the buffering, padding and byte order. Input given to Update is
// cut into 64-byte blocks for md5_block_data_order, and Final runs the same function on the padded
// end before writing the digest. MD5_Init must come first on a context, and the one-shot function
// chains all three calls.
constexpr uint32_t kIv[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};

// floor(|sin(i + 1)| * 2^32), RFC 1321 section 3.4.
constexpr uint32_t kT[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

// The four round functions, in forms with fewer operations than the
// textbook ones but the same values.
inline uint32_t f(uint32_t b, uint32_t c, uint32_t d) { return d ^ (b & (c ^ d)); }
// Picks bits of `b` where `d` is 1 and of `c` where it is 0: for d = 1 the value is c ^ (b ^ c) =
// b.
inline uint32_t g(uint32_t b, uint32_t c, uint32_t d) { return c ^ (d & (b ^ c)); }
inline uint32_t h(uint32_t b, uint32_t c, uint32_t d) { return b ^ c ^ d; }
// Where a bit of `d` is 0 the result is the inverse of `c`, and where it is 1 the result is b ^ c.
inline uint32_t i(uint32_t b, uint32_t c, uint32_t d) { return c ^ (b | ~d); }

struct Md5Out {
  unsigned char md[MD5_DIGEST_LENGTH];
};
// Shared by the calls of MD5 with a null `md`, so a caller must copy the digest before the next
// one.
KRVN_GLOBAL(static, Md5Out, md5_static_out, {});

}  // namespace

// `t` is an index into kT, not the constant itself, and `x` comes from the scope of use. `b` is
// added after the rotation, so it cannot be folded into the sum above.
#define MD5_STEP(fn, a, b, c, d, k, s, t) \
  do {                                    \
    a += fn(b, c, d) + x[k] + kT[t];      \
    a = rotl32(a, s) + b;                 \
  } while (0)

// The lambda leaves the four variables as they stand after step 63; adding the state from before
// the block, which MD5 requires, is left to le4_blocks.
extern "C" void md5_block_data_order(MD5_CTX *c, const void *in, size_t blocks) {
  bh::le4_blocks(c, in, blocks, [](const uint32_t *x, uint32_t &a, uint32_t &b, uint32_t &cc, uint32_t &d) {
    // Written out step by step: word index, shift and constant are fixed
    // per step, and the variables rotate by name.
    MD5_STEP(f, a, b, cc, d, 0, 7, 0);
    // Uses the `a` just computed above as its `b`, so the steps form one chain and their order is
    // fixed.
    MD5_STEP(f, d, a, b, cc, 1, 12, 1);
    MD5_STEP(f, cc, d, a, b, 2, 17, 2);
    MD5_STEP(f, b, cc, d, a, 3, 22, 3);
    MD5_STEP(f, a, b, cc, d, 4, 7, 4);
    MD5_STEP(f, d, a, b, cc, 5, 12, 5);
    MD5_STEP(f, cc, d, a, b, 6, 17, 6);
    MD5_STEP(f, b, cc, d, a, 7, 22, 7);
    MD5_STEP(f, a, b, cc, d, 8, 7, 8);
    MD5_STEP(f, d, a, b, cc, 9, 12, 9);
    MD5_STEP(f, cc, d, a, b, 10, 17, 10);
    MD5_STEP(f, b, cc, d, a, 11, 22, 11);
    MD5_STEP(f, a, b, cc, d, 12, 7, 12);
    MD5_STEP(f, d, a, b, cc, 13, 12, 13);
    MD5_STEP(f, cc, d, a, b, 14, 17, 14);
    MD5_STEP(f, b, cc, d, a, 15, 22, 15);
    // In round 2, step j of 0 to 15 takes word (5j + 1) mod 16: j = 3 gives 16 mod 16 = 0. The
    // shifts repeat as 5, 9, 14, 20.
    MD5_STEP(g, a, b, cc, d, 1, 5, 16);
    MD5_STEP(g, d, a, b, cc, 6, 9, 17);
    MD5_STEP(g, cc, d, a, b, 11, 14, 18);
    MD5_STEP(g, b, cc, d, a, 0, 20, 19);
    MD5_STEP(g, a, b, cc, d, 5, 5, 20);
    MD5_STEP(g, d, a, b, cc, 10, 9, 21);
    MD5_STEP(g, cc, d, a, b, 15, 14, 22);
    MD5_STEP(g, b, cc, d, a, 4, 20, 23);
    MD5_STEP(g, a, b, cc, d, 9, 5, 24);
    MD5_STEP(g, d, a, b, cc, 14, 9, 25);
    MD5_STEP(g, cc, d, a, b, 3, 14, 26);
    MD5_STEP(g, b, cc, d, a, 8, 20, 27);
    MD5_STEP(g, a, b, cc, d, 13, 5, 28);
    MD5_STEP(g, d, a, b, cc, 2, 9, 29);
    MD5_STEP(g, cc, d, a, b, 7, 14, 30);
    MD5_STEP(g, b, cc, d, a, 12, 20, 31);
    // Round 3 takes word (3j + 5) mod 16, so j = 4 gives 17 mod 16 = 1, with shifts 4, 11, 16, 23.
    MD5_STEP(h, a, b, cc, d, 5, 4, 32);
    MD5_STEP(h, d, a, b, cc, 8, 11, 33);
    MD5_STEP(h, cc, d, a, b, 11, 16, 34);
    MD5_STEP(h, b, cc, d, a, 14, 23, 35);
    MD5_STEP(h, a, b, cc, d, 1, 4, 36);
    MD5_STEP(h, d, a, b, cc, 4, 11, 37);
    MD5_STEP(h, cc, d, a, b, 7, 16, 38);
    MD5_STEP(h, b, cc, d, a, 10, 23, 39);
    MD5_STEP(h, a, b, cc, d, 13, 4, 40);
    MD5_STEP(h, d, a, b, cc, 0, 11, 41);
    MD5_STEP(h, cc, d, a, b, 3, 16, 42);
    MD5_STEP(h, b, cc, d, a, 6, 23, 43);
    MD5_STEP(h, a, b, cc, d, 9, 4, 44);
    MD5_STEP(h, d, a, b, cc, 12, 11, 45);
    MD5_STEP(h, cc, d, a, b, 15, 16, 46);
    MD5_STEP(h, b, cc, d, a, 2, 23, 47);
    // Round 4 takes word 7j mod 16, so j = 3 gives 21 mod 16 = 5, with shifts 6, 10, 15, 21.
    MD5_STEP(i, a, b, cc, d, 0, 6, 48);
    MD5_STEP(i, d, a, b, cc, 7, 10, 49);
    MD5_STEP(i, cc, d, a, b, 14, 15, 50);
    MD5_STEP(i, b, cc, d, a, 5, 21, 51);
    MD5_STEP(i, a, b, cc, d, 12, 6, 52);
    MD5_STEP(i, d, a, b, cc, 3, 10, 53);
    MD5_STEP(i, cc, d, a, b, 10, 15, 54);
    MD5_STEP(i, b, cc, d, a, 1, 21, 55);
    MD5_STEP(i, a, b, cc, d, 8, 6, 56);
    MD5_STEP(i, d, a, b, cc, 15, 10, 57);
    MD5_STEP(i, cc, d, a, b, 6, 15, 58);
    MD5_STEP(i, b, cc, d, a, 13, 21, 59);
    MD5_STEP(i, a, b, cc, d, 4, 6, 60);
    MD5_STEP(i, d, a, b, cc, 11, 10, 61);
    MD5_STEP(i, cc, d, a, b, 2, 15, 62);
    MD5_STEP(i, b, cc, d, a, 9, 21, 63);
  });
}

#undef MD5_STEP

extern "C" {

int MD5_Init(MD5_CTX *c) { return bh::init(c, kIv); }

int MD5_Update(MD5_CTX *c, const void *data, size_t len) {
  return bh::update<MD5_CTX, md5_block_data_order>(c, data, len);
}

// Writes all four state words in little-endian order, so `md` must hold MD5_DIGEST_LENGTH bytes.
int MD5_Final(unsigned char *md, MD5_CTX *c) {
  return bh::final_all_words<MD5_CTX, bh::Order::kLittle, md5_block_data_order>(md, c);
}

// Runs one 64-byte block straight into the state, without looking at input that MD5_Update may
// still hold.
void MD5_Transform(MD5_CTX *c, const unsigned char *b) { md5_block_data_order(c, b, 1); }

unsigned char *MD5(const unsigned char *d, size_t n, unsigned char *md) {
  if (md == nullptr) md = KRVN_G(md5_static_out).md;  // one per opener: not re-entrant
  return bh::one_shot<MD5_CTX, MD5_Init, MD5_Update, MD5_Final>(d, n, md);
}

}  // extern "C"
