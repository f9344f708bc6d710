// SM2 signatures of the default provider. Digest-signing hashes the signer's
// identity digest Z ahead of the message, so the identifier ("distid") must
// be known before the first byte is hashed; plain sign and verify take a
// digest that already has Z in it. The digest is SM3 and cannot be swapped
// for another: once fetched, only its own names are accepted.
#include <cstring>

#include "include/internal/dispatch_fn.h"
#include "include/internal/sm2.h"
#include "include/internal/wpacket.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/ec.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/params.h"
#include "include/korvane/proverr.h"
#include "providers/common/der/der_sig_algid.h"
#include "providers/common/param_descr.h"
#include "providers/common/provider_ctx.h"
#include "providers/implementations/signature/digest_sig_parts.h"
#include "providers/implementations/signature/sig_common.h"
#include "providers/implementations/signature/signatures.h"

namespace {

using krvn::prov::param_descr;
using krvn::prov::param_end;
using namespace krvn::prov::sig;

constexpr char kDistId[] = "distid";
constexpr size_t kSm3Size = 32;

struct PROV_SM2_SIG_CTX {
  KRVN_LIB_CTX *libctx;
  char *propq;
  EC_KEY *key;
  // Set by a digest init: Z goes into the digest before anything else.
  unsigned int flag_compute_z_digest : 1;
  char mdname[kDigestNameBuffer];
  unsigned char aid_buf[kAlgIdBuffer];
  size_t aid_len;
  EVP_MD *md;
  EVP_MD_CTX *mdctx;
  size_t mdsize;
  unsigned char *id;
  size_t id_len;
};

PROV_SM2_SIG_CTX *as_ctx(void *vctx) { return static_cast<PROV_SM2_SIG_CTX *>(vctx); }

void *sm2sig_newctx(void *provctx, const char *propq) {
  auto *ctx = alloc_ctx<PROV_SM2_SIG_CTX>(provctx, propq);
  if (ctx == nullptr) return nullptr;
  ctx->mdsize = kSm3Size;
  memcpy(ctx->mdname, kSm3, sizeof kSm3);
  return ctx;
}

// The digest is fetched once, by the name the context started with; a
// later name must be one of that digest's own.
int sm2sig_set_mdname(PROV_SM2_SIG_CTX *ctx, const char *mdname) {
  if (ctx->md == nullptr && (ctx->md = EVP_MD_fetch(ctx->libctx, ctx->mdname, ctx->propq)) == nullptr) return 0;
  if ((EVP_MD_get_flags(ctx->md) & EVP_MD_FLAG_XOF) != 0) {
    ERR_raise(ERR_LIB_PROV, PROV_R_XOF_DIGESTS_NOT_ALLOWED);
    return 0;
  }
  if (mdname == nullptr) return 1;
  const size_t len = strlen(mdname);
  if (len >= sizeof ctx->mdname || !EVP_MD_is_a(ctx->md, mdname)) {
    ERR_raise_data(ERR_LIB_PROV, PROV_R_INVALID_DIGEST, "digest=%s", mdname);
    return 0;
  }
  memcpy(ctx->mdname, mdname, len + 1);
  return 1;
}

int sm2sig_set_ctx_params(void *vctx, const KRVN_PARAM params[]);

// Sign-init and verify-init alike: SM2 keeps no operation code.
int sm2sig_signature_init(void *vctx, void *vec, const KRVN_PARAM params[]) {
  PROV_SM2_SIG_CTX *ctx = as_ctx(vctx);
  if (!krvn_prov_is_running() || ctx == nullptr || !adopt_key(ctx, vec, EC_KEY_add_ref, EC_KEY_free, __func__))
    return 0;
  return sm2sig_set_ctx_params(ctx, params);
}

int sm2sig_digest_signverify_init(void *vctx, const char *mdname, void *ec, const KRVN_PARAM params[]) {
  PROV_SM2_SIG_CTX *ctx = as_ctx(vctx);
  if (!sm2sig_signature_init(ctx, ec, params) || !sm2sig_set_mdname(ctx, mdname)) return 0;
  // The identifier is written once the digest context exists, before it is
  // set up.
  if (ctx->mdctx == nullptr && (ctx->mdctx = EVP_MD_CTX_new()) == nullptr) return 0;
  // A digest without an SM2 identifier leaves it empty.
  write_algid(ctx, [ctx](WPACKET *pkt) {
    return krvn_DER_w_algorithmIdentifier_SM2_with_MD(pkt, -1, ctx->key, EVP_MD_get_type(ctx->md));
  });
  if (!init_mdctx(ctx->mdctx, ctx->md, params)) return 0;
  ctx->flag_compute_z_digest = 1;
  return 1;
}

// Z once per message, ahead of its first byte. When it cannot be made the
// digest context goes: what it holds could only be signed without Z, so
// every later update and final fails until a new digest init.
int sm2sig_compute_z_digest(PROV_SM2_SIG_CTX *ctx) {
  if (!ctx->flag_compute_z_digest) return 1;
  ctx->flag_compute_z_digest = 0;
  const int size = EVP_MD_get_size(ctx->md);
  unsigned char z[kMaxDigest];
  if (size > 0 && static_cast<size_t>(size) <= kMaxDigest &&
      krvn_sm2_compute_z_digest(z, ctx->md, ctx->id, ctx->id_len, ctx->key) &&
      EVP_DigestUpdate(ctx->mdctx, z, static_cast<size_t>(size)))
    return 1;
  EVP_MD_CTX_free(ctx->mdctx);
  ctx->mdctx = nullptr;
  return 0;
}

int sm2sig_sign(void *vctx, unsigned char *sig, size_t *siglen, size_t sigsize, const unsigned char *tbs,
                size_t tbslen) {
  PROV_SM2_SIG_CTX *ctx = as_ctx(vctx);
  if (!krvn_prov_is_running() || ctx == nullptr || ctx->key == nullptr) return 0;
  return sign_checked(ECDSA_size(ctx->key), ctx->mdsize, sig, siglen, sigsize, tbs, tbslen,
                      [ctx](const unsigned char *d, int dlen, unsigned char *out, unsigned int *outlen) {
                        return krvn_sm2_internal_sign(d, dlen, out, outlen, ctx->key);
                      });
}

// Over a digest with Z in it, of the context's digest size.
int verify_digest(PROV_SM2_SIG_CTX *ctx, const unsigned char *sig, size_t siglen, const unsigned char *tbs,
                  size_t tbslen) {
  return verify_checked(ctx->mdsize, sig, siglen, tbs, tbslen,
                        [ctx](const unsigned char *d, int dlen, const unsigned char *s, int slen) {
                          return krvn_sm2_internal_verify(d, dlen, s, slen, ctx->key);
                        });
}

int sm2sig_verify(void *vctx, const unsigned char *sig, size_t siglen, const unsigned char *tbs, size_t tbslen) {
  PROV_SM2_SIG_CTX *ctx = as_ctx(vctx);
  if (!krvn_prov_is_running() || ctx == nullptr || ctx->key == nullptr) return 0;
  return verify_digest(ctx, sig, siglen, tbs, tbslen);
}

int sm2sig_digest_signverify_update(void *vctx, const unsigned char *data, size_t datalen) {
  PROV_SM2_SIG_CTX *ctx = as_ctx(vctx);
  if (ctx == nullptr || ctx->mdctx == nullptr) return 0;
  return sm2sig_compute_z_digest(ctx) && EVP_DigestUpdate(ctx->mdctx, data, datalen) ? 1 : 0;
}

// Without a buffer only the size is asked: the message stays open, so a
// later final with a buffer still signs all of it.
int sm2sig_digest_sign_final(void *vctx, unsigned char *sig, size_t *siglen, size_t sigsize) {
  PROV_SM2_SIG_CTX *ctx = as_ctx(vctx);
  if (ctx == nullptr || ctx->mdctx == nullptr) return 0;
  if (sig == nullptr) return sm2sig_sign(ctx, nullptr, siglen, 0, nullptr, 0);
  unsigned char digest[kMaxDigest];
  unsigned int dlen = 0;
  if (!sm2sig_compute_z_digest(ctx) || !EVP_DigestFinal_ex(ctx->mdctx, digest, &dlen)) return 0;
  return sm2sig_sign(ctx, sig, siglen, sigsize, digest, dlen);
}

int sm2sig_digest_verify_final(void *vctx, const unsigned char *sig, size_t siglen) {
  PROV_SM2_SIG_CTX *ctx = as_ctx(vctx);
  if (ctx == nullptr || ctx->mdctx == nullptr) return 0;
  const int size = EVP_MD_get_size(ctx->md);
  if (size <= 0 || static_cast<size_t>(size) > kMaxDigest) return 0;
  unsigned char digest[kMaxDigest];
  unsigned int dlen = 0;
  if (!sm2sig_compute_z_digest(ctx) || !EVP_DigestFinal_ex(ctx->mdctx, digest, &dlen)) return 0;
  return verify_digest(ctx, sig, siglen, digest, dlen);
}

void free_rest(PROV_SM2_SIG_CTX *ctx) {
  EC_KEY_free(ctx->key);
  KRVN_free(ctx->id);
  KRVN_free(ctx);
}

void sm2sig_freectx(void *vctx) { free_ctx(as_ctx(vctx), free_rest); }

bool own_parts(PROV_SM2_SIG_CTX *dst, const PROV_SM2_SIG_CTX *src) {
  dst->key = nullptr;
  dst->id = nullptr;
  return take_ref(dst->key, src->key, EC_KEY_add_ref) && copy_bytes(dst->id, src->id, src->id_len);
}

void *sm2sig_dupctx(void *vctx) {
  const PROV_SM2_SIG_CTX *src = as_ctx(vctx);
  if (src == nullptr) return nullptr;
  return dup_ctx(src, own_parts, sm2sig_freectx);
}

// The identifier counts only until Z has been hashed; an empty one is
// kept as none, which Z takes as the empty identifier.
int set_distid(PROV_SM2_SIG_CTX *ctx, const KRVN_PARAM *p) {
  if (!ctx->flag_compute_z_digest || p->data_type != KRVN_PARAM_OCTET_STRING) return 0;
  void *id = nullptr;
  size_t len = 0;
  if (p->data_size != 0 && !KRVN_PARAM_get_octet_string(p, &id, 0, &len)) return 0;
  KRVN_free(ctx->id);
  ctx->id = static_cast<unsigned char *>(id);
  ctx->id_len = len;
  return 1;
}

int sm2sig_set_ctx_params(void *vctx, const KRVN_PARAM params[]) {
  PROV_SM2_SIG_CTX *ctx = as_ctx(vctx);
  if (ctx == nullptr) return 0;
  if (params == nullptr) return 1;
  const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, kDistId);
  if (p != nullptr && !set_distid(ctx, p)) return 0;
  if ((p = KRVN_PARAM_locate_const(params, kParamDigestSize)) != nullptr) {
    size_t size = 0;
    if (!KRVN_PARAM_get_size_t(p, &size) || size != ctx->mdsize) return 0;
  }
  if ((p = KRVN_PARAM_locate_const(params, kParamDigest)) != nullptr) {
    char *mdname = nullptr;
    if (!KRVN_PARAM_get_utf8_string(p, &mdname, 0)) return 0;
    const int ok = sm2sig_set_mdname(ctx, mdname);
    KRVN_free(mdname);
    if (!ok) return 0;
  }
  return 1;
}

