// AES key wrap (RFC 3394) and key wrap with padding (RFC 5649), each also
// in the inverse form whose wrap runs the AES decryption function. One
// update wraps or unwraps one whole key; final gives nothing. These rows
// always take the portable AES routines.
#include <climits>

#include "include/internal/aes_path.h"
#include "include/internal/err.h"
#include "include/korvane/aes.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/proverr.h"
#include "providers/implementations/ciphers/ciphers.h"

namespace {

// Wraps or unwraps a complete key in a single update, with one context type and one set of
// functions behind every row. A row's template arguments fix the key size, the IV size and the
// flags; the IV size in turn decides padding, and the flags decide which AES direction is used.
// Init turns these and the requested direction into a wrap routine, a block function and a key
// schedule, which the update then combines after checking lengths and room. Nothing is carried
// from one update to the next, so final has no data to deliver.
constexpr size_t kSemiblock = 8;

// Shape shared by the four wrap and unwrap routines, so that init can pick one and the update can
// call it blindly. The result is the number of bytes written, with 0 meaning failure.
typedef size_t (*wrap_fn)(void *key, const unsigned char *iv, unsigned char *out, const unsigned char *in,
                          size_t inlen, block128_f block);

struct PROV_AES_WRAP_CTX {
  PROV_CIPHER_CTX base;  // first: the frame works on it
  // The double member forces an alignment on the key schedule at least as strict as its own.
  union {
    double align;
    AES_KEY ks;
  } ks;
  // Chosen by each init from padding and direction; the update relies on it matching the block
  // function and schedule stored beside it.
  wrap_fn wrapfn;
};

PROV_AES_WRAP_CTX *as_wrap(void *vctx) { return static_cast<PROV_AES_WRAP_CTX *>(vctx); }

// Rounds up to the next multiple of 8 by adding 7 and clearing the low three bits: 20 becomes 27,
// then 24, while 16 becomes 23, then 16 again.
size_t padded_length(size_t n) { return (n + kSemiblock - 1) & ~(kSemiblock - 1); }

// The bytes a wrap of n bytes writes.
size_t wrapped_length(const PROV_CIPHER_CTX *ctx, size_t n) { return (ctx->padding ? padded_length(n) : n) + 8; }

// One instantiation per key size, IV size and flag set. IvBits also selects the variant: 32 bits
// make a 4-byte IV and so the padded form, 64 bits make 8 bytes and the plain form.
template <size_t KeyBits, size_t IvBits, uint64_t Flags>
struct WrapRow {
  static void *newctx(void *provctx) {
    if (!krvn_prov_is_running()) return nullptr;
    auto *ctx = static_cast<PROV_AES_WRAP_CTX *>(KRVN_zalloc(sizeof(PROV_AES_WRAP_CTX)));
    if (ctx == nullptr) return nullptr;
    krvn_cipher_generic_init_ctx(&ctx->base, KeyBits, 64, IvBits, EVP_CIPH_WRAP_MODE, Flags, nullptr, provctx);
    // The variant is the row's for the context's whole life.
    ctx->base.padding = ctx->base.iv_length == 4;
    return ctx;
  }
  // Answers from the template arguments alone, since this query comes without a context. The
  // values must stay the same as those newctx passes to the frame.
  static int get_params(KRVN_PARAM params[]) {
    return krvn_cipher_generic_get_params(params, EVP_CIPH_WRAP_MODE, Flags, KeyBits, 64, IvBits);
  }
};

void aes_wrap_freectx(void *vctx) {
  krvn_cipher_generic_free_tls_mac(static_cast<PROV_CIPHER_CTX *>(vctx));
  // The context embeds the AES key schedule, so the memory is wiped as well as released.
  KRVN_clear_free(vctx, sizeof(PROV_AES_WRAP_CTX));
}

void *aes_wrap_dupctx(void *vctx) {
  if (!krvn_prov_is_running() || vctx == nullptr) return nullptr;
  auto *copy = static_cast<PROV_AES_WRAP_CTX *>(KRVN_memdup(vctx, sizeof(PROV_AES_WRAP_CTX)));
  if (copy == nullptr) return nullptr;
  // The byte copy still points at the source's schedule. Without this the duplicate would use the
  // other context's key memory, even after that context had been freed.
  copy->base.key_schedule = &copy->ks.ks;
  const PROV_CIPHER_CTX &src = as_wrap(vctx)->base;
  // An owned MAC buffer needs a copy of its own, or both contexts would free the same one.
  if (src.tls_mac_owned && src.tls_mac != nullptr) {
    copy->base.tls_mac = static_cast<unsigned char *>(KRVN_memdup(src.tls_mac, src.tls_mac_size));
    if (copy->base.tls_mac == nullptr) {
      copy->base.tls_mac_owned = 0;
      aes_wrap_freectx(copy);
      return nullptr;
    }
  }
  return copy;
}

int aes_wrap_set_ctx_params(void *vctx, const KRVN_PARAM params[]) {
  if (params == nullptr) return 1;
  // The key length belongs to the row, so a caller may state it but not alter it: an AES-256 row
  // accepts 32 and raises an error for anything else.
  const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, KRVN_CIPHER_PARAM_KEYLEN);
  if (p != nullptr) {
    size_t keylen;
    if (!KRVN_PARAM_get_size_t(p, &keylen)) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_FAILED_TO_GET_PARAMETER, 0);
    if (keylen != as_wrap(vctx)->base.key_length) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_INVALID_KEY_LENGTH, 0);
  }
  return 1;
}

