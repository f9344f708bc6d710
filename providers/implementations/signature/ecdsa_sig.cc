// ECDSA signatures of the default provider: the composable algorithm, which
// signs a digest the caller made or hashes the message itself, and the rows
// that fix their digest. The arithmetic, the nonces and the DER signature
// are the EC key's own; this file keeps the order of calls and the digest.
#include <climits>
#include <cstring>

#include "include/internal/dispatch_fn.h"
#include "include/internal/ec.h"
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
#include "providers/common/digest_to_nid.h"
#include "providers/common/param_descr.h"
#include "providers/common/provider_ctx.h"
#include "providers/implementations/signature/sig_common.h"
#include "providers/implementations/signature/sig_digest.h"
#include "providers/implementations/signature/signatures.h"

namespace {

using krvn::prov::param_descr;
using krvn::prov::param_end;
using namespace krvn::prov::sig;

constexpr char kAlgId[] = "algorithm-id";
constexpr char kDigest[] = "digest";
constexpr char kDigestSize[] = "digest-size";
constexpr char kProperties[] = "properties";
constexpr char kKat[] = "kat";
constexpr char kNonceType[] = "nonce-type";
constexpr char kSignature[] = "signature";

struct PROV_ECDSA_CTX {
  KRVN_LIB_CTX *libctx;
  char *propq;
  EC_KEY *ec;
  int operation;
  unsigned int flag_sigalg : 1;
  // Set: the digest may still be changed; clear while a message is hashed.
  unsigned int flag_allow_md : 1;
  unsigned char aid_buf[kAlgIdBuffer];
  size_t aid_len;
  char mdname[kDigestNameBuffer];
  EVP_MD *md;
  EVP_MD_CTX *mdctx;
  size_t mdsize;
  unsigned char *sig;
  size_t siglen;
  unsigned int nonce_type;
};

PROV_ECDSA_CTX *as_ctx(void *vctx) { return static_cast<PROV_ECDSA_CTX *>(vctx); }

void *ecdsa_newctx(void *provctx, const char *propq) {
  if (!krvn_prov_is_running()) return nullptr;
  auto *ctx = static_cast<PROV_ECDSA_CTX *>(KRVN_zalloc(sizeof(PROV_ECDSA_CTX)));
  if (ctx == nullptr) return nullptr;
  ctx->flag_allow_md = 1;
  ctx->libctx = krvn_prov_ctx_get0_libctx(static_cast<PROV_CTX *>(provctx));
  if (propq != nullptr && (ctx->propq = KRVN_strdup(propq)) == nullptr) {
    KRVN_free(ctx);
    return nullptr;
  }
  return ctx;
}

// The identifier is written from the end of the buffer and then moved to
// its start; a digest the writer has no identifier for leaves it empty.
void ecdsa_write_algid(PROV_ECDSA_CTX *ctx, int mdnid) {
  ctx->aid_len = 0;
  WPACKET pkt;
  if (!wpacket_init_der(&pkt, ctx->aid_buf, sizeof ctx->aid_buf)) return;
  size_t len = 0;
  if (krvn_DER_w_algorithmIdentifier_ECDSA_with_MD(&pkt, -1, ctx->ec, mdnid) && wpacket_finish(&pkt) &&
      wpacket_get_total_written(&pkt, &len) && len > 0) {
    memmove(ctx->aid_buf, wpacket_get_curr(&pkt), len);
    ctx->aid_len = len;
  }
  wpacket_cleanup(&pkt);
}

int ecdsa_setup_md(PROV_ECDSA_CTX *ctx, const char *mdname, const char *mdprops) {
  if (mdname == nullptr) return 1;
  if (strlen(mdname) >= sizeof ctx->mdname) {
    ERR_raise_data(ERR_LIB_PROV, PROV_R_INVALID_DIGEST, "%s exceeds name buffer length", mdname);
    return 0;
  }
  EVP_MD *md = EVP_MD_fetch(ctx->libctx, mdname, mdprops != nullptr ? mdprops : ctx->propq);
  if (md == nullptr) {
    ERR_raise_data(ERR_LIB_PROV, PROV_R_INVALID_DIGEST, "%s could not be fetched", mdname);
    return 0;
  }
  const int size = EVP_MD_get_size(md);
  if (size <= 0) {
    ERR_raise_data(ERR_LIB_PROV, PROV_R_INVALID_DIGEST, "%s has invalid md size %d", mdname, size);
    EVP_MD_free(md);
    return 0;
  }
  const int mdnid = krvn_digest_get_accepted_nid(md);
  if (mdnid <= 0) {
    ERR_raise_data(ERR_LIB_PROV, PROV_R_DIGEST_NOT_ALLOWED, "digest=%s", mdname);
    EVP_MD_free(md);
    return 0;
  }
  if ((EVP_MD_get_flags(md) & EVP_MD_FLAG_XOF) != 0) {
    ERR_raise(ERR_LIB_PROV, PROV_R_XOF_DIGESTS_NOT_ALLOWED);
    EVP_MD_free(md);
    return 0;
  }
  if (!ctx->flag_allow_md) {
    // Mid-message the digest stays; naming the same one again is harmless.
    const bool other = ctx->mdname[0] != '\0' && !EVP_MD_is_a(md, ctx->mdname);
    EVP_MD_free(md);
    if (other) {
      ERR_raise_data(ERR_LIB_PROV, PROV_R_DIGEST_NOT_ALLOWED, "digest %s != %s", mdname, ctx->mdname);
      return 0;
    }
    return 1;
  }
  EVP_MD_CTX_free(ctx->mdctx);
  ctx->mdctx = nullptr;
  EVP_MD_free(ctx->md);
  ecdsa_write_algid(ctx, mdnid);
  ctx->md = md;
  ctx->mdsize = static_cast<size_t>(size);
  memcpy(ctx->mdname, mdname, strlen(mdname) + 1);
  return 1;
}

int read_nonce_type(PROV_ECDSA_CTX *ctx, const KRVN_PARAM params[]) {
  const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, kNonceType);
  return p == nullptr || KRVN_PARAM_get_uint(p, &ctx->nonce_type) ? 1 : 0;
}

