// The frame every non-AEAD block and stream cipher of the built-in
// providers is built on: one context record that each family embeds at the
// start of its own context (its key schedule follows), a small per-mode
// method table that reaches the family's primitives, and the shared
// operations behind the dispatch numbers. A family is a handful of fixed
// numbers, one method table per mode and its key set-up; the templates at
// the end of this header turn those into dispatch tables.
#ifndef QUORIX_PROVIDERS_CIPHERS_CIPHERCOMMON_H
#define QUORIX_PROVIDERS_CIPHERS_CIPHERCOMMON_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "runtime/runtime.h"
#include "include/internal/dispatch_fn.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/core_names.h"
#include "include/korvane/crypto.h"
#include "include/korvane/evp.h"
#include "include/korvane/modes.h"
#include "include/korvane/params.h"
#include "providers/common/provider_ctx.h"

extern "C" {

// Bits of the 64-bit flag word a family gives at creation and to the
// fixed-parameter reply. Only the last two are kept in the context.
#define PROV_CIPHER_FLAG_AEAD 0x0001
#define PROV_CIPHER_FLAG_CUSTOM_IV 0x0002
#define PROV_CIPHER_FLAG_CTS 0x0004
#define PROV_CIPHER_FLAG_TLS1_MULTIBLOCK 0x0008
#define PROV_CIPHER_FLAG_RAND_KEY 0x0010
#define PROV_CIPHER_FLAG_VARIABLE_LENGTH 0x0100
#define PROV_CIPHER_FLAG_INVERSE_CIPHER 0x0200

// Whole-buffer ECB over a key schedule: the shape a family may install as
// its ECB stream function.
typedef void (*ecb128_f)(const unsigned char *in, unsigned char *out, size_t len, const void *key, int enc);

typedef struct prov_cipher_hw_st PROV_CIPHER_HW;
typedef struct prov_cipher_ctx_st PROV_CIPHER_CTX;

typedef int(PROV_CIPHER_HW_FN)(PROV_CIPHER_CTX *ctx, unsigned char *out, const unsigned char *in, size_t len);

struct prov_cipher_ctx_st {
  unsigned char initial_iv[16];     // the IV of the last initialisation that gave one: "iv"
  unsigned char partial_block[16];  // buffered input; the keystream block in CTR mode
  unsigned char running_iv[16];     // the IV as processing moves it on: "updated-iv"
  block128_f block_fn;
  // Which form, if any, depends on the mode: CBC, CTR (32-bit counter) or ECB.
  union {
    cbc128_f cbc;
    ctr128_f ctr;
    ecb128_f ecb;
  } stream_fn;
  uint32_t mode;
  size_t key_length;  // bytes
  size_t iv_length;   // bytes
  size_t block_size;  // bytes; 1 for stream-like modes
  size_t buffered;    // bytes held in partial_block
  uint32_t cts_variant;
  unsigned int padding : 1;
  unsigned int encrypting : 1;
  unsigned int iv_set : 1;
  unsigned int key_set : 1;
  unsigned int updated : 1;  // a one-shot mode has processed its data
  unsigned int variable_key_length : 1;
  unsigned int inverse_cipher : 1;
  unsigned int use_bits : 1;  // 1-bit CFB lengths count bits
  uint32_t tls_version;       // 0: not a record cipher
  unsigned char *tls_mac;
  int tls_mac_owned;
  size_t tls_mac_size;
  int strip_tls_padding;
  size_t tls_fixed_strip;
  uint32_t position;  // bytes of the current keystream block used: "num"
  const PROV_CIPHER_HW *hw;
  void *key_schedule;
  KRVN_LIB_CTX *libctx;
};

struct prov_cipher_hw_st {
  // Fills key_schedule, block_fn and stream_fn for the mode and direction.
  int (*init)(PROV_CIPHER_CTX *ctx, const uint8_t *key, size_t keylen);
  PROV_CIPHER_HW_FN *cipher;
  // Copies the whole family context and points its self-pointers into dst.
  void (*copyctx)(PROV_CIPHER_CTX *dst, const PROV_CIPHER_CTX *src);
};

// Creation, fixed answers and the parameter-description lists.
void krvn_cipher_generic_init_ctx(PROV_CIPHER_CTX *ctx, size_t kbits, size_t blkbits, size_t ivbits, unsigned int mode,
                                  uint64_t flags, const PROV_CIPHER_HW *hw, void *provctx);
int krvn_cipher_generic_get_params(KRVN_PARAM params[], unsigned int md, uint64_t flags, size_t kbits, size_t blkbits,
                                   size_t ivbits);
const KRVN_PARAM *krvn_cipher_generic_gettable_params(void *provctx);
const KRVN_PARAM *krvn_cipher_generic_gettable_ctx_params(void *cctx, void *provctx);
const KRVN_PARAM *krvn_cipher_generic_settable_ctx_params(void *cctx, void *provctx);
const KRVN_PARAM *krvn_cipher_var_keylen_settable_ctx_params(void *cctx, void *provctx);
const KRVN_PARAM *krvn_cipher_aead_gettable_ctx_params(void *cctx, void *provctx);
const KRVN_PARAM *krvn_cipher_aead_settable_ctx_params(void *cctx, void *provctx);

// The shared operations of the dispatch tables.
int krvn_cipher_generic_encrypt_init(void *vctx, const unsigned char *key, size_t keylen, const unsigned char *iv,
                                     size_t ivlen, const KRVN_PARAM params[]);
int krvn_cipher_generic_decrypt_init(void *vctx, const unsigned char *key, size_t keylen, const unsigned char *iv,
                                     size_t ivlen, const KRVN_PARAM params[]);
int krvn_cipher_generic_block_update(void *vctx, unsigned char *out, size_t *outl, size_t outsize,
                                     const unsigned char *in, size_t inl);
int krvn_cipher_generic_block_final(void *vctx, unsigned char *out, size_t *outl, size_t outsize);
int krvn_cipher_generic_stream_update(void *vctx, unsigned char *out, size_t *outl, size_t outsize,
                                      const unsigned char *in, size_t inl);
int krvn_cipher_generic_stream_final(void *vctx, unsigned char *out, size_t *outl, size_t outsize);
int krvn_cipher_generic_cipher(void *vctx, unsigned char *out, size_t *outl, size_t outsize, const unsigned char *in,
                               size_t inl);
int krvn_cipher_generic_get_ctx_params(void *vctx, KRVN_PARAM params[]);
int krvn_cipher_generic_set_ctx_params(void *vctx, const KRVN_PARAM params[]);
int krvn_cipher_var_keylen_set_ctx_params(void *vctx, const KRVN_PARAM params[]);

// Helpers of the families' own operations.
int krvn_cipher_generic_initiv(PROV_CIPHER_CTX *ctx, const unsigned char *iv, size_t ivlen);
void krvn_cipher_generic_free_tls_mac(PROV_CIPHER_CTX *ctx);

// The generic mode functions of the method tables, and the chunked forms
// for primitives that cannot take more than 2^30 bytes in one call.
int krvn_cipher_hw_generic_cbc(PROV_CIPHER_CTX *ctx, unsigned char *out, const unsigned char *in, size_t len);
int krvn_cipher_hw_generic_ecb(PROV_CIPHER_CTX *ctx, unsigned char *out, const unsigned char *in, size_t len);
int krvn_cipher_hw_generic_ofb128(PROV_CIPHER_CTX *ctx, unsigned char *out, const unsigned char *in, size_t len);
int krvn_cipher_hw_generic_cfb128(PROV_CIPHER_CTX *ctx, unsigned char *out, const unsigned char *in, size_t len);
int krvn_cipher_hw_generic_cfb8(PROV_CIPHER_CTX *ctx, unsigned char *out, const unsigned char *in, size_t len);
int krvn_cipher_hw_generic_cfb1(PROV_CIPHER_CTX *ctx, unsigned char *out, const unsigned char *in, size_t len);
int krvn_cipher_hw_generic_ctr(PROV_CIPHER_CTX *ctx, unsigned char *out, const unsigned char *in, size_t len);
int krvn_cipher_hw_chunked_cbc(PROV_CIPHER_CTX *ctx, unsigned char *out, const unsigned char *in, size_t len);
int krvn_cipher_hw_chunked_ofb128(PROV_CIPHER_CTX *ctx, unsigned char *out, const unsigned char *in, size_t len);
int krvn_cipher_hw_chunked_cfb128(PROV_CIPHER_CTX *ctx, unsigned char *out, const unsigned char *in, size_t len);
int krvn_cipher_hw_chunked_cfb8(PROV_CIPHER_CTX *ctx, unsigned char *out, const unsigned char *in, size_t len);
}

