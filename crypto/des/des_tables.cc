// The DES round and key tables, derived at compile time from the tables of
// FIPS 46-3 and the word arrangement the block and key-schedule code use:
// the initial permutation by swap-moves, the rotation by 3, the two 6-bit
// field sets of the round function, and the packing of the round keys. The
// derivation follows single bits through that code, so the tables cannot
// drift from it; the first entries are checked below against known values.
#include "crypto/des/des_local.h"

namespace krvn::des {
namespace {

constexpr uint8_t kIP[64] = {58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,
                             62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,
                             57, 49, 41, 33, 25, 17, 9,  1, 59, 51, 43, 35, 27, 19, 11, 3,
                             61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7};
constexpr uint8_t kE[48] = {32, 1,  2,  3,  4,  5,  4,  5,  6,  7,  8,  9,  8,  9,  10, 11,
                            12, 13, 12, 13, 14, 15, 16, 17, 16, 17, 18, 19, 20, 21, 20, 21,
                            22, 23, 24, 25, 24, 25, 26, 27, 28, 29, 28, 29, 30, 31, 32, 1};
constexpr uint8_t kP[32] = {16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
                            2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};
constexpr uint8_t kPC1[56] = {57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18, 10, 2,  59, 51, 43,
                              35, 27, 19, 11, 3,  60, 52, 44, 36, 63, 55, 47, 39, 31, 23, 15, 7,  62, 54,
                              46, 38, 30, 22, 14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};
constexpr uint8_t kPC2[48] = {14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10, 23, 19, 12, 4,
                              26, 8,  16, 7,  27, 20, 13, 2,  41, 52, 31, 37, 47, 55, 30, 40,
                              51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};
constexpr uint8_t kS[8][64] = {
    {14, 4,  13, 1, 2,  15, 11, 8,  3,  10, 6,  12, 5,  9,  0, 7, 0, 15, 7,  4,  14, 2,  13, 1,  10, 6, 12, 11,
     9,  5,  3,  8, 4,  1,  14, 8,  13, 6,  2,  11, 15, 12, 9, 7, 3, 10, 5,  0,  15, 12, 8,  2,  4,  9, 1,  7,
     5,  11, 3,  14, 10, 0,  6,  13},
    {15, 1,  8,  14, 6,  11, 3,  4,  9,  7, 2,  13, 12, 0, 5,  10, 3,  13, 4,  7, 15, 2,  8,  14, 12, 0,
     1,  10, 6,  9,  11, 5,  0,  14, 7,  11, 10, 4, 13, 1,  5,  8, 12, 6,  9,  3,  2,  15, 13, 8, 10, 1,
     3,  15, 4,  2,  11, 6,  7,  12, 0,  5,  14, 9},
    {10, 0,  9,  14, 6,  3,  15, 5,  1, 13, 12, 7,  11, 4,  2,  8,  13, 7,  0,  9,  3, 4,  6,  10, 2, 8,
     5,  14, 12, 11, 15, 1,  13, 6,  4, 9,  8,  15, 3,  0,  11, 1,  2,  12, 5,  10, 14, 7, 1,  10, 13, 0,
     6,  9,  8,  7,  4,  15, 14, 3,  11, 5,  2,  12},
    {7,  13, 14, 3,  0,  6,  9,  10, 1,  2,  8,  5,  11, 12, 4,  15, 13, 8, 11, 5,  6,  15, 0,  3,  4,  7,
     2,  12, 1,  10, 14, 9,  10, 6,  9,  0,  12, 11, 7,  13, 15, 1,  3, 14, 5,  2,  8,  4,  3,  15, 0,  6,
     10, 1,  13, 8,  9,  4,  5,  11, 12, 7,  2,  14},
    {2,  12, 4, 1,  7,  10, 11, 6, 8,  5,  3,  15, 13, 0,  14, 9,  14, 11, 2,  12, 4,  7,  13, 1,  5,  0,
     15, 10, 3, 9,  8,  6,  4,  2, 1,  11, 10, 13, 7,  8,  15, 9,  12, 5,  6,  3,  0,  14, 11, 8,  12, 7,
     1,  14, 2, 13, 6,  15, 0,  9, 10, 4,  5,  3},
    {12, 1,  10, 15, 9, 2,  6,  8,  0,  13, 3,  4,  14, 7,  5,  11, 10, 15, 4,  2,  7, 12, 9,  5,  6,  1,
     13, 14, 0,  11, 3, 8,  9,  14, 15, 5,  2,  8,  12, 3,  7,  0,  4,  10, 1,  13, 11, 6, 4,  3,  2,  12,
     9,  5,  15, 10, 11, 14, 1, 7,  6,  0,  8,  13},
    {4,  11, 2,  14, 15, 0,  8,  13, 3,  12, 9,  7,  5,  10, 6,  1,  13, 0, 11, 7, 4,  9,  1,  10, 14, 3,
     5,  12, 2,  15, 8,  6,  1,  4,  11, 13, 12, 3,  7,  14, 10, 15, 6,  8, 0,  5, 9,  2,  6,  11, 13, 8,
     1,  4,  10, 7,  9,  5,  0,  15, 14, 2,  3,  12},
    {13, 2,  8,  4, 6,  15, 11, 1,  10, 9,  3,  14, 5,  0,  12, 7,  1,  15, 13, 8,  10, 3,  7,  4,  12, 5,
     6,  11, 0,  14, 9,  2,  7,  11, 4, 1,  9,  12, 14, 2,  0,  6,  10, 13, 15, 3,  5,  8,  2,  1,  14, 7,
     4,  10, 8,  13, 15, 12, 9,  0, 3,  5,  6,  11}};

// Round-function fields in the order of the tables: (from t, shift).
constexpr bool kFieldFromT[8] = {false, true, false, true, false, true, false, true};
constexpr unsigned kFieldShift[8] = {2, 2, 10, 10, 18, 18, 26, 26};
// Bits of the rotated key halves that index each key table (PC-2 drops the others).
constexpr uint8_t kKeyIndexBits[8][6] = {{0, 1, 2, 3, 4, 5},     {6, 7, 9, 10, 11, 12},   {13, 14, 15, 16, 18, 19},
                                         {20, 22, 23, 25, 26, 27}, {0, 1, 2, 3, 4, 5},    {7, 8, 10, 11, 12, 13},
                                         {15, 16, 17, 18, 19, 20}, {21, 22, 23, 24, 26, 27}};

constexpr int lowest_bit(uint32_t x) {
  for (int i = 0; i < 32; ++i)
    if ((x >> i) & 1) return i;
  return -1;
}

constexpr uint32_t rotl_c(uint32_t x, unsigned n) { return n == 0 ? x : (x << n) | (x >> (32 - n)); }

// The two little-endian words of a block holding only FIPS bit b (1..64,
// bit 1 the top bit of byte 0).
constexpr void single_bit(int b, uint32_t &w0, uint32_t &w1) {
  int byte = (b - 1) / 8, bit = 7 - (b - 1) % 8;
  uint32_t v = uint32_t{1} << (8 * (byte % 4) + bit);
  w0 = byte < 4 ? v : 0;
  w1 = byte < 4 ? 0 : v;
}

constexpr int index_of(const uint8_t *table, int n, int value) {
  for (int i = 0; i < n; ++i)
    if (table[i] == value) return i;
  return -1;
}

constexpr Tables build() {
  Tables t{};
  // Word position, after the rotation by 3, of each bit i (1..32) of the
  // right half R0; the left half sits in the same arrangement in the other word.
  int rpos[33] = {};
  for (int q = 33; q <= 64; ++q) {
    uint32_t w0 = 0, w1 = 0;
    single_bit(kIP[q - 1], w0, w1);
    initial_perm(w0, w1);
    rpos[q - 32] = lowest_bit(rotl_c(w0, 3));
  }
  int r_at[32] = {};
  for (int i = 1; i <= 32; ++i) r_at[rpos[i]] = i;

  // Subkey bit (1..48) -> (round key word, bit position).
  int sub_word[49] = {}, sub_pos[49] = {};
  for (int j = 0; j < 8; ++j) {
    int rbit[6] = {}, wpos[6] = {};
    for (int k = 0; k < 6; ++k) {
      int p = static_cast<int>((kFieldShift[j] + k) % 32);
      // t is rotated right by 4: its bit p comes from bit p + 4.
      if (kFieldFromT[j]) p = (p + 4) % 32;
      wpos[k] = p;
      rbit[k] = r_at[p];
    }
    // The S-box whose E window is exactly these six bits.
    int m = -1;
    for (int c = 0; c < 8 && m < 0; ++c) {
      bool all = true;
      for (int k = 0; k < 6; ++k) all = all && index_of(kE + 6 * c, 6, rbit[k]) >= 0;
      if (all) m = c;
    }
    int epos[6] = {};
    for (int k = 0; k < 6; ++k) {
      epos[k] = index_of(kE + 6 * m, 6, rbit[k]);
      sub_word[6 * m + epos[k] + 1] = kFieldFromT[j] ? 1 : 0;
      sub_pos[6 * m + epos[k] + 1] = wpos[k];
    }
    for (int x = 0; x < 64; ++x) {
      int in = 0;
      for (int k = 0; k < 6; ++k)
        if ((x >> k) & 1) in |= 1 << (5 - epos[k]);
      int row = ((in >> 4) & 2) | (in & 1), col = (in >> 1) & 15;
      int o = kS[m][row * 16 + col];
      uint32_t v = 0;
      for (int z = 0; z < 4; ++z)
        if ((o >> (3 - z)) & 1) v |= uint32_t{1} << rpos[index_of(kP, 32, 4 * m + z + 1) + 1];
      t.sp[j][x] = v;
    }
  }

  for (int j = 0; j < 8; ++j) {
    for (int x = 0; x < 64; ++x) {
      uint32_t v = 0;
      for (int k = 0; k < 6; ++k) {
        if (!((x >> k) & 1)) continue;
        int cd = kKeyIndexBits[j][k] + 1 + (j >= 4 ? 28 : 0);
        int sb = index_of(kPC2, 48, cd) + 1;
        // Undo the packing of the round key words: word 0 is rotated left
        // by 2 from t:s-low, word 1 left by 6 from t-high:s-high.
        if (sub_word[sb] == 0) {
          int pp = (sub_pos[sb] + 30) % 32;
          v |= uint32_t{1} << (pp < 16 ? pp : pp - 16);
        } else {
          int pp = (sub_pos[sb] + 26) % 32;
          v |= uint32_t{1} << (pp < 16 ? pp + 16 : pp);
        }
      }
      t.key[j][x] = v;
    }
  }
  return t;
}

constexpr uint32_t pc1_half_step(uint32_t x) {
  uint32_t t = ((x << 18) ^ x) & 0xCCCC0000u;
  return x ^ t ^ (t >> 18);
}

// The halves after PC-1 must hold C and D bit i at position i - 1, which
// is what lets the word rotation to the right stand for the standard's
// rotation to the left.
constexpr bool pc1_arrangement_holds() {
  for (int i = 1; i <= 56; ++i) {
    uint32_t c = 0, d = 0;
    single_bit(kPC1[i - 1], c, d);
    swap_move(d, c, 4, 0x0F0F0F0Fu);
    c = pc1_half_step(c);
    d = pc1_half_step(d);
    swap_move(d, c, 1, 0x55555555u);
    swap_move(c, d, 8, 0x00FF00FFu);
    swap_move(d, c, 1, 0x55555555u);
    d = ((d & 0xFFu) << 16) | (d & 0xFF00u) | ((d & 0xFF0000u) >> 16) | ((c & 0xF0000000u) >> 4);
    c &= 0x0FFFFFFFu;
    if (i <= 28 ? (c != uint32_t{1} << (i - 1) || d != 0) : (d != uint32_t{1} << (i - 29) || c != 0)) return false;
  }
  return true;
}
static_assert(pc1_arrangement_holds());

}  // namespace

extern const Tables kTables;
constexpr Tables kTables = build();

static_assert(kTables.sp[0][0] == 0x02080800u && kTables.sp[0][1] == 0x00080000u && kTables.sp[0][2] == 0x02000002u &&
              kTables.sp[0][3] == 0x02080802u);
static_assert(kTables.sp[1][0] == 0x40108010u && kTables.sp[1][3] == 0x40100000u);
static_assert(kTables.sp[7][0] == 0x20800080u && kTables.sp[7][1] == 0x20820000u && kTables.sp[7][2] == 0x00020080u);
static_assert(kTables.key[0][1] == 0x00000010u && kTables.key[0][2] == 0x20000000u && kTables.key[0][3] == 0x20000010u);
static_assert(kTables.key[1][1] == 0x02000000u && kTables.key[1][3] == 0x02002000u);
static_assert(kTables.key[7][1] == 0x04000000u && kTables.key[7][3] == 0x04040000u);

}  // namespace krvn::des
