// The CAST-128 members of the 64-bit block mode family (big-endian words).
#include "crypto/cast/cast_local.h"
#include "include/internal/block64_modes.h"

namespace {

constexpr auto kOrder = krvn::block64::Order::big;
using krvn::cast::Cipher;

}  // namespace

extern "C" {

void CAST_ecb_encrypt(const unsigned char *in, unsigned char *out, const CAST_KEY *key, int enc) {
  krvn::block64::ecb<kOrder>(in, out, Cipher{key}, enc);
}

void CAST_cbc_encrypt(const unsigned char *in, unsigned char *out, int32_t length, const CAST_KEY *ks,
                      unsigned char *iv, int enc) {
  krvn::block64::cbc<kOrder>(in, out, length, Cipher{ks}, iv, enc);
}

void CAST_cfb64_encrypt(const unsigned char *in, unsigned char *out, int32_t length, const CAST_KEY *schedule,
                        unsigned char *ivec, int32_t *num, int enc) {
  krvn::block64::cfb64<kOrder>(in, out, length, Cipher{schedule}, ivec, num, enc);
}

void CAST_ofb64_encrypt(const unsigned char *in, unsigned char *out, int32_t length, const CAST_KEY *schedule,
                        unsigned char *ivec, int32_t *num) {
  krvn::block64::ofb64<kOrder>(in, out, length, Cipher{schedule}, ivec, num);
}

}  // extern "C"
