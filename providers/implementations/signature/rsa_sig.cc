// RSA signatures of the default provider: the composable algorithm, which
// signs a digest the caller made or hashes the message itself, and the rows
// that fix their digest with PKCS #1 v1.5 padding. The paddings, DigestInfo
// and the private-key operation are the RSA module's; this file chooses
// among them, keeps the order of calls and holds an RSA-PSS key to its
// restrictions.
#include <climits>
#include <cstdlib>
#include <cstring>

#include "include/internal/dispatch_fn.h"
#include "include/internal/err.h"
#include "include/internal/rsa.h"
#include "include/internal/rsa_padding.h"
#include "include/internal/wpacket.h"
#include "include/korvane/bio.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/params.h"
#include "include/korvane/proverr.h"
#include "include/korvane/rsa.h"
#include "providers/common/der/der_sig_algid.h"
#include "providers/common/digest_to_nid.h"
#include "providers/common/named_values.h"
#include "providers/common/param_descr.h"
#include "providers/common/provider_ctx.h"
#include "providers/common/securitycheck.h"
#include "providers/implementations/signature/digest_sig_parts.h"
#include "providers/implementations/signature/sig_common.h"
#include "providers/implementations/signature/signatures.h"

namespace {

using krvn::prov::param_descr;
using krvn::prov::param_end;
using namespace krvn::prov::sig;

constexpr char kPadMode[] = "pad-mode";
constexpr char kMgf1Digest[] = "mgf1-digest";
constexpr char kMgf1Properties[] = "mgf1-properties";
constexpr char kSaltlen[] = "saltlen";

// An identifier of any RSA signature fits, PSS parameters and all.
constexpr size_t kRsaAlgIdBuffer = 128;
constexpr int kNoMinSaltlen = -1;

// The functions the records of shared steps are made against.
constexpr char kSignverifyInit[] = "rsa_signverify_init";
constexpr char kSetCtxParams[] = "rsa_set_ctx_params";
constexpr char kGetCtxParams[] = "rsa_get_ctx_params";
constexpr char kSignDirectly[] = "rsa_sign_directly";
constexpr char kVerifyRecover[] = "rsa_verify_recover";

struct PROV_RSA_SIG_CTX {
  KRVN_LIB_CTX *libctx;
  char *propq;
  RSA *rsa;
  int operation;
  unsigned int flag_sigalg : 1;
  // Set: the digest may still be changed; clear while a message is hashed.
  unsigned int flag_allow_md : 1;
  unsigned int mgf1_md_set : 1;
  // What the next call may be: updates, a final, a one-shot operation.
  unsigned int flag_allow_update : 1;
  unsigned int flag_allow_final : 1;
  unsigned int flag_allow_oneshot : 1;
  EVP_MD *md;
  EVP_MD_CTX *mdctx;
  int mdnid;
  char mdname[kDigestNameBuffer];
  int pad_mode;
  EVP_MD *mgf1_md;
  int mgf1_mdnid;
  char mgf1_mdname[kDigestNameBuffer];
  int saltlen;
  // The salt length an RSA-PSS key's restrictions name; -1 without any.
  int min_saltlen;
  unsigned char *sig;
  size_t siglen;
  // A work buffer of the modulus size, made on first use and wiped before
  // it is freed.
  unsigned char *tbuf;
};

PROV_RSA_SIG_CTX *as_ctx(void *vctx) { return static_cast<PROV_RSA_SIG_CTX *>(vctx); }

// A setting's value and the word that names it.
using krvn::prov::NamedValue;

constexpr NamedValue kPadNames[] = {
    {RSA_PKCS1_PADDING, "pkcs1"},
    {RSA_NO_PADDING, "none"},
    {RSA_X931_PADDING, "x931"},
    {RSA_PKCS1_PSS_PADDING, "pss"},
};

constexpr NamedValue kSaltNames[] = {
    {RSA_PSS_SALTLEN_DIGEST, "digest"},
    {RSA_PSS_SALTLEN_MAX, "max"},
    {RSA_PSS_SALTLEN_AUTO, "auto"},
    {RSA_PSS_SALTLEN_AUTO_DIGEST_MAX, "auto-digestmax"},
};

bool is_pss_key(RSA *rsa) {
  return rsa != nullptr && RSA_test_flag_bits(rsa, RSA_FLAG_TYPE_MASK) == RSA_FLAG_TYPE_RSASSAPSS;
}
bool pss_restricted(const PROV_RSA_SIG_CTX *ctx) { return ctx->min_saltlen != kNoMinSaltlen; }

size_t modulus_size(const PROV_RSA_SIG_CTX *ctx) {
  if (ctx->rsa == nullptr) return 0;
  const int n = RSA_modulus_bytes(ctx->rsa);
  return n > 0 ? static_cast<size_t>(n) : 0;
}

// 0 when there is no digest or it has no size.
size_t md_size(const PROV_RSA_SIG_CTX *ctx) {
  if (ctx->md == nullptr) return 0;
  const int size = EVP_MD_get_size(ctx->md);
  return size > 0 ? static_cast<size_t>(size) : 0;
}

// Made at the modulus size the first time an operation of func needs it.
int setup_tbuf(PROV_RSA_SIG_CTX *ctx, const char *func) {
  if (ctx->tbuf != nullptr) return 1;
  const size_t k = modulus_size(ctx);
  if (k == 0 || (ctx->tbuf = static_cast<unsigned char *>(KRVN_malloc(k))) == nullptr) {
    KRVN_RAISE_FOR(func, ERR_LIB_PROV, ERR_R_PROV_LIB);
    return 0;
  }
  return 1;
}

void clear_tbuf(PROV_RSA_SIG_CTX *ctx) {
  if (ctx->tbuf != nullptr) KORVANE_cleanse(ctx->tbuf, modulus_size(ctx));
}

void free_tbuf(PROV_RSA_SIG_CTX *ctx) {
  KRVN_clear_free(ctx->tbuf, modulus_size(ctx));
  ctx->tbuf = nullptr;
}

void *rsa_newctx(void *provctx, const char *propq) {
  if (!krvn_prov_is_running()) return nullptr;
  auto *ctx = alloc_ctx<PROV_RSA_SIG_CTX>(provctx, propq);
  if (ctx == nullptr) return nullptr;
  ctx->flag_allow_md = 1;
  ctx->saltlen = RSA_PSS_SALTLEN_AUTO_DIGEST_MAX;
  ctx->min_saltlen = kNoMinSaltlen;
  return ctx;
}

int rsa_check_padding(const PROV_RSA_SIG_CTX *ctx, const char *mdname, const char *mgf1_mdname, int mdnid) {
  switch (ctx->pad_mode) {
    case RSA_NO_PADDING:
      if (mdname != nullptr || mdnid != 0) {
        ERR_raise(ERR_LIB_PROV, PROV_R_INVALID_PADDING_MODE);
        return 0;
      }
      break;
    case RSA_X931_PADDING:
      if (RSA_X931_hash_id(mdnid) == -1) {
        ERR_raise(ERR_LIB_PROV, PROV_R_INVALID_X931_DIGEST);
        return 0;
      }
      break;
    case RSA_PKCS1_PSS_PADDING:
      if (pss_restricted(ctx) && ((mdname != nullptr && !EVP_MD_is_a(ctx->md, mdname)) ||
                                  (mgf1_mdname != nullptr && !EVP_MD_is_a(ctx->mgf1_md, mgf1_mdname)))) {
        ERR_raise(ERR_LIB_PROV, PROV_R_DIGEST_NOT_ALLOWED);
        return 0;
      }
      break;
    default:
      break;
  }
  return 1;
}

// A digest an RSA signature may name, fetched and held to the padding: as
// the message's digest, which may not be of extendable output, or (mgf1)
// as the mask's. Null with the reason, recorded against func; len is the
// name's length, which fits a name buffer.
EVP_MD *fetch_sign_md(PROV_RSA_SIG_CTX *ctx, const char *mdname, const char *mdprops, bool mgf1, int *mdnid,
                      size_t *len, const char *func) {
  EVP_MD *md = EVP_MD_fetch(ctx->libctx, mdname, mdprops != nullptr ? mdprops : ctx->propq);
  if (md == nullptr) {
    KRVN_RAISE_DATA_FOR(func, ERR_LIB_PROV, PROV_R_INVALID_DIGEST, "%s could not be fetched", mdname);
    return nullptr;
  }
  *mdnid = krvn_digest_rsa_sign_get_md_nid(md);
  *len = strlen(mdname);
  if (*mdnid <= 0) {
    KRVN_RAISE_DATA_FOR(func, ERR_LIB_PROV, PROV_R_DIGEST_NOT_ALLOWED, "digest=%s", mdname);
  } else if (!mgf1 && (EVP_MD_get_flags(md) & EVP_MD_FLAG_XOF) != 0) {
    KRVN_RAISE_FOR(func, ERR_LIB_PROV, PROV_R_XOF_DIGESTS_NOT_ALLOWED);
  } else if (rsa_check_padding(ctx, mgf1 ? nullptr : mdname, mgf1 ? mdname : nullptr, *mdnid)) {
    // A refusal of the padding check is recorded there.
    if (*len < kDigestNameBuffer) return md;
    KRVN_RAISE_DATA_FOR(func, ERR_LIB_PROV, PROV_R_INVALID_DIGEST, "%s exceeds name buffer length", mdname);
  }
  EVP_MD_free(md);
  return nullptr;
}

int rsa_setup_md(PROV_RSA_SIG_CTX *ctx, const char *mdname, const char *mdprops) {
  if (mdname == nullptr) return 1;
  int mdnid = 0;
  size_t len = 0;
  EVP_MD *md = fetch_sign_md(ctx, mdname, mdprops, false, &mdnid, &len, __func__);
  if (md == nullptr) return 0;
  if (!ctx->flag_allow_md) return keep_md(ctx, md, mdname, __func__);
  if (!ctx->mgf1_md_set) {
    if (!EVP_MD_up_ref(md)) {
      EVP_MD_free(md);
      return 0;
    }
    EVP_MD_free(ctx->mgf1_md);
    ctx->mgf1_md = md;
    ctx->mgf1_mdnid = mdnid;
    memcpy(ctx->mgf1_mdname, mdname, len + 1);
  }
  replace_md(ctx, md);
  ctx->mdnid = mdnid;
  memcpy(ctx->mdname, mdname, len + 1);
  return 1;
}

// The mask's digest follows no message, so it may change at any time.
int rsa_setup_mgf1_md(PROV_RSA_SIG_CTX *ctx, const char *mdname, const char *mdprops) {
  int mdnid = 0;
  size_t len = 0;
  EVP_MD *md = fetch_sign_md(ctx, mdname, mdprops, true, &mdnid, &len, __func__);
  if (md == nullptr) return 0;
  memcpy(ctx->mgf1_mdname, mdname, len + 1);
  EVP_MD_free(ctx->mgf1_md);
  ctx->mgf1_md = md;
  ctx->mgf1_mdnid = mdnid;
  ctx->mgf1_md_set = 1;
  return 1;
}

// The key's salt length must leave room for the digest in the modulus.
int rsa_check_parameters(PROV_RSA_SIG_CTX *ctx, int min_saltlen) {
  int max_saltlen = RSA_modulus_bytes(ctx->rsa) - EVP_MD_get_size(ctx->md);
  if ((RSA_modulus_bits(ctx->rsa) & 0x7) == 1) max_saltlen--;
  if (min_saltlen < 0 || min_saltlen > max_saltlen) {
    ERR_raise(ERR_LIB_PROV, PROV_R_INVALID_SALT_LENGTH);
    return 0;
  }
  ctx->min_saltlen = min_saltlen;
  return 1;
}

// An RSA-PSS key's restrictions become the context's digests and salt
// length; its minimum salt length holds from then on.
int rsa_apply_pss_restrictions(PROV_RSA_SIG_CTX *ctx) {
  const RSA_PSS_RESTRICTIONS *pss = krvn_rsa_pss_params_30(ctx->rsa);
  if (krvn_rsa_pss_params_30_is_default(pss)) return 1;
  const char *mdname = krvn_rsa_oaeppss_nid_to_digest_name(krvn_rsa_pss_params_30_digest_nid(pss));
  const char *mgf1_mdname = krvn_rsa_oaeppss_nid_to_digest_name(krvn_rsa_pss_params_30_mgf1_digest_nid(pss));
  const int min_saltlen = krvn_rsa_pss_params_30_salt_length(pss);
  if (mdname == nullptr) {
    KRVN_RAISE_DATA_FOR(kSignverifyInit, ERR_LIB_PROV, PROV_R_INVALID_DIGEST, "PSS restrictions lack hash algorithm");
    return 0;
  }
  if (mgf1_mdname == nullptr) {
    KRVN_RAISE_DATA_FOR(kSignverifyInit, ERR_LIB_PROV, PROV_R_INVALID_DIGEST,
                        "PSS restrictions lack MGF1 hash algorithm");
    return 0;
  }
  if (KORVANE_strlcpy(ctx->mdname, mdname, sizeof ctx->mdname) >= sizeof ctx->mdname) {
    KRVN_RAISE_DATA_FOR(kSignverifyInit, ERR_LIB_PROV, PROV_R_INVALID_DIGEST, "hash algorithm name too long");
    return 0;
  }
  if (KORVANE_strlcpy(ctx->mgf1_mdname, mgf1_mdname, sizeof ctx->mgf1_mdname) >= sizeof ctx->mgf1_mdname) {
    KRVN_RAISE_DATA_FOR(kSignverifyInit, ERR_LIB_PROV, PROV_R_INVALID_DIGEST, "MGF1 hash algorithm name too long");
    return 0;
  }
  ctx->saltlen = min_saltlen;
  return rsa_setup_mgf1_md(ctx, mgf1_mdname, ctx->propq) && rsa_setup_md(ctx, mdname, ctx->propq) &&
         rsa_check_parameters(ctx, min_saltlen);
}

int rsa_signverify_init(PROV_RSA_SIG_CTX *ctx, void *vrsa, int (*set)(void *, const KRVN_PARAM[]),
                        const KRVN_PARAM params[], int operation) {
  if (!krvn_prov_is_running() || ctx == nullptr) return 0;
  auto *rsa = static_cast<RSA *>(vrsa);
  if (rsa == nullptr && ctx->rsa == nullptr) {
    ERR_raise(ERR_LIB_PROV, PROV_R_NO_KEY_SET);
    return 0;
  }
  // The key the operation will run on is checked, given now or kept.
  int protect = 0;
  if (!krvn_rsa_key_op_get_protect(rsa != nullptr ? rsa : ctx->rsa, operation, &protect)) return 0;
  if (rsa != nullptr) {
    if (!RSA_add_ref(rsa)) return 0;
    // A work buffer sized for the old key would not fit the new one.
    free_tbuf(ctx);
    RSA_free(ctx->rsa);
    ctx->rsa = rsa;
  }
  ctx->operation = operation;
  ctx->flag_allow_update = 1;
  ctx->flag_allow_final = 1;
  ctx->flag_allow_oneshot = 1;
  ctx->saltlen = RSA_PSS_SALTLEN_AUTO_DIGEST_MAX;
  ctx->min_saltlen = kNoMinSaltlen;
  switch (RSA_test_flag_bits(ctx->rsa, RSA_FLAG_TYPE_MASK)) {
    case RSA_FLAG_TYPE_RSA:
      ctx->pad_mode = RSA_PKCS1_PADDING;
      break;
    case RSA_FLAG_TYPE_RSASSAPSS:
      ctx->pad_mode = RSA_PKCS1_PSS_PADDING;
      if (!rsa_apply_pss_restrictions(ctx)) return 0;
      break;
    default:
      ERR_raise(ERR_LIB_PROV, PROV_R_OPERATION_NOT_SUPPORTED_FOR_THIS_KEYTYPE);
      return 0;
  }
  return set(ctx, params);
}

// The text of a salt length: a word, or a decimal number and nothing else.
bool parse_saltlen(const char *text, int *saltlen) {
  if (const NamedValue *word = krvn::prov::find_named(kSaltNames, text)) {
    *saltlen = word->value;
    return true;
  }
  // Read wider than int on every word size, so an overflow is seen.
  char *end = nullptr;
  const long long v = strtoll(text, &end, 10);
  if (end == text || *end != '\0' || v < INT_MIN || v > INT_MAX) return false;
  *saltlen = static_cast<int>(v);
  return true;
}

// "pad-mode": the pending padding, checked against the key and the
// operation.
int read_pad_mode(const PROV_RSA_SIG_CTX *ctx, const KRVN_PARAM *p, int *pad_mode) {
  switch (p->data_type) {
    case KRVN_PARAM_INTEGER:
      if (!KRVN_PARAM_get_int(p, pad_mode)) return 0;
      break;
    case KRVN_PARAM_UTF8_STRING: {
      const char *name = nullptr;
      if (!KRVN_PARAM_get_utf8_string_ptr(p, &name)) return 0;
      const NamedValue *found = krvn::prov::find_named(kPadNames, name);
      // An unknown name changes nothing and says so: keeping the old
      // padding would sign with one the caller did not ask for.
      if (found == nullptr) {
        KRVN_RAISE_FOR(kSetCtxParams, ERR_LIB_PROV, PROV_R_ILLEGAL_OR_UNSUPPORTED_PADDING_MODE);
        return 0;
      }
      *pad_mode = found->value;
      break;
    }
    default:
      return 0;
  }
  const bool pss_key = is_pss_key(ctx->rsa);
  switch (*pad_mode) {
    case RSA_PKCS1_PADDING:
      if (!pss_key) return 1;
      KRVN_RAISE_DATA_FOR(kSetCtxParams, ERR_LIB_PROV, PROV_R_ILLEGAL_OR_UNSUPPORTED_PADDING_MODE,
                          "PKCS#1 padding not allowed with RSA-PSS");
      return 0;
    case RSA_NO_PADDING:
      if (!pss_key) return 1;
      KRVN_RAISE_DATA_FOR(kSetCtxParams, ERR_LIB_PROV, PROV_R_ILLEGAL_OR_UNSUPPORTED_PADDING_MODE,
                          "No padding not allowed with RSA-PSS");
      return 0;
    case RSA_X931_PADDING:
      if (!pss_key) return 1;
      KRVN_RAISE_DATA_FOR(kSetCtxParams, ERR_LIB_PROV, PROV_R_ILLEGAL_OR_UNSUPPORTED_PADDING_MODE,
                          "X.931 padding not allowed with RSA-PSS");
      return 0;
    case RSA_PKCS1_OAEP_PADDING:
      KRVN_RAISE_DATA_FOR(kSetCtxParams, ERR_LIB_PROV, PROV_R_ILLEGAL_OR_UNSUPPORTED_PADDING_MODE,
                          "OAEP padding not allowed for signing / verifying");
      return 0;
    case RSA_PKCS1_PSS_PADDING:
      switch (ctx->operation) {
        case kOpSign:
        case kOpVerify:
        case kOpSignMessage:
        case kOpVerifyMessage:
          return 1;
        default:
          KRVN_RAISE_DATA_FOR(kSetCtxParams, ERR_LIB_PROV, PROV_R_ILLEGAL_OR_UNSUPPORTED_PADDING_MODE,
                              "PSS padding only allowed for sign and verify operations");
          return 0;
      }
    default:
      KRVN_RAISE_FOR(kSetCtxParams, ERR_LIB_PROV, PROV_R_ILLEGAL_OR_UNSUPPORTED_PADDING_MODE);
      return 0;
  }
}

// "saltlen": only under PSS padding, and within the key's restrictions.
int read_saltlen(const PROV_RSA_SIG_CTX *ctx, const KRVN_PARAM *p, int pad_mode, int *saltlen) {
  if (pad_mode != RSA_PKCS1_PSS_PADDING) {
    KRVN_RAISE_DATA_FOR(kSetCtxParams, ERR_LIB_PROV, PROV_R_NOT_SUPPORTED,
                        "PSS saltlen can only be specified if PSS padding has been specified first");
    return 0;
  }
  switch (p->data_type) {
    case KRVN_PARAM_INTEGER:
      if (!KRVN_PARAM_get_int(p, saltlen)) return 0;
      break;
    case KRVN_PARAM_UTF8_STRING: {
      const char *text = nullptr;
      if (!KRVN_PARAM_get_utf8_string_ptr(p, &text)) return 0;
      // Text that is no number is refused rather than read as salt length 0.
      if (!parse_saltlen(text, saltlen)) {
        KRVN_RAISE_FOR(kSetCtxParams, ERR_LIB_PROV, PROV_R_INVALID_SALT_LENGTH);
        return 0;
      }
      break;
    }
    default:
      return 0;
  }
  if (*saltlen < RSA_PSS_SALTLEN_AUTO_DIGEST_MAX) {
    KRVN_RAISE_FOR(kSetCtxParams, ERR_LIB_PROV, PROV_R_INVALID_SALT_LENGTH);
    return 0;
  }
  if (!pss_restricted(ctx)) return 1;
  switch (*saltlen) {
    case RSA_PSS_SALTLEN_AUTO:
    case RSA_PSS_SALTLEN_AUTO_DIGEST_MAX:
      if (ctx->operation == kOpVerify || ctx->operation == kOpVerifyMessage) return 1;
      KRVN_RAISE_DATA_FOR(kSetCtxParams, ERR_LIB_PROV, PROV_R_INVALID_SALT_LENGTH,
                          "Cannot use autodetected salt length");
      return 0;
    case RSA_PSS_SALTLEN_DIGEST: {
      const int size = EVP_MD_get_size(ctx->md);
      if (size >= ctx->min_saltlen) return 1;
      KRVN_RAISE_DATA_FOR(kSetCtxParams, ERR_LIB_PROV, PROV_R_PSS_SALTLEN_TOO_SMALL,
                          "Should be more than %d, but would be set to match digest size (%d)", ctx->min_saltlen, size);
      return 0;
    }
    case RSA_PSS_SALTLEN_MAX:
      return 1;
    default:
      if (*saltlen >= ctx->min_saltlen) return 1;
      KRVN_RAISE_DATA_FOR(kSetCtxParams, ERR_LIB_PROV, PROV_R_PSS_SALTLEN_TOO_SMALL,
                          "Should be more than %d, but would be set to %d", ctx->min_saltlen, *saltlen);
      return 0;
  }
}

// A name parameter read in place, with its optional property query.
int read_name(const KRVN_PARAM params[], const char *key, const char *props_key, const char **name,
              const char **props) {
  const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, key);
  if (p == nullptr) return 1;
  if (!KRVN_PARAM_get_utf8_string_ptr(p, name)) return 0;
  if (strlen(*name) >= kDigestNameBuffer) {
    KRVN_RAISE_DATA_FOR(kSetCtxParams, ERR_LIB_PROV, PROV_R_INVALID_DIGEST, "%s exceeds name buffer length", *name);
    return 0;
  }
  const KRVN_PARAM *pp = KRVN_PARAM_locate_const(params, props_key);
  return pp == nullptr || (KRVN_PARAM_get_utf8_string_ptr(pp, props) && strlen(*props) <= kPropertiesMax);
}