int ecdsa_set_ctx_params(void *vctx, const KRVN_PARAM params[]) {
  PROV_ECDSA_CTX *ctx = as_ctx(vctx);
  if (ctx == nullptr) return 0;
  if (params == nullptr) return 1;
  if (!read_nonce_type(ctx, params)) return 0;
  const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, kDigest);
  if (p != nullptr) {
    // The name is read in place so that one too long for the buffer is
    // reported as such by the setup.
    const char *name = nullptr, *props = nullptr;
    if (!KRVN_PARAM_get_utf8_string_ptr(p, &name)) return 0;
    const KRVN_PARAM *pp = KRVN_PARAM_locate_const(params, kProperties);
    if (pp != nullptr && (!KRVN_PARAM_get_utf8_string_ptr(pp, &props) || strlen(props) > kPropertiesMax))
      return 0;
    if (!ecdsa_setup_md(ctx, name, props)) return 0;
  }
  if ((p = KRVN_PARAM_locate_const(params, kDigestSize)) != nullptr) {
    size_t size = 0;
    if (!KRVN_PARAM_get_size_t(p, &size)) return 0;
    if (!ctx->flag_allow_md && size != ctx->mdsize) return 0;
    ctx->mdsize = size;
  }
  return 1;
}

int ecdsa_sigalg_set_ctx_params(void *vctx, const KRVN_PARAM params[]) {
  PROV_ECDSA_CTX *ctx = as_ctx(vctx);
  if (ctx == nullptr) return 0;
  if (params == nullptr) return 1;
  if (!read_nonce_type(ctx, params)) return 0;
  if (ctx->operation != kOpVerifyMessage) return 1;
  const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, kSignature);
  // Only a verify-message context keeps a signature for its final.
  return p == nullptr ? 1 : store_signature(ctx->sig, ctx->siglen, p);
}

