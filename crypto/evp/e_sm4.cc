// The built-in SM4 records (GB/T 32907): ECB, CBC, 128-bit CFB, OFB and
// CTR over the generic mode functions with the block function chosen at
// key set-up.
#include "crypto/evp/legacy_cipher_record.h"
#include "include/internal/chunked_modes.h"
#include "include/internal/sm4.h"
#include "include/korvane/modes.h"

namespace {

using krvn::evp::legacy_cipher_record;
using krvn::evp::legacy_state;

struct Sm4State {
  SM4_KEY ks;
  // Set together with the key, so the mode functions below can call it without testing the mode
  // or, except in CBC, the direction.
  block128_f block;
  void *stream;  // stays null
};

// These two wrappers give the SM4 functions the untyped key parameter that block128_f requires.
void sm4_enc(const unsigned char in[16], unsigned char out[16], const void *key) {
  krvn_sm4_encrypt(in, out, static_cast<const SM4_KEY *>(key));
}
void sm4_dec(const unsigned char in[16], unsigned char out[16], const void *key) {
  krvn_sm4_decrypt(in, out, static_cast<const SM4_KEY *>(key));
}

// Decryption runs the block cipher backwards only in ECB and CBC.
int sm4_init_key(EVP_CIPHER_CTX *ctx, const unsigned char *key, const unsigned char *, int enc) {
  Sm4State *s = legacy_state<Sm4State>(ctx);
  const uint32_t mode = ctx->cipher->flags & EVP_CIPH_MODE;
  // CFB, OFB and CTR decrypt by producing the same keystream as encryption and XORing it away, so
  // they keep the forward function. With enc 0, CBC gets sm4_dec but CTR gets sm4_enc.
  s->block = enc == 0 && (mode == EVP_CIPH_ECB_MODE || mode == EVP_CIPH_CBC_MODE) ? sm4_dec : sm4_enc;
  // The schedule is built the same way for both directions; only the block function chosen above
  // differs.
  krvn_sm4_set_key(key, &s->ks);
  return 1;
}

int sm4_ecb(EVP_CIPHER_CTX *ctx, unsigned char *out, const unsigned char *in, size_t len) {
  Sm4State *s = legacy_state<Sm4State>(ctx);
  krvn::chunked::blocks(in, out, len, 16, [s](const unsigned char *i, unsigned char *o) { s->block(i, o, &s->ks); });
  return 1;
}

int sm4_cbc(EVP_CIPHER_CTX *ctx, unsigned char *out, const unsigned char *in, size_t len) {
  Sm4State *s = legacy_state<Sm4State>(ctx);
  // The chaining order differs by direction as well as the block function, so this flag has to
  // agree with the enc value seen at key set-up.
  if (ctx->encrypt != 0)
    CRYPTO_cbc128_encrypt(in, out, len, &s->ks, ctx->iv, s->block);
  else
    CRYPTO_cbc128_decrypt(in, out, len, &s->ks, ctx->iv, s->block);
  return 1;
}

int sm4_cfb(EVP_CIPHER_CTX *ctx, unsigned char *out, const unsigned char *in, size_t len) {
  Sm4State *s = legacy_state<Sm4State>(ctx);
  // The count is the offset into the current 16-byte keystream block. Storing it back lets a call
  // end mid-block: 20 bytes from offset 0 leave 4, and the next call resumes there.
  int num = ctx->num;
  CRYPTO_cfb128_encrypt(in, out, len, &s->ks, ctx->iv, &num, ctx->encrypt, s->block);
  ctx->num = num;
  return 1;
}

int sm4_ofb(EVP_CIPHER_CTX *ctx, unsigned char *out, const unsigned char *in, size_t len) {
  Sm4State *s = legacy_state<Sm4State>(ctx);
  int num = ctx->num;
  CRYPTO_ofb128_encrypt(in, out, len, &s->ks, ctx->iv, &num, s->block);
  ctx->num = num;
  return 1;
}

int sm4_ctr(EVP_CIPHER_CTX *ctx, unsigned char *out, const unsigned char *in, size_t len) {
  // A negative offset would turn into a huge unsigned one, -1 becoming 4294967295, and index far
  // outside the 16-byte keystream block.
  if (ctx->num < 0) return 0;
  Sm4State *s = legacy_state<Sm4State>(ctx);
  unsigned int num = static_cast<unsigned int>(ctx->num);
  // The IV serves as the running counter and ctx->buf holds its encrypted block, so both must
  // survive between calls along with the offset.
  CRYPTO_ctr128_encrypt(in, out, len, &s->ks, ctx->iv, ctx->buf, &num, s->block);
  ctx->num = static_cast<int>(num);
  return 1;
}

constexpr EVP_CIPHER sm4(int nid, uint32_t mode, krvn_cipher_legacy_do_cipher_fn fn) {
  // ECB and CBC work on whole 16-byte blocks; the other modes report a block size of 1 because
  // they accept any length. ECB alone has no IV.
  const bool blockwise = mode == EVP_CIPH_ECB_MODE || mode == EVP_CIPH_CBC_MODE;
  return legacy_cipher_record(nid, blockwise ? 16 : 1, 16, mode == EVP_CIPH_ECB_MODE ? 0 : 16, mode,
                              {sm4_init_key, fn, nullptr, nullptr}, sizeof(Sm4State));
}

const EVP_CIPHER kCtr = sm4(1139, EVP_CIPH_CTR_MODE, sm4_ctr);
const EVP_CIPHER kCbc = sm4(1134, EVP_CIPH_CBC_MODE, sm4_cbc);
const EVP_CIPHER kOfb = sm4(1135, EVP_CIPH_OFB_MODE, sm4_ofb);
const EVP_CIPHER kEcb = sm4(1133, EVP_CIPH_ECB_MODE, sm4_ecb);
const EVP_CIPHER kCfb = sm4(1137, EVP_CIPH_CFB_MODE, sm4_cfb);

}  // namespace

extern "C" {
const EVP_CIPHER *EVP_sm4_ctr(void) { return &kCtr; }
const EVP_CIPHER *EVP_sm4_cbc(void) { return &kCbc; }
const EVP_CIPHER *EVP_sm4_ofb(void) { return &kOfb; }
const EVP_CIPHER *EVP_sm4_ecb(void) { return &kEcb; }
const EVP_CIPHER *EVP_sm4_cfb128(void) { return &kCfb; }
}