int rsa_set_ctx_params(void *vctx, const KRVN_PARAM params[]) {
  PROV_RSA_SIG_CTX *ctx = as_ctx(vctx);
  if (ctx == nullptr) return 0;
  if (params == nullptr) return 1;
  int pad_mode = ctx->pad_mode;
  int saltlen = ctx->saltlen;
  const char *mdname = nullptr, *mdprops = nullptr;
  const char *mgf1_mdname = nullptr, *mgf1_mdprops = nullptr;
  if (!read_name(params, kParamDigest, kParamProperties, &mdname, &mdprops)) return 0;
  const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, kPadMode);
  if (p != nullptr && !read_pad_mode(ctx, p, &pad_mode)) return 0;
  if ((p = KRVN_PARAM_locate_const(params, kSaltlen)) != nullptr && !read_saltlen(ctx, p, pad_mode, &saltlen))
    return 0;
  if (KRVN_PARAM_locate_const(params, kMgf1Digest) != nullptr) {
    if (pad_mode != RSA_PKCS1_PSS_PADDING) {
      ERR_raise(ERR_LIB_PROV, PROV_R_INVALID_MGF1_MD);
      return 0;
    }
    if (!read_name(params, kMgf1Digest, kMgf1Properties, &mgf1_mdname, &mgf1_mdprops)) return 0;
  }
  // The digest setups check against the new padding; when they refuse, the
  // context keeps the padding and salt length it had.
  const int old_pad_mode = ctx->pad_mode;
  const int old_saltlen = ctx->saltlen;
  ctx->pad_mode = pad_mode;
  ctx->saltlen = saltlen;
  if (ctx->md == nullptr && mdname == nullptr && pad_mode == RSA_PKCS1_PSS_PADDING) mdname = "SHA1";
  bool ok = mgf1_mdname == nullptr ||
            rsa_setup_mgf1_md(ctx, mgf1_mdname, mgf1_mdprops != nullptr ? mgf1_mdprops : ctx->propq);
  if (ok)
    ok = mdname != nullptr ? rsa_setup_md(ctx, mdname, mdprops != nullptr ? mdprops : ctx->propq)
                           : rsa_check_padding(ctx, nullptr, nullptr, ctx->mdnid);
  if (!ok) {
    ctx->pad_mode = old_pad_mode;
    ctx->saltlen = old_saltlen;
    return 0;
  }
  return 1;
}

