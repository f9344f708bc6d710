// DES key schedules, parity, the weak-key test and random keys. The parity
// and weak-key tests take the same steps whatever the key.
#include "crypto/des/des_local.h"
#include "include/korvane/rand.h"
#include "include/korvane/crypto.h"

namespace {

using krvn::des::kTables;
using krvn::des::swap_move;

// 1: rotate the halves by two positions in that round, 0: by one.
constexpr uint8_t kShift2[16] = {0, 0, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 0};

// The weak and semi-weak keys of SP 800-67, with odd parity.
constexpr unsigned char kWeakKeys[16][8] = {
    {0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01}, {0xFE, 0xFE, 0xFE, 0xFE, 0xFE, 0xFE, 0xFE, 0xFE},
    {0x1F, 0x1F, 0x1F, 0x1F, 0x0E, 0x0E, 0x0E, 0x0E}, {0xE0, 0xE0, 0xE0, 0xE0, 0xF1, 0xF1, 0xF1, 0xF1},
    {0x01, 0xFE, 0x01, 0xFE, 0x01, 0xFE, 0x01, 0xFE}, {0xFE, 0x01, 0xFE, 0x01, 0xFE, 0x01, 0xFE, 0x01},
    {0x1F, 0xE0, 0x1F, 0xE0, 0x0E, 0xF1, 0x0E, 0xF1}, {0xE0, 0x1F, 0xE0, 0x1F, 0xF1, 0x0E, 0xF1, 0x0E},
    {0x01, 0xE0, 0x01, 0xE0, 0x01, 0xF1, 0x01, 0xF1}, {0xE0, 0x01, 0xE0, 0x01, 0xF1, 0x01, 0xF1, 0x01},
    {0x1F, 0xFE, 0x1F, 0xFE, 0x0E, 0xFE, 0x0E, 0xFE}, {0xFE, 0x1F, 0xFE, 0x1F, 0xFE, 0x0E, 0xFE, 0x0E},
    {0x01, 0x1F, 0x01, 0x1F, 0x01, 0x0E, 0x01, 0x0E}, {0x1F, 0x01, 0x1F, 0x01, 0x0E, 0x01, 0x0E, 0x01},
    {0xE0, 0xFE, 0xE0, 0xFE, 0xF1, 0xFE, 0xF1, 0xFE}, {0xFE, 0xE0, 0xFE, 0xE0, 0xFE, 0xF1, 0xFE, 0xF1}};

// Each byte with bit 0 chosen so that it has an odd number of one bits.
constexpr auto make_odd_parity() {
  struct Table {
    unsigned char v[256];
  } t{};
  for (int b = 0; b < 256; ++b) {
    int ones = 0;
    for (int i = 1; i < 8; ++i) ones += (b >> i) & 1;
    t.v[b] = static_cast<unsigned char>((b & 0xFE) | ((ones & 1) ^ 1));
  }
  return t;
}
constexpr auto kOddParity = make_odd_parity();

}  // namespace

extern "C" {

void DES_set_key_unchecked(const_DES_cblock *key, DES_key_schedule *schedule) {
  uint32_t c = krvn::load_le32(*key), d = krvn::load_le32(*key + 4);
  swap_move(d, c, 4, 0x0F0F0F0Fu);
  uint32_t t = ((c << 18) ^ c) & 0xCCCC0000u;
  c ^= t ^ (t >> 18);
  t = ((d << 18) ^ d) & 0xCCCC0000u;
  d ^= t ^ (t >> 18);
  swap_move(d, c, 1, 0x55555555u);
  swap_move(c, d, 8, 0x00FF00FFu);
  swap_move(d, c, 1, 0x55555555u);
  d = ((d & 0xFFu) << 16) | (d & 0xFF00u) | ((d & 0xFF0000u) >> 16) | ((c & 0xF0000000u) >> 4);
  c &= 0x0FFFFFFFu;

  const auto &k = kTables.key;
  for (int i = 0; i < 16; ++i) {
    unsigned n = kShift2[i] ? 2 : 1;
    c = ((c >> n) | (c << (28 - n))) & 0x0FFFFFFFu;
    d = ((d >> n) | (d << (28 - n))) & 0x0FFFFFFFu;
    uint32_t s = k[0][c & 0x3F] | k[1][((c >> 6) & 0x03) | ((c >> 7) & 0x3C)] |
                 k[2][((c >> 13) & 0x0F) | ((c >> 14) & 0x30)] |
                 k[3][((c >> 20) & 0x01) | ((c >> 21) & 0x06) | ((c >> 22) & 0x38)];
    t = k[4][d & 0x3F] | k[5][((d >> 7) & 0x03) | ((d >> 8) & 0x3C)] | k[6][(d >> 15) & 0x3F] |
        k[7][((d >> 21) & 0x0F) | ((d >> 22) & 0x30)];
    schedule->ks[i].deslong[0] = krvn::rotl32((t << 16) | (s & 0xFFFFu), 2);
    schedule->ks[i].deslong[1] = krvn::rotl32((s >> 16) | (t & 0xFFFF0000u), 6);
  }
}

void DES_set_odd_parity(DES_cblock *key) {
  for (int i = 0; i < 8; ++i) (*key)[i] = kOddParity.v[(*key)[i]];
}

int DES_check_key_parity(const_DES_cblock *key) {
  unsigned mask = 0xFF;
  for (int i = 0; i < 8; ++i) {
    unsigned b = (*key)[i];
    b ^= b >> 4;
    b ^= b >> 2;
    b ^= b >> 1;
    mask &= 0u - (b & 1);
  }
  return static_cast<int>(mask & 1);
}

int DES_is_weak_key(const_DES_cblock *key) {
  int equal = 0;
  for (const auto &weak : kWeakKeys) equal |= CRYPTO_memcmp(weak, *key, 8) ^ 1;
  return equal & 1;
}

int DES_set_key(const_DES_cblock *key, DES_key_schedule *schedule) {
  int ret = 0;
  if (!DES_check_key_parity(key)) ret = -1;
  if (DES_is_weak_key(key)) ret = -2;
  DES_set_key_unchecked(key, schedule);
  return ret;
}

int DES_key_sched(const_DES_cblock *key, DES_key_schedule *schedule) { return DES_set_key(key, schedule); }

int DES_set_key_checked(const_DES_cblock *key, DES_key_schedule *schedule) {
  if (!DES_check_key_parity(key)) return -1;
  if (DES_is_weak_key(key)) return -2;
  DES_set_key_unchecked(key, schedule);
  return 0;
}

// The weak-key table holds keys with their parity set, so the test comes
// after the parity: tested on the raw bytes it would let nearly every weak
// key through.
int DES_random_key(DES_cblock *ret) {
  do {
    if (RAND_priv_bytes(*ret, 8) != 1) return 0;
    DES_set_odd_parity(ret);
  } while (DES_is_weak_key(ret));
  return 1;
}

}  // extern "C"
