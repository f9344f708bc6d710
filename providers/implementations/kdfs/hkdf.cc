// HKDF (extract, expand, or both) and the TLS 1.3 key schedule's
// derivation built on it, over one context type. The salt is wiped with
// the other inputs: in the TLS 1.3 schedule it is the previous secret.
#include <cstring>

#include "include/internal/dispatch_fn.h"
#include "include/internal/err.h"
#include "include/internal/hkdf_hmac.h"
#include "include/internal/params.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/core_names.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/hmac.h"
#include "include/korvane/proverr.h"
#include "providers/common/param_descr.h"
#include "providers/common/prov_digest.h"
#include "providers/common/provider_ctx.h"
#include "providers/implementations/kdfs/kdfcommon.h"
#include "providers/implementations/kdfs/kdfs.h"

namespace {

using krvn::prov::drop_bytes;
using krvn::prov::libctx_of;
using krvn::prov::param_descr;
using krvn::prov::param_end;
using krvn::prov::take_bytes;

// These values are also the numbers a caller may pass as an integer mode, so they are part of the
// interface. The range check in hkdf_common_set_ctx_params relies on kExpandOnly being the
// highest.
constexpr int kExtractAndExpand = 0;
constexpr int kExtractOnly = 1;
constexpr int kExpandOnly = 2;
constexpr size_t kMaxInfo = 32768;
// A digest with a longer output needs this raised first: prk and preextract are stack buffers of
// this length and are filled to the digest's full size.
constexpr size_t kBlock = 64;  // the largest digest output

// The default secret of the TLS 1.3 schedule: digest-length zero bytes.
constexpr unsigned char kZeros[kBlock] = {};

// What both derivations take: the mode by name or number, the digest and
// its properties, the key and the salt.
#define HKDF_COMMON_SETTABLE                                             \
  param_descr(KRVN_KDF_PARAM_MODE, KRVN_PARAM_UTF8_STRING, 0),           \
      param_descr(KRVN_KDF_PARAM_MODE, KRVN_PARAM_INTEGER, sizeof(int)), \
      param_descr(KRVN_KDF_PARAM_PROPERTIES, KRVN_PARAM_UTF8_STRING, 0), \
      param_descr(KRVN_KDF_PARAM_DIGEST, KRVN_PARAM_UTF8_STRING, 0),     \
      param_descr(KRVN_KDF_PARAM_KEY, KRVN_PARAM_OCTET_STRING, 0),       \
      param_descr(KRVN_KDF_PARAM_SALT, KRVN_PARAM_OCTET_STRING, 0)

// The state behind both derivations. Plain HKDF reads info, while the TLS 1.3 one reads prefix,
// label and data in its place. Each buffer belongs to the context and has its length beside it; a
// new buffer must be listed in Frame too, because both dispatch tables get their context handling
// from there.
struct KDF_HKDF {
  void *provctx;
  int mode;
  PROV_DIGEST digest;
  // Null means no salt. tls13_generate_secret takes that as the first extract of the schedule, so
  // null and empty are not interchangeable.
  unsigned char *salt;
  size_t salt_len;
  unsigned char *key;
  size_t key_len;
  unsigned char *prefix;
  size_t prefix_len;
  unsigned char *label;
  size_t label_len;
  // Shorter-lived than the other inputs: kdf_tls1_3_set_ctx_params drops it whenever it takes a
  // new set of parameters.
  unsigned char *data;
  size_t data_len;
  unsigned char *info;
  size_t info_len;
};

namespace kdf = krvn::prov::kdf;
using Frame = kdf::ContextOf<KDF_HKDF, kdf::Provider<&KDF_HKDF::provctx>, kdf::Value<&KDF_HKDF::mode>,
                             kdf::Secret<&KDF_HKDF::salt, &KDF_HKDF::salt_len>,
                             kdf::Secret<&KDF_HKDF::key, &KDF_HKDF::key_len>,
                             kdf::Secret<&KDF_HKDF::prefix, &KDF_HKDF::prefix_len>,
                             kdf::Secret<&KDF_HKDF::label, &KDF_HKDF::label_len>,
                             kdf::Secret<&KDF_HKDF::data, &KDF_HKDF::data_len>,
                             kdf::Secret<&KDF_HKDF::info, &KDF_HKDF::info_len>, kdf::Digest<&KDF_HKDF::digest>>;

// Folds a missing digest and a size error into values below 1, so that callers need only the one
// test sz <= 0.
int md_size(const EVP_MD *md) { return md != nullptr ? EVP_MD_get_size(md) : 0; }

// RFC 5869 extract: HMAC keyed with the salt over the input keying
// material; the output is exactly the digest's size.
int HKDF_Extract(const EVP_MD *md, KRVN_LIB_CTX *libctx, const unsigned char *salt, size_t salt_len,
                 const unsigned char *ikm, size_t ikm_len, unsigned char *prk, size_t prk_len) {
  const int sz = md_size(md);
  if (sz <= 0) return 0;
  // There is no truncation: with SHA-256 only 32 passes, and both 20 and 64 raise the error. An
  // extract-only derive therefore has to ask for exactly the digest's size.
  if (prk_len != static_cast<size_t>(sz)) {
    ERR_raise(ERR_LIB_PROV, PROV_R_WRONG_OUTPUT_BUFFER_SIZE);
    return 0;
  }
  // No salt keys HMAC with the empty key, which is RFC 5869's zero salt.
  static const unsigned char kEmpty[1] = {0};
  // Only the pointers are replaced when null; the lengths go through as given, so a null salt or
  // ikm has to come with length 0.
  return EVP_Q_mac(libctx, "HMAC", nullptr, EVP_MD_get0_name(md), nullptr, salt != nullptr ? salt : kEmpty, salt_len,
                   ikm != nullptr ? ikm : kEmpty, ikm_len, prk, prk_len, nullptr) != nullptr
             ? 1
             : 0;
}

// RFC 5869 expand: T(i) = HMAC(prk, T(i-1) | info | i), at most 255 blocks.
int HKDF_Expand(const EVP_MD *md, const unsigned char *prk, size_t prk_len, const unsigned char *info, size_t info_len,
                unsigned char *okm, size_t okm_len) {
  const int sz = md_size(md);
  if (sz <= 0 || okm == nullptr) return 0;
  // The block count below is rounded up. With a 32-byte digest, 8160 bytes make 255 blocks and
  // pass, while 8161 make 256 and are refused.
  const size_t dig = static_cast<size_t>(sz);
  // RFC 5869 counts the blocks in one byte.
  KRVN_RAISE_RETURN_IF(okm_len / dig + (okm_len % dig != 0 ? 1 : 0) > 255, ERR_LIB_PROV, PROV_R_INVALID_KEY_LENGTH, 0);
  HMAC_CTX *hmac = HMAC_CTX_new();
  // A null prk is read from kZeros with prk_len unchanged, so prk_len must not exceed kBlock in
  // that case.
  const int ok = krvn::hkdf::expand(hmac, md, prk != nullptr ? prk : kZeros, prk_len, info, info_len, okm, okm_len);
  HMAC_CTX_free(hmac);
  return ok;
}

// Runs extract into a stack buffer and uses the result as the key of expand, which is skipped if
// extract fails. The intermediate key is wiped on either outcome, since it is enough to recompute
// the output for a known info.
int hkdf_extract_and_expand(const EVP_MD *md, KRVN_LIB_CTX *libctx, const KDF_HKDF *ctx, unsigned char *out,
                            size_t len) {
  const int sz = md_size(md);
  if (sz <= 0) return 0;
  unsigned char prk[kBlock];
  int ok = HKDF_Extract(md, libctx, ctx->salt, ctx->salt_len, ctx->key, ctx->key_len, prk, static_cast<size_t>(sz));
  if (ok != 0) ok = HKDF_Expand(md, prk, static_cast<size_t>(sz), ctx->info, ctx->info_len, out, len);
  KORVANE_cleanse(prk, sizeof prk);
  return ok;
}

// Applies digest, mode, key and salt in that order and stores each as it is reached, so a failure
// part-way leaves the earlier ones changed. Whatever is absent keeps its former value. A
// properties entry has an effect only when a digest is named in the same call.
int hkdf_common_set_ctx_params(KDF_HKDF *ctx, const KRVN_PARAM params[]) {
  if (params == nullptr) return 1;
  if (KRVN_PARAM_locate_const(params, KRVN_KDF_PARAM_DIGEST) != nullptr) {
    if (krvn::prov::load_fixed_digest(&ctx->digest, params, libctx_of(ctx)) == 0) return 0;
  }
  if (const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, KRVN_KDF_PARAM_MODE); p != nullptr) {
    // Stays -1 for unknown text, null text and a number out of range, so all three end in the one
    // error below and ctx->mode keeps its old value.
    int mode = -1;
    if (p->data_type == KRVN_PARAM_UTF8_STRING) {
      const char *text = static_cast<const char *>(p->data);
      if (text != nullptr && KORVANE_strcasecmp(text, "EXTRACT_AND_EXPAND") == 0)
        mode = kExtractAndExpand;
      else if (text != nullptr && KORVANE_strcasecmp(text, "EXTRACT_ONLY") == 0)
        mode = kExtractOnly;
      else if (text != nullptr && KORVANE_strcasecmp(text, "EXPAND_ONLY") == 0)
        mode = kExpandOnly;
    } else if (int n = 0; KRVN_PARAM_get_int(p, &n) != 0 && static_cast<unsigned>(n) <= kExpandOnly) {
      // Only 0, 1 and 2 get here. The unsigned cast in the condition also catches negative
      // numbers: -1 turns into 4294967295, far above kExpandOnly.
      mode = n;
    }
    if (mode < 0) {
      ERR_raise(ERR_LIB_PROV, PROV_R_INVALID_MODE);
      return 0;
    }
    ctx->mode = mode;
  }
  if (const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, KRVN_KDF_PARAM_KEY); p != nullptr) {
    if (take_bytes(p, ctx->key, ctx->key_len) == 0) return 0;
  }
  // An empty salt is skipped, not stored: a salt set earlier stays in force, and where there was
  // none ctx->salt remains null.
  if (const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, KRVN_KDF_PARAM_SALT);
      p != nullptr && p->data_size != 0 && p->data != nullptr) {
    if (take_bytes(p, ctx->salt, ctx->salt_len) == 0) return 0;
  }
  return 1;
}

