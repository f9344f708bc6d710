// The frame of the signature families that sign a digest (DSA, ECDSA): the
// order of calls, the digest and its context, the AlgorithmIdentifier
// buffer, the stored signature of verify-message and the dispatch tables,
// built from the pieces of digest_sig_parts.h.
// A family states what is its own in a traits record:
//
//   using Ctx;                          its context record
//   Key, key_up_ref(Key *), key_free(Key *),
//   write_algid(WPACKET *, Key *, int mdnid)  its key object, how a context
//                                       holds it and its AlgorithmIdentifier
//                                       writer (KeyOps)
//   kInitFunc, kSetupFunc               the names its records are raised for
//   setup_md(Ctx *, name, props)        its digest setup (its own checks,
//                                       then adopt_md)
//   set_ctx_params, get_ctx_params, gettable_ctx_params,
//   settable_ctx_params, kSigalgSettable  its parameters (the first two
//                                       built on set_params and get_params)
//   digest_size(const Ctx *)            the length the input must have, 0
//                                       for any
//   sig_size(Key *)                     the largest signature, 0 or less
//                                       for a key that cannot say
//   sign_digest, verify_digest          the key's operations over a ready
//                                       digest
//   kKeyType[]                          the key type of its fixed-digest rows
//
// The context record is a DigestSigCtx of the key, extended with what the
// family keeps beside it.
//
// The frame is a header so that every record it raises carries the
// family's own source file; the function it is raised for is the family's.
#ifndef QUORIX_PROVIDERS_SIGNATURE_DIGEST_SIG_FRAME_H
#define QUORIX_PROVIDERS_SIGNATURE_DIGEST_SIG_FRAME_H

#include <cstring>

#include "include/internal/dispatch_fn.h"
#include "include/internal/err.h"
#include "include/internal/wpacket.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/params.h"
#include "include/korvane/proverr.h"
#include "providers/common/provider_ctx.h"
#include "providers/implementations/signature/digest_sig_parts.h"
#include "providers/implementations/signature/sig_common.h"

namespace krvn::prov::sig {

// What the frame keeps of every context.
template <class K>
struct DigestSigCtx {
  KRVN_LIB_CTX *libctx;
  char *propq;
  K *key;
  int operation;
  unsigned int flag_sigalg : 1;
  // Set: the digest may still be changed; clear while a message is hashed.
  unsigned int flag_allow_md : 1;
  unsigned int nonce_type;
  unsigned char aid_buf[kAlgIdBuffer];
  size_t aid_len;
  char mdname[kDigestNameBuffer];
  EVP_MD *md;
  EVP_MD_CTX *mdctx;
  unsigned char *sig;
  size_t siglen;
};

// The key object of a family, how a context holds it, and the writer of
// its AlgorithmIdentifier with a digest.
template <class K, int (*UpRef)(K *), void (*Free)(K *), int (*WriteAlgId)(WPACKET *, int, K *, int)>
struct KeyOps {
  using Key = K;
  static int key_up_ref(K *key) { return UpRef(key); }
  static void key_free(K *key) { Free(key); }
  static int write_algid(WPACKET *pkt, K *key, int mdnid) { return WriteAlgId(pkt, -1, key, mdnid); }
};

template <class F>
struct DigestSig {
  using Ctx = typename F::Ctx;
  using Key = typename F::Key;

  static Ctx *as_ctx(void *vctx) { return static_cast<Ctx *>(vctx); }

  static void *newctx(void *provctx, const char *propq) {
    if (!krvn_prov_is_running()) return nullptr;
    Ctx *ctx = alloc_ctx<Ctx>(provctx, propq);
    if (ctx != nullptr) ctx->flag_allow_md = 1;
    return ctx;
  }

