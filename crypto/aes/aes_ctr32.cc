// Counter mode with a 32-bit counter on the portable path. Within a run of
// 256 counter blocks only the last byte moves, and after the first round's
// ShiftRows that byte reaches one column alone: the other three columns of
// round one, and three of the four bytes of every column of round two, are
// the same for the whole run and are worked out once. MixColumns is linear,
// so a column's fixed part and its one moving byte are mixed apart and
// added. The S-box reads are the same kind as a whole block's, only fewer.
#include "crypto/aes/aes_local.h"
#include "include/korvane/aes.h"
#include "include/korvane/crypto.h"

namespace {

using krvn::aes::kSbox;
using krvn::aes::mix_column;
using krvn::aes::shifted;

// What the blocks of one run share, from the counter block with its last
// byte cleared.
struct Run {
  uint32_t key3;        // the first round key's last column, for the moving byte
  uint32_t mixed0;      // round one's column 0 without the moving byte, mixed and keyed
  uint32_t round1[4];   // round one's output (with round two's key); [0] is per block
  uint32_t round2[4];   // round two's columns without the byte from column 0, mixed and keyed
};

// Where in each round-two column the byte from column 0 of round one's
// output lies (ShiftRows takes row r of column c from column c + r); it
// comes from the same row of that column.
constexpr unsigned kFromColumn0[4] = {24, 0, 8, 16};

void start_run(Run &run, const uint32_t block[4], const uint32_t *rk) {
  uint32_t s[4];
  for (int c = 0; c < 4; ++c) s[c] = block[c] ^ rk[c];
  run.key3 = rk[3];
  for (int c = 0; c < 4; ++c) {
    uint32_t t = shifted(kSbox, s[c], s[(c + 1) & 3], s[(c + 2) & 3], s[(c + 3) & 3]);
    if (c == 0) {
      run.mixed0 = mix_column(t & ~uint32_t{0xFF}) ^ rk[4];
      run.round1[0] = 0;
    } else {
      run.round1[c] = mix_column(t) ^ rk[4 + c];
    }
  }
  for (int c = 0; c < 4; ++c) {
    const uint32_t *u = run.round1;
    uint32_t t = shifted(kSbox, u[c], u[(c + 1) & 3], u[(c + 2) & 3], u[(c + 3) & 3]);
    run.round2[c] = mix_column(t & ~(uint32_t{0xFF} << kFromColumn0[c])) ^ rk[8 + c];
  }
  KORVANE_cleanse(s, sizeof s);
}

// The state after round two for the block whose counter ends in low.
void first_rounds(const Run &run, uint32_t low, uint32_t s[4]) {
  const uint32_t u0 = run.mixed0 ^ mix_column(kSbox[(low ^ run.key3) & 0xFF]);
  for (int c = 0; c < 4; ++c) {
    const unsigned at = kFromColumn0[c];
    s[c] = run.round2[c] ^ mix_column(uint32_t{kSbox[(u0 >> at) & 0xFF]} << at);
  }
}

}  // namespace

namespace krvn::aes {

void ctr32_encrypt_blocks(const unsigned char *in, unsigned char *out, uint32_t blocks, const void *key,
                          const unsigned char ivec[16]) {
  const AES_KEY *ks = static_cast<const AES_KEY *>(key);
  uint32_t block[4];
  for (int c = 0; c < 4; ++c) block[c] = krvn::load_be32(ivec + 4 * c);
  Run run;
  uint32_t s[4];
  for (uint32_t i = 0; i < blocks; ++i, ++block[3], in += 16, out += 16) {
    // The counter is public: a new run starts at the first block and
    // wherever the last byte comes round to zero.
    if (i == 0 || (block[3] & 0xFF) == 0) start_run(run, block, ks->rd_key);
    first_rounds(run, block[3], s);
    encrypt_rounds(s, ks->rd_key, 3, ks->rounds);
    for (int c = 0; c < 4; ++c) krvn::store_be32(out + 4 * c, krvn::load_be32(in + 4 * c) ^ s[c]);
  }
  KORVANE_cleanse(&run, sizeof run);
  KORVANE_cleanse(s, sizeof s);
}

}  // namespace krvn::aes
