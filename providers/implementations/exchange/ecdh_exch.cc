// The elliptic-curve Diffie-Hellman exchange of the default provider: the
// raw shared x-coordinate of an EC key and a peer key of the same group,
// with cofactor multiplication on request, or that secret passed through
// the X9.63 derivation. The secret itself comes from the key's own method.
#include <cstring>

#include "include/internal/dispatch_fn.h"
#include "include/internal/ec.h"
#include "include/korvane/bn.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/ec.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/params.h"
#include "include/korvane/proverr.h"
#include "providers/common/param_descr.h"
#include "providers/common/provider_ctx.h"
#include "providers/implementations/exchange/exchange_kdf.h"
#include "providers/implementations/exchange/exchanges.h"

namespace {

using krvn::prov::param_descr;
using krvn::prov::param_end;
using krvn::prov::exch::kNameBuffer;
using krvn::prov::exch::read_name;

// Keeps an own key, a peer key and derivation settings in one context and computes the secret on
// request. Init installs the own key and resets the mode and KDF choice, set_peer then accepts a
// peer of the same group, and derive follows kdf_type either to the raw secret or through it to
// the KDF. Both routes share the check for a usable key pair and the size computed from the curve
// degree. Keys are shared by reference count, so a cofactor setting that contradicts the key's
// flag is applied to a private duplicate.
constexpr char kCofactorMode[] = "ecdh-cofactor-mode";
constexpr char kKdfType[] = "kdf-type";
constexpr char kKdfDigest[] = "kdf-digest";
constexpr char kKdfDigestProps[] = "kdf-digest-props";
constexpr char kKdfOutlen[] = "kdf-outlen";
constexpr char kKdfUkm[] = "kdf-ukm";

constexpr char kX963Name[] = "X963KDF";

enum KdfType { kKdfNone = 0, kKdfX963 = 1 };

// Both key pointers stand for one counted reference each, and kdf owns what it points to. libctx
// is borrowed from the provider.
struct EcdhCtx {
  KRVN_LIB_CTX *libctx;
  EC_KEY *k;
  EC_KEY *peerk;
  // -1: as the own key's flag says; 0: plain; 1: cofactor multiplication.
  int cofactor_mode;
  int kdf_type;
  krvn::prov::exch::KdfSettings kdf;
};

EcdhCtx *as_ctx(void *vctx) { return static_cast<EcdhCtx *>(vctx); }

bool key_cofactor_flag(const EC_KEY *key) { return (EC_KEY_get_flag_bits(key) & EC_FLAG_COFACTOR_ECDH) != 0; }

void *ecdh_newctx(void *provctx) {
  if (!krvn_prov_is_running()) return nullptr;
  auto *ctx = static_cast<EcdhCtx *>(KRVN_zalloc(sizeof(EcdhCtx)));
  if (ctx == nullptr) return nullptr;
  ctx->libctx = krvn_prov_ctx_get0_libctx(static_cast<PROV_CTX *>(provctx));
  // Zeroed memory would mean plain mode here, so the value that follows the key's flag has to be
  // set explicitly.
  ctx->cofactor_mode = -1;
  ctx->kdf_type = kKdfNone;
  return ctx;
}

int ecdh_set_ctx_params(void *vctx, const KRVN_PARAM params[]);

int ecdh_init(void *vctx, void *vecdh, const KRVN_PARAM params[]) {
  EcdhCtx *ctx = as_ctx(vctx);
  auto *key = static_cast<EC_KEY *>(vecdh);
  // A key without a group is refused here, which lets the later size computation use the group of
  // the own key without checking it again. The reference is taken last, so a failed check leaves
  // nothing to undo.
  if (!krvn_prov_is_running() || ctx == nullptr || key == nullptr || EC_KEY_get0_ec_group(key) == nullptr ||
      EC_KEY_add_ref(key) == 0)
    return 0;
  EC_KEY_free(ctx->k);
  ctx->k = key;
  // A mode or KDF chosen for the previous key does not carry over, while the digest, output length
  // and ukm do. The params are applied afterwards and may set all of these anew.
  ctx->cofactor_mode = -1;
  ctx->kdf_type = kKdfNone;
  return ecdh_set_ctx_params(ctx, params);
}

// The peer must be of the own key's group: a point of another curve would
// have the ladder compute on a group the peer chose.
int ecdh_match_params(const EC_KEY *priv, const EC_KEY *peer) {
  BN_CTX *bnctx = BN_CTX_new_ex(krvn_ec_key_libctx(priv));
  if (bnctx == nullptr) {
    ERR_raise(ERR_LIB_PROV, ERR_R_BN_LIB);
    return 0;
  }
  const EC_GROUP *a = EC_KEY_get0_ec_group(priv);
  const EC_GROUP *b = EC_KEY_get0_ec_group(peer);
  // EC_GROUP_cmp returns 0 for equal groups; a difference and an error both give another value,
  // and both count as a mismatch.
  const int ok = a != nullptr && b != nullptr && EC_GROUP_cmp(a, b, bnctx) == 0;
  if (!ok) ERR_raise(ERR_LIB_PROV, PROV_R_MISMATCHING_DOMAIN_PARAMETERS);
  BN_CTX_free(bnctx);
  return ok ? 1 : 0;
}

int ecdh_set_peer(void *vctx, void *vecdh) {
  EcdhCtx *ctx = as_ctx(vctx);
  auto *peer = static_cast<EC_KEY *>(vecdh);
  if (!krvn_prov_is_running() || ctx == nullptr || peer == nullptr || ctx->k == nullptr) return 0;
  // The match runs before the reference is taken, and the old peer is released after both succeed,
  // so a refused peer leaves the earlier one in place.
  if (!ecdh_match_params(ctx->k, peer) || EC_KEY_add_ref(peer) == 0) return 0;
  EC_KEY_free(ctx->peerk);
  ctx->peerk = peer;
  return 1;
}

void ecdh_freectx(void *vctx) {
  EcdhCtx *ctx = as_ctx(vctx);
  if (ctx == nullptr) return;
  EC_KEY_free(ctx->k);
  EC_KEY_free(ctx->peerk);
  krvn::prov::exch::kdf_settings_free(&ctx->kdf);
  KRVN_free(ctx);
}

void *ecdh_dupctx(void *vctx) {
  const EcdhCtx *src = as_ctx(vctx);
  if (!krvn_prov_is_running() || src == nullptr) return nullptr;
  auto *dst = static_cast<EcdhCtx *>(KRVN_zalloc(sizeof(EcdhCtx)));
  if (dst == nullptr) return nullptr;
  *dst = *src;
  // Nothing the copy names is its own until it holds a reference or a copy.
  dst->k = dst->peerk = nullptr;
  // The struct copy made kdf point to buffers of src. Without this reset, a failure below would
  // have ecdh_freectx release settings that the source still uses.
  dst->kdf = krvn::prov::exch::KdfSettings{};
  bool ok = krvn::prov::exch::kdf_settings_copy(&dst->kdf, &src->kdf);
  if (ok && src->k != nullptr) {
    // The pointer goes into dst once its reference exists, so the cleanup on failure does not drop
    // a count held by src.
    ok = EC_KEY_add_ref(src->k) != 0;
    if (ok) dst->k = src->k;
  }
  if (ok && src->peerk != nullptr) {
    ok = EC_KEY_add_ref(src->peerk) != 0;
    if (ok) dst->peerk = src->peerk;
  }
  if (!ok) {
    ecdh_freectx(dst);
    return nullptr;
  }
  return dst;
}

// Settings are applied in the order below and are not rolled back: if the output length is
// refused, a mode or digest from the same list has already taken effect.
int ecdh_set_ctx_params(void *vctx, const KRVN_PARAM params[]) {
  EcdhCtx *ctx = as_ctx(vctx);
  if (ctx == nullptr) return 0;
  if (params == nullptr) return 1;
  const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, kCofactorMode);
  if (p != nullptr) {
    int mode = 0;
    // Accepts -1, 0 and 1. A mode of 2 is refused before the field is written, so the current mode
    // stays.
    if (KRVN_PARAM_get_int(p, &mode) == 0 || mode < -1 || mode > 1) return 0;
    ctx->cofactor_mode = mode;
  }
  if ((p = KRVN_PARAM_locate_const(params, kKdfType)) != nullptr) {
    char name[kNameBuffer] = {0};
    if (!read_name(p, name)) return 0;
    // An empty name selects the raw secret again; an unknown one fails without changing the type.
    if (name[0] == '\0')
      ctx->kdf_type = kKdfNone;
    else if (strcmp(name, kX963Name) == 0)
      ctx->kdf_type = kKdfX963;
    else
      return 0;
  }
  if ((p = KRVN_PARAM_locate_const(params, kKdfDigest)) != nullptr) {
    // A refused digest leaves the one in use as it was.
    bool xof = false;
    // Gets the whole list because the digest properties travel in it as a parameter of their own.
    // They are not looked at when the digest name is absent.
    EVP_MD *md = krvn::prov::exch::fetch_kdf_digest(ctx->libctx, p, params, &xof);
    if (xof) ERR_raise(ERR_LIB_PROV, PROV_R_XOF_DIGESTS_NOT_ALLOWED);
    if (md == nullptr) return 0;
    // Released after the new digest is in hand, which is what keeps the earlier one on failure.
    EVP_MD_free(ctx->kdf.md);
    ctx->kdf.md = md;
  }
  if ((p = KRVN_PARAM_locate_const(params, kKdfOutlen)) != nullptr) {
    size_t outlen = 0;
    if (KRVN_PARAM_get_size_t(p, &outlen) == 0) return 0;
    ctx->kdf.outlen = outlen;
  }
  if ((p = KRVN_PARAM_locate_const(params, kKdfUkm)) != nullptr) {
    if (!krvn::prov::exch::kdf_settings_take_ukm(&ctx->kdf, p)) return 0;
  }
  return 1;
}