// The family frame. Its templates have internal linkage: each family's
// file makes its own, whose allocation records name that file.
namespace krvn::prov {
namespace {

// What a family says about itself: its context type (a PROV_CIPHER_CTX at
// offset 0, the key schedule after it), and where that schedule lies.
//
//   struct Family {
//     using Ctx = ...;
//     static void *schedule(Ctx *ctx);
//   };
//
// A row adds the fixed numbers and the mode table of one algorithm.
template <class Family, size_t KeyBits, size_t BlockBits, size_t IvBits, unsigned int Mode, uint64_t Flags,
          const PROV_CIPHER_HW *(*Hw)(size_t keybits)>
struct CipherRow {
  using Ctx = typename Family::Ctx;

  static void *newctx(void *provctx) {
    if (!krvn_prov_is_running()) return nullptr;
    auto *ctx = static_cast<Ctx *>(KRVN_zalloc(sizeof(Ctx)));
    if (ctx != nullptr)
      krvn_cipher_generic_init_ctx(reinterpret_cast<PROV_CIPHER_CTX *>(ctx), KeyBits, BlockBits, IvBits, Mode, Flags,
                                   Hw(KeyBits), provctx);
    return ctx;
  }
  static void freectx(void *vctx) {
    krvn_cipher_generic_free_tls_mac(static_cast<PROV_CIPHER_CTX *>(vctx));
    KRVN_clear_free(vctx, sizeof(Ctx));
  }
  static void *dupctx(void *vctx) {
    if (!krvn_prov_is_running()) return nullptr;
    auto *src = static_cast<const PROV_CIPHER_CTX *>(vctx);
    auto *copy = static_cast<PROV_CIPHER_CTX *>(KRVN_malloc(sizeof(Ctx)));
    if (copy != nullptr) krvn_call(src->hw->copyctx, copy, src);
    return copy;
  }
  static int get_params(KRVN_PARAM params[]) {
    return krvn_cipher_generic_get_params(params, Mode, Flags, KeyBits, BlockBits, IvBits);
  }
};

// The whole-record copy every family without further self-pointers uses:
// the duplicate's schedule is its own, and a record MAC that the source
// owns stays the source's (the duplicate holds none).
template <class Family>
void copy_family_ctx(PROV_CIPHER_CTX *dst, const PROV_CIPHER_CTX *src) {
  using Ctx = typename Family::Ctx;
  std::memcpy(static_cast<void *>(dst), src, sizeof(Ctx));
  dst->key_schedule = Family::schedule(reinterpret_cast<Ctx *>(dst));
  if (dst->tls_mac_owned) {
    dst->tls_mac = nullptr;
    dst->tls_mac_owned = 0;
  }
}

}  // namespace
}  // namespace krvn::prov