// The salt length a PSS identifier names: the special values resolved
// against the key and the digest.
int rsa_pss_compute_saltlen(const PROV_RSA_SIG_CTX *ctx) {
  int saltlen = ctx->saltlen;
  const int mdsize = static_cast<int>(md_size(ctx));
  if (saltlen == RSA_PSS_SALTLEN_DIGEST) {
    if (mdsize <= 0) {
      ERR_raise(ERR_LIB_PROV, PROV_R_INVALID_DIGEST);
      return -1;
    }
    saltlen = mdsize;
  } else if (saltlen == RSA_PSS_SALTLEN_MAX || saltlen == RSA_PSS_SALTLEN_AUTO ||
             saltlen == RSA_PSS_SALTLEN_AUTO_DIGEST_MAX) {
    if (mdsize <= 0) {
      ERR_raise(ERR_LIB_PROV, PROV_R_INVALID_DIGEST);
      return -1;
    }
    const int k = RSA_modulus_bytes(ctx->rsa);
    if (k < 3 || k - 2 < mdsize) {
      ERR_raise(ERR_LIB_PROV, PROV_R_INVALID_KEY);
      return -1;
    }
    int largest = k - mdsize - 2;
    if ((RSA_modulus_bits(ctx->rsa) & 0x7) == 1) largest--;
    saltlen = saltlen == RSA_PSS_SALTLEN_AUTO_DIGEST_MAX && mdsize < largest ? mdsize : largest;
  }
  if (saltlen < 0) {
    ERR_raise(ERR_LIB_PROV, ERR_R_INTERNAL_ERROR);
    return -1;
  }
  if (saltlen < ctx->min_saltlen) {
    ERR_raise_data(ERR_LIB_PROV, PROV_R_PSS_SALTLEN_TOO_SMALL, "minimum salt length: %d, actual salt length: %d",
                   ctx->min_saltlen, saltlen);
    return -1;
  }
  return saltlen;
}