int ecdsa_signverify_init(PROV_ECDSA_CTX *ctx, void *vec, int (*set)(void *, const KRVN_PARAM[]),
                          const KRVN_PARAM params[], int operation) {
  if (!krvn_prov_is_running() || ctx == nullptr) return 0;
  auto *ec = static_cast<EC_KEY *>(vec);
  if (ec == nullptr && ctx->ec == nullptr) {
    ERR_raise(ERR_LIB_PROV, PROV_R_NO_KEY_SET);
    return 0;
  }
  if (ec != nullptr) {
    if (!EC_KEY_add_ref(ec)) return 0;
    EC_KEY_free(ctx->ec);
    ctx->ec = ec;
  }
  ctx->operation = operation;
  return set(ctx, params);
}

int ecdsa_sign_init(void *vctx, void *ec, const KRVN_PARAM params[]) {
  return ecdsa_signverify_init(as_ctx(vctx), ec, ecdsa_set_ctx_params, params, kOpSign);
}

int ecdsa_verify_init(void *vctx, void *ec, const KRVN_PARAM params[]) {
  return ecdsa_signverify_init(as_ctx(vctx), ec, ecdsa_set_ctx_params, params, kOpVerify);
}

int ecdsa_digest_signverify_init(void *vctx, const char *mdname, void *ec, const KRVN_PARAM params[],
                                 int operation) {
  PROV_ECDSA_CTX *ctx = as_ctx(vctx);
  if (!ecdsa_signverify_init(ctx, ec, ecdsa_set_ctx_params, params, operation)) return 0;
  if (mdname != nullptr && (mdname[0] == '\0' || KORVANE_strcasecmp(ctx->mdname, mdname) != 0) &&
      !ecdsa_setup_md(ctx, mdname, ctx->propq))
    return 0;
  ctx->flag_allow_md = 0;
  return init_mdctx(ctx->mdctx, ctx->md, params);
}

int ecdsa_digest_sign_init(void *vctx, const char *mdname, void *ec, const KRVN_PARAM params[]) {
  return ecdsa_digest_signverify_init(vctx, mdname, ec, params, kOpSignMessage);
}

int ecdsa_digest_verify_init(void *vctx, const char *mdname, void *ec, const KRVN_PARAM params[]) {
  return ecdsa_digest_signverify_init(vctx, mdname, ec, params, kOpVerifyMessage);
}

int ecdsa_sigalg_signverify_init(void *vctx, void *ec, const KRVN_PARAM params[], const char *mdname,
                                 int operation) {
  PROV_ECDSA_CTX *ctx = as_ctx(vctx);
  if (!ecdsa_signverify_init(ctx, ec, ecdsa_sigalg_set_ctx_params, params, operation) ||
      !ecdsa_setup_md(ctx, mdname, ctx->propq))
    return 0;
  ctx->flag_sigalg = 1;
  ctx->flag_allow_md = 0;
  return init_mdctx(ctx->mdctx, ctx->md, params);
}

int ecdsa_sign_raw(PROV_ECDSA_CTX *ctx, unsigned char *sig, size_t *siglen, size_t sigsize,
                   const unsigned char *tbs, size_t tbslen) {
  const int n = ECDSA_size(ctx->ec);
  if (n <= 0) return 0;
  if (sig == nullptr) {
    *siglen = static_cast<size_t>(n);
    return 1;
  }
  if (sigsize < static_cast<size_t>(n)) return 0;
  if (ctx->mdsize != 0 && tbslen != ctx->mdsize) return 0;
  // A digest longer than int is no digest: it would be cut short silently.
  if (tbslen > static_cast<size_t>(INT_MAX)) return 0;
  unsigned int len = 0;
  int ret;
  if (ctx->nonce_type != 0) {
    ret = krvn_ecdsa_deterministic_sign(tbs, static_cast<int>(tbslen), sig, &len, ctx->ec, ctx->nonce_type,
                                        ctx->mdname[0] != '\0' ? ctx->mdname : nullptr, ctx->libctx,
                                        ctx->propq);
  } else {
    ret = ECDSA_sign_ex(0, tbs, static_cast<int>(tbslen), sig, &len, nullptr, nullptr, ctx->ec);
  }
  if (ret <= 0) return 0;
  *siglen = len;
  return 1;
}