int kdf_hkdf_set_ctx_params(void *vctx, const KRVN_PARAM params[]) {
  auto *ctx = static_cast<KDF_HKDF *>(vctx);
  if (params == nullptr) return 1;
  if (hkdf_common_set_ctx_params(ctx, params) == 0) return 0;
  if (KRVN_PARAM_locate_const(params, KRVN_KDF_PARAM_INFO) != nullptr) {
    // The new info is gathered in locals and the old one dropped only after that has succeeded, so
    // a failed call leaves ctx->info and its length as a matching pair. The context then owns the
    // new buffer.
    unsigned char *info = nullptr;
    size_t info_len = 0;
    if (krvn_param_get1_concat_octet_string(params, KRVN_KDF_PARAM_INFO, &info, &info_len, kMaxInfo) == 0) return 0;
    drop_bytes(ctx->info, ctx->info_len);
    ctx->info = info;
    ctx->info_len = info_len;
  }
  return 1;
}

// Parameters given here are stored as if set beforehand and stay for later derives. Digest, key
// and a non-zero length are checked before any output is written. The mode then limits keylen:
// exactly the digest's size for extract only, at most 255 times that size for the other two.
int kdf_hkdf_derive(void *vctx, unsigned char *key, size_t keylen, const KRVN_PARAM params[]) {
  auto *ctx = static_cast<KDF_HKDF *>(vctx);
  if (!krvn_prov_is_running() || kdf_hkdf_set_ctx_params(ctx, params) == 0) return 0;
  const EVP_MD *md = krvn_prov_digest_md(&ctx->digest);
  if (md == nullptr) {
    ERR_raise(ERR_LIB_PROV, PROV_R_MISSING_MESSAGE_DIGEST);
    return 0;
  }
  if (ctx->key == nullptr) {
    ERR_raise(ERR_LIB_PROV, PROV_R_MISSING_KEY);
    return 0;
  }
  if (keylen == 0) {
    ERR_raise(ERR_LIB_PROV, PROV_R_INVALID_KEY_LENGTH);
    return 0;
  }
  switch (ctx->mode) {
    case kExtractOnly:
      return HKDF_Extract(md, libctx_of(ctx), ctx->salt, ctx->salt_len, ctx->key, ctx->key_len, key, keylen);
    // The caller's key serves directly as the pseudo-random key here, and the salt is not used.
    case kExpandOnly:
      return HKDF_Expand(md, ctx->key, ctx->key_len, ctx->info, ctx->info_len, key, keylen);
    default:
      return hkdf_extract_and_expand(md, libctx_of(ctx), ctx, key, keylen);
  }
}