// The identifier of the padding in use, into the end-first writer.
int rsa_generate_signature_aid(const PROV_RSA_SIG_CTX *ctx, WPACKET *pkt) {
  switch (ctx->pad_mode) {
    case RSA_PKCS1_PADDING: {
      const int ret = krvn_DER_w_algorithmIdentifier_MDWithRSAEncryption(pkt, -1, ctx->mdnid);
      if (ret > 0) return 1;
      if (ret == -1)
        ERR_raise_data(ERR_LIB_PROV, ERR_R_UNSUPPORTED, "Algorithm ID generation - md NID: %d", ctx->mdnid);
      else
        ERR_raise(ERR_LIB_PROV, ERR_R_INTERNAL_ERROR);
      return 0;
    }
    case RSA_PKCS1_PSS_PADDING: {
      const int saltlen = rsa_pss_compute_saltlen(ctx);
      if (saltlen < 0) return 0;
      RSA_PSS_RESTRICTIONS pss{};
      if (!krvn_rsa_pss_params_30_set_defaults(&pss) || !krvn_rsa_pss_params_30_set_digest_nid(&pss, ctx->mdnid) ||
          !krvn_rsa_pss_params_30_set_mgf1_digest_nid(&pss, ctx->mgf1_mdnid) ||
          !krvn_rsa_pss_params_30_set_salt_length(&pss, saltlen) ||
          !krvn_DER_w_algorithmIdentifier_RSA_PSS(pkt, -1, RSA_FLAG_TYPE_RSASSAPSS, &pss)) {
        ERR_raise(ERR_LIB_PROV, ERR_R_INTERNAL_ERROR);
        return 0;
      }
      return 1;
    }
    default:
      ERR_raise_data(ERR_LIB_PROV, ERR_R_UNSUPPORTED, "Algorithm ID generation - pad mode: %d", ctx->pad_mode);
      return 0;
  }
}

int get_algorithm_id(const PROV_RSA_SIG_CTX *ctx, KRVN_PARAM *p) {
  unsigned char buf[kRsaAlgIdBuffer];
  WPACKET pkt;
  if (!wpacket_init_der(&pkt, buf, sizeof buf)) {
    KRVN_RAISE_FOR(kGetCtxParams, ERR_LIB_PROV, ERR_R_CRYPTO_LIB);
    return 0;
  }
  size_t len = 0;
  const int ok = rsa_generate_signature_aid(ctx, &pkt) && wpacket_finish(&pkt) &&
                 wpacket_get_total_written(&pkt, &len) && KRVN_PARAM_set_octet_string(p, wpacket_get_curr(&pkt), len);
  wpacket_cleanup(&pkt);
  return ok;
}

