// The CMS triple-DES key wrap (RFC 3217) as a provider cipher: one key per
// call, the sizes it states and demands, over the shared wrap of
// include/internal/des3_wrap.h.
#include "include/internal/des3_wrap.h"
#include "include/internal/err.h"
#include "include/korvane/crypto.h"
#include "include/korvane/proverr.h"
#include "include/korvane/rand.h"
#include "providers/implementations/ciphers/cipher_tdes.h"
#include "providers/implementations/ciphers/ciphers.h"

namespace {

// Wraps or unwraps a whole key in one call, carrying nothing from call to call but the schedules
// and the direction. The shared triple-DES init sets both; tdes_wrap_cipher then checks the sizes
// and hands over to wrap_or_unwrap. tdes_wrap_update is a layer over it that accepts empty input
// and reports failures. Wrapping adds 16 bytes, unwrapping takes them off, and a null output asks
// for the resulting size.
constexpr size_t kMaxWrapInput = size_t{1} << 30;

// The random IV comes from the public generator of the context's library
// context; the running IV keeps nothing of either pass.
bool wrap_or_unwrap(PROV_CIPHER_CTX *ctx, unsigned char *out, const unsigned char *in, size_t n) {
  const PROV_TDES_CTX *t = reinterpret_cast<const PROV_TDES_CTX *>(ctx);
  bool ok;
  if (ctx->encrypting) {
    // The order matters: if the generator fails, the wrap is not run with whatever running_iv held
    // before.
    ok = RAND_bytes_ex(ctx->libctx, ctx->running_iv, 8, 0) > 0 &&
         krvn_des3_wrap(&t->ks1.ks, &t->ks2.ks, &t->ks3.ks, ctx->running_iv, out, in, n) != 0;
  } else {
    // No IV is passed in, since the wrapped data carries its own.
    ok = krvn_des3_unwrap(&t->ks1.ks, &t->ks2.ks, &t->ks3.ks, out, in, n) != 0;
  }
  // Runs after failure as well as success, which is why the result waits in ok.
  KORVANE_cleanse(ctx->running_iv, sizeof(ctx->running_iv));
  return ok;
}

int tdes_wrap_cipher(void *vctx, unsigned char *out, size_t *outl, size_t outsize, const unsigned char *in,
                     size_t inl) {
  auto *ctx = static_cast<PROV_CIPHER_CTX *>(vctx);
  *outl = 0;
  if (!krvn_prov_is_running()) return 0;
  // The input must be whole 8-byte blocks. The upper limit also keeps inl + 16 from overflowing.
  if (inl >= kMaxWrapInput || inl % 8 != 0) return 0;
  const bool wrapping = ctx->encrypting;
  // 16 bytes of overhead and at least one block of key make 24 the shortest input. The test also
  // keeps inl - 16 from going below zero.
  if (!wrapping && inl < 24) return 0;
  // A 24-byte key wraps to 40 bytes, and those 40 unwrap to 24.
  const size_t produced = wrapping ? inl + 16 : inl - 16;
  // A size query is answered before the room check and without using the schedules.
  if (out == nullptr) {
    *outl = produced;
    return 1;
  }
  // Wrapping writes 16 bytes more than it reads: the stated room must hold them.
  if (outsize < inl || outsize < produced) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_OUTPUT_BUFFER_TOO_SMALL, 0);
  // On failure *outl stays 0, so the caller gets no length for output that did not pass.
  if (!wrap_or_unwrap(ctx, out, in, inl)) return 0;
  *outl = produced;
  return 1;
}

int tdes_wrap_update(void *vctx, unsigned char *out, size_t *outl, size_t outsize, const unsigned char *in,
                     size_t inl) {
  *outl = 0;
  // Without this, an empty update while wrapping would pass the size tests and count as a result
  // of 16 bytes.
  if (inl == 0) return 1;
  // A null output is let through, so that the size query reaches tdes_wrap_cipher.
  if (out != nullptr && outsize < inl) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_OUTPUT_BUFFER_TOO_SMALL, 0);
  if (!tdes_wrap_cipher(vctx, out, outl, outsize, in, inl))
    KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_CIPHER_OPERATION_FAILED, 0);
  return 1;
}

// The first flag announces that a random key can be asked for, which krvn_tdes_get_ctx_params
// answers.
constexpr uint64_t kWrapFlags = PROV_CIPHER_FLAG_RAND_KEY | PROV_CIPHER_FLAG_CUSTOM_IV;

void *tdes_wrap_newctx(void *provctx) {
  // The IV length is 0, so an IV handed to init passes its length check only with ivlen 0.
  return krvn_tdes_newctx(provctx, EVP_CIPH_WRAP_MODE, 192, 64, 0, kWrapFlags, krvn_prov_cipher_hw_tdes_ede3_cbc());
}

// Has to state the same mode, flags and sizes as tdes_wrap_newctx, or callers would prepare keys
// that init rejects.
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
