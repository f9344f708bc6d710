// The key-based derivation of SP 800-108: counter or feedback mode over
// HMAC or CMAC, or one KMAC call with the Label as customisation. The MAC
// context is keyed with K_I once, as soon as both are known, and every
// block works on a copy of it.
#include <cstring>

#include "include/internal/byte_order.h"
#include "include/internal/params.h"
#include "include/korvane/core_names.h"
#include "include/korvane/crypto_str.h"
#include "providers/common/param_descr.h"
#include "providers/common/prov_mac.h"
#include "providers/implementations/kdfs/kdfcommon.h"
#include "providers/implementations/kdfs/kdfs.h"

namespace {

using krvn::prov::libctx_of;
using krvn::prov::param_descr;
using krvn::prov::param_end;

constexpr int kCounter = 0;
constexpr int kFeedback = 1;

// Parameter names and fields differ: the Label arrives as KRVN_KDF_PARAM_SALT, the Context as
// KRVN_KDF_PARAM_INFO and the IV as KRVN_KDF_PARAM_SEED. The mode, r, iv, use_l and use_separator
// matter only to the block chain and are ignored for KMAC.
struct KBKDF {
  void *provctx;
  int mode;
  // A template: kbkdf_set_ctx_params loads and keys it, and the derivations only duplicate it.
  // Feeding data into it directly would spoil every later derive.
  EVP_MAC_CTX *ctx_init;
  // Counter width in bits; the setter admits 8, 16, 24 and 32, so r / 8 is a whole number of bytes
  // from 1 to 4.
  int r;
  unsigned char *ki;
  size_t ki_len;
  unsigned char *label;
  size_t label_len;
  unsigned char *context;
  size_t context_len;
  unsigned char *iv;
  size_t iv_len;
  int use_l;
  int is_kmac;
  int use_separator;
};

// Gives the full form of the input: a four-byte counter, the zero separator and the length field.
// The mode is not touched here.
void set_defaults(KBKDF *ctx) {
  ctx->r = 32;
  ctx->use_l = 1;
  ctx->use_separator = 1;
  ctx->is_kmac = 0;
}

// Without a MAC there is nothing a copy could derive with, so there is no
// copy.
namespace kdf = krvn::prov::kdf;
using Frame = kdf::ContextOf<KBKDF, kdf::Provider<&KBKDF::provctx>, kdf::Fresh<set_defaults>, kdf::Value<&KBKDF::mode>,
                             kdf::NeededMac<&KBKDF::ctx_init>, kdf::Value<&KBKDF::r>,
                             kdf::Secret<&KBKDF::ki, &KBKDF::ki_len>, kdf::Secret<&KBKDF::label, &KBKDF::label_len>,
                             kdf::Secret<&KBKDF::context, &KBKDF::context_len>,
                             kdf::Secret<&KBKDF::iv, &KBKDF::iv_len>, kdf::Value<&KBKDF::use_l>,
                             kdf::Value<&KBKDF::is_kmac>, kdf::Value<&KBKDF::use_separator>>;

// KMAC(K_I, Context, L, Label): one call, its output length the requested
// one. It runs on a copy of the keyed context, so the context derives
// again as often as it is asked.
int kmac_derive(const EVP_MAC_CTX *ctx_init, const unsigned char *context, size_t context_len, unsigned char *out,
                size_t len) {
  EVP_MAC_CTX *ctx = EVP_MAC_CTX_dup(ctx_init);
  if (ctx == nullptr) return 0;
  // KMAC mixes the requested output length into its input, so the size has to be set before the
  // final call. As a result a 32-byte output is not the start of a 64-byte one made from the same
  // inputs.
  size_t outlen = len;
  KRVN_PARAM params[2] = {KRVN_PARAM_construct_size_t(KRVN_MAC_PARAM_SIZE, &outlen), KRVN_PARAM_construct_end()};
  const int ok = EVP_MAC_CTX_set_params(ctx, params) > 0 && EVP_MAC_update(ctx, context, context_len) != 0 &&
                 EVP_MAC_final(ctx, out, nullptr, len) != 0;
  EVP_MAC_CTX_free(ctx);
  return ok ? 1 : 0;
}

// K(i) = PRF(K_I, [K(i-1)] | [i]_r | Label | [00] | Context | [L]_32); in
// feedback mode K(0) is the IV, which may be empty.
int derive(const KBKDF *kctx, size_t h, unsigned char *ko, size_t ko_len) {
  unsigned char *k_i = static_cast<unsigned char *>(KRVN_zalloc(h));
  if (k_i == nullptr) return 0;
  unsigned char l[4];
  // L is the length of the whole output in bits, not of one block, and is the same in each block.
  // A request for 32 bytes stores 256, the bytes 00 00 01 00.
  krvn::store_be32(l, static_cast<uint32_t>(ko_len * 8));
  static const unsigned char kZero = 0;
  const size_t counter_len = static_cast<size_t>(kctx->r) / 8;
  size_t k_i_len = kctx->iv_len;
  const unsigned char *prev = kctx->iv;
  EVP_MAC_CTX *ctx = nullptr;
  int ok = 1;
  size_t written = 0;
  for (uint32_t counter = 1; ok != 0 && written < ko_len; ++counter) {
    // Stored big-endian, so the low-order bytes come last and i + 4 - counter_len selects exactly
    // the r low bits. With r = 16 the first block gets 00 01, with r = 32 it gets 00 00 00 01.
    unsigned char i[4];
    krvn::store_be32(i, counter);
    EVP_MAC_CTX_free(ctx);
    // Finalising uses up a MAC context, so each block starts from a new copy of the keyed
    // template. The copy of the previous block is freed just above, and the last one after the
    // loop, also when a step failed.
    ctx = EVP_MAC_CTX_dup(kctx->ctx_init);
    // The order of the updates is the input format itself and must not change. The first failing
    // step stops the chain. In counter mode prev is never fed in, and an empty IV leaves the first
    // feedback block without a chaining value.
    ok = ctx != nullptr && (kctx->mode != kFeedback || k_i_len == 0 || EVP_MAC_update(ctx, prev, k_i_len) != 0) &&
         EVP_MAC_update(ctx, i + 4 - counter_len, counter_len) != 0 &&
         EVP_MAC_update(ctx, kctx->label, kctx->label_len) != 0 &&
         (kctx->use_separator == 0 || EVP_MAC_update(ctx, &kZero, 1) != 0) &&
         EVP_MAC_update(ctx, kctx->context, kctx->context_len) != 0 &&
         (kctx->use_l == 0 || EVP_MAC_update(ctx, l, sizeof l) != 0) && EVP_MAC_final(ctx, k_i, nullptr, h) != 0;
    if (ok == 0) break;
    // The last block is cut to what is still wanted: 70 bytes from a 32-byte MAC are taken as 32,
    // 32 and 6.
    const size_t take = ko_len - written < h ? ko_len - written : h;
    std::memcpy(ko + written, k_i, take);
    written += take;
    // From the second block on the chaining value is the whole previous block. prev and the output
    // buffer are then the same memory, which works because the update reads it before the final
    // call overwrites it.
    prev = k_i;
    k_i_len = h;
  }
  EVP_MAC_CTX_free(ctx);
  // Cleared before release, as it holds output key bytes and, after a cut last block, bytes the
  // caller never received.
  KRVN_clear_free(k_i, h);
  return ok;
}

// The block chain with the checks on the IV and counter width that the
// MAC's output size decides.
int checked_derive(const KBKDF *ctx, unsigned char *key, size_t keylen) {
  // The PRF's output size, such as 32 for HMAC with SHA-256 or 16 for CMAC with AES. An IV must be
  // empty or exactly this long, and that is enforced in counter mode too, where derive does not
  // use it.
  const size_t h = EVP_MAC_CTX_get_mac_size(ctx->ctx_init);
  if (h == 0) return 0;
  if (ctx->iv_len != 0 && ctx->iv_len != h) {
    ERR_raise(ERR_LIB_PROV, PROV_R_INVALID_SEED_LENGTH);
    return 0;
  }
  // The counter must not wrap within the output; 32 bits always suffice.
  if (ctx->mode == kCounter && ctx->r < 32 && keylen / h >= (size_t{1} << ctx->r)) {
    ERR_raise(ERR_LIB_PROV, PROV_R_INVALID_KEY_LENGTH);
    return 0;
  }
  return derive(ctx, h, key, keylen);
}

// The order matters: the MAC is loaded first because is_kmac depends on it, and keying comes last
// so that it sees the label and key from this call or earlier ones. MAC and key may thus arrive in
// separate calls, in either order. Once both are there, each further call with parameters keys the
// context again.
int kbkdf_set_ctx_params(void *vctx, const KRVN_PARAM params[]) {
  auto *ctx = static_cast<KBKDF *>(vctx);
  if (params == nullptr) return 1;
  if (krvn_prov_macctx_load_from_params(&ctx->ctx_init, params, nullptr, nullptr, nullptr, libctx_of(ctx)) == 0)
    return 0;
  if (ctx->ctx_init != nullptr) {
    const EVP_MAC *mac = EVP_MAC_CTX_get0_mac(ctx->ctx_init);
    if (EVP_MAC_is_a(mac, "KMAC128") != 0 || EVP_MAC_is_a(mac, "KMAC256") != 0) {
      ctx->is_kmac = 1;
    } else {
      ctx->is_kmac = 0;
      if (EVP_MAC_is_a(mac, "HMAC") == 0 && EVP_MAC_is_a(mac, "CMAC") == 0) {
        ERR_raise(ERR_LIB_PROV, PROV_R_INVALID_MAC);
        return 0;
      }
    }
  }
  if (const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, KRVN_KDF_PARAM_MODE); p != nullptr) {
    const char *text = static_cast<const char *>(p->data);
    if (text != nullptr && KORVANE_strncasecmp("counter", text, p->data_size) == 0) {
      ctx->mode = kCounter;
    } else if (text != nullptr && KORVANE_strncasecmp("feedback", text, p->data_size) == 0) {
      ctx->mode = kFeedback;
    } else {
      ERR_raise(ERR_LIB_PROV, PROV_R_INVALID_MODE);
      return 0;
    }
  }
  if (krvn_param_get1_octet_string(params, KRVN_KDF_PARAM_KEY, &ctx->ki, &ctx->ki_len) == 0 ||
      krvn_param_get1_octet_string(params, KRVN_KDF_PARAM_SALT, &ctx->label, &ctx->label_len) == 0 ||
      krvn_param_get1_octet_string(params, KRVN_KDF_PARAM_SEED, &ctx->iv, &ctx->iv_len) == 0)
    return 0;
  if (KRVN_PARAM_locate_const(params, KRVN_KDF_PARAM_INFO) != nullptr &&
      krvn_param_get1_concat_octet_string(params, KRVN_KDF_PARAM_INFO, &ctx->context, &ctx->context_len, 0) == 0)
    return 0;
  if (const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, KRVN_KDF_PARAM_KBKDF_USE_L);
      p != nullptr && KRVN_PARAM_get_int(p, &ctx->use_l) == 0)
    return 0;
  if (const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, KRVN_KDF_PARAM_KBKDF_R); p != nullptr) {
    // Read into a local, so that a width which is refused leaves ctx->r as it was.
    int r = 0;
    if (KRVN_PARAM_get_int(p, &r) == 0 || (r != 8 && r != 16 && r != 24 && r != 32)) return 0;
    ctx->r = r;
  }
  if (const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, KRVN_KDF_PARAM_KBKDF_USE_SEPARATOR);
      p != nullptr && KRVN_PARAM_get_int(p, &ctx->use_separator) == 0)
    return 0;
  // Not an error: the missing part may still come in a later call, and kbkdf_derive reports a MAC
  // that never came.
  if (ctx->ctx_init == nullptr || ctx->ki_len == 0) return 1;
  // The customisation has to be in place before EVP_MAC_init, because KMAC absorbs it ahead of the
  // key.
  if (ctx->is_kmac != 0 && ctx->label != nullptr && ctx->label_len != 0) {
    KRVN_PARAM mparams[2] = {KRVN_PARAM_construct_octet_string(KRVN_MAC_PARAM_CUSTOM, ctx->label, ctx->label_len),
                             KRVN_PARAM_construct_end()};
    if (EVP_MAC_CTX_set_params(ctx->ctx_init, mparams) <= 0) return 0;
  }
  return EVP_MAC_init(ctx->ctx_init, ctx->ki, ctx->ki_len, nullptr);
}

