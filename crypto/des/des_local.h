// What the DES sources share: the round and key tables, the swap-moves of
// the initial permutation, the round function and the block loads.
#ifndef QUORIX_CRYPTO_DES_DES_LOCAL_H
#define QUORIX_CRYPTO_DES_DES_LOCAL_H

#include <cstdint>

#include "include/internal/block64_modes.h"
#include "include/internal/byte_order.h"
#include "include/korvane/des.h"

namespace krvn::des {

struct Tables {
  // S-box j merged with P, for the 6-bit input of its field, in the
  // arrangement of the words after their rotation left by 3.
  uint32_t sp[8][64];
  // Round-key contributions of 6 bits of the rotated key halves (PC-2).
  uint32_t key[8][64];
};
extern const Tables kTables;

constexpr void swap_move(uint32_t &a, uint32_t &b, unsigned n, uint32_t m) {
  uint32_t t = ((a >> n) ^ b) & m;
  b ^= t;
  a ^= t << n;
}

constexpr void initial_perm(uint32_t &w0, uint32_t &w1) {
  swap_move(w1, w0, 4, 0x0F0F0F0Fu);
  swap_move(w0, w1, 16, 0x0000FFFFu);
  swap_move(w1, w0, 2, 0x33333333u);
  swap_move(w0, w1, 8, 0x00FF00FFu);
  swap_move(w1, w0, 1, 0x55555555u);
}

constexpr void final_perm(uint32_t &w0, uint32_t &w1) {
  swap_move(w1, w0, 1, 0x55555555u);
  swap_move(w0, w1, 8, 0x00FF00FFu);
  swap_move(w1, w0, 2, 0x33333333u);
  swap_move(w0, w1, 16, 0x0000FFFFu);
  swap_move(w1, w0, 4, 0x0F0F0F0Fu);
}

// The eight table lookups of one round, on the key-mixed halves.
inline uint32_t sp_lookup(uint32_t u, uint32_t t) {
  const auto &sp = kTables.sp;
  return sp[0][(u >> 2) & 63] ^ sp[2][(u >> 10) & 63] ^ sp[4][(u >> 18) & 63] ^ sp[6][(u >> 26) & 63] ^
         sp[1][(t >> 2) & 63] ^ sp[3][(t >> 10) & 63] ^ sp[5][(t >> 18) & 63] ^ sp[7][(t >> 26) & 63];
}

inline uint32_t round_f(uint32_t r, const uint32_t k[2]) {
  return sp_lookup(r ^ k[0], rotr32(r ^ k[1], 4));
}

// A cipher value for the 64-bit block modes: single DES with one schedule.
struct Single {
  const DES_key_schedule *ks;
  void encrypt(uint32_t w[2]) const { DES_encrypt1(w, ks, DES_ENCRYPT); }
  void decrypt(uint32_t w[2]) const { DES_encrypt1(w, ks, DES_DECRYPT); }
};

// Triple DES, encrypt-decrypt-encrypt with three schedules.
struct Triple {
  const DES_key_schedule *ks1, *ks2, *ks3;
  void encrypt(uint32_t w[2]) const { DES_encrypt3(w, ks1, ks2, ks3); }
  void decrypt(uint32_t w[2]) const { DES_decrypt3(w, ks1, ks2, ks3); }
};

constexpr auto kOrder = krvn::block64::Order::little;

inline void load_block(const unsigned char *p, uint32_t w[2]) { krvn::block64::load<kOrder>(p, w); }
inline void store_block(unsigned char *p, const uint32_t w[2]) { krvn::block64::store<kOrder>(p, w); }

// The single-schedule CBC-MAC: the final chaining value.
void cbc_mac(const unsigned char *in, int32_t length, const DES_key_schedule *ks, const unsigned char iv[8],
             unsigned char out[8]);

}  // namespace krvn::des

#endif
