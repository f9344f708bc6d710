// Finite-field Diffie-Hellman of a DH or DHX key with a peer's public
// value: the bare secret, with or without the leading zeros of its
// p-sized form, or that padded secret run through the X9.42 KDF with its
// DER other-info.
#include <cstring>

#include "include/internal/dh.h"
#include "include/internal/dispatch_fn.h"
#include "include/internal/ffc.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/dh.h"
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

// Runs a key exchange through a context that is created, given its own key, then the peer's, and
// finally asked to derive. The peer has to come after the own key, because its group is compared
// with that key's. Parameters can be set at init or later, and kdf_type picks the route at derive
// time: the plain secret goes straight to the caller, while the KDF route calls the plain
// derivation into a temporary buffer and hashes from there. The context holds counted references
// to both keys and owns its KDF settings.
constexpr int kKdfNone = 0;
constexpr int kKdfX942Asn1 = 1;
constexpr char kX942Asn1Name[] = "X942KDF-ASN1";

// Created zeroed, so unset pointers are null and dh_freectx can release a context at whatever
// stage it was left. The dh and dhpeer members each stand for one reference taken with DH_add_ref;
// libctx is borrowed and not released here.
struct PROV_DH_CTX {
  KRVN_LIB_CTX *libctx;
  DH *dh;
  DH *dhpeer;
  // One bit wide, so a value must be reduced to 0 or 1 before it is stored.
  unsigned int pad : 1;
  int kdf_type;
  krvn::prov::exch::KdfSettings kdf;
  // An own copy of the name of the algorithm that the derived key is meant for, or null when
  // unset. The X9.42 route refuses to run without it.
  char *kdf_cekalg;
};

void *dh_newctx(void *provctx) {
  if (!krvn_prov_is_running()) return nullptr;
  auto *ctx = static_cast<PROV_DH_CTX *>(KRVN_zalloc(sizeof(PROV_DH_CTX)));
  if (ctx == nullptr) return nullptr;
  ctx->libctx = krvn_prov_ctx_get0_libctx(static_cast<PROV_CTX *>(provctx));
  ctx->kdf_type = kKdfNone;
  return ctx;
}

void dh_freectx(void *vctx) {
  auto *ctx = static_cast<PROV_DH_CTX *>(vctx);
  if (ctx == nullptr) return;
  KRVN_free(ctx->kdf_cekalg);
  DH_free(ctx->dh);
  DH_free(ctx->dhpeer);
  krvn::prov::exch::kdf_settings_free(&ctx->kdf);
  KRVN_free(ctx);
}

int dh_set_ctx_params(void *vctx, const KRVN_PARAM params[]);

int dh_init(void *vctx, void *vdh, const KRVN_PARAM params[]) {
  auto *ctx = static_cast<PROV_DH_CTX *>(vctx);
  auto *dh = static_cast<DH *>(vdh);
  // The reference is taken last, so a failed check leaves no count to undo, and before the old key
  // is released, so passing the key already held cannot destroy it.
  if (!krvn_prov_is_running() || ctx == nullptr || dh == nullptr || DH_add_ref(dh) == 0) return 0;
  DH_free(ctx->dh);
  ctx->dh = dh;
  // A new key starts without a KDF; the padding and the KDF's settings
  // are the caller's choices and outlive it.
  ctx->kdf_type = kKdfNone;
  // Runs after the reset above, so a KDF named in params takes effect for this key. If a parameter
  // is refused, init reports failure but the new key stays in the context.
  return dh_set_ctx_params(ctx, params);
}

// Equal p and g: q may be absent from one side (a PKCS#3 key against
// an X9.42 one of the same group), so it does not count.
bool dh_match_params(DH *own, DH *peer) {
  if (own == nullptr || peer == nullptr) return false;
  const FFC_PARAMS *a = krvn_dh_ffc_params(own);
  const FFC_PARAMS *b = krvn_dh_ffc_params(peer);
  // The null checks come first because a key may exist without its group values. The final
  // argument of 1 leaves q out of the comparison.
  return a->p != nullptr && a->g != nullptr && b->p != nullptr && b->g != nullptr && krvn_ffc_params_cmp(a, b, 1) != 0;
}

int dh_set_peer(void *vctx, void *vdh) {
  auto *ctx = static_cast<PROV_DH_CTX *>(vctx);
  auto *peer = static_cast<DH *>(vdh);
  if (!krvn_prov_is_running() || ctx == nullptr || peer == nullptr) return 0;
  // A null own key also fails the match, so setting a peer before init ends with this same error.
  if (!dh_match_params(ctx->dh, peer)) {
    ERR_raise(ERR_LIB_PROV, PROV_R_MISMATCHING_DOMAIN_PARAMETERS);
    return 0;
  }
  if (DH_add_ref(peer) == 0) return 0;
  DH_free(ctx->dhpeer);
  ctx->dhpeer = peer;
  return 1;
}

