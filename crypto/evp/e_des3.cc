// The built-in triple-DES records: two-key (K1 K2 K1) and three-key EDE in
// ECB, CBC, 64-, 8- and 1-bit CFB and OFB, and the CMS key wrap of RFC
// 3217. Keys are taken as given; random keys come with odd parity.
#include <climits>

#include "crypto/evp/e_des_local.h"
#include "include/internal/chunked_modes.h"
#include "include/internal/des3_wrap.h"
#include "include/internal/err.h"
#include "include/korvane/crypto.h"
#include "include/korvane/evperr.h"
#include "include/korvane/rand.h"

namespace {

using krvn::evp::des_block;
using krvn::evp::des_iv;
using krvn::evp::Des3State;
using krvn::evp::legacy_cipher_record;
using krvn::evp::legacy_state;

// Both key layouts use the same Des3State, which lets one set of mode functions serve the two-key
// and three-key records.
Des3State *st(EVP_CIPHER_CTX *ctx) { return legacy_state<Des3State>(ctx); }

// Reads 16 bytes of key.
int ede_init_key(EVP_CIPHER_CTX *ctx, const unsigned char *key, const unsigned char *, int) {
  Des3State *s = st(ctx);
  s->stream = nullptr;
  DES_set_key_unchecked(des_block(key), &s->ks1);
  DES_set_key_unchecked(des_block(key + 8), &s->ks2);
  // Copying the first schedule gives K1 K2 K1, so the cipher functions can pass three schedules
  // without knowing which kind of key was set. Without the copy, ks3 would hold no schedule for
  // this key.
  s->ks3 = s->ks1;
  return 1;
}

// Reads 24 bytes, one independent DES key from each 8. If all three were equal, EDE would reduce
// to single DES; nothing here refuses that.
int ede3_init_key(EVP_CIPHER_CTX *ctx, const unsigned char *key, const unsigned char *, int) {
  Des3State *s = st(ctx);
  s->stream = nullptr;
  DES_set_key_unchecked(des_block(key), &s->ks1);
  DES_set_key_unchecked(des_block(key + 8), &s->ks2);
  DES_set_key_unchecked(des_block(key + 16), &s->ks3);
  return 1;
}

// The schedules are passed in the same order for both directions; the core reverses them itself
// when ctx->encrypt is 0.
int ede_ecb_cipher(EVP_CIPHER_CTX *ctx, unsigned char *out, const unsigned char *in, size_t len) {
  Des3State *s = st(ctx);
  krvn::chunked::blocks(in, out, len, 8, [ctx, s](const unsigned char *i, unsigned char *o) {
    DES_ecb3_encrypt(des_block(i), reinterpret_cast<DES_cblock *>(o), &s->ks1, &s->ks2, &s->ks3, ctx->encrypt);
  });
  return 1;
}

// The core updates the IV in place, so the chain continues across pieces and across calls.
int ede_cbc_cipher(EVP_CIPHER_CTX *ctx, unsigned char *out, const unsigned char *in, size_t len) {
  Des3State *s = st(ctx);
  krvn::chunked::pieces(in, out, len, [ctx, s](const unsigned char *i, unsigned char *o, int32_t n) {
    DES_ede3_cbc_encrypt(i, o, n, &s->ks1, &s->ks2, &s->ks3, des_iv(ctx), ctx->encrypt);
  });
  return 1;
}

// The offset within the 8-byte keystream block lives in ctx->num, so data may be split anywhere: 3
// bytes and then 5 give the same output as 8 at once.
int ede_cfb64_cipher(EVP_CIPHER_CTX *ctx, unsigned char *out, const unsigned char *in, size_t len) {
  Des3State *s = st(ctx);
  krvn::chunked::positioned(in, out, len, &ctx->num,
                            [ctx, s](const unsigned char *i, unsigned char *o, int32_t n, int32_t *num) {
                              DES_ede3_cfb64_encrypt(i, o, n, &s->ks1, &s->ks2, &s->ks3, des_iv(ctx), num,
                                                     ctx->encrypt);
                            });
  return 1;
}

int ede_ofb_cipher(EVP_CIPHER_CTX *ctx, unsigned char *out, const unsigned char *in, size_t len) {
  Des3State *s = st(ctx);
  krvn::chunked::positioned(in, out, len, &ctx->num,
                            [ctx, s](const unsigned char *i, unsigned char *o, int32_t n, int32_t *num) {
                              DES_ede3_ofb64_encrypt(i, o, n, &s->ks1, &s->ks2, &s->ks3, des_iv(ctx), num);
                            });
  return 1;
}

// With 8-bit feedback every byte consumes a whole triple-DES operation, and the IV register is the
// only state carried on, so ctx->num is unused.
int ede3_cfb8_cipher(EVP_CIPHER_CTX *ctx, unsigned char *out, const unsigned char *in, size_t len) {
  Des3State *s = st(ctx);
  krvn::chunked::pieces(in, out, len, [ctx, s](const unsigned char *i, unsigned char *o, int32_t n) {
    DES_ede3_cfb_encrypt(i, o, 8, n, &s->ks1, &s->ks2, &s->ks3, des_iv(ctx), ctx->encrypt);
  });
  return 1;
}

// The length counts bits when the context says so, else bytes.
int ede3_cfb1_cipher(EVP_CIPHER_CTX *ctx, unsigned char *out, const unsigned char *in, size_t len) {
  Des3State *s = st(ctx);
  // Processes one bit and shifts it into the IV register. Both length conventions below share it,
  // so they differ only in how many bits they walk through.
  auto bit = [ctx, s](const unsigned char *c, unsigned char *d) {
    DES_ede3_cfb_encrypt(c, d, 1, 1, &s->ks1, &s->ks2, &s->ks3, des_iv(ctx), ctx->encrypt);
  };
  // Two bytes of data are passed as len 16 with the flag set and as len 2 without it.
  if ((ctx->flags & EVP_CIPH_FLAG_LENGTH_BITS) != 0)
    krvn::chunked::cfb1_bits(in, out, len, bit);
  else
    krvn::chunked::cfb1_bytes(in, out, len, bit);
  return 1;
}

// Uses the context's key length, so a two-key context gets 16 random bytes and a three-key one 24,
// with odd parity set on each 8-byte key.
int des3_ctrl(EVP_CIPHER_CTX *ctx, int type, int, void *ptr) {
  if (type != EVP_CTRL_RAND_KEY) return -1;
  return krvn::evp::des_random_key(static_cast<unsigned char *>(ptr), ctx->key_len);
}

// Keeps len, and len + 16 in the return value, well inside the range of int.
constexpr size_t kMaxWrapInput = size_t{1} << 30;

// Returns the bytes written (or that would be), 0 after an error, -1 for
// lengths the wrap does not take and for a failed check.
int ede3_wrap_cipher(EVP_CIPHER_CTX *ctx, unsigned char *out, const unsigned char *in, size_t len) {
  // The envelope's final: a wrap has nothing to finish.
  if (in == nullptr) return 0;
  if (len >= kMaxWrapInput || len % 8 != 0) return -1;
  // Checked before anything is written, because output laid over part of the input would destroy
  // bytes still to be read.
  if (krvn_is_partially_overlapping(out, in, static_cast<int>(len)) != 0) {
    ERR_raise(ERR_LIB_EVP, EVP_R_PARTIALLY_OVERLAPPING_BUFFERS);
    return 0;
  }
  Des3State *s = st(ctx);
  if (ctx->encrypt != 0) {
    // A null output asks for the size only. It is answered before an IV is drawn, so the query
    // uses up no random bytes: a 24-byte key gives 40.
    if (out == nullptr) return static_cast<int>(len + 16);
    // The IV is always fresh and never the caller's, which is why the record declares an IV length
    // of 0. The extra 16 bytes of output are this IV and an 8-byte checksum.
    if (RAND_bytes(ctx->iv, 8) <= 0) return -1;
    const int ok = krvn_des3_wrap(&s->ks1, &s->ks2, &s->ks3, ctx->iv, out, in, len);
    // Wiped whether or not the wrap succeeded, so the result is held in ok until this is done.
    KORVANE_cleanse(ctx->iv, 8);
    return ok ? static_cast<int>(len + 16) : -1;
  }
  // The shortest wrapped form is 8 bytes of IV, one 8-byte block of key and 8 bytes of checksum.
  // This also keeps len - 16 below from wrapping around.
  if (len < 24) return -1;
  if (out == nullptr) return static_cast<int>(len - 16);
  const int ok = krvn_des3_unwrap(&s->ks1, &s->ks2, &s->ks3, out, in, len);
  KORVANE_cleanse(ctx->iv, 8);
  // A failed integrity check comes back as -1, never as a length, so the caller must test the
  // result before using the output.
  return ok ? static_cast<int>(len - 16) : -1;
}

// Adds the random key flag and des3_ctrl to each record built here. The key length must match
// init: 16 with ede_init_key and 24 with ede3_init_key, which read that many bytes.
constexpr EVP_CIPHER ede(int nid, int key, int block, int iv, uint32_t mode, krvn_cipher_legacy_init_fn init,
                         krvn_cipher_legacy_do_cipher_fn fn) {
  return legacy_cipher_record(nid, block, key, iv, mode | EVP_CIPH_RAND_KEY, {init, fn, des3_ctrl, nullptr},
                              sizeof(Des3State));
}

const EVP_CIPHER kEdeEcb = ede(32, 16, 8, 0, EVP_CIPH_ECB_MODE, ede_init_key, ede_ecb_cipher);
const EVP_CIPHER kEdeCfb64 = ede(60, 16, 1, 8, EVP_CIPH_CFB_MODE, ede_init_key, ede_cfb64_cipher);
const EVP_CIPHER kEdeOfb = ede(62, 16, 1, 8, EVP_CIPH_OFB_MODE, ede_init_key, ede_ofb_cipher);
const EVP_CIPHER kEdeCbc = ede(43, 16, 8, 8, EVP_CIPH_CBC_MODE, ede_init_key, ede_cbc_cipher);
// The three-key records reuse the ede_ mode functions; only the key set-up and key length differ
// from the two-key ones. The 1- and 8-bit CFB forms exist for three keys only.
const EVP_CIPHER kEde3Ecb = ede(33, 24, 8, 0, EVP_CIPH_ECB_MODE, ede3_init_key, ede_ecb_cipher);
const EVP_CIPHER kEde3Cfb64 = ede(61, 24, 1, 8, EVP_CIPH_CFB_MODE, ede3_init_key, ede_cfb64_cipher);
const EVP_CIPHER kEde3Cfb1 = ede(658, 24, 1, 8, EVP_CIPH_CFB_MODE, ede3_init_key, ede3_cfb1_cipher);
const EVP_CIPHER kEde3Cfb8 = ede(659, 24, 1, 8, EVP_CIPH_CFB_MODE, ede3_init_key, ede3_cfb8_cipher);
const EVP_CIPHER kEde3Ofb = ede(63, 24, 1, 8, EVP_CIPH_OFB_MODE, ede3_init_key, ede_ofb_cipher);
const EVP_CIPHER kEde3Cbc = ede(44, 24, 8, 8, EVP_CIPH_CBC_MODE, ede3_init_key, ede_cbc_cipher);
// EVP_CIPH_FLAG_CUSTOM_CIPHER fits a cipher function that returns a byte count instead of the
// plain 1 of the other modes. It bypasses ede(), so it has no control function.
const EVP_CIPHER kEde3Wrap =
    legacy_cipher_record(246, 8, 24, 0, EVP_CIPH_WRAP_MODE | EVP_CIPH_CUSTOM_IV | EVP_CIPH_FLAG_CUSTOM_CIPHER,
                         {ede3_init_key, ede3_wrap_cipher, nullptr, nullptr}, sizeof(Des3State));

}  // namespace