int get_saltlen(const PROV_RSA_SIG_CTX *ctx, KRVN_PARAM *p) {
  if (p->data_type == KRVN_PARAM_INTEGER) return KRVN_PARAM_set_int(p, ctx->saltlen);
  if (p->data_type != KRVN_PARAM_UTF8_STRING) return 1;
  if (const char *word = krvn::prov::name_of(kSaltNames, ctx->saltlen)) return KRVN_PARAM_set_utf8_string(p, word);
  const int len = BIO_snprintf(static_cast<char *>(p->data), p->data_size, "%d", ctx->saltlen);
  if (len <= 0) return 0;
  p->return_size = static_cast<size_t>(len);
  return 1;
}

int rsa_get_ctx_params(void *vctx, KRVN_PARAM params[]) {
  PROV_RSA_SIG_CTX *ctx = as_ctx(vctx);
  if (ctx == nullptr) return 0;
  KRVN_PARAM *p = KRVN_PARAM_locate(params, kParamAlgId);
  if (p != nullptr && !get_algorithm_id(ctx, p)) return 0;
  if ((p = KRVN_PARAM_locate(params, kPadMode)) != nullptr) {
    const int answered = krvn::prov::answer_named(p, ctx->pad_mode, kPadNames);
    if (answered < 0)
      ERR_raise(ERR_LIB_PROV, ERR_R_INTERNAL_ERROR);
    else if (answered == 0)
      return 0;
  }
  if ((p = KRVN_PARAM_locate(params, kParamDigest)) != nullptr && !KRVN_PARAM_set_utf8_string(p, ctx->mdname)) return 0;
  if ((p = KRVN_PARAM_locate(params, kMgf1Digest)) != nullptr && !KRVN_PARAM_set_utf8_string(p, ctx->mgf1_mdname))
    return 0;
  if ((p = KRVN_PARAM_locate(params, kSaltlen)) != nullptr && !get_saltlen(ctx, p)) return 0;
  return 1;
}

// Refusals record their own reason; a failed RSA operation is left to the
// caller to record.
constexpr int kRefused = -1;

// PKCS #1 v1.5, X9.31 or PSS over a digest of the context's digest: the
// signature's length, 0 for a failed RSA operation, or kRefused.
int sign_digest(PROV_RSA_SIG_CTX *ctx, unsigned char *sig, const unsigned char *tbs, size_t tbslen, size_t k) {
  unsigned int sltmp = 0;
  if (EVP_MD_is_a(ctx->md, "MDC2")) {
    if (ctx->pad_mode != RSA_PKCS1_PADDING) {
      KRVN_RAISE_DATA_FOR(kSignDirectly, ERR_LIB_PROV, PROV_R_INVALID_PADDING_MODE,
                          "only PKCS#1 padding supported with MDC2");
      return kRefused;
    }
    const int ret = RSA_sign_ASN1_OCTET_STRING(0, tbs, static_cast<unsigned int>(tbslen), sig, &sltmp, ctx->rsa);
    return ret > 0 ? static_cast<int>(sltmp) : 0;
  }
  switch (ctx->pad_mode) {
    case RSA_X931_PADDING: {
      if (k < tbslen + 1) {
        KRVN_RAISE_DATA_FOR(kSignDirectly, ERR_LIB_PROV, PROV_R_KEY_SIZE_TOO_SMALL,
                            "RSA key size = %d, expected minimum = %d", static_cast<int>(k),
                            static_cast<int>(tbslen + 1));
        return kRefused;
      }
      if (!setup_tbuf(ctx, kSignDirectly)) return kRefused;
      memcpy(ctx->tbuf, tbs, tbslen);
      ctx->tbuf[tbslen] = static_cast<unsigned char>(RSA_X931_hash_id(ctx->mdnid));
      const int ret =
          RSA_encrypt_with_private_key(static_cast<int>(tbslen) + 1, ctx->tbuf, sig, ctx->rsa, RSA_X931_PADDING);
      clear_tbuf(ctx);
      return ret;
    }
    case RSA_PKCS1_PADDING:
      return RSA_sign(ctx->mdnid, tbs, static_cast<unsigned int>(tbslen), sig, &sltmp, ctx->rsa) > 0
                 ? static_cast<int>(sltmp)
                 : 0;
    case RSA_PKCS1_PSS_PADDING: {
      if (pss_restricted(ctx)) {
        const int mdsize = EVP_MD_get_size(ctx->md);
        if (ctx->saltlen == RSA_PSS_SALTLEN_DIGEST && mdsize < ctx->min_saltlen) {
          KRVN_RAISE_DATA_FOR(kSignDirectly, ERR_LIB_PROV, PROV_R_PSS_SALTLEN_TOO_SMALL,
                              "minimum salt length set to %d, but the digest only gives %d", ctx->min_saltlen, mdsize);
          return kRefused;
        }
        if (ctx->saltlen >= 0 && ctx->saltlen < ctx->min_saltlen) {
          KRVN_RAISE_DATA_FOR(kSignDirectly, ERR_LIB_PROV, PROV_R_PSS_SALTLEN_TOO_SMALL,
                              "minimum salt length set to %d, but the actual salt length is only set to %d",
                              ctx->min_saltlen, ctx->saltlen);
          return kRefused;
        }
      }
      if (!setup_tbuf(ctx, kSignDirectly)) return kRefused;
      int saltlen = ctx->saltlen;
      int ret = 0;
      if (krvn_rsa_padding_add_PKCS1_PSS_mgf1(ctx->rsa, ctx->tbuf, tbs, ctx->md, ctx->mgf1_md, &saltlen))
        ret = RSA_encrypt_with_private_key(static_cast<int>(k), ctx->tbuf, sig, ctx->rsa, RSA_NO_PADDING);
      clear_tbuf(ctx);
      return ret;
    }
    default:
      KRVN_RAISE_DATA_FOR(kSignDirectly, ERR_LIB_PROV, PROV_R_INVALID_PADDING_MODE,
                          "Only X.931, PKCS#1 v1.5 or PSS padding allowed");
      return kRefused;
  }
}

int rsa_sign_directly(PROV_RSA_SIG_CTX *ctx, unsigned char *sig, size_t *siglen, size_t sigsize,
                      const unsigned char *tbs, size_t tbslen) {
  const size_t k = modulus_size(ctx);
  if (sig == nullptr) {
    *siglen = k;
    return 1;
  }
  if (sigsize < k) {
    ERR_raise_data(ERR_LIB_PROV, PROV_R_INVALID_SIGNATURE_SIZE, "is %zu, should be at least %zu", sigsize, k);
    return 0;
  }
  // The RSA module counts in int; nothing longer is a block it could take.
  if (tbslen > static_cast<size_t>(INT_MAX)) {
    ERR_raise(ERR_LIB_PROV, PROV_R_INVALID_DIGEST_LENGTH);
    return 0;
  }
  int ret;
  if (ctx->md != nullptr) {
    if (tbslen != md_size(ctx)) {
      ERR_raise(ERR_LIB_PROV, PROV_R_INVALID_DIGEST_LENGTH);
      return 0;
    }
    ret = sign_digest(ctx, sig, tbs, tbslen, k);
    if (ret == kRefused) return 0;
  } else {
    ret = RSA_encrypt_with_private_key(static_cast<int>(tbslen), tbs, sig, ctx->rsa, ctx->pad_mode);
  }
  if (ret <= 0) {
    ERR_raise(ERR_LIB_PROV, ERR_R_RSA_LIB);
    return 0;
  }
  *siglen = static_cast<size_t>(ret);
  return 1;
}