// With a null secret it reports the size of the largest result and computes nothing. The pad
// argument is passed in rather than read from the context, because the KDF route needs padding
// whatever the caller chose.
int dh_plain_derive(PROV_DH_CTX *ctx, unsigned char *secret, size_t *secretlen, size_t outlen, bool pad) {
  if (ctx->dh == nullptr || ctx->dhpeer == nullptr) {
    ERR_raise(ERR_LIB_PROV, PROV_R_MISSING_KEY);
    return 0;
  }
  const int size = DH_size(ctx->dh);
  if (size <= 0) return 0;
  const size_t dhsize = static_cast<size_t>(size);
  if (secret == nullptr) {
    *secretlen = dhsize;
    return 1;
  }
  // The full size is required even without padding, since the length of the unpadded secret is not
  // known beforehand. For a 2048-bit p that means 256 bytes, although the result may come out as
  // 255.
  if (outlen < dhsize) {
    ERR_raise(ERR_LIB_PROV, PROV_R_OUTPUT_BUFFER_TOO_SMALL);
    return 0;
  }
  const BIGNUM *pub_key = nullptr;
  DH_get0_key_pair(ctx->dhpeer, &pub_key, nullptr);
  // A peer made from parameters alone has nothing to combine with.
  if (pub_key == nullptr) {
    ERR_raise(ERR_LIB_PROV, PROV_R_NOT_A_PUBLIC_KEY);
    return 0;
  }
  const int ret = pad ? DH_compute_key_padded(secret, pub_key, ctx->dh) : DH_compute_key(secret, pub_key, ctx->dh);
  if (ret <= 0) {
    // Part of the secret may already be in the caller's buffer. Clearing dhsize bytes stays within
    // bounds because of the outlen check above.
    KORVANE_cleanse(secret, dhsize);
    return 0;
  }
  *secretlen = static_cast<size_t>(ret);
  return 1;
}

// Derives kdf.outlen bytes from the padded secret. A length query is answered before the digest,
// the algorithm name and the keys are looked at, so it succeeds on a context that is not yet ready
// to derive.
int dh_X9_42_kdf_derive(PROV_DH_CTX *ctx, unsigned char *secret, size_t *secretlen, size_t outlen) {
  if (secret == nullptr) {
    *secretlen = ctx->kdf.outlen;
    return 1;
  }
  if (outlen < ctx->kdf.outlen) {
    ERR_raise(ERR_LIB_PROV, PROV_R_OUTPUT_BUFFER_TOO_SMALL);
    return 0;
  }
  // The KDF names its digest and the wrapped algorithm in the other-info;
  // without them it has nothing to derive for.
  if (ctx->kdf.md == nullptr) {
    ERR_raise(ERR_LIB_PROV, PROV_R_MISSING_MESSAGE_DIGEST);
    return 0;
  }
  if (ctx->kdf_cekalg == nullptr) {
    ERR_raise(ERR_LIB_PROV, PROV_R_MISSING_CEK_ALG);
    return 0;
  }
  size_t stmplen = 0;
  // This length query also checks that both keys are there, so nothing is allocated when one is
  // missing.
  if (dh_plain_derive(ctx, nullptr, &stmplen, 0, true) == 0) return 0;
  // Secure memory, because the raw secret must not outlast or leave this call; the caller sees
  // just the KDF output.
  auto *stmp = static_cast<unsigned char *>(KRVN_secure_malloc(static_cast<uint32_t>(stmplen)));
  if (stmp == nullptr) return 0;
  int ok = 0;
  // Padding is forced on: the KDF input has to have the fixed width of p, or a secret with a
  // leading zero byte would hash differently from the peer's. The && keeps the KDF from running on
  // a buffer that was not filled.
  if (dh_plain_derive(ctx, stmp, &stmplen, stmplen, true) != 0 &&
      krvn_dh_kdf_X9_42_asn1(secret, ctx->kdf.outlen, stmp, stmplen, ctx->kdf_cekalg, ctx->kdf.ukm, ctx->kdf.ukmlen,
                             ctx->kdf.md, ctx->libctx, nullptr) != 0) {
    *secretlen = ctx->kdf.outlen;
    ok = 1;
  }
  // Reached on success and failure alike, so the secret is wiped either way. stmplen still equals
  // the allocated size: a failed derivation does not change it, and a padded one returns the full
  // width.
  KRVN_secure_clear_free(stmp, static_cast<uint32_t>(stmplen));
  return ok;
}