constexpr KRVN_PARAM kSettable[] = {
    param_descr(kCofactorMode, KRVN_PARAM_INTEGER, sizeof(int)),
    param_descr(kKdfType, KRVN_PARAM_UTF8_STRING, 0),
    param_descr(kKdfDigest, KRVN_PARAM_UTF8_STRING, 0),
    param_descr(kKdfDigestProps, KRVN_PARAM_UTF8_STRING, 0),
    param_descr(kKdfOutlen, KRVN_PARAM_UNSIGNED_INTEGER, sizeof(size_t)),
    param_descr(kKdfUkm, KRVN_PARAM_OCTET_STRING, 0),
    param_end(),
};

constexpr KRVN_PARAM kGettable[] = {
    param_descr(kCofactorMode, KRVN_PARAM_INTEGER, sizeof(int)),
    param_descr(kKdfType, KRVN_PARAM_UTF8_STRING, 0),
    param_descr(kKdfDigest, KRVN_PARAM_UTF8_STRING, 0),
    param_descr(kKdfOutlen, KRVN_PARAM_UNSIGNED_INTEGER, sizeof(size_t)),
    param_descr(kKdfUkm, KRVN_PARAM_OCTET_PTR, 0),
    param_end(),
};

const KRVN_PARAM *ecdh_settable_ctx_params(void *, void *) { return kSettable; }
const KRVN_PARAM *ecdh_gettable_ctx_params(void *, void *) { return kGettable; }

