// The mode entries of the method tables of the ciphers whose cores bring
// their own mode functions (DES, triple DES, RC2, Blowfish, CAST5, IDEA,
// RC5, SEED), over the chunking of include/internal/chunked_modes.h.
//
// A cipher takes part through a value type of static functions over the
// frame's context:
//   ecb(ctx, in, out)                        one block, ctx->encrypting
//   cbc(ctx, in, out, len)                   running_iv moved on
//   ofb(ctx, in, out, len, &num)
//   cfb(ctx, in, out, len, &num)             full-width feedback
//   cfbn(ctx, in, out, numbits, len)         only for CFB1 / CFB8 rows
#ifndef QUORIX_PROVIDERS_CIPHERS_CIPHER_LEGACY_HW_H
#define QUORIX_PROVIDERS_CIPHERS_CIPHER_LEGACY_HW_H

#include <cstddef>
#include <cstdint>

#include "include/internal/chunked_modes.h"
#include "providers/common/param_descr.h"
#include "providers/implementations/ciphers/ciphercommon.h"

namespace krvn::prov {
namespace {

template <class C>
struct LegacyModes {
  static int ecb(PROV_CIPHER_CTX *ctx, unsigned char *out, const unsigned char *in, size_t len) {
    chunked::blocks(in, out, len, ctx->block_size,
                    [ctx](const unsigned char *i, unsigned char *o) { C::ecb(ctx, i, o); });
    return 1;
  }
  static int cbc(PROV_CIPHER_CTX *ctx, unsigned char *out, const unsigned char *in, size_t len) {
    chunked::pieces(in, out, len, [ctx](const unsigned char *i, unsigned char *o, int32_t n) { C::cbc(ctx, i, o, n); });
    return 1;
  }
  static int ofb(PROV_CIPHER_CTX *ctx, unsigned char *out, const unsigned char *in, size_t len) {
    chunked::positioned(in, out, len, &ctx->position,
                        [ctx](const unsigned char *i, unsigned char *o, int32_t n, int32_t *num) {
                          C::ofb(ctx, i, o, n, num);
                        });
    return 1;
  }
  static int cfb(PROV_CIPHER_CTX *ctx, unsigned char *out, const unsigned char *in, size_t len) {
    chunked::positioned(in, out, len, &ctx->position,
                        [ctx](const unsigned char *i, unsigned char *o, int32_t n, int32_t *num) {
                          C::cfb(ctx, i, o, n, num);
                        });
    return 1;
  }
  static int cfb8(PROV_CIPHER_CTX *ctx, unsigned char *out, const unsigned char *in, size_t len) {
    chunked::pieces(in, out, len,
                    [ctx](const unsigned char *i, unsigned char *o, int32_t n) { C::cfbn(ctx, i, o, 8, n); });
    return 1;
  }
  // CountBits: the length counts bits when the caller asked for it, else
  // always bytes.
  template <bool CountBits>
  static int cfb1(PROV_CIPHER_CTX *ctx, unsigned char *out, const unsigned char *in, size_t len) {
    auto bit = [ctx](const unsigned char *c, unsigned char *d) { C::cfbn(ctx, c, d, 1, 1); };
    if (CountBits && ctx->use_bits)
      chunked::cfb1_bits(in, out, len, bit);
    else
      chunked::cfb1_bytes(in, out, len, bit);
    return 1;
  }
};

// The context of a cipher whose key schedule is all it keeps.
template <class Key>
struct LegacyCtx {
  PROV_CIPHER_CTX base;  // first: the frame works on it
  union {
    double align;
    Key ks;
  } ks;
};

using chunked::CoreShapes;

// A cipher as LegacyModes takes it, from its core's mode functions and
// its key set-up.
template <class CtxT, class Key, typename CoreShapes<Key>::Ecb E, typename CoreShapes<Key>::Cbc C,
          typename CoreShapes<Key>::Ofb O, typename CoreShapes<Key>::Cfb F,
          int (*Init)(PROV_CIPHER_CTX *, const unsigned char *, size_t)>
struct CoreFamily {
  using Ctx = CtxT;
  static void *schedule(Ctx *ctx) { return &ctx->ks.ks; }
  static const Key *ks(PROV_CIPHER_CTX *ctx) { return &reinterpret_cast<Ctx *>(ctx)->ks.ks; }
  static int initkey(PROV_CIPHER_CTX *ctx, const unsigned char *key, size_t keylen) { return Init(ctx, key, keylen); }
  static void ecb(PROV_CIPHER_CTX *ctx, const unsigned char *in, unsigned char *out) {
    E(in, out, ks(ctx), ctx->encrypting);
  }
  static void cbc(PROV_CIPHER_CTX *ctx, const unsigned char *in, unsigned char *out, int32_t len) {
    C(in, out, len, ks(ctx), ctx->running_iv, ctx->encrypting);
  }
  static void ofb(PROV_CIPHER_CTX *ctx, const unsigned char *in, unsigned char *out, int32_t len, int32_t *num) {
    O(in, out, len, ks(ctx), ctx->running_iv, num);
  }
  static void cfb(PROV_CIPHER_CTX *ctx, const unsigned char *in, unsigned char *out, int32_t len, int32_t *num) {
    F(in, out, len, ks(ctx), ctx->running_iv, num, ctx->encrypting);
  }
};

// A cipher whose context is its schedule alone and whose schedule takes
// any key length and cannot fail.
template <class Key, void (*Set)(Key *, int, const unsigned char *)>
int set_key_initkey(PROV_CIPHER_CTX *ctx, const unsigned char *key, size_t keylen) {
  Set(&reinterpret_cast<LegacyCtx<Key> *>(ctx)->ks.ks, static_cast<int>(keylen), key);
  return 1;
}
template <class Key, typename CoreShapes<Key>::Ecb E, typename CoreShapes<Key>::Cbc C,
          typename CoreShapes<Key>::Ofb O, typename CoreShapes<Key>::Cfb F,
          void (*Set)(Key *, int, const unsigned char *)>
using SetKeyFamily = CoreFamily<LegacyCtx<Key>, Key, E, C, O, F, set_key_initkey<Key, Set>>;

// The four method tables of a cipher with ECB, CBC, OFB and full-width
// CFB rows; C adds initkey(ctx, key, keylen), Ctx and schedule(ctx).
template <class C>
struct LegacyHw {
  static void copy(PROV_CIPHER_CTX *dst, const PROV_CIPHER_CTX *src) { copy_family_ctx<C>(dst, src); }
  static constexpr PROV_CIPHER_HW kEcb = {C::initkey, LegacyModes<C>::ecb, copy};
  static constexpr PROV_CIPHER_HW kCbc = {C::initkey, LegacyModes<C>::cbc, copy};
  static constexpr PROV_CIPHER_HW kOfb = {C::initkey, LegacyModes<C>::ofb, copy};
  static constexpr PROV_CIPHER_HW kCfb = {C::initkey, LegacyModes<C>::cfb, copy};
  static const PROV_CIPHER_HW *ecb(size_t) { return &kEcb; }
  static const PROV_CIPHER_HW *cbc(size_t) { return &kCbc; }
  static const PROV_CIPHER_HW *ofb(size_t) { return &kOfb; }
  static const PROV_CIPHER_HW *cfb(size_t) { return &kCfb; }
};

// The initialisation of a cipher whose own parameters must not reach a
// key given in the same call: the key is scheduled under the settings in
// force, then Set applies the parameters to what follows.
template <int (*Set)(void *, const KRVN_PARAM[])>
int init_then_params(void *vctx, const unsigned char *key, size_t keylen, const unsigned char *iv, size_t ivlen,
                     const KRVN_PARAM params[], int enc) {
  const int ok = enc ? krvn_cipher_generic_encrypt_init(vctx, key, keylen, iv, ivlen, nullptr)
                     : krvn_cipher_generic_decrypt_init(vctx, key, keylen, iv, ivlen, nullptr);
  return ok && Set(vctx, params);
}

template <class C, unsigned int Mode>
const PROV_CIPHER_HW *legacy_hw(size_t keybits) {
  if constexpr (Mode == EVP_CIPH_ECB_MODE) return LegacyHw<C>::ecb(keybits);
  if constexpr (Mode == EVP_CIPH_CBC_MODE) return LegacyHw<C>::cbc(keybits);
  if constexpr (Mode == EVP_CIPH_OFB_MODE) return LegacyHw<C>::ofb(keybits);
  if constexpr (Mode == EVP_CIPH_CFB_MODE) return LegacyHw<C>::cfb(keybits);
}

// One row in a mode: a one-byte block in the stream-like modes, an IV of
// one block except in ECB.
template <class C, size_t KeyBits, size_t BlockBits, unsigned int Mode, uint64_t Flags>
using LegacyRow = CipherRow<C, KeyBits, (Mode == EVP_CIPH_OFB_MODE || Mode == EVP_CIPH_CFB_MODE) ? 8 : BlockBits,
                            Mode == EVP_CIPH_ECB_MODE ? 0 : BlockBits, Mode, Flags, legacy_hw<C, Mode>>;

}  // namespace
}  // namespace krvn::prov