int kbkdf_derive(void *vctx, unsigned char *key, size_t keylen, const KRVN_PARAM params[]) {
  auto *ctx = static_cast<KBKDF *>(vctx);
  if (!krvn_prov_is_running() || kbkdf_set_ctx_params(ctx, params) == 0) return 0;
  if (ctx->ctx_init == nullptr) {
    // With no MAC loaded, a missing key is reported in preference to the missing MAC.
    ERR_raise(ERR_LIB_PROV, ctx->ki_len == 0 || ctx->ki == nullptr ? PROV_R_NO_KEY_SET : PROV_R_MISSING_MAC);
    return 0;
  }
  if (keylen == 0) {
    ERR_raise(ERR_LIB_PROV, PROV_R_INVALID_KEY_LENGTH);
    return 0;
  }
  const int ok = ctx->is_kmac != 0 ? kmac_derive(ctx->ctx_init, ctx->context, ctx->context_len, key, keylen)
                                  : checked_derive(ctx, key, keylen);
  // The chain may have written several good blocks before one failed, so the whole output is wiped
  // and the caller is not left with part of a key.
  if (ok == 0) KORVANE_cleanse(key, keylen);
  return ok;
}

// The digest, cipher, MAC and properties entries are not looked up by the setter itself; it hands
// the whole array to krvn_prov_macctx_load_from_params for them.
const KRVN_PARAM *kbkdf_settable_ctx_params(void *, void *) {
  static const KRVN_PARAM known[] = {param_descr(KRVN_KDF_PARAM_INFO, KRVN_PARAM_OCTET_STRING, 0),
                                     param_descr(KRVN_KDF_PARAM_SALT, KRVN_PARAM_OCTET_STRING, 0),
                                     param_descr(KRVN_KDF_PARAM_KEY, KRVN_PARAM_OCTET_STRING, 0),
                                     param_descr(KRVN_KDF_PARAM_SEED, KRVN_PARAM_OCTET_STRING, 0),
                                     param_descr(KRVN_KDF_PARAM_DIGEST, KRVN_PARAM_UTF8_STRING, 0),
                                     param_descr(KRVN_KDF_PARAM_CIPHER, KRVN_PARAM_UTF8_STRING, 0),
                                     param_descr(KRVN_KDF_PARAM_MAC, KRVN_PARAM_UTF8_STRING, 0),
                                     param_descr(KRVN_KDF_PARAM_MODE, KRVN_PARAM_UTF8_STRING, 0),
                                     param_descr(KRVN_KDF_PARAM_PROPERTIES, KRVN_PARAM_UTF8_STRING, 0),
                                     param_descr(KRVN_KDF_PARAM_KBKDF_USE_L, KRVN_PARAM_INTEGER, sizeof(int)),
                                     param_descr(KRVN_KDF_PARAM_KBKDF_USE_SEPARATOR, KRVN_PARAM_INTEGER, sizeof(int)),
                                     param_descr(KRVN_KDF_PARAM_KBKDF_R, KRVN_PARAM_INTEGER, sizeof(int)),
                                     param_end()};
  return known;
}

}  // namespace

extern "C" {

const KRVN_DISPATCH krvn_kdf_kbkdf_functions[] = {
    KRVN_KDF_FRAME_FUNCTIONS(Frame, kbkdf_derive, krvn::prov::size_gettable_ctx_params, kbkdf_settable_ctx_params,
                             krvn::prov::get_unlimited_size<1>, kbkdf_set_ctx_params)};

}  // extern "C"
