// The built-in AES key-wrap records: RFC 3394 (IV length 8) and its padded
// form of RFC 5649 (IV length 4). A wrap is one call with the whole key;
// the result is the output's length, and a null output asks for it.
#include <climits>
#include <cstring>

#include "crypto/evp/e_aes_local.h"
#include "crypto/evp/legacy_cipher_record.h"
#include "include/internal/aes_path.h"
#include "include/internal/err.h"
#include "include/korvane/evperr.h"

namespace {

using krvn::evp::legacy_cipher_record;
using krvn::evp::legacy_iv_length;
using krvn::evp::legacy_state;

EVP_AES_WRAP_CTX *wrap_state(const EVP_CIPHER_CTX *ctx) { return legacy_state<EVP_AES_WRAP_CTX>(ctx); }

// Key wrap keeps to the integer routines.
int aes_wrap_init_key(EVP_CIPHER_CTX *ctx, const unsigned char *key, const unsigned char *iv, int enc) {
  if (key == nullptr && iv == nullptr) return 1;
  EVP_AES_WRAP_CTX *wctx = wrap_state(ctx);
  if (key != nullptr) {
    if (ctx->key_len <= 0) {
      ERR_raise(ERR_LIB_EVP, EVP_R_INVALID_KEY_LENGTH);
      return 0;
    }
    // A length whose bit count would overflow an int becomes 0 bits, a size AES has no schedule
    // for, and so ends in the set-up error below.
    const int bits = ctx->key_len > INT_MAX / 8 ? 0 : ctx->key_len * 8;
    const krvn_aes_path &path = krvn_aes_portable_path();
    // A schedule that was not built must not wrap anything.
    if ((enc != 0 ? path.set_encrypt_key(key, bits, &wctx->ks) : path.set_decrypt_key(key, bits, &wctx->ks)) < 0) {
      ERR_raise(ERR_LIB_EVP, EVP_R_AES_KEY_SETUP_FAILED);
      return 0;
    }
    // A new key without an IV drops any earlier IV and returns to the standard initial value.
    if (iv == nullptr) wctx->iv = nullptr;
  }
  if (iv != nullptr) {
    const int n = legacy_iv_length(ctx);
    // The context's IV length decides how many bytes are read from the caller, so it is bounded
    // before the copy.
    if (n < 0 || n > EVP_MAX_IV_LENGTH) return 0;
    std::memcpy(ctx->iv, iv, static_cast<size_t>(n));
    wctx->iv = ctx->iv;
  }
  return 1;
}

int aes_wrap_cipher(EVP_CIPHER_CTX *ctx, unsigned char *out, const unsigned char *in, size_t len) {
  EVP_AES_WRAP_CTX *wctx = wrap_state(ctx);
  const bool padded = legacy_iv_length(ctx) == 4;
  // No final output.
  if (in == nullptr) return 0;
  if (len == 0) return -1;
  // Wrapped data is an 8-byte check block plus at least one 8-byte unit, hence 16 bytes or more in
  // multiples of 8.
  if (ctx->encrypt == 0 && (len < 16 || (len & 7) != 0)) return -1;
  // Only a padded wrap takes a length that is not a multiple of 8, such as 20 bytes.
  if (!padded && (len & 7) != 0) return -1;
  // The byte count must come back as a result.
  if (len > static_cast<size_t>(INT_MAX) - 16) return -1;
  if (krvn_is_partially_overlapping(out, in, static_cast<int>(len)) != 0) {
    ERR_raise(ERR_LIB_EVP, EVP_R_PARTIALLY_OVERLAPPING_BUFFERS);
    return 0;
  }
  if (out == nullptr) {
    // A padded wrap of 20 bytes rounds up to 24 and adds 8, giving 32. For an unwrap the answer
    // below is exact in the plain form but an upper bound in the padded one, where the true length
    // is known only after unwrapping.
    if (ctx->encrypt != 0) return static_cast<int>(8 + (padded ? (len + 7) / 8 * 8 : len));
    return static_cast<int>(len - 8);
  }
  // This must be the path that built the schedule in aes_wrap_init_key, since a schedule belongs
  // with the routines of its own path.
  const krvn_aes_path &path = krvn_aes_portable_path();
  size_t r;
  if (padded)
    r = ctx->encrypt != 0 ? CRYPTO_128_wrap_pad(&wctx->ks, wctx->iv, out, in, len, path.encrypt)
                          : CRYPTO_128_unwrap_pad(&wctx->ks, wctx->iv, out, in, len, path.decrypt);
  else
    r = ctx->encrypt != 0 ? CRYPTO_128_wrap(&wctx->ks, wctx->iv, out, in, len, path.encrypt)
                          : CRYPTO_128_unwrap(&wctx->ks, wctx->iv, out, in, len, path.decrypt);
  // The routines return 0 on failure, a failed integrity check included; -1 keeps that apart from
  // the 0 of a final call.
  return r != 0 ? static_cast<int>(r) : -1;
}

// With these flags the init routine runs even without a key and stores the IV itself, and the
// cipher routine's result is read as a byte count.
constexpr uint32_t kWrapFlags =
    EVP_CIPH_WRAP_MODE | EVP_CIPH_FLAG_CUSTOM_CIPHER | EVP_CIPH_ALWAYS_CALL_INIT | EVP_CIPH_CUSTOM_IV;

// The IV length picks the form, as aes_wrap_cipher goes padded on seeing 4. The state owns no
// allocation, so there is no cleanup routine.
constexpr EVP_CIPHER wrap(int nid, int key_len, int iv_len) {
  return legacy_cipher_record(nid, 8, key_len, iv_len, kWrapFlags, {aes_wrap_init_key, aes_wrap_cipher, nullptr, nullptr},
                              sizeof(EVP_AES_WRAP_CTX));
}

const EVP_CIPHER kAes128Wrap = wrap(788, 16, 8);
const EVP_CIPHER kAes192Wrap = wrap(789, 24, 8);
const EVP_CIPHER kAes256Wrap = wrap(790, 32, 8);
const EVP_CIPHER kAes128WrapPad = wrap(897, 16, 4);
const EVP_CIPHER kAes192WrapPad = wrap(900, 24, 4);
const EVP_CIPHER kAes256WrapPad = wrap(903, 32, 4);

}  // namespace

extern "C" {

const EVP_CIPHER *EVP_aes_128_wrap(void) { return &kAes128Wrap; }
const EVP_CIPHER *EVP_aes_192_wrap(void) { return &kAes192Wrap; }
const EVP_CIPHER *EVP_aes_256_wrap(void) { return &kAes256Wrap; }
const EVP_CIPHER *EVP_aes_128_wrap_pad(void) { return &kAes128WrapPad; }
const EVP_CIPHER *EVP_aes_192_wrap_pad(void) { return &kAes192WrapPad; }
const EVP_CIPHER *EVP_aes_256_wrap_pad(void) { return &kAes256WrapPad; }

}  // extern "C"
