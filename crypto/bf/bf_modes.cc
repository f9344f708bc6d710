// The Blowfish members of the 64-bit block mode family (big-endian words).
#include "crypto/bf/bf_local.h"
#include "include/internal/block64_modes.h"

namespace {

constexpr auto kOrder = krvn::block64::Order::big;
using krvn::bf::Cipher;

}  // namespace

extern "C" {

void BF_ecb_encrypt(const unsigned char *in, unsigned char *out, const BF_KEY *key, int enc) {
  krvn::block64::ecb<kOrder>(in, out, Cipher{key}, enc);
}

void BF_cbc_encrypt(const unsigned char *in, unsigned char *out, int32_t length, const BF_KEY *schedule,
                    unsigned char *ivec, int enc) {
  krvn::block64::cbc<kOrder>(in, out, length, Cipher{schedule}, ivec, enc);
}

void BF_cfb64_encrypt(const unsigned char *in, unsigned char *out, int32_t length, const BF_KEY *schedule,
                      unsigned char *ivec, int32_t *num, int enc) {
  krvn::block64::cfb64<kOrder>(in, out, length, Cipher{schedule}, ivec, num, enc);
}

void BF_ofb64_encrypt(const unsigned char *in, unsigned char *out, int32_t length, const BF_KEY *schedule,
                      unsigned char *ivec, int32_t *num) {
  krvn::block64::ofb64<kOrder>(in, out, length, Cipher{schedule}, ivec, num);
}

}  // extern "C"