int aes_wrap_init(void *vctx, const unsigned char *key, size_t keylen, const unsigned char *iv, size_t ivlen,
                  const KRVN_PARAM params[], int enc) {
  if (!krvn_prov_is_running()) return 0;
  PROV_AES_WRAP_CTX *wctx = as_wrap(vctx);
  PROV_CIPHER_CTX *ctx = &wctx->base;
  ctx->encrypting = enc != 0;
  // Padding was settled by newctx, so init only has the direction left to choose.
  if (ctx->padding)
    wctx->wrapfn = enc ? CRYPTO_128_wrap_pad : CRYPTO_128_unwrap_pad;
  else
    wctx->wrapfn = enc ? CRYPTO_128_wrap : CRYPTO_128_unwrap;
  // A null IV leaves the stored one, and its iv_set mark, as they were. The key below is likewise
  // optional, so the two can be supplied in separate calls.
  if (iv != nullptr && !krvn_cipher_generic_initiv(ctx, iv, ivlen)) return 0;
  if (key != nullptr) {
    if (keylen != ctx->key_length) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_INVALID_KEY_LENGTH, 0);
    // The designated function: forward for the wrap, or for the unwrap of
    // the inverse form.
    const bool forward = ctx->inverse_cipher ? !ctx->encrypting : ctx->encrypting;
    const int bits = static_cast<int>(keylen * 8);
    const krvn_aes_path &path = krvn_aes_portable_path();
    (forward ? path.set_encrypt_key : path.set_decrypt_key)(key, bits, &wctx->ks.ks);
    // The block function must come from the same path and direction as the schedule just built.
    // For example, unwrapping on an inverse row has encrypting 0 and inverse_cipher set, so
    // forward is true and the encryption pair is used; wrapping on that row gets the decryption
    // pair.
    ctx->block_fn = forward ? path.encrypt : path.decrypt;
    ctx->key_schedule = &wctx->ks.ks;
    ctx->key_set = 1;
  }
  return aes_wrap_set_ctx_params(vctx, params);
}

int aes_wrap_einit(void *vctx, const unsigned char *key, size_t keylen, const unsigned char *iv, size_t ivlen,
                   const KRVN_PARAM params[]) {
  return aes_wrap_init(vctx, key, keylen, iv, ivlen, params, 1);
}

int aes_wrap_dinit(void *vctx, const unsigned char *key, size_t keylen, const unsigned char *iv, size_t ivlen,
                   const KRVN_PARAM params[]) {
  return aes_wrap_init(vctx, key, keylen, iv, ivlen, params, 0);
}

int aes_wrap_cipher_internal(PROV_AES_WRAP_CTX *wctx, unsigned char *out, size_t *outl, size_t outsize,
                             const unsigned char *in, size_t inl) {
  PROV_CIPHER_CTX *ctx = &wctx->base;
  if (in == nullptr) return 0;
  // Wrapped data is at least two semiblocks, in whole semiblocks. The lower bound also keeps inl -
  // 8 below from wrapping around, as the length is unsigned.
  if (!ctx->encrypting && (inl < 16 || inl % kSemiblock != 0))
    KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_INVALID_INPUT_LENGTH, 0);
  // Without padding, the key to be wrapped must be whole semiblocks too: 20 bytes are refused here
  // but accepted by a padded row.
  if (!ctx->padding && inl % kSemiblock != 0) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_INVALID_INPUT_LENGTH, 0);
  // Wrapping 20 bytes with padding needs 24 + 8 = 32, and wrapping 16 without needs 24. For a
  // padded unwrap, inl - 8 is an upper bound, because the padding is dropped from the result.
  const size_t needed = ctx->encrypting ? wrapped_length(ctx, inl) : inl - 8;
  if (out == nullptr) {
    *outl = needed;
    return 1;
  }
  // A wrap writes more than it reads: the caller's room must hold all of it.
  if (outsize < needed) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_OUTPUT_BUFFER_TOO_SMALL, 0);
  // Tested after the size query has returned, so a caller can learn the output length before
  // setting a key.
  if (!ctx->key_set) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_NO_KEY_SET, 0);
  // A null IV is passed when none was set, so the routine is not handed the unset contents of
  // running_iv.
  const size_t r = krvn_call(wctx->wrapfn, static_cast<void *>(&wctx->ks.ks),
                             ctx->iv_set ? static_cast<const unsigned char *>(ctx->running_iv) : nullptr, out, in, inl,
                             ctx->block_fn);
  // Zero covers an unwrap whose integrity check failed, so it must be reported as an error and
  // never as an empty result.
  if (r == 0) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_CIPHER_OPERATION_FAILED, 0);
  if (r > static_cast<size_t>(INT_MAX)) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_INVALID_OUTPUT_LENGTH, 0);
  *outl = r;
  return 1;
}

