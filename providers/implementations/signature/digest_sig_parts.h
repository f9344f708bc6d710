// The pieces the digest-based signature families (DSA, ECDSA, RSA, SM2)
// build their contexts from: allocating, copying and freeing a context's
// digest parts, the digest context's set-up, the AlgorithmIdentifier
// buffer, the stored signature of verify-message, the length checks around
// a key's operation over a ready digest, the digest-context parameters
// passed through, the composable updates and finals, and the fixed-digest
// rows' inits with their key-type list (allocation itself is every
// family's: sig_common.h). digest_sig_frame.h builds whole
// families from them; a family with its own order of calls (RSA) or no
// operation codes (SM2) takes them one by one.
//
// A context names its fields libctx, propq, md and mdctx; the pieces for
// a key take key, those for the identifier aid_buf and aid_len, those for
// the stored signature sig and siglen. A piece that raises is a template
// over the family's own context type, so that its record carries the
// family's source file.
#ifndef QUORIX_PROVIDERS_SIGNATURE_DIGEST_SIG_PARTS_H
#define QUORIX_PROVIDERS_SIGNATURE_DIGEST_SIG_PARTS_H

#include <climits>
#include <cstddef>
#include <cstring>

#include "include/internal/err.h"
#include "include/internal/wpacket.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/params.h"
#include "include/korvane/proverr.h"
#include "providers/common/provider_ctx.h"
#include "providers/implementations/signature/sig_common.h"