// What "size" reports: the digest size for extract only, otherwise no
// limit the caller need know of. 0 on failure.
size_t kdf_hkdf_size(const KDF_HKDF *ctx) {
  // Answered before the digest is looked up, so an expanding mode can be asked for its size with
  // no digest set. The value fits the unsigned int that kdf_hkdf_gettable_ctx_params announces.
  // The 255-block limit still applies in HKDF_Expand.
  if (ctx->mode != kExtractOnly) return 0xFFFFFFFFu;
  const EVP_MD *md = krvn_prov_digest_md(&ctx->digest);
  if (md == nullptr) {
    ERR_raise(ERR_LIB_PROV, PROV_R_MISSING_MESSAGE_DIGEST);
    return 0;
  }
  const int sz = EVP_MD_get_size(md);
  return sz > 0 ? static_cast<size_t>(sz) : 0;
}

int kdf_hkdf_get_ctx_params(void *vctx, KRVN_PARAM params[]) {
  const auto *ctx = static_cast<const KDF_HKDF *>(vctx);
  if (params == nullptr) return 1;
  if (KRVN_PARAM *p = KRVN_PARAM_locate(params, KRVN_KDF_PARAM_SIZE); p != nullptr) {
    const size_t sz = kdf_hkdf_size(ctx);
    if (sz == 0 || KRVN_PARAM_set_size_t(p, sz) == 0) return 0;
  }
  if (KRVN_PARAM *p = KRVN_PARAM_locate(params, KRVN_KDF_PARAM_INFO); p != nullptr) {
    // Having no info is not an error: the caller sees success with return_size 0, and its buffer
    // is not written.
    if (ctx->info == nullptr || ctx->info_len == 0) {
      p->return_size = 0;
    } else if (KRVN_PARAM_set_octet_string(p, ctx->info, ctx->info_len) == 0) {
      return 0;
    }
  }
  return 1;
}