int dh_derive(void *vctx, unsigned char *secret, size_t *psecretlen, size_t outlen) {
  auto *ctx = static_cast<PROV_DH_CTX *>(vctx);
  if (!krvn_prov_is_running() || ctx == nullptr || psecretlen == nullptr) return 0;
  switch (ctx->kdf_type) {
    case kKdfNone:
      return dh_plain_derive(ctx, secret, psecretlen, outlen, ctx->pad != 0);
    case kKdfX942Asn1:
      return dh_X9_42_kdf_derive(ctx, secret, psecretlen, outlen);
    default:
      return 0;
  }
}

void *dh_dupctx(void *vctx) {
  if (!krvn_prov_is_running()) return nullptr;
  const auto *src = static_cast<const PROV_DH_CTX *>(vctx);
  // Starts from zeros instead of a struct copy, so that at each step dst holds just what it has a
  // claim to and a failure can go through dh_freectx.
  auto *dst = static_cast<PROV_DH_CTX *>(KRVN_zalloc(sizeof(PROV_DH_CTX)));
  if (dst == nullptr) return nullptr;
  dst->libctx = src->libctx;
  dst->pad = src->pad;
  dst->kdf_type = src->kdf_type;
  bool ok = krvn::prov::exch::kdf_settings_copy(&dst->kdf, &src->kdf);
  if (ok && src->dh != nullptr) {
    // The pointer is stored after the count has gone up. Otherwise the cleanup below would drop a
    // reference that belongs to src.
    ok = DH_add_ref(src->dh) != 0;
    if (ok) dst->dh = src->dh;
  }
  if (ok && src->dhpeer != nullptr) {
    ok = DH_add_ref(src->dhpeer) != 0;
    if (ok) dst->dhpeer = src->dhpeer;
  }
  if (ok && src->kdf_cekalg != nullptr) {
    dst->kdf_cekalg = KRVN_strdup(src->kdf_cekalg);
    ok = dst->kdf_cekalg != nullptr;
  }
  if (!ok) {
    dh_freectx(dst);
    return nullptr;
  }
  return dst;
}

// A digest that cannot be had leaves none: the derivation then refuses
// to run rather than hash with an earlier choice.
int set_kdf_digest(PROV_DH_CTX *ctx, const KRVN_PARAM *p, const KRVN_PARAM params[]) {
  bool xof = false;
  EVP_MD_free(ctx->kdf.md);
  ctx->kdf.md = krvn::prov::exch::fetch_kdf_digest(ctx->libctx, p, params, &xof);
  // The flag separates an extendable-output digest from one that could not be fetched; both are
  // refused, but this case raises its own error here.
  if (xof) ERR_raise(ERR_LIB_PROV, PROV_R_XOF_DIGESTS_NOT_ALLOWED);
  return ctx->kdf.md != nullptr ? 1 : 0;
}

// Parameters are applied one by one in the order below, with no rollback: when one is refused,
// those before it keep their new values. A null list is a success that changes nothing.
int dh_set_ctx_params(void *vctx, const KRVN_PARAM params[]) {
  auto *ctx = static_cast<PROV_DH_CTX *>(vctx);
  if (ctx == nullptr) return 0;
  if (params == nullptr) return 1;
  if (const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, "kdf-type"); p != nullptr) {
    char name[kNameBuffer];
    if (!read_name(p, name)) return 0;
    // An empty name switches the KDF off; a name other than the one known here is refused and the
    // current choice stays.
    if (name[0] == '\0')
      ctx->kdf_type = kKdfNone;
    else if (std::strcmp(name, kX942Asn1Name) == 0)
      ctx->kdf_type = kKdfX942Asn1;
    else
      return 0;
  }
  // The props string has no branch of its own. The whole list goes along with the digest, so props
  // sent without kdf-digest have no effect.
  if (const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, "kdf-digest"); p != nullptr) {
    if (set_kdf_digest(ctx, p, params) == 0) return 0;
  }
  if (const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, "kdf-outlen"); p != nullptr) {
    size_t outlen = 0;
    if (KRVN_PARAM_get_size_t(p, &outlen) == 0) return 0;
    ctx->kdf.outlen = outlen;
  }
  if (const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, "kdf-ukm"); p != nullptr) {
    if (!krvn::prov::exch::kdf_settings_take_ukm(&ctx->kdf, p)) return 0;
  }
  if (const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, "pad"); p != nullptr) {
    unsigned int pad = 0;
    if (KRVN_PARAM_get_uint(p, &pad) == 0) return 0;
    // Reduced to 0 or 1 because the field is a single bit: a pad of 2 stored directly would keep
    // just its low bit and become 0.
    ctx->pad = pad != 0 ? 1 : 0;
  }
  if (const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, "cekalg"); p != nullptr) {
    // The old name goes first, so an empty value clears the setting, and a failed read or copy
    // leaves none rather than the earlier one.
    KRVN_free(ctx->kdf_cekalg);
    ctx->kdf_cekalg = nullptr;
    if (p->data != nullptr && p->data_size != 0) {
      char name[kNameBuffer];
      if (!read_name(p, name)) return 0;
      ctx->kdf_cekalg = KRVN_strdup(name);
      if (ctx->kdf_cekalg == nullptr) return 0;
    }
  }
  return 1;
}