// The recovered X9.31 digest, in the work buffer: its length, or 0.
int recover_x931(PROV_RSA_SIG_CTX *ctx, const unsigned char *sig, size_t siglen) {
  if (!setup_tbuf(ctx, kVerifyRecover)) return 0;
  int ret = RSA_decrypt_with_public_key(static_cast<int>(siglen), sig, ctx->tbuf, ctx->rsa, RSA_X931_PADDING);
  if (ret <= 0) {
    KRVN_RAISE_FOR(kVerifyRecover, ERR_LIB_PROV, ERR_R_RSA_LIB);
    return 0;
  }
  ret--;
  if (ctx->tbuf[ret] != RSA_X931_hash_id(ctx->mdnid)) {
    KRVN_RAISE_FOR(kVerifyRecover, ERR_LIB_PROV, PROV_R_ALGORITHM_MISMATCH);
    return 0;
  }
  if (static_cast<size_t>(ret) != md_size(ctx)) {
    KRVN_RAISE_DATA_FOR(kVerifyRecover, ERR_LIB_PROV, PROV_R_INVALID_DIGEST_LENGTH, "Should be %d, but got %d",
                        static_cast<int>(md_size(ctx)), ret);
    return 0;
  }
  return ret;
}

// Nothing is written into a buffer too small for what would come out.
int output_fits(size_t routsize, size_t needed) {
  if (routsize >= needed) return 1;
  KRVN_RAISE_DATA_FOR(kVerifyRecover, ERR_LIB_PROV, PROV_R_OUTPUT_BUFFER_TOO_SMALL, "buffer size is %zu, should be %zu",
                      routsize, needed);
  return 0;
}

int rsa_verify_recover(void *vctx, unsigned char *rout, size_t *routlen, size_t routsize, const unsigned char *sig,
                       size_t siglen) {
  PROV_RSA_SIG_CTX *ctx = as_ctx(vctx);
  if (!krvn_prov_is_running() || ctx == nullptr || ctx->rsa == nullptr) return 0;
  if (rout == nullptr) {
    *routlen = modulus_size(ctx);
    return 1;
  }
  if (siglen > static_cast<size_t>(INT_MAX)) return 0;
  if (ctx->md == nullptr) {
    if (!output_fits(routsize, modulus_size(ctx))) return 0;
    const int ret = RSA_decrypt_with_public_key(static_cast<int>(siglen), sig, rout, ctx->rsa, ctx->pad_mode);
    if (ret < 0) {
      ERR_raise(ERR_LIB_PROV, ERR_R_RSA_LIB);
      return 0;
    }
    *routlen = static_cast<size_t>(ret);
    return 1;
  }
  switch (ctx->pad_mode) {
    case RSA_X931_PADDING: {
      const int ret = recover_x931(ctx, sig, siglen);
      if (ret <= 0) return 0;
      if (rout != ctx->tbuf) {
        if (routsize < static_cast<size_t>(ret)) {
          ERR_raise_data(ERR_LIB_PROV, PROV_R_OUTPUT_BUFFER_TOO_SMALL, "buffer size is %d, should be %d",
                         static_cast<int>(routsize), ret);
          return 0;
        }
        memcpy(rout, ctx->tbuf, static_cast<size_t>(ret));
      }
      *routlen = static_cast<size_t>(ret);
      return 1;
    }
    case RSA_PKCS1_PADDING: {
      if (!output_fits(routsize, md_size(ctx))) return 0;
      size_t sltmp = 0;
      if (krvn_rsa_verify(ctx->mdnid, nullptr, 0, rout, &sltmp, sig, siglen, ctx->rsa) <= 0) {
        ERR_raise(ERR_LIB_PROV, ERR_R_RSA_LIB);
        return 0;
      }
      *routlen = sltmp;
      return 1;
    }
    default:
      ERR_raise_data(ERR_LIB_PROV, PROV_R_INVALID_PADDING_MODE, "Only X.931 or PKCS#1 v1.5 padding allowed");
      return 0;
  }
}

int rsa_verify_directly(PROV_RSA_SIG_CTX *ctx, const unsigned char *sig, size_t siglen, const unsigned char *tbs,
                        size_t tbslen) {
  if (siglen > static_cast<size_t>(INT_MAX) || tbslen > static_cast<size_t>(INT_MAX)) return 0;
  size_t rslen = 0;
  if (ctx->md != nullptr) {
    switch (ctx->pad_mode) {
      case RSA_PKCS1_PADDING:
        if (RSA_verify(ctx->mdnid, tbs, static_cast<unsigned int>(tbslen), sig, static_cast<unsigned int>(siglen),
                       ctx->rsa) <= 0) {
          ERR_raise(ERR_LIB_PROV, ERR_R_RSA_LIB);
          return 0;
        }
        return 1;
      case RSA_X931_PADDING: {
        const int ret = recover_x931(ctx, sig, siglen);
        if (ret <= 0) return 0;
        rslen = static_cast<size_t>(ret);
        break;
      }
      case RSA_PKCS1_PSS_PADDING: {
        if (tbslen != md_size(ctx)) {
          ERR_raise_data(ERR_LIB_PROV, PROV_R_INVALID_DIGEST_LENGTH, "Should be %d, but got %d",
                         static_cast<int>(md_size(ctx)), static_cast<int>(tbslen));
          return 0;
        }
        if (!setup_tbuf(ctx, __func__)) return 0;
        if (RSA_decrypt_with_public_key(static_cast<int>(siglen), sig, ctx->tbuf, ctx->rsa, RSA_NO_PADDING) <= 0) {
          ERR_raise(ERR_LIB_PROV, ERR_R_RSA_LIB);
          return 0;
        }
        int saltlen = ctx->saltlen;
        if (krvn_rsa_verify_PKCS1_PSS_mgf1(ctx->rsa, tbs, ctx->md, ctx->mgf1_md, ctx->tbuf, &saltlen) <= 0) {
          ERR_raise(ERR_LIB_PROV, ERR_R_RSA_LIB);
          return 0;
        }
        return 1;
      }
      default:
        ERR_raise_data(ERR_LIB_PROV, PROV_R_INVALID_PADDING_MODE, "Only X.931, PKCS#1 v1.5 or PSS padding allowed");
        return 0;
    }
  } else {
    if (!setup_tbuf(ctx, __func__)) return 0;
    const int ret = RSA_decrypt_with_public_key(static_cast<int>(siglen), sig, ctx->tbuf, ctx->rsa, ctx->pad_mode);
    if (ret <= 0) {
      ERR_raise(ERR_LIB_PROV, ERR_R_RSA_LIB);
      return 0;
    }
    rslen = static_cast<size_t>(ret);
  }
  return rslen == tbslen && memcmp(tbs, ctx->tbuf, rslen) == 0 ? 1 : 0;
}

int rsa_sigalg_set_ctx_params(void *vctx, const KRVN_PARAM params[]) {
  PROV_RSA_SIG_CTX *ctx = as_ctx(vctx);
  if (ctx == nullptr) return 0;
  if (params == nullptr) return 1;
  if (ctx->operation != kOpVerifyMessage) return 0;
  const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, kParamSignature);
  return p == nullptr ? 1 : store_signature(ctx->sig, ctx->siglen, p);
}

int rsa_sign_init(void *vctx, void *rsa, const KRVN_PARAM params[]) {
  return rsa_signverify_init(as_ctx(vctx), rsa, rsa_set_ctx_params, params, kOpSign);
}

int rsa_verify_init(void *vctx, void *rsa, const KRVN_PARAM params[]) {
  return rsa_signverify_init(as_ctx(vctx), rsa, rsa_set_ctx_params, params, kOpVerify);
}

int rsa_verify_recover_init(void *vctx, void *rsa, const KRVN_PARAM params[]) {
  return rsa_signverify_init(as_ctx(vctx), rsa, rsa_set_ctx_params, params, kOpVerifyRecover);
}