int ecdsa_verify_raw(PROV_ECDSA_CTX *ctx, const unsigned char *sig, size_t siglen, const unsigned char *tbs,
                     size_t tbslen) {
  if (ctx->mdsize != 0 && tbslen != ctx->mdsize) return 0;
  if (tbslen > static_cast<size_t>(INT_MAX) || siglen > static_cast<size_t>(INT_MAX)) return -1;
  return ECDSA_verify(0, tbs, static_cast<int>(tbslen), sig, static_cast<int>(siglen), ctx->ec);
}

int ecdsa_signverify_message_update(void *vctx, const unsigned char *data, size_t datalen) {
  PROV_ECDSA_CTX *ctx = as_ctx(vctx);
  if (ctx == nullptr || ctx->mdctx == nullptr) return 0;
  return EVP_DigestUpdate(ctx->mdctx, data, datalen);
}

int ecdsa_sign_message_final(void *vctx, unsigned char *sig, size_t *siglen, size_t sigsize) {
  PROV_ECDSA_CTX *ctx = as_ctx(vctx);
  if (!krvn_prov_is_running() || ctx == nullptr || ctx->ec == nullptr) return 0;
  if (sig == nullptr) return ecdsa_sign_raw(ctx, nullptr, siglen, 0, nullptr, 0);
  unsigned char digest[kMaxDigest];
  unsigned int dlen = 0;
  if (ctx->mdctx == nullptr || !EVP_DigestFinal_ex(ctx->mdctx, digest, &dlen)) return 0;
  return ecdsa_sign_raw(ctx, sig, siglen, sigsize, digest, dlen);
}

int ecdsa_verify_message_final(void *vctx) {
  PROV_ECDSA_CTX *ctx = as_ctx(vctx);
  if (!krvn_prov_is_running() || ctx == nullptr || ctx->ec == nullptr || ctx->mdctx == nullptr) return 0;
  unsigned char digest[kMaxDigest];
  unsigned int dlen = 0;
  if (!EVP_DigestFinal_ex(ctx->mdctx, digest, &dlen)) return 0;
  return ecdsa_verify_raw(ctx, ctx->sig, ctx->siglen, digest, dlen);
}

int ecdsa_sign(void *vctx, unsigned char *sig, size_t *siglen, size_t sigsize, const unsigned char *tbs,
               size_t tbslen) {
  PROV_ECDSA_CTX *ctx = as_ctx(vctx);
  if (!krvn_prov_is_running() || ctx == nullptr || ctx->ec == nullptr) return 0;
  if (ctx->operation == kOpSignMessage) {
    if (sig != nullptr && !ecdsa_signverify_message_update(ctx, tbs, tbslen)) return 0;
    return ecdsa_sign_message_final(ctx, sig, siglen, sigsize);
  }
  return ecdsa_sign_raw(ctx, sig, siglen, sigsize, tbs, tbslen);
}

int ecdsa_verify(void *vctx, const unsigned char *sig, size_t siglen, const unsigned char *tbs, size_t tbslen) {
  PROV_ECDSA_CTX *ctx = as_ctx(vctx);
  if (!krvn_prov_is_running() || ctx == nullptr || ctx->ec == nullptr) return 0;
  if (ctx->operation == kOpVerifyMessage) {
    KRVN_PARAM params[] = {signature_param(sig, siglen), KRVN_PARAM_construct_end()};
    if (!ecdsa_sigalg_set_ctx_params(ctx, params) || !ecdsa_signverify_message_update(ctx, tbs, tbslen))
      return 0;
    return ecdsa_verify_message_final(ctx);
  }
  return ecdsa_verify_raw(ctx, sig, siglen, tbs, tbslen);
}

void ecdsa_freectx(void *vctx) {
  PROV_ECDSA_CTX *ctx = as_ctx(vctx);
  if (ctx == nullptr) return;
  free_digest_parts(ctx);
  EC_KEY_free(ctx->ec);
  KRVN_free(ctx);
}

void *ecdsa_dupctx(void *vctx) {
  const PROV_ECDSA_CTX *src = as_ctx(vctx);
  if (!krvn_prov_is_running() || src == nullptr) return nullptr;
  auto *dst = static_cast<PROV_ECDSA_CTX *>(KRVN_malloc(sizeof(PROV_ECDSA_CTX)));
  if (dst == nullptr) return nullptr;
  *dst = *src;
  // Nothing the copy names is its own until it holds a reference or a copy.
  dst->ec = nullptr;
  bool ok = dup_digest_parts(dst, src);
  if (ok && src->ec != nullptr) {
    ok = EC_KEY_add_ref(src->ec) != 0;
    if (ok) dst->ec = src->ec;
  }
  if (!ok) {
    ecdsa_freectx(dst);
    return nullptr;
  }
  return dst;
}