extern "C" {
// The name without a mode is an alias of the ECB accessor and returns the same pointer, here and
// for three keys.
const EVP_CIPHER *EVP_des_ede(void) { return &kEdeEcb; }
const EVP_CIPHER *EVP_des_ede_ecb(void) { return &kEdeEcb; }
const EVP_CIPHER *EVP_des_ede_cfb64(void) { return &kEdeCfb64; }
const EVP_CIPHER *EVP_des_ede_ofb(void) { return &kEdeOfb; }
const EVP_CIPHER *EVP_des_ede_cbc(void) { return &kEdeCbc; }
const EVP_CIPHER *EVP_des_ede3(void) { return &kEde3Ecb; }
const EVP_CIPHER *EVP_des_ede3_ecb(void) { return &kEde3Ecb; }
const EVP_CIPHER *EVP_des_ede3_cfb64(void) { return &kEde3Cfb64; }
const EVP_CIPHER *EVP_des_ede3_cfb1(void) { return &kEde3Cfb1; }
const EVP_CIPHER *EVP_des_ede3_cfb8(void) { return &kEde3Cfb8; }
const EVP_CIPHER *EVP_des_ede3_ofb(void) { return &kEde3Ofb; }
const EVP_CIPHER *EVP_des_ede3_cbc(void) { return &kEde3Cbc; }
const EVP_CIPHER *EVP_des_ede3_wrap(void) { return &kEde3Wrap; }
}
