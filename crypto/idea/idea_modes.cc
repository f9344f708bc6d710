// The IDEA members of the 64-bit block mode family (big-endian words). The
// CFB and OFB forms refuse a negative position.
#include "crypto/idea/idea_local.h"
#include "include/internal/block64_modes.h"

namespace {

constexpr auto kOrder = krvn::block64::Order::big;
using krvn::idea::Cipher;

}  // namespace

extern "C" {

void IDEA_ecb_encrypt(const unsigned char *in, unsigned char *out, const IDEA_KEY_SCHEDULE *ks) {
  krvn::block64::ecb<kOrder>(in, out, Cipher{ks}, 1);
}

void IDEA_cbc_encrypt(const unsigned char *in, unsigned char *out, int32_t length, const IDEA_KEY_SCHEDULE *ks,
                      unsigned char *iv, int enc) {
  krvn::block64::cbc<kOrder>(in, out, length, Cipher{ks}, iv, enc);
}

void IDEA_cfb64_encrypt(const unsigned char *in, unsigned char *out, int32_t length,
                        const IDEA_KEY_SCHEDULE *ks, unsigned char *iv, int32_t *num, int enc) {
  krvn::block64::cfb64<kOrder, true>(in, out, length, Cipher{ks}, iv, num, enc);
}

void IDEA_ofb64_encrypt(const unsigned char *in, unsigned char *out, int32_t length,
                        const IDEA_KEY_SCHEDULE *ks, unsigned char *iv, int32_t *num) {
  krvn::block64::ofb64<kOrder, true>(in, out, length, Cipher{ks}, iv, num);
}

}  // extern "C"
