// SHA-224, SHA-256 and SHA-256/192 (FIPS 180-4) on the 64-byte framework.
#include <cstring>

#include "crypto/sha/sha2_compress.h"
#include "include/internal/sha.h"
#include "include/internal/block_hash.h"

using krvn::rotr32;
namespace bh = krvn::block_hash;

namespace {

// The round constants in round order. sha2_compress walks them with a pointer, 16 at a time, so a
// change of order changes the digest. They equal the high 32 bits of the first 64 entries in
// SHA-512's table.
constexpr uint32_t kK[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

constexpr uint32_t kInit224[8] = {0xc1059ed8, 0x367cd507, 0x3070dd17, 0xf70e5939,
                                  0xffc00b31, 0x68581511, 0x64f98fa7, 0xbefa4fa4};
constexpr uint32_t kInit256[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                  0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

// md_len is kept in the record because SHA256_Final takes its output length from there, not from
// the name of the function called.
int init(SHA256_CTX *c, const uint32_t (&iv)[8], uint32_t md_len) {
  bh::init(c, iv);
  c->md_len = md_len;
  return 1;
}

// The word size, rotation counts and constants of this compression.
struct Rounds {
  using Word = uint32_t;
  // Must be a multiple of 16, since sha2_compress stops when its constant pointer, stepped by 16,
  // equals kK + kRounds. 64 gives one pass over the message words and three over the extended
  // schedule.
  static constexpr int kRounds = 64;
  // The :: is needed: a bare kK here would name this member instead of the table.
  static constexpr const Word *kK = ::kK;
  static Word load(const unsigned char *p) { return krvn::load_be32(p); }
  // Each rotation sum is written as rotations of partial sums, the same
  // value: where a rotation overwrites its operand (as on x86), the word
  // is copied once instead of once for each rotation.
  static Word big_sigma0(Word x) { return rotr32(rotr32(rotr32(x, 9) ^ x, 11) ^ x, 2); }
  // The nested counts add up from the inside: 14 + 5 + 6 = 25, then 5 + 6 = 11, then 6, so this is
  // the xor of rotations by 25, 11 and 6.
  static Word big_sigma1(Word x) { return rotr32(rotr32(rotr32(x, 14) ^ x, 5) ^ x, 6); }
  static Word sigma0(Word x) { return rotr32(rotr32(x, 11) ^ x, 7) ^ (x >> 3); }
  static Word sigma1(Word x) { return rotr32(rotr32(x, 2) ^ x, 17) ^ (x >> 10); }
};

}  // namespace

extern "C" {

void sha256_blocks_portable(SHA256_CTX *c, const void *in, size_t blocks) {
  krvn::sha::sha2_compress<Rounds>(c->h, static_cast<const unsigned char *>(in), blocks);
}

void sha256_blocks(SHA256_CTX *c, const void *in, size_t blocks) {
#if defined(__powerpc__)
  sha256_blocks_ppc(c, in, blocks);
#else
  sha256_blocks_portable(c, in, blocks);
#endif
}

int SHA224_Init(SHA256_CTX *c) { return init(c, kInit224, SHA224_DIGEST_LENGTH); }
int SHA256_Init(SHA256_CTX *c) { return init(c, kInit256, SHA256_DIGEST_LENGTH); }
// Shares SHA-256's initial values, so the result is the first 24 bytes of the SHA-256 digest of
// the same message.
int krvn_sha256_192_init(SHA256_CTX *c) { return init(c, kInit256, 24); }

int SHA256_Update(SHA256_CTX *c, const void *data, size_t len) {
  return bh::update<SHA256_CTX, sha256_blocks>(c, data, len);
}
int SHA224_Update(SHA256_CTX *c, const void *data, size_t len) { return SHA256_Update(c, data, len); }

// The padding is absorbed before md_len is checked, so the record is used up even when 0 is
// returned. The bound keeps write_words within the eight state words; md_len / 4 gives 8 words for
// 32 bytes, 7 for 28 and 6 for 24.
int SHA256_Final(unsigned char *md, SHA256_CTX *c) {
  bh::finish<SHA256_CTX, bh::Order::kBig, sha256_blocks>(c);
  if (c->md_len > SHA256_DIGEST_LENGTH) return 0;
  bh::write_words<bh::Order::kBig>(md, c->h, c->md_len / 4);
  return 1;
}
int SHA224_Final(unsigned char *md, SHA256_CTX *c) { return SHA256_Final(md, c); }

// Compresses one 64-byte block straight into the state, without going through the buffering in
// bh::update.
void SHA256_Transform(SHA256_CTX *c, const unsigned char *data) { sha256_blocks(c, data, 1); }

}  // extern "C"