constexpr KRVN_PARAM kSettable[] = {
    param_descr("pad", KRVN_PARAM_INTEGER, sizeof(int)),
    param_descr("kdf-type", KRVN_PARAM_UTF8_STRING, 0),
    param_descr("kdf-digest", KRVN_PARAM_UTF8_STRING, 0),
    param_descr("kdf-digest-props", KRVN_PARAM_UTF8_STRING, 0),
    param_descr("kdf-outlen", KRVN_PARAM_UNSIGNED_INTEGER, sizeof(size_t)),
    param_descr("kdf-ukm", KRVN_PARAM_OCTET_STRING, 0),
    param_descr("cekalg", KRVN_PARAM_UTF8_STRING, 0),
    param_end(),
};

// The padding choice is not listed, since dh_get_ctx_params has no branch that reports it.
constexpr KRVN_PARAM kGettable[] = {
    param_descr("kdf-type", KRVN_PARAM_UTF8_STRING, 0),
    param_descr("kdf-digest", KRVN_PARAM_UTF8_STRING, 0),
    param_descr("kdf-outlen", KRVN_PARAM_UNSIGNED_INTEGER, sizeof(size_t)),
    param_descr("kdf-ukm", KRVN_PARAM_OCTET_PTR, 0),
    param_descr("cekalg", KRVN_PARAM_UTF8_STRING, 0),
    param_end(),
};

const KRVN_PARAM *dh_settable_ctx_params(void *, void *) { return kSettable; }
const KRVN_PARAM *dh_gettable_ctx_params(void *, void *) { return kGettable; }

int dh_get_ctx_params(void *vctx, KRVN_PARAM params[]) {
  const auto *ctx = static_cast<const PROV_DH_CTX *>(vctx);
  if (ctx == nullptr) return 0;
  if (KRVN_PARAM *p = KRVN_PARAM_locate(params, "kdf-type"); p != nullptr) {
    const char *name = ctx->kdf_type == kKdfX942Asn1 ? kX942Asn1Name : "";
    if (KRVN_PARAM_set_utf8_string(p, name) == 0) return 0;
  }
  if (KRVN_PARAM *p = KRVN_PARAM_locate(params, "kdf-digest"); p != nullptr) {
    const char *name = ctx->kdf.md != nullptr ? EVP_MD_get0_name(ctx->kdf.md) : "";
    if (KRVN_PARAM_set_utf8_string(p, name) == 0) return 0;
  }
  if (KRVN_PARAM *p = KRVN_PARAM_locate(params, "kdf-outlen"); p != nullptr) {
    if (KRVN_PARAM_set_size_t(p, ctx->kdf.outlen) == 0) return 0;
  }
  if (KRVN_PARAM *p = KRVN_PARAM_locate(params, "kdf-ukm"); p != nullptr) {
    // Hands out a pointer to the context's own buffer, not a copy, so it must not be used once the
    // ukm is replaced or the context freed.
    if (KRVN_PARAM_set_octet_ptr(p, ctx->kdf.ukm, ctx->kdf.ukmlen) == 0) return 0;
  }
  if (KRVN_PARAM *p = KRVN_PARAM_locate(params, "cekalg"); p != nullptr) {
    if (KRVN_PARAM_set_utf8_string(p, ctx->kdf_cekalg != nullptr ? ctx->kdf_cekalg : "") == 0) return 0;
  }
  return 1;
}

}  // namespace

extern "C" {

const KRVN_DISPATCH krvn_dh_keyexch_functions[] = {
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYEXCH_NEWCTX, dh_newctx),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYEXCH_INIT, dh_init),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYEXCH_DERIVE, dh_derive),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYEXCH_SET_PEER, dh_set_peer),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYEXCH_FREECTX, dh_freectx),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYEXCH_DUPCTX, dh_dupctx),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYEXCH_SET_CTX_PARAMS, dh_set_ctx_params),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYEXCH_SETTABLE_CTX_PARAMS, dh_settable_ctx_params),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYEXCH_GET_CTX_PARAMS, dh_get_ctx_params),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYEXCH_GETTABLE_CTX_PARAMS, dh_gettable_ctx_params),
    KRVN_DISPATCH_END,
};

}  // extern "C"