int rsa_digest_signverify_init(void *vctx, const char *mdname, void *rsa, const KRVN_PARAM params[],
                               int operation) {
  PROV_RSA_SIG_CTX *ctx = as_ctx(vctx);
  if (!rsa_signverify_init(ctx, rsa, rsa_set_ctx_params, params, operation)) return 0;
  if (mdname != nullptr && (mdname[0] == '\0' || KORVANE_strcasecmp(ctx->mdname, mdname) != 0) &&
      !rsa_setup_md(ctx, mdname, ctx->propq))
    return 0;
  ctx->flag_allow_md = 0;
  return init_mdctx(ctx->mdctx, ctx->md, params);
}

int rsa_digest_sign_init(void *vctx, const char *mdname, void *rsa, const KRVN_PARAM params[]) {
  return rsa_digest_signverify_init(vctx, mdname, rsa, params, kOpSignMessage);
}

int rsa_digest_verify_init(void *vctx, const char *mdname, void *rsa, const KRVN_PARAM params[]) {
  return rsa_digest_signverify_init(vctx, mdname, rsa, params, kOpVerifyMessage);
}

int rsa_sigalg_signverify_init(void *vctx, void *rsa, const KRVN_PARAM params[], const char *mdname,
                               int operation) {
  PROV_RSA_SIG_CTX *ctx = as_ctx(vctx);
  if (!rsa_signverify_init(ctx, rsa, rsa_sigalg_set_ctx_params, params, operation)) return 0;
  // The rows fix PKCS #1 v1.5, which an RSA-PSS key never signs with.
  if (ctx->pad_mode == RSA_PKCS1_PSS_PADDING) {
    ERR_raise(ERR_LIB_PROV, PROV_R_OPERATION_NOT_SUPPORTED_FOR_THIS_KEYTYPE);
    return 0;
  }
  if (!rsa_setup_md(ctx, mdname, ctx->propq)) return 0;
  ctx->pad_mode = RSA_PKCS1_PADDING;
  ctx->flag_sigalg = 1;
  ctx->flag_allow_md = 0;
  return init_mdctx(ctx->mdctx, ctx->md, params);
}

int rsa_signverify_message_update(void *vctx, const unsigned char *data, size_t datalen) {
  PROV_RSA_SIG_CTX *ctx = as_ctx(vctx);
  if (ctx == nullptr || ctx->mdctx == nullptr) return 0;
  if (!ctx->flag_allow_update) {
    ERR_raise(ERR_LIB_PROV, PROV_R_UPDATE_CALL_OUT_OF_ORDER);
    return 0;
  }
  ctx->flag_allow_oneshot = 0;
  return EVP_DigestUpdate(ctx->mdctx, data, datalen);
}

// The digest is finished before the raw operation runs; once it is, the
// context needs a new init whatever that operation answers.
int finish_digest(PROV_RSA_SIG_CTX *ctx, unsigned char *digest, unsigned int *dlen) {
  if (!EVP_DigestFinal_ex(ctx->mdctx, digest, dlen)) return 0;
  ctx->flag_allow_update = 0;
  ctx->flag_allow_final = 0;
  ctx->flag_allow_oneshot = 0;
  return 1;
}

int rsa_sign_message_final(void *vctx, unsigned char *sig, size_t *siglen, size_t sigsize) {
  PROV_RSA_SIG_CTX *ctx = as_ctx(vctx);
  if (!krvn_prov_is_running() || ctx == nullptr || ctx->rsa == nullptr || ctx->mdctx == nullptr) return 0;
  if (!ctx->flag_allow_final) {
    ERR_raise(ERR_LIB_PROV, PROV_R_FINAL_CALL_OUT_OF_ORDER);
    return 0;
  }
  if (sig == nullptr) return rsa_sign_directly(ctx, nullptr, siglen, 0, nullptr, 0);
  unsigned char digest[kMaxDigest];
  unsigned int dlen = 0;
  if (!finish_digest(ctx, digest, &dlen)) return 0;
  return rsa_sign_directly(ctx, sig, siglen, sigsize, digest, dlen);
}

int rsa_verify_message_final(void *vctx) {
  PROV_RSA_SIG_CTX *ctx = as_ctx(vctx);
  if (!krvn_prov_is_running() || ctx == nullptr || ctx->rsa == nullptr || ctx->mdctx == nullptr) return 0;
  if (!ctx->flag_allow_final) {
    ERR_raise(ERR_LIB_PROV, PROV_R_FINAL_CALL_OUT_OF_ORDER);
    return 0;
  }
  unsigned char digest[kMaxDigest];
  unsigned int dlen = 0;
  if (!finish_digest(ctx, digest, &dlen)) return 0;
  return rsa_verify_directly(ctx, ctx->sig, ctx->siglen, digest, dlen);
}

int rsa_sign(void *vctx, unsigned char *sig, size_t *siglen, size_t sigsize, const unsigned char *tbs,
             size_t tbslen) {
  PROV_RSA_SIG_CTX *ctx = as_ctx(vctx);
  if (!krvn_prov_is_running() || ctx == nullptr || ctx->rsa == nullptr) return 0;
  if (!ctx->flag_allow_oneshot) {
    ERR_raise(ERR_LIB_PROV, PROV_R_ONESHOT_CALL_OUT_OF_ORDER);
    return 0;
  }
  if (ctx->operation == kOpSignMessage) {
    if (sig != nullptr && !rsa_signverify_message_update(ctx, tbs, tbslen)) return 0;
    return rsa_sign_message_final(ctx, sig, siglen, sigsize);
  }
  return rsa_sign_directly(ctx, sig, siglen, sigsize, tbs, tbslen);
}

int rsa_verify(void *vctx, const unsigned char *sig, size_t siglen, const unsigned char *tbs, size_t tbslen) {
  PROV_RSA_SIG_CTX *ctx = as_ctx(vctx);
  if (!krvn_prov_is_running() || ctx == nullptr || ctx->rsa == nullptr) return 0;
  if (!ctx->flag_allow_oneshot) {
    ERR_raise(ERR_LIB_PROV, PROV_R_ONESHOT_CALL_OUT_OF_ORDER);
    return 0;
  }
  if (ctx->operation == kOpVerifyMessage) {
    if (!set_signature(ctx, rsa_sigalg_set_ctx_params, sig, siglen) || !rsa_signverify_message_update(ctx, tbs, tbslen))
      return 0;
    return rsa_verify_message_final(ctx);
  }
  return rsa_verify_directly(ctx, sig, siglen, tbs, tbslen);
}

void free_rest(PROV_RSA_SIG_CTX *ctx) {
  KRVN_free(ctx->sig);
  EVP_MD_free(ctx->mgf1_md);
  free_tbuf(ctx);
  RSA_free(ctx->rsa);
  KRVN_clear_free(ctx, sizeof *ctx);
}

void rsa_freectx(void *vctx) { free_ctx(as_ctx(vctx), free_rest); }

// The copy makes its own work buffer when it needs one.
bool own_parts(PROV_RSA_SIG_CTX *dst, const PROV_RSA_SIG_CTX *src) {
  dst->rsa = nullptr;
  dst->mgf1_md = nullptr;
  dst->tbuf = nullptr;
  dst->sig = nullptr;
  return take_ref(dst->rsa, src->rsa, RSA_add_ref) && take_ref(dst->mgf1_md, src->mgf1_md, EVP_MD_up_ref) &&
         copy_bytes(dst->sig, src->sig, src->siglen);
}

void *rsa_dupctx(void *vctx) {
  const PROV_RSA_SIG_CTX *src = as_ctx(vctx);
  if (!krvn_prov_is_running() || src == nullptr) return nullptr;
  return dup_ctx(src, own_parts, rsa_freectx);
}

