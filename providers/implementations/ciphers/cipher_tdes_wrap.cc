// The CMS triple-DES key wrap (RFC 3217): the key and the first 8 bytes of
// its SHA-1 are CBC-encrypted under a random IV, then the whole, byte
// reversed, again under the fixed IV. Unwrapping checks the digest in
// constant time and leaves nothing of a key that fails the check.
#include "include/internal/err.h"
#include "include/korvane/buffer.h"
#include "include/korvane/crypto.h"
#include "include/korvane/proverr.h"
#include "include/korvane/rand.h"
#include "include/korvane/sha.h"
#include "providers/implementations/ciphers/cipher_tdes.h"
#include "providers/implementations/ciphers/ciphers.h"

namespace {

constexpr unsigned char kWrapIv[8] = {0x4a, 0xdd, 0xa2, 0x2c, 0x79, 0xe8, 0x21, 0x05};
constexpr size_t kMaxWrapInput = size_t{1} << 30;

bool cbc(PROV_CIPHER_CTX *ctx, unsigned char *out, const unsigned char *in, size_t len) {
  return krvn_call(ctx->hw->cipher, ctx, out, in, len) != 0;
}

// n key bytes at in; out has room for n + 16.
bool wrap(PROV_CIPHER_CTX *ctx, unsigned char *out, const unsigned char *in, size_t n) {
  unsigned char sha[SHA_DIGEST_LENGTH];
  std::memmove(out + 8, in, n);
  if (SHA1(out + 8, n, sha) == nullptr) return false;
  std::memcpy(out + 8 + n, sha, 8);
  KORVANE_cleanse(sha, sizeof(sha));
  if (RAND_bytes_ex(ctx->libctx, ctx->running_iv, 8, 0) <= 0) return false;
  std::memcpy(out, ctx->running_iv, 8);
  if (!cbc(ctx, out + 8, out + 8, n + 8)) return false;
  BUF_reverse(out, nullptr, n + 16);
  std::memcpy(ctx->running_iv, kWrapIv, 8);
  return cbc(ctx, out, out, n + 16);
}

// n wrapped bytes at in (n >= 24); n - 16 key bytes to out, which may be in.
bool unwrap(PROV_CIPHER_CTX *ctx, unsigned char *out, const unsigned char *in, size_t n) {
  unsigned char icv[8], iv[8], sha[SHA_DIGEST_LENGTH];
  const size_t keylen = n - 16;
  std::memcpy(ctx->running_iv, kWrapIv, 8);
  bool ok = cbc(ctx, icv, in, 8);
  const unsigned char *body = in + 8, *last = in + n - 8;
  if (in == out) {
    std::memmove(out, out + 8, n - 8);
    body = out;
    last = out + keylen;
  }
  ok = ok && cbc(ctx, out, body, keylen) && cbc(ctx, iv, last, 8);
  if (ok) {
    BUF_reverse(icv, nullptr, 8);
    BUF_reverse(out, nullptr, keylen);
    BUF_reverse(ctx->running_iv, iv, 8);
    ok = cbc(ctx, out, out, keylen) && cbc(ctx, icv, icv, 8);
  }
  ok = ok && SHA1(out, keylen, sha) != nullptr && CRYPTO_memcmp(sha, icv, 8) == 0;
  KORVANE_cleanse(icv, sizeof(icv));
  KORVANE_cleanse(sha, sizeof(sha));
  KORVANE_cleanse(iv, sizeof(iv));
  KORVANE_cleanse(ctx->running_iv, sizeof(ctx->running_iv));
  if (!ok) KORVANE_cleanse(out, keylen);
  return ok;
}

int tdes_wrap_cipher(void *vctx, unsigned char *out, size_t *outl, size_t outsize, const unsigned char *in,
                     size_t inl) {
  auto *ctx = static_cast<PROV_CIPHER_CTX *>(vctx);
  *outl = 0;
  if (!krvn_prov_is_running()) return 0;
  if (inl >= kMaxWrapInput || inl % 8 != 0) return 0;
  const bool wrapping = ctx->encrypting;
  if (!wrapping && inl < 24) return 0;
  const size_t produced = wrapping ? inl + 16 : inl - 16;
  if (out == nullptr) {
    *outl = produced;
    return 1;
  }
  // Wrapping writes 16 bytes more than it reads: the stated room must hold them.
  if (outsize < inl || outsize < produced) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_OUTPUT_BUFFER_TOO_SMALL, 0);
  if (!(wrapping ? wrap(ctx, out, in, inl) : unwrap(ctx, out, in, inl))) return 0;
  *outl = produced;
  return 1;
}

int tdes_wrap_update(void *vctx, unsigned char *out, size_t *outl, size_t outsize, const unsigned char *in,
                     size_t inl) {
  *outl = 0;
  if (inl == 0) return 1;
  if (out != nullptr && outsize < inl) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_OUTPUT_BUFFER_TOO_SMALL, 0);
  if (!tdes_wrap_cipher(vctx, out, outl, outsize, in, inl))
    KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_CIPHER_OPERATION_FAILED, 0);
  return 1;
}

constexpr uint64_t kWrapFlags = PROV_CIPHER_FLAG_RAND_KEY | PROV_CIPHER_FLAG_CUSTOM_IV;

void *tdes_wrap_newctx(void *provctx) {
  return krvn_tdes_newctx(provctx, EVP_CIPH_WRAP_MODE, 192, 64, 0, kWrapFlags, krvn_prov_cipher_hw_tdes_ede3_cbc());
}

int tdes_wrap_get_params(KRVN_PARAM params[]) {
  return krvn_cipher_generic_get_params(params, EVP_CIPH_WRAP_MODE, kWrapFlags, 192, 64, 0);
}

}  // namespace

extern "C" {
// No duplicate entry: a wrap context is not copied.
const KRVN_DISPATCH krvn_tdes_wrap_cbc_functions[] = {
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_NEWCTX, &tdes_wrap_newctx),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_ENCRYPT_INIT, &krvn_tdes_encrypt_init),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_DECRYPT_INIT, &krvn_tdes_decrypt_init),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_UPDATE, &tdes_wrap_update),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_FINAL, &krvn_cipher_generic_stream_final),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_CIPHER, &tdes_wrap_cipher),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_FREECTX, &krvn_tdes_freectx),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_GET_PARAMS, &tdes_wrap_get_params),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_GET_CTX_PARAMS, &krvn_tdes_get_ctx_params),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_SET_CTX_PARAMS, &krvn_cipher_generic_set_ctx_params),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_GETTABLE_PARAMS, &krvn_cipher_generic_gettable_params),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_GETTABLE_CTX_PARAMS, &krvn_tdes_gettable_ctx_params),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_SETTABLE_CTX_PARAMS, &krvn_cipher_generic_settable_ctx_params),
    KRVN_DISPATCH_END,
};
}