namespace krvn::prov::sig {

inline constexpr char kParamAlgId[] = "algorithm-id";
inline constexpr char kParamDigest[] = "digest";
inline constexpr char kParamProperties[] = "properties";
inline constexpr char kParamNonceType[] = "nonce-type";
inline constexpr char kParamSignature[] = "signature";
inline constexpr char kParamDigestSize[] = "digest-size";

// The key an init names replaces the one kept, which may serve again when
// it names none; without either there is nothing to sign with, recorded
// against func.
template <class Ctx, class Key>
int adopt_key(Ctx *ctx, void *vkey, int (*up_ref)(Key *), void (*key_free)(Key *), const char *func) {
  auto *key = static_cast<Key *>(vkey);
  KRVN_RAISE_FOR_RETURN_IF(key == nullptr && ctx->key == nullptr, func, ERR_LIB_PROV, PROV_R_NO_KEY_SET, 0);
  if (key != nullptr) {
    if (!up_ref(key)) return 0;
    key_free(ctx->key);
    ctx->key = key;
  }
  return 1;
}

// A digest setup while a message is hashed, which takes over md: the
// digest stays, and naming the same one again is harmless; another is
// refused, recorded against func. Ctx has the field mdname.
template <class Ctx>
int keep_md(const Ctx *ctx, EVP_MD *md, const char *mdname, const char *func) {
  const bool other = ctx->mdname[0] != '\0' && !EVP_MD_is_a(md, ctx->mdname);
  EVP_MD_free(md);
  if (other) {
    KRVN_RAISE_DATA_FOR(func, ERR_LIB_PROV, PROV_R_DIGEST_NOT_ALLOWED, "digest %s != %s", mdname, ctx->mdname);
    return 0;
  }
  return 1;
}

// md, which this takes over, becomes the digest; the digest context of
// the one before goes with it.
template <class Ctx>
void replace_md(Ctx *ctx, EVP_MD *md) {
  EVP_MD_CTX_free(ctx->mdctx);
  ctx->mdctx = nullptr;
  EVP_MD_free(ctx->md);
  ctx->md = md;
}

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

// The identifier write(WPACKET *) makes is written from the end of the
// buffer and then moved to its start; one that cannot be written (a digest
// without an identifier) leaves it empty.
template <class Ctx, class Write>
void write_algid(Ctx *ctx, Write write) {
  ctx->aid_len = 0;
  WPACKET pkt;
  if (!wpacket_init_der(&pkt, ctx->aid_buf, sizeof ctx->aid_buf)) return;
  size_t len = 0;
  if (write(&pkt) && wpacket_finish(&pkt) && wpacket_get_total_written(&pkt, &len) && len > 0) {
    memmove(ctx->aid_buf, wpacket_get_curr(&pkt), len);
    ctx->aid_len = len;
  }
  wpacket_cleanup(&pkt);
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

// Hands a one-shot or final verify's signature to set as the parameter
// "signature", the way a caller would.
inline int set_signature(void *ctx, int (*set)(void *, const KRVN_PARAM[]), const unsigned char *sig,
                         size_t siglen) {
  KRVN_PARAM params[] = {
      KRVN_PARAM_construct_octet_string(kParamSignature, const_cast<unsigned char *>(sig), siglen),
      KRVN_PARAM_construct_end()};
  return set(ctx, params);
}

// Sign over a ready digest with sign(tbs, tbslen, sig, &len), for a key
// whose largest signature is n bytes (0 or less: a key that cannot say)
// and a digest of dsize bytes (0: any). Without a buffer only the size is
// asked; a buffer too small or an input not of the digest's length fails
// without a record.
template <class Sign>
int sign_checked(int n, size_t dsize, unsigned char *sig, size_t *siglen, size_t sigsize, const unsigned char *tbs,
                 size_t tbslen, Sign sign) {
  if (n <= 0) return 0;
  if (sig == nullptr) {
    *siglen = static_cast<size_t>(n);
    return 1;
  }
  if (sigsize < static_cast<size_t>(n) || (dsize != 0 && tbslen != dsize)) return 0;
  // A digest longer than int is no digest: it would be cut short silently.
  if (tbslen > static_cast<size_t>(INT_MAX)) return 0;
  unsigned int len = 0;
  if (sign(tbs, static_cast<int>(tbslen), sig, &len) <= 0) return 0;
  *siglen = len;
  return 1;
}

// Verify over a ready digest with verify(tbs, tbslen, sig, siglen): 1
// valid, 0 invalid (an input not of the digest's length among them), -1 a
// signature that does not decode or a failure.
template <class Verify>
int verify_checked(size_t dsize, const unsigned char *sig, size_t siglen, const unsigned char *tbs, size_t tbslen,
                   Verify verify) {
  if (dsize != 0 && tbslen != dsize) return 0;
  if (tbslen > static_cast<size_t>(INT_MAX) || siglen > static_cast<size_t>(INT_MAX)) return -1;
  return verify(tbs, static_cast<int>(tbslen), sig, static_cast<int>(siglen));
}

// Frees ctx (null: nothing): what it owns of its digest (the digest, its
// context and the property query) here, the family's members and the
// record itself through free_rest.
template <class Ctx>
void free_ctx(Ctx *ctx, void (*free_rest)(Ctx *)) {
  if (ctx == nullptr) return;
  EVP_MD_CTX_free(ctx->mdctx);
  EVP_MD_free(ctx->md);
  KRVN_free(ctx->propq);
  free_rest(ctx);
}

// A reference on src for dst; nothing to take is no failure.
template <class T, class UpRef>
bool take_ref(T *&dst, T *src, UpRef up_ref) {
  if (src == nullptr) return true;
  if (!up_ref(src)) return false;
  dst = src;
  return true;
}

// A copy of src's len bytes for dst; nothing to copy is no failure.
inline bool copy_bytes(unsigned char *&dst, const unsigned char *src, size_t len) {
  return src == nullptr || (dst = static_cast<unsigned char *>(KRVN_memdup(src, len))) != nullptr;
}

// A copy of a context in which everything it names is its own: a new
// reference on the digest, a copy of its context and of the property
// query, and what own_parts(dst, src) takes of the family's members, which
// it first clears. On any failure freectx frees what the copy holds.
template <class Ctx>
Ctx *dup_ctx(const Ctx *src, bool (*own_parts)(Ctx *, const Ctx *), void (*freectx)(void *)) {
  auto *dst = static_cast<Ctx *>(KRVN_malloc(sizeof(Ctx)));
  if (dst == nullptr) return nullptr;
  *dst = *src;
  // Nothing the copy names is its own until it holds a reference or a copy.
  dst->md = nullptr;
  dst->mdctx = nullptr;
  dst->propq = nullptr;
  const bool ok = own_parts(dst, src) && take_ref(dst->md, src->md, EVP_MD_up_ref) &&
                  (src->mdctx == nullptr ||
                   ((dst->mdctx = EVP_MD_CTX_new()) != nullptr && EVP_MD_CTX_copy_ex(dst->mdctx, src->mdctx))) &&
                  (src->propq == nullptr || (dst->propq = KRVN_strdup(src->propq)) != nullptr);
  if (!ok) {
    freectx(dst);
    return nullptr;
  }
  return dst;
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
    int ok = set_signature(ctx, SetSignature, sig, siglen);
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
