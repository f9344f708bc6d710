// The quadratic checksum and the derivation of DES keys from text.
#include <cstring>

#include "crypto/des/des_local.h"
#include "include/korvane/crypto.h"

namespace {

constexpr uint32_t kQuadModulus = 2147483647u;

unsigned char reverse_bits(unsigned char b) {
  unsigned char r = 0;
  for (int i = 0; i < 8; ++i) r = static_cast<unsigned char>(r | (((b >> i) & 1) << (7 - i)));
  return r;
}

// Folds text byte j at position i into a key: shifted up by one in the
// first half of each period, bit-reversed and from the far end in the other.
void fold(unsigned char *key, size_t i, unsigned char j, bool reversed) {
  if (!reversed)
    key[i % 8] ^= static_cast<unsigned char>(j << 1);
  else
    key[7 - i % 8] ^= reverse_bits(j);
}

// Replaces a parity-set key by the CBC-MAC of the text under itself.
void checksum_into(const char *str, size_t len, DES_cblock *key) {
  DES_key_schedule ks;
  DES_set_odd_parity(key);
  DES_set_key_unchecked(key, &ks);
  DES_cbc_cksum(reinterpret_cast<const unsigned char *>(str), key, static_cast<int32_t>(len), &ks, key);
  KORVANE_cleanse(&ks, sizeof ks);
  DES_set_odd_parity(key);
}

}  // namespace

extern "C" {

uint32_t DES_quad_cksum(const unsigned char *input, DES_cblock output[], int32_t length, int out_count,
                        const_DES_cblock *seed) {
  uint32_t z0 = krvn::load_le32(*seed), z1 = krvn::load_le32(*seed + 4);
  int passes = out_count < 1 ? 1 : (out_count > 4 ? 4 : out_count);
  unsigned char *out = output != nullptr ? output[0] : nullptr;
  for (int r = 0; r < passes; ++r) {
    for (int32_t i = 0; i < length; i += 2) {
      uint32_t v = input[i];
      if (i + 1 < length) v |= uint32_t{input[i + 1]} << 8;
      uint32_t t = v + z0;
      uint32_t nz0 = (t * t + z1 * z1) % kQuadModulus;
      z1 = (t * (z1 + 83653421u)) % kQuadModulus;
      z0 = nz0;
    }
    if (out != nullptr) {
      krvn::store_be32(out, z0);
      krvn::store_be32(out + 4, z1);
      out += 8;
    }
  }
  return z0;
}

void DES_string_to_key(const char *str, DES_cblock *key) {
  std::memset(*key, 0, 8);
  size_t len = std::strlen(str);
  for (size_t i = 0; i < len; ++i) fold(*key, i, static_cast<unsigned char>(str[i]), i % 16 >= 8);
  checksum_into(str, len, key);
}

void DES_string_to_2keys(const char *str, DES_cblock *key1, DES_cblock *key2) {
  std::memset(*key1, 0, 8);
  std::memset(*key2, 0, 8);
  size_t len = std::strlen(str);
  for (size_t i = 0; i < len; ++i)
    fold(i % 16 < 8 ? *key1 : *key2, i, static_cast<unsigned char>(str[i]), i % 32 >= 16);
  if (len <= 8) std::memcpy(*key2, *key1, 8);
  checksum_into(str, len, key1);
  checksum_into(str, len, key2);
}

}  // extern "C"