  // The end of every digest setup, once the family has accepted md (which
  // this takes over). While a message is hashed the digest stays (keep_md);
  // otherwise md replaces the digest and what follows from it.
  static int adopt_md(Ctx *ctx, EVP_MD *md, const char *mdname, int mdnid) {
    if (!ctx->flag_allow_md) return keep_md(ctx, md, mdname, F::kSetupFunc);
    replace_md(ctx, md);
    // A digest the writer has no identifier for leaves the identifier empty.
    write_algid(ctx, [ctx, mdnid](WPACKET *pkt) { return F::write_algid(pkt, ctx->key, mdnid); });
    const size_t len = strnlen(mdname, sizeof ctx->mdname - 1);
    memcpy(ctx->mdname, mdname, len);
    ctx->mdname[len] = '\0';
    return 1;
  }

  // The stored signature verify-message-final checks; only a verify-message
  // context keeps one.
  static int store_signature(Ctx *ctx, const KRVN_PARAM *p) {
    if (ctx->operation != kOpVerifyMessage) return 1;
    return sig::store_signature(ctx->sig, ctx->siglen, p);
  }

  static int read_nonce_type(Ctx *ctx, const KRVN_PARAM params[]) {
    const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, kParamNonceType);
    return p == nullptr || KRVN_PARAM_get_uint(p, &ctx->nonce_type) ? 1 : 0;
  }