// The entries of a block-mode (ECB, CBC) or stream-like (OFB, CFB, CTR)
// table of a fixed-key-length row R, ended.
#define KRVN_CIPHER_TABLE_(R, UPDATE, FINAL)                                                              \
  {                                                                                                       \
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_NEWCTX, &R::newctx),                                             \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_FREECTX, &R::freectx),                                       \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_DUPCTX, &R::dupctx),                                         \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_ENCRYPT_INIT, &krvn_cipher_generic_encrypt_init),            \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_DECRYPT_INIT, &krvn_cipher_generic_decrypt_init),            \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_UPDATE, &UPDATE),                                            \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_FINAL, &FINAL),                                              \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_CIPHER, &krvn_cipher_generic_cipher),                        \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_GET_PARAMS, &R::get_params),                                 \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_GET_CTX_PARAMS, &krvn_cipher_generic_get_ctx_params),        \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_SET_CTX_PARAMS, &krvn_cipher_generic_set_ctx_params),        \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_GETTABLE_PARAMS, &krvn_cipher_generic_gettable_params),      \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_GETTABLE_CTX_PARAMS, &krvn_cipher_generic_gettable_ctx_params), \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_SETTABLE_CTX_PARAMS, &krvn_cipher_generic_settable_ctx_params), \
        KRVN_DISPATCH_END                                                                                 \
  }
#define KRVN_CIPHER_BLOCK_TABLE(R) KRVN_CIPHER_TABLE_(R, krvn_cipher_generic_block_update, krvn_cipher_generic_block_final)
#define KRVN_CIPHER_STREAM_TABLE(R) \
  KRVN_CIPHER_TABLE_(R, krvn_cipher_generic_stream_update, krvn_cipher_generic_stream_final)

#endif