int sm2sig_get_ctx_params(void *vctx, KRVN_PARAM params[]) {
  PROV_SM2_SIG_CTX *ctx = as_ctx(vctx);
  if (ctx == nullptr) return 0;
  KRVN_PARAM *p = KRVN_PARAM_locate(params, kParamAlgId);
  if (p != nullptr && !KRVN_PARAM_set_octet_string(p, ctx->aid_buf, ctx->aid_len)) return 0;
  if ((p = KRVN_PARAM_locate(params, kParamDigestSize)) != nullptr && !KRVN_PARAM_set_size_t(p, ctx->mdsize)) return 0;
  if ((p = KRVN_PARAM_locate(params, kParamDigest)) != nullptr &&
      !KRVN_PARAM_set_utf8_string(p, ctx->md != nullptr ? EVP_MD_get0_name(ctx->md) : ctx->mdname))
    return 0;
  return 1;
}

constexpr KRVN_PARAM kGettable[] = {
    param_descr(kParamAlgId, KRVN_PARAM_OCTET_STRING, 0),
    param_descr(kParamDigestSize, KRVN_PARAM_UNSIGNED_INTEGER, sizeof(size_t)),
    param_descr(kParamDigest, KRVN_PARAM_UTF8_STRING, 0),
    param_end(),
};