  // The "digest" and "properties" of a composable setter. The name is read
  // in place so that the setup can report one too long for its buffer.
  static int read_digest(Ctx *ctx, const KRVN_PARAM params[]) {
    const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, kParamDigest);
    if (p == nullptr) return 1;
    const char *name = nullptr, *props = nullptr;
    if (!KRVN_PARAM_get_utf8_string_ptr(p, &name)) return 0;
    const KRVN_PARAM *pp = KRVN_PARAM_locate_const(params, kParamProperties);
    if (pp != nullptr && (!KRVN_PARAM_get_utf8_string_ptr(pp, &props) || strlen(props) > kPropertiesMax)) return 0;
    return F::setup_md(ctx, name, props);
  }

  // What every composable setter reads: null context 0, null array 1,
  // "nonce-type", "digest" with "properties".
  static int set_params(Ctx *ctx, const KRVN_PARAM params[]) {
    if (ctx == nullptr) return 0;
    if (params == nullptr) return 1;
    return read_nonce_type(ctx, params) && read_digest(ctx, params) ? 1 : 0;
  }

  // What every getter answers: "algorithm-id" (empty without one) and
  // "nonce-type".
  static int get_params(const Ctx *ctx, KRVN_PARAM params[]) {
    if (ctx == nullptr) return 0;
    KRVN_PARAM *p = KRVN_PARAM_locate(params, kParamAlgId);
    if (p != nullptr && !KRVN_PARAM_set_octet_string(p, ctx->aid_buf, ctx->aid_len)) return 0;
    p = KRVN_PARAM_locate(params, kParamNonceType);
    return p == nullptr || KRVN_PARAM_set_uint(p, ctx->nonce_type) ? 1 : 0;
  }

  // A fixed-digest context takes a signature only to verify a message.
  static const KRVN_PARAM *sigalg_settable_ctx_params(void *vctx, void *) {
    const Ctx *ctx = as_ctx(vctx);
    return ctx != nullptr && ctx->operation == kOpVerifyMessage ? F::kSigalgSettable : nullptr;
  }

  static int sign_raw(Ctx *ctx, unsigned char *sig, size_t *siglen, size_t sigsize, const unsigned char *tbs,
                      size_t tbslen) {
    return sign_checked(F::sig_size(ctx->key), F::digest_size(ctx), sig, siglen, sigsize, tbs, tbslen,
                        [ctx](const unsigned char *d, int dlen, unsigned char *out, unsigned int *outlen) {
                          return F::sign_digest(ctx, d, dlen, out, outlen);
                        });
  }

  static int verify_raw(Ctx *ctx, const unsigned char *sig, size_t siglen, const unsigned char *tbs,
                        size_t tbslen) {
    return verify_checked(F::digest_size(ctx), sig, siglen, tbs, tbslen,
                          [ctx](const unsigned char *d, int dlen, const unsigned char *s, int slen) {
                            return F::verify_digest(ctx, d, dlen, s, slen);
                          });
  }

  static int sigalg_set_ctx_params(void *vctx, const KRVN_PARAM params[]) {
    Ctx *ctx = as_ctx(vctx);
    if (ctx == nullptr) return 0;
    if (params == nullptr) return 1;
    if (!read_nonce_type(ctx, params)) return 0;
    if (ctx->operation != kOpVerifyMessage) return 1;
    const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, kParamSignature);
    return p == nullptr ? 1 : store_signature(ctx, p);
  }

  static int signverify_init(Ctx *ctx, void *vkey, int (*set)(void *, const KRVN_PARAM[]),
                             const KRVN_PARAM params[], int operation) {
    if (!krvn_prov_is_running() || ctx == nullptr || !adopt_key(ctx, vkey, F::key_up_ref, F::key_free, F::kInitFunc))
      return 0;
    ctx->operation = operation;
    return set(ctx, params);
  }

  static int sign_init(void *vctx, void *key, const KRVN_PARAM params[]) {
    return signverify_init(as_ctx(vctx), key, F::set_ctx_params, params, kOpSign);
  }

  static int verify_init(void *vctx, void *key, const KRVN_PARAM params[]) {
    return signverify_init(as_ctx(vctx), key, F::set_ctx_params, params, kOpVerify);
  }

  static int digest_signverify_init(void *vctx, const char *mdname, void *key, const KRVN_PARAM params[],
                                    int operation) {
    Ctx *ctx = as_ctx(vctx);
    if (!signverify_init(ctx, key, F::set_ctx_params, params, operation)) return 0;
    if (mdname != nullptr && (mdname[0] == '\0' || KORVANE_strcasecmp(ctx->mdname, mdname) != 0) &&
        !F::setup_md(ctx, mdname, ctx->propq))
      return 0;
    ctx->flag_allow_md = 0;
    return init_mdctx(ctx->mdctx, ctx->md, params);
  }

  static int digest_sign_init(void *vctx, const char *mdname, void *key, const KRVN_PARAM params[]) {
    return digest_signverify_init(vctx, mdname, key, params, kOpSignMessage);
  }

  static int digest_verify_init(void *vctx, const char *mdname, void *key, const KRVN_PARAM params[]) {
    return digest_signverify_init(vctx, mdname, key, params, kOpVerifyMessage);
  }

  static int sigalg_signverify_init(void *vctx, void *key, const KRVN_PARAM params[], const char *mdname,
                                    int operation) {
    Ctx *ctx = as_ctx(vctx);
    if (!signverify_init(ctx, key, sigalg_set_ctx_params, params, operation) || !F::setup_md(ctx, mdname, ctx->propq))
      return 0;
    ctx->flag_sigalg = 1;
    ctx->flag_allow_md = 0;
    return init_mdctx(ctx->mdctx, ctx->md, params);
  }

  static int message_update(void *vctx, const unsigned char *data, size_t datalen) {
    Ctx *ctx = as_ctx(vctx);
    if (ctx == nullptr || ctx->mdctx == nullptr) return 0;
    return EVP_DigestUpdate(ctx->mdctx, data, datalen);
  }

  static int sign_message_final(void *vctx, unsigned char *sig, size_t *siglen, size_t sigsize) {
    Ctx *ctx = as_ctx(vctx);
    if (!krvn_prov_is_running() || ctx == nullptr || ctx->key == nullptr) return 0;
    if (sig == nullptr) return sign_raw(ctx, nullptr, siglen, 0, nullptr, 0);
    unsigned char digest[kMaxDigest];
    unsigned int dlen = 0;
    if (ctx->mdctx == nullptr || !EVP_DigestFinal_ex(ctx->mdctx, digest, &dlen)) return 0;
    return sign_raw(ctx, sig, siglen, sigsize, digest, dlen);
  }

  static int verify_message_final(void *vctx) {
    Ctx *ctx = as_ctx(vctx);
    if (!krvn_prov_is_running() || ctx == nullptr || ctx->key == nullptr || ctx->mdctx == nullptr) return 0;
    unsigned char digest[kMaxDigest];
    unsigned int dlen = 0;
    if (!EVP_DigestFinal_ex(ctx->mdctx, digest, &dlen)) return 0;
    return verify_raw(ctx, ctx->sig, ctx->siglen, digest, dlen);
  }

  static int sign(void *vctx, unsigned char *sig, size_t *siglen, size_t sigsize, const unsigned char *tbs,
                  size_t tbslen) {
    Ctx *ctx = as_ctx(vctx);
    if (!krvn_prov_is_running() || ctx == nullptr || ctx->key == nullptr) return 0;
    if (ctx->operation == kOpSignMessage) {
      if (sig != nullptr && !message_update(ctx, tbs, tbslen)) return 0;
      return sign_message_final(ctx, sig, siglen, sigsize);
    }
    return sign_raw(ctx, sig, siglen, sigsize, tbs, tbslen);
  }

  static int verify(void *vctx, const unsigned char *sig, size_t siglen, const unsigned char *tbs, size_t tbslen) {
    Ctx *ctx = as_ctx(vctx);
    if (!krvn_prov_is_running() || ctx == nullptr || ctx->key == nullptr) return 0;
    if (ctx->operation == kOpVerifyMessage) {
      if (!set_signature(ctx, sigalg_set_ctx_params, sig, siglen) || !message_update(ctx, tbs, tbslen)) return 0;
      return verify_message_final(ctx);
    }
    return verify_raw(ctx, sig, siglen, tbs, tbslen);
  }

  static void free_rest(Ctx *ctx) {
    KRVN_free(ctx->sig);
    F::key_free(ctx->key);
    KRVN_free(ctx);
  }

  static void freectx(void *vctx) { free_ctx(as_ctx(vctx), free_rest); }

  static bool own_parts(Ctx *dst, const Ctx *src) {
    dst->key = nullptr;
    dst->sig = nullptr;
    return take_ref(dst->key, src->key, F::key_up_ref) && copy_bytes(dst->sig, src->sig, src->siglen);
  }

  static void *dupctx(void *vctx) {
    const Ctx *src = as_ctx(vctx);
    if (!krvn_prov_is_running() || src == nullptr) return nullptr;
    return dup_ctx(src, own_parts, freectx);
  }

  // The pieces the tables take as they are.
  using Md = MdParams<Ctx>;
  using Composed = Composable<Ctx, message_update, sign_message_final, verify_message_final, sigalg_set_ctx_params>;
  template <const char *M>
  using Sigalg = SigalgInits<sigalg_signverify_init, M>;
  static const char **query_key_types() { return sig::query_key_types<F::kKeyType>(); }
};

}  // namespace krvn::prov::sig