int ecdsa_get_ctx_params(void *vctx, KRVN_PARAM params[]) {
  PROV_ECDSA_CTX *ctx = as_ctx(vctx);
  if (ctx == nullptr) return 0;
  KRVN_PARAM *p = KRVN_PARAM_locate(params, kAlgId);
  if (p != nullptr && !KRVN_PARAM_set_octet_string(p, ctx->aid_buf, ctx->aid_len))
    return 0;
  if ((p = KRVN_PARAM_locate(params, kDigestSize)) != nullptr && !KRVN_PARAM_set_size_t(p, ctx->mdsize)) return 0;
  if ((p = KRVN_PARAM_locate(params, kDigest)) != nullptr &&
      !KRVN_PARAM_set_utf8_string(p, ctx->md != nullptr ? EVP_MD_get0_name(ctx->md) : ctx->mdname))
    return 0;
  if ((p = KRVN_PARAM_locate(params, kNonceType)) != nullptr && !KRVN_PARAM_set_uint(p, ctx->nonce_type)) return 0;
  return 1;
}

constexpr KRVN_PARAM kGettable[] = {
    param_descr(kAlgId, KRVN_PARAM_OCTET_STRING, 0),
    param_descr(kDigestSize, KRVN_PARAM_UNSIGNED_INTEGER, sizeof(size_t)),
    param_descr(kDigest, KRVN_PARAM_UTF8_STRING, 0),
    param_descr(kNonceType, KRVN_PARAM_UNSIGNED_INTEGER, sizeof(unsigned int)),
    param_end(),
};

constexpr KRVN_PARAM kSettable[] = {
    param_descr(kDigest, KRVN_PARAM_UTF8_STRING, 0),
    param_descr(kDigestSize, KRVN_PARAM_UNSIGNED_INTEGER, sizeof(size_t)),
    param_descr(kProperties, KRVN_PARAM_UTF8_STRING, 0),
    param_descr(kKat, KRVN_PARAM_UNSIGNED_INTEGER, sizeof(unsigned int)),
    param_descr(kNonceType, KRVN_PARAM_UNSIGNED_INTEGER, sizeof(unsigned int)),
    param_end(),
};

constexpr KRVN_PARAM kSigalgSettable[] = {
    param_descr(kSignature, KRVN_PARAM_OCTET_STRING, 0),
    param_descr(kKat, KRVN_PARAM_UNSIGNED_INTEGER, sizeof(unsigned int)),
    param_descr(kNonceType, KRVN_PARAM_UNSIGNED_INTEGER, sizeof(unsigned int)),
    param_end(),
};

const KRVN_PARAM *ecdsa_gettable_ctx_params(void *, void *) { return kGettable; }
const KRVN_PARAM *ecdsa_settable_ctx_params(void *, void *) { return kSettable; }

const KRVN_PARAM *ecdsa_sigalg_settable_ctx_params(void *vctx, void *) {
  const PROV_ECDSA_CTX *ctx = as_ctx(vctx);
  return ctx != nullptr && ctx->operation == kOpVerifyMessage ? kSigalgSettable : nullptr;
}

using EcdsaMdParams = MdParams<PROV_ECDSA_CTX>;

template <const char *Md>
using EcdsaInits = SigalgInits<ecdsa_sigalg_signverify_init, Md>;

constexpr char kKeyType[] = "EC";

using EcdsaComposable = Composable<PROV_ECDSA_CTX, ecdsa_signverify_message_update, ecdsa_sign_message_final,
                                   ecdsa_verify_message_final, ecdsa_sigalg_set_ctx_params>;

}  // namespace