constexpr KRVN_PARAM kGettable[] = {
    param_descr(kParamAlgId, KRVN_PARAM_OCTET_STRING, 0),   param_descr(kPadMode, KRVN_PARAM_UTF8_STRING, 0),
    param_descr(kParamDigest, KRVN_PARAM_UTF8_STRING, 0),   param_descr(kMgf1Digest, KRVN_PARAM_UTF8_STRING, 0),
    param_descr(kSaltlen, KRVN_PARAM_UTF8_STRING, 0),  param_end(),
};

constexpr KRVN_PARAM kSettable[] = {
    param_descr(kParamDigest, KRVN_PARAM_UTF8_STRING, 0),      param_descr(kParamProperties, KRVN_PARAM_UTF8_STRING, 0),
    param_descr(kPadMode, KRVN_PARAM_UTF8_STRING, 0),     param_descr(kMgf1Digest, KRVN_PARAM_UTF8_STRING, 0),
    param_descr(kMgf1Properties, KRVN_PARAM_UTF8_STRING, 0), param_descr(kSaltlen, KRVN_PARAM_UTF8_STRING, 0),
    param_end(),
};

// While a message is hashed its digest is fixed.
constexpr KRVN_PARAM kSettableLocked[] = {
    param_descr(kPadMode, KRVN_PARAM_UTF8_STRING, 0),     param_descr(kMgf1Digest, KRVN_PARAM_UTF8_STRING, 0),
    param_descr(kMgf1Properties, KRVN_PARAM_UTF8_STRING, 0), param_descr(kSaltlen, KRVN_PARAM_UTF8_STRING, 0),
    param_end(),
};

constexpr KRVN_PARAM kSigalgSettable[] = {
    param_descr(kParamSignature, KRVN_PARAM_OCTET_STRING, 0),
    param_end(),
};

const KRVN_PARAM *rsa_gettable_ctx_params(void *, void *) { return kGettable; }

const KRVN_PARAM *rsa_settable_ctx_params(void *vctx, void *) {
  const PROV_RSA_SIG_CTX *ctx = as_ctx(vctx);
  return ctx == nullptr || ctx->flag_allow_md ? kSettable : kSettableLocked;
}

const KRVN_PARAM *rsa_sigalg_settable_ctx_params(void *vctx, void *) {
  const PROV_RSA_SIG_CTX *ctx = as_ctx(vctx);
  return ctx != nullptr && ctx->operation == kOpVerifyMessage ? kSigalgSettable : nullptr;
}

using RsaMdParams = MdParams<PROV_RSA_SIG_CTX>;

template <const char *Md>
using RsaInits = SigalgInits<rsa_sigalg_signverify_init, Md>;

constexpr char kKeyType[] = "RSA";

using RsaComposable = Composable<PROV_RSA_SIG_CTX, rsa_signverify_message_update, rsa_sign_message_final,
                                 rsa_verify_message_final, rsa_sigalg_set_ctx_params>;

}  // namespace

extern "C" {

const KRVN_DISPATCH krvn_rsa_signature_functions[] = {
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_NEWCTX, rsa_newctx),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_SIGN_INIT, rsa_sign_init),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_SIGN, rsa_sign),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_VERIFY_INIT, rsa_verify_init),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_VERIFY, rsa_verify),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_VERIFY_RECOVER_INIT, rsa_verify_recover_init),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_VERIFY_RECOVER, rsa_verify_recover),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_DIGEST_SIGN_INIT, rsa_digest_sign_init),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_DIGEST_SIGN_UPDATE, RsaComposable::update),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_DIGEST_SIGN_FINAL, RsaComposable::sign_final),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_DIGEST_VERIFY_INIT, rsa_digest_verify_init),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_DIGEST_VERIFY_UPDATE, RsaComposable::update),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_DIGEST_VERIFY_FINAL, RsaComposable::verify_final),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_FREECTX, rsa_freectx),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_DUPCTX, rsa_dupctx),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_GET_CTX_PARAMS, rsa_get_ctx_params),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_GETTABLE_CTX_PARAMS, rsa_gettable_ctx_params),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_SET_CTX_PARAMS, rsa_set_ctx_params),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_SETTABLE_CTX_PARAMS, rsa_settable_ctx_params),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_GET_CTX_MD_PARAMS, RsaMdParams::get),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_GETTABLE_CTX_MD_PARAMS, RsaMdParams::gettable),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_SET_CTX_MD_PARAMS, RsaMdParams::set),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_SETTABLE_CTX_MD_PARAMS, RsaMdParams::settable),
    {0, nullptr},
};

// A fixed-digest row's table: its own inits, everything else shared.
#define RSA_SIGALG_TABLE(name, md)                                                                     \
  const KRVN_DISPATCH name[] = {                                                                       \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_NEWCTX, rsa_newctx),                                     \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_SIGN_INIT, RsaInits<md>::sign_init),                     \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_SIGN, rsa_sign),                                         \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_VERIFY_INIT, RsaInits<md>::verify_init),                 \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_VERIFY, rsa_verify),                                     \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_VERIFY_RECOVER_INIT, RsaInits<md>::verify_recover_init), \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_VERIFY_RECOVER, rsa_verify_recover),                     \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_FREECTX, rsa_freectx),                                   \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_DUPCTX, rsa_dupctx),                                     \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_GET_CTX_PARAMS, rsa_get_ctx_params),                     \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_GETTABLE_CTX_PARAMS, rsa_gettable_ctx_params),           \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_SET_CTX_PARAMS, rsa_sigalg_set_ctx_params),              \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_SETTABLE_CTX_PARAMS, rsa_sigalg_settable_ctx_params),    \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_QUERY_KEY_TYPES, query_key_types<kKeyType>),             \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_SIGN_MESSAGE_INIT, RsaInits<md>::sign_message_init),     \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_SIGN_MESSAGE_UPDATE, rsa_signverify_message_update),     \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_SIGN_MESSAGE_FINAL, rsa_sign_message_final),             \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_VERIFY_MESSAGE_INIT, RsaInits<md>::verify_message_init), \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_VERIFY_MESSAGE_UPDATE, rsa_signverify_message_update),   \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_VERIFY_MESSAGE_FINAL, rsa_verify_message_final),         \
      {0, nullptr},                                                                                    \
  }

RSA_SIGALG_TABLE(krvn_rsa_ripemd160_signature_functions, kRipemd160);
RSA_SIGALG_TABLE(krvn_rsa_sha1_signature_functions, kSha1);
RSA_SIGALG_TABLE(krvn_rsa_sha224_signature_functions, kSha224);
RSA_SIGALG_TABLE(krvn_rsa_sha256_signature_functions, kSha256);
RSA_SIGALG_TABLE(krvn_rsa_sha384_signature_functions, kSha384);
RSA_SIGALG_TABLE(krvn_rsa_sha512_signature_functions, kSha512);
RSA_SIGALG_TABLE(krvn_rsa_sha512_224_signature_functions, kSha512_224);
RSA_SIGALG_TABLE(krvn_rsa_sha512_256_signature_functions, kSha512_256);
RSA_SIGALG_TABLE(krvn_rsa_sha3_224_signature_functions, kSha3_224);
RSA_SIGALG_TABLE(krvn_rsa_sha3_256_signature_functions, kSha3_256);
RSA_SIGALG_TABLE(krvn_rsa_sha3_384_signature_functions, kSha3_384);
RSA_SIGALG_TABLE(krvn_rsa_sha3_512_signature_functions, kSha3_512);
RSA_SIGALG_TABLE(krvn_rsa_sm3_signature_functions, kSm3);

}  // extern "C"