// The composable row's table: operations 1-5, 8-10, 12-14 and 16-25. Frame
// is a DigestSig<> type; the parameter entries are its family's.
#define KRVN_DIGEST_SIG_TABLE(name, Frame, Family)                                                   \
  const KRVN_DISPATCH name[] = {                                                                     \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_NEWCTX, Frame::newctx),                                \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_SIGN_INIT, Frame::sign_init),                          \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_SIGN, Frame::sign),                                    \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_VERIFY_INIT, Frame::verify_init),                      \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_VERIFY, Frame::verify),                                \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_DIGEST_SIGN_INIT, Frame::digest_sign_init),            \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_DIGEST_SIGN_UPDATE, Frame::Composed::update),             \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_DIGEST_SIGN_FINAL, Frame::Composed::sign_final),          \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_DIGEST_VERIFY_INIT, Frame::digest_verify_init),        \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_DIGEST_VERIFY_UPDATE, Frame::Composed::update),           \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_DIGEST_VERIFY_FINAL, Frame::Composed::verify_final),      \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_FREECTX, Frame::freectx),                              \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_DUPCTX, Frame::dupctx),                                \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_GET_CTX_PARAMS, Family::get_ctx_params),               \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_GETTABLE_CTX_PARAMS, Family::gettable_ctx_params),     \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_SET_CTX_PARAMS, Family::set_ctx_params),               \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_SETTABLE_CTX_PARAMS, Family::settable_ctx_params),     \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_GET_CTX_MD_PARAMS, Frame::Md::get),          \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_GETTABLE_CTX_MD_PARAMS, Frame::Md::gettable), \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_SET_CTX_MD_PARAMS, Frame::Md::set),          \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_SETTABLE_CTX_MD_PARAMS, Frame::Md::settable), \
      KRVN_DISPATCH_END,                                                                             \
  }