// The first entries of the context-parameter lists of the families that
// add their own after them.
#define KRVN_CIPHER_GETTABLE_CTX_COMMON                                   \
  krvn::prov::param_descr(KRVN_CIPHER_PARAM_KEYLEN, KRVN_PARAM_UNSIGNED_INTEGER, 4),      \
      krvn::prov::param_descr(KRVN_CIPHER_PARAM_IVLEN, KRVN_PARAM_UNSIGNED_INTEGER, 4),   \
      krvn::prov::param_descr(KRVN_CIPHER_PARAM_PADDING, KRVN_PARAM_UNSIGNED_INTEGER, 4), \
      krvn::prov::param_descr(KRVN_CIPHER_PARAM_NUM, KRVN_PARAM_UNSIGNED_INTEGER, 4),     \
      krvn::prov::param_descr(KRVN_CIPHER_PARAM_IV, KRVN_PARAM_OCTET_STRING, 0),          \
      krvn::prov::param_descr(KRVN_CIPHER_PARAM_UPDATED_IV, KRVN_PARAM_OCTET_STRING, 0)
#define KRVN_CIPHER_SETTABLE_CTX_COMMON                                                   \
  krvn::prov::param_descr(KRVN_CIPHER_PARAM_PADDING, KRVN_PARAM_UNSIGNED_INTEGER, 4),     \
      krvn::prov::param_descr(KRVN_CIPHER_PARAM_NUM, KRVN_PARAM_UNSIGNED_INTEGER, 4)

