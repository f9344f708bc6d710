// What the digest-based signature families share about the message digest
// they hold: setting up its context, the signature stored for
// verify-message-final, the digest-context parameters passed through, the
// composable updates and finals, and the fixed-digest rows' inits. Each
// family's context has the members mdctx, md, sig and siglen.
#ifndef QUORIX_PROVIDERS_SIGNATURE_SIG_DIGEST_H
#define QUORIX_PROVIDERS_SIGNATURE_SIG_DIGEST_H

#include <cstddef>

#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/evp.h"
#include "include/korvane/params.h"
#include "providers/implementations/signature/sig_common.h"

namespace krvn::prov::sig {

// A failed initialisation leaves no digest context, so nothing hashes into
// a half-set one.
inline int init_mdctx(EVP_MD_CTX *&mdctx, const EVP_MD *md, const KRVN_PARAM params[]) {
  if (mdctx == nullptr && (mdctx = EVP_MD_CTX_new()) == nullptr) return 0;
  if (!EVP_DigestInit_ex2(mdctx, md, params)) {
    EVP_MD_CTX_free(mdctx);
    mdctx = nullptr;
    return 0;
  }
  return 1;
}

// The previous signature goes first, so a failed copy leaves none.
inline int store_signature(unsigned char *&sig, size_t &siglen, const KRVN_PARAM *p) {
  KRVN_free(sig);
  sig = nullptr;
  siglen = 0;
  void *copy = nullptr;
  size_t len = 0;
  if (!KRVN_PARAM_get_octet_string(p, &copy, 0, &len)) return 0;
  sig = static_cast<unsigned char *>(copy);
  siglen = len;
  return 1;
}

// What a digest-based context owns beside its key: the digest, its
// context, the property query and the stored signature.
template <class Ctx>
void free_digest_parts(Ctx *ctx) {
  EVP_MD_CTX_free(ctx->mdctx);
  EVP_MD_free(ctx->md);
  KRVN_free(ctx->propq);
  KRVN_free(ctx->sig);
}

// The copy's own of each: a new reference on the digest, a copy of its
// context, of the property query and of the stored signature. On failure
// dst holds what it took so far, for the family's freectx.
template <class Ctx>
bool dup_digest_parts(Ctx *dst, const Ctx *src) {
  dst->md = nullptr;
  dst->mdctx = nullptr;
  dst->propq = nullptr;
  dst->sig = nullptr;
  if (src->md != nullptr) {
    if (!EVP_MD_up_ref(src->md)) return false;
    dst->md = src->md;
  }
  if (src->mdctx != nullptr &&
      ((dst->mdctx = EVP_MD_CTX_new()) == nullptr || !EVP_MD_CTX_copy_ex(dst->mdctx, src->mdctx)))
    return false;
  if (src->propq != nullptr && (dst->propq = KRVN_strdup(src->propq)) == nullptr) return false;
  return src->sig == nullptr ||
         (dst->sig = static_cast<unsigned char *>(KRVN_memdup(src->sig, src->siglen))) != nullptr;
}

// The parameter a one-shot or final verify hands its signature over in.
inline KRVN_PARAM signature_param(const unsigned char *sig, size_t siglen) {
  return KRVN_PARAM_construct_octet_string("signature", const_cast<unsigned char *>(sig), siglen);
}

// The four digest-context parameter operations, for a context type Ctx.
template <class Ctx>
struct MdParams {
  static int get(void *vctx, KRVN_PARAM *params) {
    auto *ctx = static_cast<Ctx *>(vctx);
    return ctx == nullptr || ctx->mdctx == nullptr ? 0 : EVP_MD_CTX_get_params(ctx->mdctx, params);
  }
  static const KRVN_PARAM *gettable(void *vctx) {
    auto *ctx = static_cast<Ctx *>(vctx);
    return ctx == nullptr || ctx->md == nullptr ? nullptr : EVP_MD_gettable_ctx_params(ctx->md);
  }
  static int set(void *vctx, const KRVN_PARAM params[]) {
    auto *ctx = static_cast<Ctx *>(vctx);
    return ctx == nullptr || ctx->mdctx == nullptr ? 0 : EVP_MD_CTX_set_params(ctx->mdctx, params);
  }
  static const KRVN_PARAM *settable(void *vctx) {
    auto *ctx = static_cast<Ctx *>(vctx);
    return ctx == nullptr || ctx->md == nullptr ? nullptr : EVP_MD_settable_ctx_params(ctx->md);
  }
};

// The composable table's updates and finals over a family's message
// operations: a fixed-digest context hashes through those only, and the
// digest may change again once a final has run, whatever its result. Ctx
// has the flags flag_sigalg and flag_allow_md.
template <class Ctx, int (*Update)(void *, const unsigned char *, size_t),
          int (*SignFinal)(void *, unsigned char *, size_t *, size_t), int (*VerifyFinal)(void *),
          int (*SetSignature)(void *, const KRVN_PARAM[])>
struct Composable {
  static int update(void *vctx, const unsigned char *data, size_t datalen) {
    auto *ctx = static_cast<Ctx *>(vctx);
    if (ctx == nullptr || ctx->flag_sigalg) return 0;
    return Update(ctx, data, datalen);
  }
  static int sign_final(void *vctx, unsigned char *sig, size_t *siglen, size_t sigsize) {
    auto *ctx = static_cast<Ctx *>(vctx);
    if (ctx == nullptr || ctx->flag_sigalg) return 0;
    const int ok = SignFinal(ctx, sig, siglen, sigsize);
    ctx->flag_allow_md = 1;
    return ok;
  }
  static int verify_final(void *vctx, const unsigned char *sig, size_t siglen) {
    auto *ctx = static_cast<Ctx *>(vctx);
    if (ctx == nullptr || ctx->flag_sigalg) return 0;
    KRVN_PARAM params[] = {signature_param(sig, siglen), KRVN_PARAM_construct_end()};
    int ok = SetSignature(ctx, params);
    if (ok) ok = VerifyFinal(ctx);
    ctx->flag_allow_md = 1;
    return ok;
  }
};

// One fixed-digest row's inits: each calls the family's sigalg init with
// the row's digest and its operation code.
template <int (*Init)(void *, void *, const KRVN_PARAM[], const char *, int), const char *Md>
struct SigalgInits {
  static int sign_init(void *vctx, void *key, const KRVN_PARAM params[]) { return Init(vctx, key, params, Md, kOpSign); }
  static int verify_init(void *vctx, void *key, const KRVN_PARAM params[]) {
    return Init(vctx, key, params, Md, kOpVerify);
  }
  static int verify_recover_init(void *vctx, void *key, const KRVN_PARAM params[]) {
    return Init(vctx, key, params, Md, kOpVerifyRecover);
  }
  static int sign_message_init(void *vctx, void *key, const KRVN_PARAM params[]) {
    return Init(vctx, key, params, Md, kOpSignMessage);
  }
  static int verify_message_init(void *vctx, void *key, const KRVN_PARAM params[]) {
    return Init(vctx, key, params, Md, kOpVerifyMessage);
  }
};

// The one key type a fixed-digest row accepts.
template <const char *KeyType>
const char **query_key_types() {
  // Read-only: the operation's type promises callers no more than reading.
  static const char *const keytypes[] = {KeyType, nullptr};
  return const_cast<const char **>(keytypes);
}

}  // namespace krvn::prov::sig

#endif