const KRVN_PARAM *kdf_hkdf_gettable_ctx_params(void *, void *) {
  static const KRVN_PARAM known[] = {param_descr(KRVN_KDF_PARAM_SIZE, KRVN_PARAM_UNSIGNED_INTEGER, sizeof(unsigned)),
                                     param_descr(KRVN_KDF_PARAM_INFO, KRVN_PARAM_OCTET_STRING, 0), param_end()};
  return known;
}

const KRVN_PARAM *kdf_hkdf_settable_ctx_params(void *, void *) {
  static const KRVN_PARAM known[] = {HKDF_COMMON_SETTABLE, param_descr(KRVN_KDF_PARAM_INFO, KRVN_PARAM_OCTET_STRING, 0),
                                     param_end()};
  return known;
}

// The HkdfLabel of the TLS 1.3 schedule (output length, "prefix label",
// context) as the expand step's info.
int prov_tls13_hkdf_expand(const EVP_MD *md, const unsigned char *key, size_t keylen, const unsigned char *prefix,
                           size_t prefixlen, const unsigned char *label, size_t labellen, const unsigned char *data,
                           size_t datalen, unsigned char *out, size_t outlen) {
  HMAC_CTX *hmac = HMAC_CTX_new();
  const int ok = krvn::hkdf::expand_label(hmac, md, key != nullptr ? key : kZeros, keylen, prefix, prefixlen, label,
                                          labellen, data, datalen, out, outlen);
  HMAC_CTX_free(hmac);
  return ok;
}

int kdf_tls1_3_set_ctx_params(void *vctx, const KRVN_PARAM params[]) {
  auto *ctx = static_cast<KDF_HKDF *>(vctx);
  if (params == nullptr) return 1;
  if (hkdf_common_set_ctx_params(ctx, params) == 0) return 0;
  // Checked against the stored mode, not just one named in this call, so the mode has to be set to
  // extract or expand no later than the first call that passes parameters. By now the shared
  // parameters of this call have already been stored.
  if (ctx->mode == kExtractAndExpand) {
    ERR_raise(ERR_LIB_PROV, PROV_R_INVALID_MODE);
    return 0;
  }
  if (const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, KRVN_KDF_PARAM_PREFIX); p != nullptr) {
    if (take_bytes(p, ctx->prefix, ctx->prefix_len) == 0) return 0;
  }
  if (const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, KRVN_KDF_PARAM_LABEL); p != nullptr) {
    if (take_bytes(p, ctx->label, ctx->label_len) == 0) return 0;
  }
  // Dropped even when this call brings no data, so the context of one derivation does not carry
  // over into the next. Data must therefore come in the last call that sets parameters, or with
  // the derive itself. Prefix and label do persist, and a call with null params returns earlier
  // and keeps the data.
  drop_bytes(ctx->data, ctx->data_len);
  if (const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, KRVN_KDF_PARAM_DATA); p != nullptr) {
    if (take_bytes(p, ctx->data, ctx->data_len) == 0) return 0;
  }
  return 1;
}

