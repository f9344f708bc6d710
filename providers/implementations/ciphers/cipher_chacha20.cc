// The default provider's "ChaCha20": a 256-bit key and a 16-byte IV (a
// 32-bit block counter, then the 96-bit nonce), both lengths fixed.
#include "providers/implementations/ciphers/cipher_chacha20.h"

#include "include/internal/err.h"
#include "include/korvane/proverr.h"
#include "providers/common/param_descr.h"
#include "providers/implementations/ciphers/ciphers.h"

namespace {

using krvn::prov::param_descr;
using krvn::prov::param_end;

// All three are in bits, as the frame takes them. The block of 8 bits is one byte, so any input
// length is accepted; 256 and 128 are reported as 32 and 16 bytes.
constexpr size_t kKeyBits = 256, kBlockBits = 8, kIvBits = 128;
constexpr unsigned int kMode = 0;
constexpr uint64_t kFlags = PROV_CIPHER_FLAG_CUSTOM_IV;

// The memory is zeroed before the frame fills in its part, so fields that the set-up does not
// touch start at zero. Null comes back both when the provider is not running and when memory runs
// out.
void *chacha20_newctx(void *) {
  if (!krvn_prov_is_running()) return nullptr;
  auto *ctx = static_cast<PROV_CHACHA20_CTX *>(KRVN_zalloc(sizeof(PROV_CHACHA20_CTX)));
  if (ctx != nullptr) krvn_chacha20_initctx(ctx);
  return ctx;
}

void chacha20_freectx(void *vctx) { krvn_chacha20_free_sized(vctx, sizeof(PROV_CHACHA20_CTX)); }

void *chacha20_dupctx(void *vctx) { return krvn_chacha20_dup_sized(vctx, sizeof(PROV_CHACHA20_CTX)); }

int chacha20_get_params(KRVN_PARAM params[]) {
  return krvn_cipher_generic_get_params(params, kMode, kFlags, kKeyBits, kBlockBits, kIvBits);
}

// The context is not looked at, since both answers are constants. A parameter that was not asked
// for is skipped and is no error.
int chacha20_get_ctx_params(void *, KRVN_PARAM params[]) {
  KRVN_PARAM *p = KRVN_PARAM_locate(params, KRVN_CIPHER_PARAM_IVLEN);
  if (p != nullptr && !KRVN_PARAM_set_size_t(p, kIvBits / 8))
    KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_FAILED_TO_SET_PARAMETER, 0);
  p = KRVN_PARAM_locate(params, KRVN_CIPHER_PARAM_KEYLEN);
  if (p != nullptr && !KRVN_PARAM_set_size_t(p, kKeyBits / 8))
    KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_FAILED_TO_SET_PARAMETER, 0);
  return 1;
}

// Both lengths are fixed: their own values are accepted and change nothing.
int chacha20_set_ctx_params(void *, const KRVN_PARAM params[]) {
  // No parameters at all counts as success, which lets an init call pass none.
  if (params == nullptr) return 1;
  size_t len;
  const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, KRVN_CIPHER_PARAM_KEYLEN);
  if (p != nullptr) {
    if (!KRVN_PARAM_get_size_t(p, &len)) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_FAILED_TO_GET_PARAMETER, 0);
    // Only 32 passes; a length of 16 is refused rather than taken as a shorter key.
    if (len != kKeyBits / 8) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_INVALID_KEY_LENGTH, 0);
  }
  p = KRVN_PARAM_locate_const(params, KRVN_CIPHER_PARAM_IVLEN);
  if (p != nullptr) {
    if (!KRVN_PARAM_get_size_t(p, &len)) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_FAILED_TO_GET_PARAMETER, 0);
    if (len != kIvBits / 8) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_INVALID_IV_LENGTH, 0);
  }
  return 1;
}

// "keylen" and "ivlen", the only settings to read or write.
const KRVN_PARAM *chacha20_lengths_params(void *, void *) {
  // Static, because the caller keeps using the list after this function returns.
  static const KRVN_PARAM known[] = {
      param_descr(KRVN_CIPHER_PARAM_KEYLEN, KRVN_PARAM_UNSIGNED_INTEGER, sizeof(size_t)),
      param_descr(KRVN_CIPHER_PARAM_IVLEN, KRVN_PARAM_UNSIGNED_INTEGER, sizeof(size_t)),
      param_end(),
  };
  return known;
}

using InitFn = int (*)(void *, const unsigned char *, size_t, const unsigned char *, size_t, const KRVN_PARAM[]);

