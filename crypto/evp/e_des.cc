// The built-in single-DES records (ECB, CBC, 64-, 8- and 1-bit CFB, OFB)
// and DESX. Keys are taken as given: parity bits are ignored and weak keys
// accepted. Random keys come from the private generator with odd parity.
#include <cstring>

#include "crypto/evp/e_des_local.h"
#include "include/internal/chunked_modes.h"
#include "include/korvane/rand.h"

namespace {

using krvn::evp::des_block;
using krvn::evp::des_iv;
using krvn::evp::DesState;
using krvn::evp::legacy_cipher_record;
using krvn::evp::legacy_state;
using krvn::evp::with_iv_parameters;

// Valid for the records built by des(), whose state is a DesState. DESX keeps a DesxState and must
// not come through here.
DES_key_schedule *ks(EVP_CIPHER_CTX *ctx) { return &legacy_state<DesState>(ctx)->ks; }

// The key must hold 8 bytes. One schedule serves both directions, since the cipher functions pass
// ctx->encrypt to the DES core at each call.
int des_init_key(EVP_CIPHER_CTX *ctx, const unsigned char *key, const unsigned char *, int) {
  DesState *s = legacy_state<DesState>(ctx);
  // Cleared at each keying so that no pointer from earlier use of the state survives.
  s->stream = nullptr;
  DES_set_key_unchecked(des_block(key), &s->ks);
  return 1;
}

int des_ecb_cipher(EVP_CIPHER_CTX *ctx, unsigned char *out, const unsigned char *in, size_t len) {
  krvn::chunked::blocks(in, out, len, 8, [ctx](const unsigned char *i, unsigned char *o) {
    DES_ecb_encrypt(des_block(i), reinterpret_cast<DES_cblock *>(o), ks(ctx), ctx->encrypt);
  });
  return 1;
}

// The core takes a 32-bit length, hence the pieces. DES_ncbc_encrypt, unlike DES_cbc_encrypt,
// writes the last ciphertext block back to the IV, which is what joins one piece, or one call, to
// the next.
int des_cbc_cipher(EVP_CIPHER_CTX *ctx, unsigned char *out, const unsigned char *in, size_t len) {
  krvn::chunked::pieces(in, out, len, [ctx](const unsigned char *i, unsigned char *o, int32_t n) {
    DES_ncbc_encrypt(i, o, n, ks(ctx), des_iv(ctx), ctx->encrypt);
  });
  return 1;
}

// ctx->num is the offset into the current 8-byte keystream block, kept between calls. Starting at
// 0, a 5-byte call leaves it at 5 and a 3-byte call then brings it back to 0.
int des_cfb64_cipher(EVP_CIPHER_CTX *ctx, unsigned char *out, const unsigned char *in, size_t len) {
  krvn::chunked::positioned(in, out, len, &ctx->num,
                            [ctx](const unsigned char *i, unsigned char *o, int32_t n, int32_t *num) {
                              DES_cfb64_encrypt(i, o, n, ks(ctx), des_iv(ctx), num, ctx->encrypt);
                            });
  return 1;
}

// OFB XORs the same keystream in both directions, so ctx->encrypt is not passed.
int des_ofb_cipher(EVP_CIPHER_CTX *ctx, unsigned char *out, const unsigned char *in, size_t len) {
  krvn::chunked::positioned(in, out, len, &ctx->num,
                            [ctx](const unsigned char *i, unsigned char *o, int32_t n, int32_t *num) {
                              DES_ofb64_encrypt(i, o, n, ks(ctx), des_iv(ctx), num);
                            });
  return 1;
}

// The 8 is the feedback width in bits. Each byte uses a fresh block operation and shifts the IV
// register by one byte, so no offset has to be kept in ctx->num.
int des_cfb8_cipher(EVP_CIPHER_CTX *ctx, unsigned char *out, const unsigned char *in, size_t len) {
  krvn::chunked::pieces(in, out, len, [ctx](const unsigned char *i, unsigned char *o, int32_t n) {
    DES_cfb_encrypt(i, o, 8, n, ks(ctx), des_iv(ctx), ctx->encrypt);
  });
  return 1;
}

// The length counts bytes whatever the context's flags say.
int des_cfb1_cipher(EVP_CIPHER_CTX *ctx, unsigned char *out, const unsigned char *in, size_t len) {
  // The callback handles a single bit, so each input byte costs eight DES operations.
  krvn::chunked::cfb1_bytes(in, out, len, [ctx](const unsigned char *c, unsigned char *d) {
    DES_cfb_encrypt(c, d, 1, 1, ks(ctx), des_iv(ctx), ctx->encrypt);
  });
  return 1;
}

// Answers the random key request with a fixed 8 bytes; -1 marks any other control as unsupported.
int des_ctrl(EVP_CIPHER_CTX *, int type, int, void *ptr) {
  if (type != EVP_CTRL_RAND_KEY) return -1;
  return krvn::evp::des_random_key(static_cast<unsigned char *>(ptr), 8);
}

// DES schedule plus the two whitening blocks: inw is XORed in before the block cipher and outw
// after it when encrypting.
struct DesxState {
  DES_key_schedule ks;
  DES_cblock inw, outw;
};

// Splits the 24-byte key by position: bytes 0-7 are the DES key, 8-15 the input whitening and
// 16-23 the output whitening. Only the first part goes through the key schedule.
int desx_init_key(EVP_CIPHER_CTX *ctx, const unsigned char *key, const unsigned char *, int) {
  DesxState *s = legacy_state<DesxState>(ctx);
  DES_set_key_unchecked(des_block(key), &s->ks);
  std::memcpy(s->inw, key + 8, 8);
  std::memcpy(s->outw, key + 16, 8);
  return 1;
}

int desx_cbc_cipher(EVP_CIPHER_CTX *ctx, unsigned char *out, const unsigned char *in, size_t len) {
  DesxState *s = legacy_state<DesxState>(ctx);
  krvn::chunked::pieces(in, out, len, [ctx, s](const unsigned char *i, unsigned char *o, int32_t n) {
    DES_xcbc_encrypt(i, o, n, &s->ks, des_iv(ctx), &s->inw, &s->outw, ctx->encrypt);
  });
  return 1;
}

// EVP_CIPH_RAND_KEY goes together with des_ctrl, which serves that request. The state size must
// stay that of the type des_init_key writes.
constexpr EVP_CIPHER des(int nid, int block, int iv, uint32_t mode, krvn_cipher_legacy_do_cipher_fn fn) {
  return with_iv_parameters(legacy_cipher_record(nid, block, 8, iv, mode | EVP_CIPH_RAND_KEY,
                                                 {des_init_key, fn, des_ctrl, nullptr}, sizeof(DesState)));
}

const EVP_CIPHER kDesEcb = des(29, 8, 0, EVP_CIPH_ECB_MODE, des_ecb_cipher);
const EVP_CIPHER kDesCfb64 = des(30, 1, 8, EVP_CIPH_CFB_MODE, des_cfb64_cipher);
const EVP_CIPHER kDesCfb1 = des(656, 1, 8, EVP_CIPH_CFB_MODE, des_cfb1_cipher);
const EVP_CIPHER kDesCfb8 = des(657, 1, 8, EVP_CIPH_CFB_MODE, des_cfb8_cipher);
const EVP_CIPHER kDesOfb = des(45, 1, 8, EVP_CIPH_OFB_MODE, des_ofb_cipher);
const EVP_CIPHER kDesCbc = des(31, 8, 8, EVP_CIPH_CBC_MODE, des_cbc_cipher);
// Built without des(), as it has its own state type and a 24-byte key. It has neither the random
// key flag nor a control function.
const EVP_CIPHER kDesxCbc = with_iv_parameters(legacy_cipher_record(
    80, 8, 24, 8, EVP_CIPH_CBC_MODE, {desx_init_key, desx_cbc_cipher, nullptr, nullptr}, sizeof(DesxState)));

}  // namespace