extern "C" {

const KRVN_DISPATCH krvn_ecdsa_signature_functions[] = {
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_NEWCTX, ecdsa_newctx),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_SIGN_INIT, ecdsa_sign_init),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_SIGN, ecdsa_sign),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_VERIFY_INIT, ecdsa_verify_init),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_VERIFY, ecdsa_verify),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_DIGEST_SIGN_INIT, ecdsa_digest_sign_init),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_DIGEST_SIGN_UPDATE, EcdsaComposable::update),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_DIGEST_SIGN_FINAL, EcdsaComposable::sign_final),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_DIGEST_VERIFY_INIT, ecdsa_digest_verify_init),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_DIGEST_VERIFY_UPDATE, EcdsaComposable::update),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_DIGEST_VERIFY_FINAL, EcdsaComposable::verify_final),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_FREECTX, ecdsa_freectx),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_DUPCTX, ecdsa_dupctx),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_GET_CTX_PARAMS, ecdsa_get_ctx_params),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_GETTABLE_CTX_PARAMS, ecdsa_gettable_ctx_params),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_SET_CTX_PARAMS, ecdsa_set_ctx_params),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_SETTABLE_CTX_PARAMS, ecdsa_settable_ctx_params),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_GET_CTX_MD_PARAMS, EcdsaMdParams::get),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_GETTABLE_CTX_MD_PARAMS, EcdsaMdParams::gettable),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_SET_CTX_MD_PARAMS, EcdsaMdParams::set),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_SETTABLE_CTX_MD_PARAMS, EcdsaMdParams::settable),
    {0, nullptr},
};

// A fixed-digest row's table: its own inits, everything else shared.
#define ECDSA_SIGALG_TABLE(name, md)                                                                 \
  const KRVN_DISPATCH name[] = {                                                                     \
  KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_NEWCTX, ecdsa_newctx),                                     \
  KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_SIGN_INIT, EcdsaInits<md>::sign_init),                     \
  KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_SIGN, ecdsa_sign),                                         \
  KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_VERIFY_INIT, EcdsaInits<md>::verify_init),                 \
  KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_VERIFY, ecdsa_verify),                                     \
  KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_FREECTX, ecdsa_freectx),                                   \
  KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_DUPCTX, ecdsa_dupctx),                                     \
  KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_GET_CTX_PARAMS, ecdsa_get_ctx_params),                     \
  KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_GETTABLE_CTX_PARAMS, ecdsa_gettable_ctx_params),           \
  KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_SET_CTX_PARAMS, ecdsa_sigalg_set_ctx_params),              \
  KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_SETTABLE_CTX_PARAMS, ecdsa_sigalg_settable_ctx_params),    \
  KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_QUERY_KEY_TYPES, query_key_types<kKeyType>),               \
  KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_SIGN_MESSAGE_INIT, EcdsaInits<md>::sign_message_init),     \
  KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_SIGN_MESSAGE_UPDATE, ecdsa_signverify_message_update),     \
  KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_SIGN_MESSAGE_FINAL, ecdsa_sign_message_final),             \
  KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_VERIFY_MESSAGE_INIT, EcdsaInits<md>::verify_message_init), \
  KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_VERIFY_MESSAGE_UPDATE, ecdsa_signverify_message_update),   \
  KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_VERIFY_MESSAGE_FINAL, ecdsa_verify_message_final),         \
  {0, nullptr},                                                                                      \
  }

ECDSA_SIGALG_TABLE(krvn_ecdsa_sha1_signature_functions, kSha1);
ECDSA_SIGALG_TABLE(krvn_ecdsa_sha224_signature_functions, kSha224);
ECDSA_SIGALG_TABLE(krvn_ecdsa_sha256_signature_functions, kSha256);
ECDSA_SIGALG_TABLE(krvn_ecdsa_sha384_signature_functions, kSha384);
ECDSA_SIGALG_TABLE(krvn_ecdsa_sha512_signature_functions, kSha512);
ECDSA_SIGALG_TABLE(krvn_ecdsa_sha3_224_signature_functions, kSha3_224);
ECDSA_SIGALG_TABLE(krvn_ecdsa_sha3_256_signature_functions, kSha3_256);
ECDSA_SIGALG_TABLE(krvn_ecdsa_sha3_384_signature_functions, kSha3_384);
ECDSA_SIGALG_TABLE(krvn_ecdsa_sha3_512_signature_functions, kSha3_512);

}  // extern "C"
