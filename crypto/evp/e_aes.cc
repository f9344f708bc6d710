// The built-in AES records of the classic modes (ECB, CBC, OFB, CFB with
// 128-, 8- and 1-bit feedback, CTR) and the getters of the composite
// AES-CBC-HMAC records, which this platform does not have.
//
// A record names its algorithm for the name table and for the fetch that
// initialisation makes of it; its own functions run only on the legacy
// path. Each key set-up takes the vector-permute routines or the portable
// ones as the capability word stands at that moment.
#include <climits>

#include "runtime/runtime.h"
#include "crypto/evp/e_aes_local.h"
#include "crypto/evp/legacy_cipher_record.h"
#include "include/internal/aes_path.h"
#include "include/internal/err.h"
#include "include/korvane/evperr.h"

namespace {

using krvn::evp::legacy_cipher_record;
using krvn::evp::legacy_state;

EVP_AES_KEY *aes_state(const EVP_CIPHER_CTX *ctx) { return legacy_state<EVP_AES_KEY>(ctx); }

int aes_init_key(EVP_CIPHER_CTX *ctx, const unsigned char *key, const unsigned char *, int enc) {
  if (ctx->key_len <= 0) {
    ERR_raise(ERR_LIB_EVP, EVP_R_INVALID_KEY_LENGTH);
    return 0;
  }
  // A length no schedule takes is refused by the schedule routine.
  const int bits = ctx->key_len > INT_MAX / 8 ? 0 : ctx->key_len * 8;
  EVP_AES_KEY *dat = aes_state(ctx);
  const unsigned long mode = ctx->cipher->flags & EVP_CIPH_MODE;
  // OFB, CFB and CTR run the block cipher forwards in both directions.
  const bool decrypt_schedule = enc == 0 && (mode == EVP_CIPH_ECB_MODE || mode == EVP_CIPH_CBC_MODE);
  const krvn_aes_path &path = krvn_aes_current_path();
  int r;
  if (decrypt_schedule) {
    r = path.set_decrypt_key(key, bits, &dat->ks);
    dat->block = path.decrypt;
  } else {
    r = path.set_encrypt_key(key, bits, &dat->ks);
    dat->block = path.encrypt;
  }
  dat->cbc = mode == EVP_CIPH_CBC_MODE ? path.cbc : nullptr;
  if (r < 0) {
    ERR_raise(ERR_LIB_EVP, EVP_R_AES_KEY_SETUP_FAILED);
    return 0;
  }
  return 1;
}

int aes_cbc_cipher(EVP_CIPHER_CTX *ctx, unsigned char *out, const unsigned char *in, size_t len) {
  EVP_AES_KEY *dat = aes_state(ctx);
  krvn_call(dat->cbc, in, out, len, static_cast<const void *>(&dat->ks), ctx->iv, static_cast<int>(ctx->encrypt));
  return 1;
}

// Whole blocks only: the envelope never passes a partial one.
int aes_ecb_cipher(EVP_CIPHER_CTX *ctx, unsigned char *out, const unsigned char *in, size_t len) {
  const size_t bl = static_cast<size_t>(ctx->cipher->block_size);
  if (len < bl) return 1;
  EVP_AES_KEY *dat = aes_state(ctx);
  for (size_t i = 0; i <= len - bl; i += bl)
    krvn_call(dat->block, in + i, out + i, static_cast<const void *>(&dat->ks));
  return 1;
}

// OFB in the shape of the feedback modes: the keystream does not depend on
// the direction.
void ofb_mode(const unsigned char *in, unsigned char *out, size_t len, const void *key, unsigned char ivec[16],
              int *num, int, block128_f block) {
  CRYPTO_ofb128_encrypt(in, out, len, key, ivec, num, block);
}

using FeedbackMode = void (*)(const unsigned char *in, unsigned char *out, size_t len, const void *key,
                              unsigned char ivec[16], int *num, int enc, block128_f block);

// One run of a feedback mode over iv and the number field.
template <FeedbackMode Mode>
void feedback_run(EVP_CIPHER_CTX *ctx, unsigned char *out, const unsigned char *in, size_t len) {
  EVP_AES_KEY *dat = aes_state(ctx);
  int num = ctx->num;
  Mode(in, out, len, &dat->ks, ctx->iv, &num, ctx->encrypt, dat->block);
  ctx->num = num;
}

template <FeedbackMode Mode>
int aes_feedback_cipher(EVP_CIPHER_CTX *ctx, unsigned char *out, const unsigned char *in, size_t len) {
  feedback_run<Mode>(ctx, out, in, len);
  return 1;
}

constexpr krvn_cipher_legacy_do_cipher_fn aes_ofb_cipher = aes_feedback_cipher<ofb_mode>;
constexpr krvn_cipher_legacy_do_cipher_fn aes_cfb_cipher = aes_feedback_cipher<CRYPTO_cfb128_encrypt>;
constexpr krvn_cipher_legacy_do_cipher_fn aes_cfb8_cipher = aes_feedback_cipher<CRYPTO_cfb128_8_encrypt>;

// A byte length is fed in pieces of 2^28 bytes, so that the bit count of
// one call stays within 32 bits.
constexpr size_t kCfb1Chunk = size_t{1} << 28;

int aes_cfb1_cipher(EVP_CIPHER_CTX *ctx, unsigned char *out, const unsigned char *in, size_t len) {
  if ((ctx->flags & EVP_CIPH_FLAG_LENGTH_BITS) != 0) {
    feedback_run<CRYPTO_cfb128_1_encrypt>(ctx, out, in, len);
    return 1;
  }
  while (len >= kCfb1Chunk) {
    feedback_run<CRYPTO_cfb128_1_encrypt>(ctx, out, in, kCfb1Chunk * 8);
    len -= kCfb1Chunk;
    out += kCfb1Chunk;
    in += kCfb1Chunk;
  }
  if (len != 0) feedback_run<CRYPTO_cfb128_1_encrypt>(ctx, out, in, len * 8);
  return 1;
}

int aes_ctr_cipher(EVP_CIPHER_CTX *ctx, unsigned char *out, const unsigned char *in, size_t len) {
  if (ctx->num < 0) return 0;
  EVP_AES_KEY *dat = aes_state(ctx);
  unsigned int num = static_cast<unsigned int>(ctx->num);
  CRYPTO_ctr128_encrypt(in, out, len, &dat->ks, ctx->iv, ctx->buf, &num, dat->block);
  ctx->num = static_cast<int>(num);
  return 1;
}

constexpr EVP_CIPHER classic(int nid, int key_len, uint32_t mode, krvn_cipher_legacy_do_cipher_fn do_cipher) {
  const bool block_mode = mode == EVP_CIPH_ECB_MODE || mode == EVP_CIPH_CBC_MODE;
  return legacy_cipher_record(nid, block_mode ? 16 : 1, key_len, mode == EVP_CIPH_ECB_MODE ? 0 : 16, mode,
                              {aes_init_key, do_cipher, nullptr, nullptr}, sizeof(EVP_AES_KEY));
}

const EVP_CIPHER kAes128Ecb = classic(418, 16, EVP_CIPH_ECB_MODE, aes_ecb_cipher);
const EVP_CIPHER kAes192Ecb = classic(422, 24, EVP_CIPH_ECB_MODE, aes_ecb_cipher);
const EVP_CIPHER kAes256Ecb = classic(426, 32, EVP_CIPH_ECB_MODE, aes_ecb_cipher);
const EVP_CIPHER kAes128Cbc = classic(419, 16, EVP_CIPH_CBC_MODE, aes_cbc_cipher);
const EVP_CIPHER kAes192Cbc = classic(423, 24, EVP_CIPH_CBC_MODE, aes_cbc_cipher);
const EVP_CIPHER kAes256Cbc = classic(427, 32, EVP_CIPH_CBC_MODE, aes_cbc_cipher);
const EVP_CIPHER kAes128Ofb = classic(420, 16, EVP_CIPH_OFB_MODE, aes_ofb_cipher);
const EVP_CIPHER kAes192Ofb = classic(424, 24, EVP_CIPH_OFB_MODE, aes_ofb_cipher);
const EVP_CIPHER kAes256Ofb = classic(428, 32, EVP_CIPH_OFB_MODE, aes_ofb_cipher);
const EVP_CIPHER kAes128Cfb = classic(421, 16, EVP_CIPH_CFB_MODE, aes_cfb_cipher);
const EVP_CIPHER kAes192Cfb = classic(425, 24, EVP_CIPH_CFB_MODE, aes_cfb_cipher);
const EVP_CIPHER kAes256Cfb = classic(429, 32, EVP_CIPH_CFB_MODE, aes_cfb_cipher);
const EVP_CIPHER kAes128Cfb1 = classic(650, 16, EVP_CIPH_CFB_MODE, aes_cfb1_cipher);
const EVP_CIPHER kAes192Cfb1 = classic(651, 24, EVP_CIPH_CFB_MODE, aes_cfb1_cipher);
const EVP_CIPHER kAes256Cfb1 = classic(652, 32, EVP_CIPH_CFB_MODE, aes_cfb1_cipher);
const EVP_CIPHER kAes128Cfb8 = classic(653, 16, EVP_CIPH_CFB_MODE, aes_cfb8_cipher);
const EVP_CIPHER kAes192Cfb8 = classic(654, 24, EVP_CIPH_CFB_MODE, aes_cfb8_cipher);
const EVP_CIPHER kAes256Cfb8 = classic(655, 32, EVP_CIPH_CFB_MODE, aes_cfb8_cipher);
const EVP_CIPHER kAes128Ctr = classic(904, 16, EVP_CIPH_CTR_MODE, aes_ctr_cipher);
const EVP_CIPHER kAes192Ctr = classic(905, 24, EVP_CIPH_CTR_MODE, aes_ctr_cipher);
const EVP_CIPHER kAes256Ctr = classic(906, 32, EVP_CIPH_CTR_MODE, aes_ctr_cipher);

}  // namespace

