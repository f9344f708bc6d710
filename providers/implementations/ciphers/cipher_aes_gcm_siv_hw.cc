// AES-GCM-SIV's work: the per-nonce key derivation, the 32-bit
// little-endian counter, POLYVAL over the collected additional data and
// the message, and the tag check of a decrypting final. AES runs through
// an envelope AES-ECB context.
#include <cstring>

#include "include/internal/byte_order.h"
#include "include/korvane/crypto.h"
#include "providers/implementations/ciphers/cipher_aes_gcm_siv.h"

namespace {

using Ctx = PROV_AES_GCM_SIV_CTX;

Ctx *as_ctx(void *vctx) { return static_cast<Ctx *>(vctx); }

// One block in must give one block out. A short count is a failure too, so callers never go on
// with a partly written block.
int ecb_block(EVP_CIPHER_CTX *ecb, unsigned char out[16], const unsigned char in[16]) {
  int n = 0;
  return EVP_EncryptUpdate(ecb, out, &n, in, 16) == 1 && n == 16;
}

// A length without a matching cipher gives null, which makes the key set-up fail.
const char *ecb_name(size_t key_len) {
  switch (key_len) {
    case 16: return "AES-128-ECB";
    case 24: return "AES-192-ECB";
    case 32: return "AES-256-ECB";
    default: return nullptr;
  }
}

// RFC 8452 section 4: the first 8 bytes of each encrypted counter block.
int aes_gcm_siv_initkey(void *vctx) {
  Ctx *ctx = as_ctx(vctx);
  const char *name = ecb_name(ctx->key_len);
  EVP_CIPHER *ecb = name != nullptr ? EVP_CIPHER_fetch(ctx->libctx, name, nullptr) : nullptr;
  // The AES context is made once and then reused by later initialisations.
  if (ctx->ecb_ctx == nullptr && ecb != nullptr) ctx->ecb_ctx = EVP_CIPHER_CTX_new();
  int ok = ecb != nullptr && ctx->ecb_ctx != nullptr &&
           EVP_EncryptInit_ex2(ctx->ecb_ctx, ecb, ctx->key_gen_key, nullptr, nullptr) == 1;
  unsigned char block[16], out[16];
  std::memcpy(block + 4, ctx->nonce, 12);
  // Two blocks give the 16-byte authentication key and the rest the encryption key, 8 bytes each:
  // 2 + 16 / 8 = 4 blocks for a 16-byte key, 5 for 24 and 6 for 32.
  const uint32_t blocks = 2 + static_cast<uint32_t>(ctx->key_len / 8);
  for (uint32_t i = 0; ok && i < blocks; ++i) {
    // The counter fills bytes 0 to 3 and the nonce the other 12, so only the counter changes
    // between blocks.
    krvn::store_le32(block, i);
    ok = ecb_block(ctx->ecb_ctx, out, block);
    unsigned char *dst = i < 2 ? ctx->msg_auth_key + 8 * i : ctx->msg_enc_key + 8 * (i - 2);
    std::memcpy(dst, out, 8);
  }
  // From here the AES context runs under the message key. The next initialisation has to load the
  // key-generating key again before it derives anything.
  ok = ok && EVP_EncryptInit_ex2(ctx->ecb_ctx, ecb, ctx->msg_enc_key, nullptr, nullptr) == 1;
  KORVANE_cleanse(out, sizeof(out));
  ctx->used_enc = ctx->used_dec = 0;
  EVP_CIPHER_free(ecb);
  // With no AES context the cipher method refuses to work, so a failed set-up cannot leave
  // half-derived keys in use.
  if (!ok) {
    EVP_CIPHER_CTX_free(ctx->ecb_ctx);
    ctx->ecb_ctx = nullptr;
  }
  return ok;
}

// Every block is run even after a failure, so the output length never
// depends on where it failed.
int aes_gcm_siv_ctr32(Ctx *ctx, const unsigned char init[16], unsigned char *out, const unsigned char *in,
                      size_t len) {
  unsigned char block[16], stream[16];
  std::memcpy(block, init, 16);
  int ok = 1;
  while (len > 0) {
    ok &= ecb_block(ctx->ecb_ctx, stream, block);
    // Only the first 4 bytes count, and they wrap without a carry: 0xFFFFFFFF is followed by 0,
    // and bytes 4 to 15 never change.
    krvn::store_le32(block, krvn::load_le32(block) + 1);
    // The last block may be short: 20 bytes take 16 and then 4, and the rest of that key stream is
    // dropped.
    const size_t run = len < 16 ? len : 16;
    for (size_t i = 0; i < run; ++i) out[i] = in[i] ^ stream[i];
    in += run;
    out += run;
    len -= run;
  }
  KORVANE_cleanse(stream, sizeof(stream));
  return ok;
}

// POLYVAL over the additional data and text, the nonce folded in, then the
// tag as one AES block under the message key.
int aes_gcm_siv_tag(Ctx *ctx, const unsigned char *text, size_t len) {
  unsigned char s[16] = {0}, block[16];
  krvn_polyval_ghash_init(ctx->htable, ctx->msg_auth_key);
  // The buffer is already zero-padded, so it can be hashed in whole blocks; the true length goes
  // into the length block below.
  if (ctx->aad != nullptr) krvn_polyval_ghash_hash(ctx->htable, s, ctx->aad, (ctx->aad_len + 15) & ~size_t{15});
  const size_t whole = len & ~size_t{15};
  krvn_polyval_ghash_hash(ctx->htable, s, text, whole);
  // A short tail is hashed as a zero-padded block of its own. An empty message skips this, and
  // text may then be null.
  if (whole < len) {
    std::memset(block, 0, 16);
    std::memcpy(block, text + whole, len - whole);
    krvn_polyval_ghash_hash(ctx->htable, s, block, 16);
  }
  // Lengths are in bits and without padding: 20 bytes of additional data are written as 160.
  krvn::store_le64(block, static_cast<uint64_t>(ctx->aad_len) * 8);
  krvn::store_le64(block + 8, static_cast<uint64_t>(len) * 8);
  krvn_polyval_ghash_hash(ctx->htable, s, block, 16);
  for (int i = 0; i < 12; ++i) s[i] ^= ctx->nonce[i];
  // The top bit is cleared before encryption, while the counter block made from the tag has it
  // set, so the two never give AES the same input.
  s[15] &= 0x7F;
  const int ok = ecb_block(ctx->ecb_ctx, ctx->tag, s);
  KORVANE_cleanse(block, sizeof(block));
  KORVANE_cleanse(s, sizeof(s));
  return ok;
}

// Appends to the data collected so far and keeps the buffer padded. With 20 bytes held, 5 more
// make 25 in a 32-byte buffer.
int collect_aad(Ctx *ctx, const unsigned char *in, size_t len) {
  const size_t total = ctx->aad_len + len;
  // Both sums can wrap for huge lengths, which would allocate too little; each check catches its
  // own.
  if (total < len) return 0;
  const size_t padded = (total + 15) & ~size_t{15};
  if (padded < total) return 0;
  auto *grown = static_cast<unsigned char *>(KRVN_realloc(ctx->aad, padded));
  if (grown == nullptr) return 0;
  ctx->aad = grown;
  // Writing starts at the unpadded length, so the new bytes replace the old zero padding.
  std::memcpy(ctx->aad + ctx->aad_len, in, len);
  ctx->aad_len = total;
  std::memset(ctx->aad + total, 0, padded - total);
  return 1;
}

// The arguments select the work: a null input is the final, a null output is additional data, and
// both present are the whole message.
int aes_gcm_siv_cipher(void *vctx, unsigned char *out, const unsigned char *in, size_t len) {
  Ctx *ctx = as_ctx(vctx);
  if (in == nullptr) {
    // A final with no message since the initialisation ends the empty
    // message, so a tag left from an earlier one never answers for it.
    if (ctx->ecb_ctx == nullptr) return 0;
    if (!(ctx->enc ? ctx->used_enc : ctx->used_dec)) {
      ctx->generated_tag = aes_gcm_siv_tag(ctx, nullptr, 0) ? 1 : 0;
      if (ctx->enc) ctx->used_enc = 1;
      else ctx->used_dec = 1;
    }
    if (ctx->enc) return ctx->generated_tag;
    // Nothing matches unless an expected tag was given and the computation succeeded.
    // CRYPTO_memcmp takes the same time wherever the tags differ.
    return ctx->have_user_tag && ctx->generated_tag && CRYPTO_memcmp(ctx->tag, ctx->user_tag, 16) == 0;
  }
  if (out == nullptr) return collect_aad(ctx, in, len);
  if (len == 0 || ctx->ecb_ctx == nullptr) return 0;
  // Cleared before the repeat check, so a refused second message also makes the final fail instead
  // of vouching for the first.
  ctx->generated_tag = 0;
  unsigned char counter[16];
  int ok;
  if (ctx->enc) {
    if (ctx->used_enc && !ctx->speed) return 0;
    // The tag has to come first because the counter starts from it. It also reads the plaintext
    // before an in-place call overwrites it.
    ok = aes_gcm_siv_tag(ctx, in, len);
    std::memcpy(counter, ctx->tag, 16);
    counter[15] |= 0x80;
    ok &= aes_gcm_siv_ctr32(ctx, counter, out, in, len);
    ctx->used_enc = 1;
  } else {
    if (ctx->used_dec && !ctx->speed) return 0;
    // Decryption starts from the expected tag, so that must be set before the message arrives.
    std::memcpy(counter, ctx->user_tag, 16);
    counter[15] |= 0x80;
    ok = aes_gcm_siv_ctr32(ctx, counter, out, in, len);
    // The tag covers the plaintext, so it can only be computed after decryption. The output is
    // therefore filled before the final has compared the tags.
    ok &= aes_gcm_siv_tag(ctx, out, len);
    ctx->used_dec = 1;
  }
  ctx->generated_tag = ok ? 1 : 0;
  return ok;
}

int aes_gcm_siv_dup_ctx(void *vin, void *vout) {
  const Ctx *in = static_cast<const Ctx *>(vin);
  Ctx *out = as_ctx(vout);
  // The caller has already allocated out->aad with this same padded size.
  if (in->aad != nullptr) std::memcpy(out->aad, in->aad, (in->aad_len + 15) & ~size_t{15});
  // A source without keys gives a copy without keys, which is no failure.
  if (in->ecb_ctx == nullptr) return 1;
  out->ecb_ctx = EVP_CIPHER_CTX_dup(in->ecb_ctx);
  return out->ecb_ctx != nullptr;
}

void aes_gcm_siv_clean_ctx(void *vctx) {
  Ctx *ctx = as_ctx(vctx);
  EVP_CIPHER_CTX_free(ctx->ecb_ctx);
  ctx->ecb_ctx = nullptr;
}

const PROV_CIPHER_HW_AES_GCM_SIV kHw = {aes_gcm_siv_initkey, aes_gcm_siv_cipher, aes_gcm_siv_dup_ctx,
                                        aes_gcm_siv_clean_ctx};

}  // namespace

// One table serves every key size; initkey picks the AES cipher from the context's key_len.
extern "C" const PROV_CIPHER_HW_AES_GCM_SIV *krvn_prov_cipher_hw_aes_gcm_siv(size_t) { return &kHw; }