namespace krvn::evp {

// Shared with the triple-DES controls, which pass 16 or 24 as the length. Returns 1 on success and
// 0 for a negative length or a generator failure.
int des_random_key(unsigned char *key, int len) {
  if (len < 0 || RAND_priv_bytes(key, len) <= 0) return 0;
  // Parity is set after the random fill because it overwrites the low bit of each byte. For len 16
  // the loop handles offsets 0 and 8 and stops, as 16 + 8 exceeds 16; at most three DES keys are
  // adjusted.
  for (int off = 0; off + 8 <= len && off < 24; off += 8) DES_set_odd_parity(reinterpret_cast<DES_cblock *>(key + off));
  return 1;
}

}  // namespace krvn::evp

extern "C" {
const EVP_CIPHER *EVP_des_ecb(void) { return &kDesEcb; }
const EVP_CIPHER *EVP_des_cfb64(void) { return &kDesCfb64; }
const EVP_CIPHER *EVP_des_cfb1(void) { return &kDesCfb1; }
const EVP_CIPHER *EVP_des_cfb8(void) { return &kDesCfb8; }
const EVP_CIPHER *EVP_des_ofb(void) { return &kDesOfb; }
const EVP_CIPHER *EVP_des_cbc(void) { return &kDesCbc; }
const EVP_CIPHER *EVP_desx_cbc(void) { return &kDesxCbc; }
}