extern "C" {

const EVP_CIPHER *EVP_aes_128_ecb(void) { return &kAes128Ecb; }
const EVP_CIPHER *EVP_aes_192_ecb(void) { return &kAes192Ecb; }
const EVP_CIPHER *EVP_aes_256_ecb(void) { return &kAes256Ecb; }
const EVP_CIPHER *EVP_aes_128_cbc(void) { return &kAes128Cbc; }
const EVP_CIPHER *EVP_aes_192_cbc(void) { return &kAes192Cbc; }
const EVP_CIPHER *EVP_aes_256_cbc(void) { return &kAes256Cbc; }
const EVP_CIPHER *EVP_aes_128_ofb(void) { return &kAes128Ofb; }
const EVP_CIPHER *EVP_aes_192_ofb(void) { return &kAes192Ofb; }
const EVP_CIPHER *EVP_aes_256_ofb(void) { return &kAes256Ofb; }
const EVP_CIPHER *EVP_aes_128_cfb128(void) { return &kAes128Cfb; }
const EVP_CIPHER *EVP_aes_192_cfb128(void) { return &kAes192Cfb; }
const EVP_CIPHER *EVP_aes_256_cfb128(void) { return &kAes256Cfb; }
const EVP_CIPHER *EVP_aes_128_cfb1(void) { return &kAes128Cfb1; }
const EVP_CIPHER *EVP_aes_192_cfb1(void) { return &kAes192Cfb1; }
const EVP_CIPHER *EVP_aes_256_cfb1(void) { return &kAes256Cfb1; }
const EVP_CIPHER *EVP_aes_128_cfb8(void) { return &kAes128Cfb8; }
const EVP_CIPHER *EVP_aes_192_cfb8(void) { return &kAes192Cfb8; }
const EVP_CIPHER *EVP_aes_256_cfb8(void) { return &kAes256Cfb8; }
const EVP_CIPHER *EVP_aes_128_ctr(void) { return &kAes128Ctr; }
const EVP_CIPHER *EVP_aes_192_ctr(void) { return &kAes192Ctr; }
const EVP_CIPHER *EVP_aes_256_ctr(void) { return &kAes256Ctr; }

// The stitched AES-CBC-HMAC records need routines this platform has not
// got; their getters answer that no such record exists.
const EVP_CIPHER *EVP_aes_128_cbc_hmac_sha1(void) { return nullptr; }
const EVP_CIPHER *EVP_aes_256_cbc_hmac_sha1(void) { return nullptr; }
const EVP_CIPHER *EVP_aes_128_cbc_hmac_sha256(void) { return nullptr; }
const EVP_CIPHER *EVP_aes_256_cbc_hmac_sha256(void) { return nullptr; }

}  // extern "C"