// The schedule's secret step: the previous secret (the salt) becomes the
// pre-extract secret "derived" from the empty transcript hash, then HKDF
// extract of the new input secret under it.
int tls13_generate_secret(const KDF_HKDF *ctx, const EVP_MD *md, KRVN_LIB_CTX *libctx, unsigned char *out,
                          size_t outlen) {
  const int sz = md_size(md);
  if (sz <= 0) return 0;
  const size_t mdlen = static_cast<size_t>(sz);
  // A missing key stands for digest-length zeros, 48 bytes with SHA-384. The TLS 1.3 schedule
  // needs this where a stage has no new secret to mix in.
  const unsigned char *insecret = ctx->key != nullptr ? ctx->key : kZeros;
  const size_t insecretlen = ctx->key != nullptr ? ctx->key_len : mdlen;
  // With no previous secret this is the first stage of the schedule: zeros serve as the salt
  // directly, and the "derived" step with its prefix and label is left out.
  if (ctx->salt == nullptr) return HKDF_Extract(md, libctx, kZeros, mdlen, insecret, insecretlen, out, outlen);

  unsigned char hash[EVP_MAX_MD_SIZE];
  unsigned char preextract[kBlock];
  EVP_MD_CTX *mctx = EVP_MD_CTX_new();
  // Init followed by final with no update gives the hash of the empty string. The result is tested
  // only after mctx has been freed, so both outcomes release it.
  const int hashed =
      mctx != nullptr && EVP_DigestInit_ex(mctx, md, nullptr) != 0 && EVP_DigestFinal_ex(mctx, hash, nullptr) != 0;
  EVP_MD_CTX_free(mctx);
  if (!hashed) return 0;
  // The label comes from the context and is not fixed here, so the caller has to have set
  // "derived" as the label for this step, along with the prefix.
  int ok = prov_tls13_hkdf_expand(md, ctx->salt, ctx->salt_len, ctx->prefix, ctx->prefix_len, ctx->label,
                                  ctx->label_len, hash, mdlen, preextract, mdlen);
  if (ok != 0) ok = HKDF_Extract(md, libctx, preextract, mdlen, insecret, insecretlen, out, outlen);
  // Wiped whether or not the steps succeeded. The hash needs no wiping, as it is the digest of an
  // empty, public input.
  KORVANE_cleanse(preextract, mdlen);
  return ok;
}

// Unlike kdf_hkdf_derive this does not refuse a missing key, because both helpers put zeros in its
// place.
int kdf_tls1_3_derive(void *vctx, unsigned char *key, size_t keylen, const KRVN_PARAM params[]) {
  auto *ctx = static_cast<KDF_HKDF *>(vctx);
  if (!krvn_prov_is_running() || kdf_tls1_3_set_ctx_params(ctx, params) == 0) return 0;
  const EVP_MD *md = krvn_prov_digest_md(&ctx->digest);
  if (md == nullptr) {
    ERR_raise(ERR_LIB_PROV, PROV_R_MISSING_MESSAGE_DIGEST);
    return 0;
  }
  switch (ctx->mode) {
    case kExpandOnly:
      return prov_tls13_hkdf_expand(md, ctx->key, ctx->key_len, ctx->prefix, ctx->prefix_len, ctx->label,
                                    ctx->label_len, ctx->data, ctx->data_len, key, keylen);
    case kExtractOnly:
      return tls13_generate_secret(ctx, md, libctx_of(ctx), key, keylen);
    // Reached in kExtractAndExpand mode when params is null, since the setter then returns before
    // its own mode check. No error is raised here.
    default:
      return 0;
  }
}

const KRVN_PARAM *kdf_tls1_3_settable_ctx_params(void *, void *) {
  static const KRVN_PARAM known[] = {HKDF_COMMON_SETTABLE,
                                     param_descr(KRVN_KDF_PARAM_PREFIX, KRVN_PARAM_OCTET_STRING, 0),
                                     param_descr(KRVN_KDF_PARAM_LABEL, KRVN_PARAM_OCTET_STRING, 0),
                                     param_descr(KRVN_KDF_PARAM_DATA, KRVN_PARAM_OCTET_STRING, 0), param_end()};
  return known;
}

}  // namespace

extern "C" {

const KRVN_DISPATCH krvn_kdf_hkdf_functions[] = {
    KRVN_KDF_FRAME_FUNCTIONS(Frame, kdf_hkdf_derive, kdf_hkdf_gettable_ctx_params, kdf_hkdf_settable_ctx_params,
                             kdf_hkdf_get_ctx_params, kdf_hkdf_set_ctx_params)};

// Shares Frame and the get functions with plain HKDF; only the derive, the setter and the settable
// list differ.
const KRVN_DISPATCH krvn_kdf_tls1_3_kdf_functions[] = {
    KRVN_KDF_FRAME_FUNCTIONS(Frame, kdf_tls1_3_derive, kdf_hkdf_gettable_ctx_params, kdf_tls1_3_settable_ctx_params,
                             kdf_hkdf_get_ctx_params, kdf_tls1_3_set_ctx_params)};

}  // extern "C"