constexpr KRVN_PARAM kSettable[] = {
    param_descr(kParamDigestSize, KRVN_PARAM_UNSIGNED_INTEGER, sizeof(size_t)),
    param_descr(kParamDigest, KRVN_PARAM_UTF8_STRING, 0),
    param_descr(kDistId, KRVN_PARAM_OCTET_STRING, 0),
    param_end(),
};

const KRVN_PARAM *sm2sig_gettable_ctx_params(void *, void *) { return kGettable; }
const KRVN_PARAM *sm2sig_settable_ctx_params(void *, void *) { return kSettable; }

using Sm2MdParams = MdParams<PROV_SM2_SIG_CTX>;

}  // namespace

extern "C" {

const KRVN_DISPATCH krvn_sm2_signature_functions[] = {
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_NEWCTX, sm2sig_newctx),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_SIGN_INIT, sm2sig_signature_init),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_SIGN, sm2sig_sign),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_VERIFY_INIT, sm2sig_signature_init),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_VERIFY, sm2sig_verify),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_DIGEST_SIGN_INIT, sm2sig_digest_signverify_init),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_DIGEST_SIGN_UPDATE, sm2sig_digest_signverify_update),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_DIGEST_SIGN_FINAL, sm2sig_digest_sign_final),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_DIGEST_VERIFY_INIT, sm2sig_digest_signverify_init),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_DIGEST_VERIFY_UPDATE, sm2sig_digest_signverify_update),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_DIGEST_VERIFY_FINAL, sm2sig_digest_verify_final),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_FREECTX, sm2sig_freectx),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_DUPCTX, sm2sig_dupctx),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_GET_CTX_PARAMS, sm2sig_get_ctx_params),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_GETTABLE_CTX_PARAMS, sm2sig_gettable_ctx_params),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_SET_CTX_PARAMS, sm2sig_set_ctx_params),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_SETTABLE_CTX_PARAMS, sm2sig_settable_ctx_params),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_GET_CTX_MD_PARAMS, Sm2MdParams::get),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_GETTABLE_CTX_MD_PARAMS, Sm2MdParams::gettable),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_SET_CTX_MD_PARAMS, Sm2MdParams::set),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_SETTABLE_CTX_MD_PARAMS, Sm2MdParams::settable),
    {0, nullptr},
};

}  // extern "C"