// The frame checks both lengths and sets the key through the method
// table; the IV goes into the counter block here.
int chacha20_init(InitFn generic, void *vctx, const unsigned char *key, size_t keylen, const unsigned char *iv,
                  size_t ivlen, const KRVN_PARAM params[]) {
  // The parameters are held back from the frame (null is passed) and go through this cipher's own
  // setter at the end.
  int ret = generic(vctx, key, keylen, iv, ivlen, nullptr);
  // initiv reads the IV from the context, not from the argument, so it must follow the frame's
  // call. Without an IV it is skipped, and a call with only a key does not load a counter block.
  if (ret && iv != nullptr) {
    auto *ctx = static_cast<PROV_CIPHER_CTX *>(vctx);
    // The cast holds because the context's table is the base member at the start of a
    // PROV_CIPHER_HW_CHACHA20.
    const auto *hw = reinterpret_cast<const PROV_CIPHER_HW_CHACHA20 *>(ctx->hw);
    ret = krvn_call(hw->initiv, ctx);
  }
  // A refused parameter fails the call, but the key and IV set before it stay in place.
  if (ret && !chacha20_set_ctx_params(vctx, params)) ret = 0;
  return ret;
}

}  // namespace

extern "C" {

// The record MAC is released first, while its pointer is still readable; the next step wipes the
// whole context. size must be the full size of the caller's context, or its tail would be left
// unwiped. Null is accepted and does nothing.
void krvn_chacha20_free_sized(void *vctx, size_t size) {
  if (vctx == nullptr) return;
  krvn_cipher_generic_free_tls_mac(static_cast<PROV_CIPHER_CTX *>(vctx));
  KRVN_clear_free(vctx, size);
}

void *krvn_chacha20_dup_sized(const void *vctx, size_t size) {
  if (vctx == nullptr) return nullptr;
  auto *copy = static_cast<PROV_CIPHER_CTX *>(KRVN_malloc(size));
  if (copy == nullptr) return nullptr;
  // After this both contexts hold the same tls_mac pointer. An owned MAC must then get a buffer of
  // its own, or freeing both contexts would release one buffer twice.
  std::memcpy(static_cast<void *>(copy), vctx, size);
  if (copy->tls_mac != nullptr && copy->tls_mac_owned) {
    auto *mac = static_cast<unsigned char *>(KRVN_malloc(copy->tls_mac_size));
    if (mac == nullptr) {
      // The source keeps its own; the half-made copy owns nothing.
      copy->tls_mac = nullptr;
      copy->tls_mac_owned = 0;
      // The copy already holds the source's key state, so it goes through the wiping free.
      krvn_chacha20_free_sized(copy, size);
      return nullptr;
    }
    std::memcpy(mac, copy->tls_mac, copy->tls_mac_size);
    copy->tls_mac = mac;
  }
  return copy;
}

// The ChaCha20-Poly1305 context calls this too, for the ChaCha20 context inside it, so a change
// here reaches both ciphers.
void krvn_chacha20_initctx(PROV_CHACHA20_CTX *ctx) {
  krvn_cipher_generic_init_ctx(&ctx->base, kKeyBits, kBlockBits, kIvBits, kMode, kFlags,
                               krvn_prov_cipher_hw_chacha20(kKeyBits), nullptr);
}

// Encryption and decryption XOR the same keystream, so the two init functions differ only in the
// frame function that records the direction.
int krvn_chacha20_einit(void *vctx, const unsigned char *key, size_t keylen, const unsigned char *iv, size_t ivlen,
                        const KRVN_PARAM params[]) {
  return chacha20_init(krvn_cipher_generic_encrypt_init, vctx, key, keylen, iv, ivlen, params);
}

int krvn_chacha20_dinit(void *vctx, const unsigned char *key, size_t keylen, const unsigned char *iv, size_t ivlen,
                        const KRVN_PARAM params[]) {
  return chacha20_init(krvn_cipher_generic_decrypt_init, vctx, key, keylen, iv, ivlen, params);
}

// The same list serves as gettable and settable parameters, so a setting that can only be read
// would need a second list.
const KRVN_DISPATCH krvn_chacha20_functions[] = {
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_NEWCTX, &chacha20_newctx),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_ENCRYPT_INIT, &krvn_chacha20_einit),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_DECRYPT_INIT, &krvn_chacha20_dinit),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_UPDATE, &krvn_cipher_generic_stream_update),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_FINAL, &krvn_cipher_generic_stream_final),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_CIPHER, &krvn_cipher_generic_cipher),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_FREECTX, &chacha20_freectx),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_DUPCTX, &chacha20_dupctx),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_GET_PARAMS, &chacha20_get_params),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_GET_CTX_PARAMS, &chacha20_get_ctx_params),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_SET_CTX_PARAMS, &chacha20_set_ctx_params),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_GETTABLE_PARAMS, &krvn_cipher_generic_gettable_params),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_GETTABLE_CTX_PARAMS, &chacha20_lengths_params),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_SETTABLE_CTX_PARAMS, &chacha20_lengths_params),
    KRVN_DISPATCH_END,
};
}
