// The RC2 members of the 64-bit block mode family (little-endian words).
#include "include/internal/block64_modes.h"
#include "include/korvane/rc2.h"

namespace {

constexpr auto kOrder = krvn::block64::Order::little;

struct Cipher {
  const RC2_KEY *key;
  void encrypt(uint32_t w[2]) const { RC2_encrypt(w, key); }
  void decrypt(uint32_t w[2]) const { RC2_decrypt(w, key); }
};

}  // namespace

extern "C" {

void RC2_ecb_encrypt(const unsigned char *in, unsigned char *out, const RC2_KEY *key, int enc) {
  krvn::block64::ecb<kOrder>(in, out, Cipher{key}, enc);
}

void RC2_cbc_encrypt(const unsigned char *in, unsigned char *out, int32_t length, const RC2_KEY *ks,
                     unsigned char *iv, int enc) {
  krvn::block64::cbc<kOrder>(in, out, length, Cipher{ks}, iv, enc);
}

void RC2_cfb64_encrypt(const unsigned char *in, unsigned char *out, int32_t length, const RC2_KEY *schedule,
                       unsigned char *ivec, int32_t *num, int enc) {
  krvn::block64::cfb64<kOrder>(in, out, length, Cipher{schedule}, ivec, num, enc);
}

void RC2_ofb64_encrypt(const unsigned char *in, unsigned char *out, int32_t length, const RC2_KEY *schedule,
                       unsigned char *ivec, int32_t *num) {
  krvn::block64::ofb64<kOrder>(in, out, length, Cipher{schedule}, ivec, num);
}

}  // extern "C"