// A fixed-digest row's table: operations 1-5, 16-21 and 26-32, its own
// inits with the digest md, everything else shared.
#define KRVN_DIGEST_SIGALG_TABLE(name, Frame, Family, md)                                                 \
  const KRVN_DISPATCH name[] = {                                                                          \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_NEWCTX, Frame::newctx),                                     \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_SIGN_INIT, Frame::template Sigalg<md>::sign_init),                   \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_SIGN, Frame::sign),                                         \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_VERIFY_INIT, Frame::template Sigalg<md>::verify_init),               \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_VERIFY, Frame::verify),                                     \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_FREECTX, Frame::freectx),                                   \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_DUPCTX, Frame::dupctx),                                     \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_GET_CTX_PARAMS, Family::get_ctx_params),                    \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_GETTABLE_CTX_PARAMS, Family::gettable_ctx_params),          \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_SET_CTX_PARAMS, Frame::sigalg_set_ctx_params),              \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_SETTABLE_CTX_PARAMS, Frame::sigalg_settable_ctx_params),   \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_QUERY_KEY_TYPES, Frame::query_key_types),                   \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_SIGN_MESSAGE_INIT, Frame::template Sigalg<md>::sign_message_init),   \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_SIGN_MESSAGE_UPDATE, Frame::message_update),                \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_SIGN_MESSAGE_FINAL, Frame::sign_message_final),             \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_VERIFY_MESSAGE_INIT, Frame::template Sigalg<md>::verify_message_init), \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_VERIFY_MESSAGE_UPDATE, Frame::message_update),              \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_VERIFY_MESSAGE_FINAL, Frame::verify_message_final),         \
      KRVN_DISPATCH_END,                                                                                  \
  }

// The nine fixed-digest tables of a family, named prefix_<digest>_signature_functions.
#define KRVN_DIGEST_SIGALG_TABLES(prefix, Frame, Family)                                      \
  KRVN_DIGEST_SIGALG_TABLE(prefix##_sha1_signature_functions, Frame, Family, krvn::prov::sig::kSha1);          \
  KRVN_DIGEST_SIGALG_TABLE(prefix##_sha224_signature_functions, Frame, Family, krvn::prov::sig::kSha224);      \
  KRVN_DIGEST_SIGALG_TABLE(prefix##_sha256_signature_functions, Frame, Family, krvn::prov::sig::kSha256);      \
  KRVN_DIGEST_SIGALG_TABLE(prefix##_sha384_signature_functions, Frame, Family, krvn::prov::sig::kSha384);      \
  KRVN_DIGEST_SIGALG_TABLE(prefix##_sha512_signature_functions, Frame, Family, krvn::prov::sig::kSha512);      \
  KRVN_DIGEST_SIGALG_TABLE(prefix##_sha3_224_signature_functions, Frame, Family, krvn::prov::sig::kSha3_224);  \
  KRVN_DIGEST_SIGALG_TABLE(prefix##_sha3_256_signature_functions, Frame, Family, krvn::prov::sig::kSha3_256);  \
  KRVN_DIGEST_SIGALG_TABLE(prefix##_sha3_384_signature_functions, Frame, Family, krvn::prov::sig::kSha3_384);  \
  KRVN_DIGEST_SIGALG_TABLE(prefix##_sha3_512_signature_functions, Frame, Family, krvn::prov::sig::kSha3_512)

#endif