int ecdh_get_ctx_params(void *vctx, KRVN_PARAM params[]) {
  const EcdhCtx *ctx = as_ctx(vctx);
  if (ctx == nullptr) return 0;
  KRVN_PARAM *p = KRVN_PARAM_locate(params, kCofactorMode);
  if (p != nullptr) {
    int mode = ctx->cofactor_mode;
    // The unset mode is reported as what it amounts to: 1 if the own key has the cofactor flag, 0
    // if it has not or no key is set. A reader therefore does not see -1.
    if (mode == -1) mode = ctx->k != nullptr && key_cofactor_flag(ctx->k) ? 1 : 0;
    if (KRVN_PARAM_set_int(p, mode) == 0) return 0;
  }
  if ((p = KRVN_PARAM_locate(params, kKdfType)) != nullptr &&
      KRVN_PARAM_set_utf8_string(p, ctx->kdf_type == kKdfX963 ? kX963Name : "") == 0)
    return 0;
  if ((p = KRVN_PARAM_locate(params, kKdfDigest)) != nullptr) {
    // An unset digest and a digest without a name both read back as an empty string.
    const char *name = ctx->kdf.md != nullptr ? EVP_MD_get0_name(ctx->kdf.md) : nullptr;
    if (KRVN_PARAM_set_utf8_string(p, name != nullptr ? name : "") == 0) return 0;
  }
  if ((p = KRVN_PARAM_locate(params, kKdfOutlen)) != nullptr && KRVN_PARAM_set_size_t(p, ctx->kdf.outlen) == 0)
    return 0;
  // Passes the address of the context's ukm instead of copying it, so the caller may read it just
  // as long as the context keeps that buffer.
  if ((p = KRVN_PARAM_locate(params, kKdfUkm)) != nullptr &&
      KRVN_PARAM_set_octet_ptr(p, ctx->kdf.ukm, ctx->kdf.ukmlen) == 0)
    return 0;
  return 1;
}