// The dispatch table of a row R of such a cipher, ended: the frame's
// operations with the cipher's own initialisation and parameter handling.
#define KRVN_LEGACY_TABLE_(R, UPDATE, FINAL, EINIT, DINIT, GET, SET, GETTABLE, SETTABLE)       \
  {                                                                                            \
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_NEWCTX, &R::newctx),                                  \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_ENCRYPT_INIT, &EINIT),                            \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_DECRYPT_INIT, &DINIT),                            \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_UPDATE, &UPDATE),                                 \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_FINAL, &FINAL),                                   \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_CIPHER, &krvn_cipher_generic_cipher),             \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_FREECTX, &R::freectx),                            \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_DUPCTX, &R::dupctx),                              \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_GET_PARAMS, &R::get_params),                      \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_GET_CTX_PARAMS, &GET),                            \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_SET_CTX_PARAMS, &SET),                            \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_GETTABLE_PARAMS, &krvn_cipher_generic_gettable_params), \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_GETTABLE_CTX_PARAMS, &GETTABLE),                  \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_SETTABLE_CTX_PARAMS, &SETTABLE),                  \
        KRVN_DISPATCH_END                                                                      \
  }
// Block modes (ECB, CBC) and stream-like modes (OFB, CFB).
#define KRVN_LEGACY_BLOCK_TABLE(R, ...) \
  KRVN_LEGACY_TABLE_(R, krvn_cipher_generic_block_update, krvn_cipher_generic_block_final, __VA_ARGS__)
#define KRVN_LEGACY_STREAM_TABLE(R, ...) \
  KRVN_LEGACY_TABLE_(R, krvn_cipher_generic_stream_update, krvn_cipher_generic_stream_final, __VA_ARGS__)
// The ECB, CBC, OFB and CFB tables of a cipher whose rows are ROW<mode>,
// each named in full so that it stays findable by its name.
#define KRVN_LEGACY_MODE_TABLES(ROW, PARAMS, ECB, CBC, OFB, CFB)                   \
  const KRVN_DISPATCH ECB[] = KRVN_LEGACY_BLOCK_TABLE(ROW<EVP_CIPH_ECB_MODE>, PARAMS);  \
  const KRVN_DISPATCH CBC[] = KRVN_LEGACY_BLOCK_TABLE(ROW<EVP_CIPH_CBC_MODE>, PARAMS);  \
  const KRVN_DISPATCH OFB[] = KRVN_LEGACY_STREAM_TABLE(ROW<EVP_CIPH_OFB_MODE>, PARAMS); \
  const KRVN_DISPATCH CFB[] = KRVN_LEGACY_STREAM_TABLE(ROW<EVP_CIPH_CFB_MODE>, PARAMS);
// The parameter handling of the fixed- and of the variable-key-length
// ciphers that need nothing of their own.
#define KRVN_LEGACY_FIXED_PARAMS                                                                  \
  krvn_cipher_generic_encrypt_init, krvn_cipher_generic_decrypt_init, krvn_cipher_generic_get_ctx_params, \
      krvn_cipher_generic_set_ctx_params, krvn_cipher_generic_gettable_ctx_params,                \
      krvn_cipher_generic_settable_ctx_params
#define KRVN_LEGACY_VAR_KEYLEN_PARAMS                                                             \
  krvn_cipher_generic_encrypt_init, krvn_cipher_generic_decrypt_init, krvn_cipher_generic_get_ctx_params, \
      krvn_cipher_var_keylen_set_ctx_params, krvn_cipher_generic_gettable_ctx_params,             \
      krvn_cipher_var_keylen_settable_ctx_params

#endif