int aes_wrap_cipher(void *vctx, unsigned char *out, size_t *outl, size_t outsize, const unsigned char *in,
                    size_t inl) {
  if (!krvn_prov_is_running()) return 0;
  // An empty update succeeds without a key and writes nothing; it does not wrap an empty key.
  if (inl == 0) {
    *outl = 0;
    return 1;
  }
  if (outsize < inl) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_OUTPUT_BUFFER_TOO_SMALL, 0);
  return aes_wrap_cipher_internal(as_wrap(vctx), out, outl, outsize, in, inl);
}

// Each update has already delivered its full result, so only the output length is set.
int aes_wrap_final(void *, unsigned char *, size_t *outl, size_t) {
  if (!krvn_prov_is_running()) return 0;
  *outl = 0;
  return 1;
}

constexpr uint64_t kCustomIv = PROV_CIPHER_FLAG_CUSTOM_IV;
// The inverse rows differ from the ordinary ones in this flag alone; aes_wrap_init reads it back
// as inverse_cipher.
constexpr uint64_t kInverse = PROV_CIPHER_FLAG_CUSTOM_IV | PROV_CIPHER_FLAG_INVERSE_CIPHER;

}  // namespace

// The parentheses around the WrapRow entries keep the commas of the template argument list from
// being taken as separators between macro arguments.
#define KRVN_AES_WRAP_TABLE(KB, IVB, FL)                                                                      \
  {                                                                                                           \
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_NEWCTX, (&WrapRow<KB, IVB, FL>::newctx)),                            \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_ENCRYPT_INIT, &aes_wrap_einit),                                  \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_DECRYPT_INIT, &aes_wrap_dinit),                                  \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_UPDATE, &aes_wrap_cipher),                                       \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_FINAL, &aes_wrap_final),                                         \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_FREECTX, &aes_wrap_freectx),                                     \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_DUPCTX, &aes_wrap_dupctx),                                       \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_GET_PARAMS, (&WrapRow<KB, IVB, FL>::get_params)),                \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_GET_CTX_PARAMS, &krvn_cipher_generic_get_ctx_params),            \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_SET_CTX_PARAMS, &aes_wrap_set_ctx_params),                       \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_GETTABLE_PARAMS, &krvn_cipher_generic_gettable_params),          \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_GETTABLE_CTX_PARAMS, &krvn_cipher_generic_gettable_ctx_params),  \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_SETTABLE_CTX_PARAMS, &krvn_cipher_generic_settable_ctx_params),  \
        KRVN_DISPATCH_END                                                                                     \
  }

extern "C" {
// Arguments are key bits, IV bits and flags. The IV size must be 64 for a plain row and 32 for a
// padded one, as newctx derives the padding from it.
const KRVN_DISPATCH krvn_aes256wrap_functions[] = KRVN_AES_WRAP_TABLE(256, 64, kCustomIv);
const KRVN_DISPATCH krvn_aes192wrap_functions[] = KRVN_AES_WRAP_TABLE(192, 64, kCustomIv);
const KRVN_DISPATCH krvn_aes128wrap_functions[] = KRVN_AES_WRAP_TABLE(128, 64, kCustomIv);
const KRVN_DISPATCH krvn_aes256wrappad_functions[] = KRVN_AES_WRAP_TABLE(256, 32, kCustomIv);
const KRVN_DISPATCH krvn_aes192wrappad_functions[] = KRVN_AES_WRAP_TABLE(192, 32, kCustomIv);
const KRVN_DISPATCH krvn_aes128wrappad_functions[] = KRVN_AES_WRAP_TABLE(128, 32, kCustomIv);
const KRVN_DISPATCH krvn_aes256wrapinv_functions[] = KRVN_AES_WRAP_TABLE(256, 64, kInverse);
const KRVN_DISPATCH krvn_aes192wrapinv_functions[] = KRVN_AES_WRAP_TABLE(192, 64, kInverse);
const KRVN_DISPATCH krvn_aes128wrapinv_functions[] = KRVN_AES_WRAP_TABLE(128, 64, kInverse);
const KRVN_DISPATCH krvn_aes256wrappadinv_functions[] = KRVN_AES_WRAP_TABLE(256, 32, kInverse);
const KRVN_DISPATCH krvn_aes192wrappadinv_functions[] = KRVN_AES_WRAP_TABLE(192, 32, kInverse);
const KRVN_DISPATCH krvn_aes128wrappadinv_functions[] = KRVN_AES_WRAP_TABLE(128, 32, kInverse);
}