// Bytes needed for one field element, rounded up: a degree of 521 gives (521 + 7) / 8 = 66, and
// 256 gives 32. The key must have a group.
size_t secret_size(const EC_KEY *key) {
  return (static_cast<size_t>(EC_GROUP_get_degree(EC_KEY_get0_ec_group(key))) + 7) / 8;
}

// The raw x-coordinate, cut to the buffer when the caller asks for less.
// A peer that carries only the group's parameters has no point to multiply:
// it counts as no peer.
bool has_both_keys(const EcdhCtx *ctx) {
  return ctx->k != nullptr && ctx->peerk != nullptr && EC_KEY_get0_public_point(ctx->peerk) != nullptr;
}

// Writes at most outlen bytes and reports how many. Unlike the KDF route, a short buffer is not an
// error here.
int ecdh_plain_derive(EcdhCtx *ctx, unsigned char *secret, size_t *psecretlen, size_t outlen) {
  if (!has_both_keys(ctx)) {
    ERR_raise(ERR_LIB_PROV, PROV_R_MISSING_KEY);
    return 0;
  }
  const size_t ecdhsize = secret_size(ctx->k);
  // The size query comes after the key check, so it fails until both keys are set.
  if (secret == nullptr) {
    *psecretlen = ecdhsize;
    return 1;
  }
  const EC_GROUP *group = EC_KEY_get0_ec_group(ctx->k);
  const BIGNUM *cofactor = group != nullptr ? EC_GROUP_get0_cofactor(group) : nullptr;
  if (cofactor == nullptr) return 0;
  // Only a mode that differs from the key's own flag, on a curve where the
  // cofactor changes the product, needs a copy with the other flag; the
  // caller's key is shared and keeps its own.
  EC_KEY *privk = ctx->k;
  const bool key_mode = key_cofactor_flag(ctx->k);
  // With mode 1, a key without the flag and a cofactor of 1, the product is the same either way
  // and no copy is made. With a cofactor of 4 the key is duplicated and the flag set on the
  // duplicate.
  if (ctx->cofactor_mode != -1 && (ctx->cofactor_mode == 1) != key_mode && !BN_is_one(cofactor)) {
    if ((privk = EC_KEY_dup(ctx->k)) == nullptr) return 0;
    if (ctx->cofactor_mode == 1)
      EC_KEY_set_flag_bits(privk, EC_FLAG_COFACTOR_ECDH);
    else
      EC_KEY_clear_flag_bits(privk, EC_FLAG_COFACTOR_ECDH);
  }
  // A buffer of 20 bytes for a 32-byte secret gets the first 20 bytes; a buffer of 64 still gets
  // 32.
  const size_t size = outlen < ecdhsize ? outlen : ecdhsize;
  const int ret = ECDH_compute_key(secret, size, EC_KEY_get0_public_point(ctx->peerk), privk, nullptr);
  // Frees the duplicate if one was made. The reference to ctx->k belongs to the context and must
  // survive this call. It comes before the result check so that a failed computation does not leak
  // the copy.
  if (privk != ctx->k) EC_KEY_free(privk);
  if (ret <= 0) return 0;
  *psecretlen = static_cast<size_t>(ret);
  return 1;
}

int ecdh_X9_63_kdf_derive(EcdhCtx *ctx, unsigned char *secret, size_t *psecretlen, size_t outlen) {
  // Answers with the configured length before looking at the keys, so the size can be asked before
  // a peer is set.
  if (secret == nullptr) {
    *psecretlen = ctx->kdf.outlen;
    return 1;
  }
  if (outlen < ctx->kdf.outlen) {
    ERR_raise(ERR_LIB_PROV, PROV_R_OUTPUT_BUFFER_TOO_SMALL);
    return 0;
  }
  // Checked here as well as in the plain derivation, because secret_size below reads the group of
  // the own key.
  if (!has_both_keys(ctx)) {
    ERR_raise(ERR_LIB_PROV, PROV_R_MISSING_KEY);
    return 0;
  }
  // Room for the full secret, so the plain derivation does not cut it and the KDF hashes the
  // entire x-coordinate.
  const size_t stmplen = secret_size(ctx->k);
  auto *stmp = static_cast<unsigned char *>(KRVN_secure_malloc(stmplen));
  if (stmp == nullptr) return 0;
  size_t zlen = 0;
  int ret = 0;
  // The KDF runs if the raw secret was computed, and takes zlen, the length actually written,
  // rather than the size of the buffer.
  if (ecdh_plain_derive(ctx, stmp, &zlen, stmplen) &&
      krvn_ecdh_kdf_X9_63(secret, ctx->kdf.outlen, stmp, zlen, ctx->kdf.ukm, ctx->kdf.ukmlen, ctx->kdf.md,
                          ctx->libctx, nullptr)) {
    *psecretlen = ctx->kdf.outlen;
    ret = 1;
  } else {
    // A derivation that stopped part way leaves nothing of itself behind.
    KORVANE_cleanse(secret, ctx->kdf.outlen);
  }
  // Wipes the raw secret on both outcomes before the memory is returned.
  KRVN_secure_clear_free(stmp, stmplen);
  return ret;
}

int ecdh_derive(void *vctx, unsigned char *secret, size_t *psecretlen, size_t outlen) {
  EcdhCtx *ctx = as_ctx(vctx);
  if (!krvn_prov_is_running() || ctx == nullptr || psecretlen == nullptr) return 0;
  // The type is read at derive time, so the KDF can be switched on or off between two derivations
  // with the same keys.
  switch (ctx->kdf_type) {
    case kKdfNone: return ecdh_plain_derive(ctx, secret, psecretlen, outlen);
    case kKdfX963: return ecdh_X9_63_kdf_derive(ctx, secret, psecretlen, outlen);
    default: return 0;
  }
}

}  // namespace

extern "C" {

const KRVN_DISPATCH krvn_ecdh_keyexch_functions[] = {
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYEXCH_NEWCTX, ecdh_newctx),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYEXCH_INIT, ecdh_init),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYEXCH_DERIVE, ecdh_derive),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYEXCH_SET_PEER, ecdh_set_peer),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYEXCH_FREECTX, ecdh_freectx),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYEXCH_DUPCTX, ecdh_dupctx),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYEXCH_SET_CTX_PARAMS, ecdh_set_ctx_params),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYEXCH_SETTABLE_CTX_PARAMS, ecdh_settable_ctx_params),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYEXCH_GET_CTX_PARAMS, ecdh_get_ctx_params),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYEXCH_GETTABLE_CTX_PARAMS, ecdh_gettable_ctx_params),
    KRVN_DISPATCH_END,
};

}  // extern "C"
