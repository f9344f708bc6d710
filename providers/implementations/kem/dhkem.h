// The DH-based key encapsulation of RFC 9180, written once for every key
// type it runs over: the EC and the X25519/X448 tables instantiate these
// operations with a traits class that knows their keys (how to check,
// encode, derive and agree on them). Every Diffie-Hellman result, every
// kem_context byte that is not public and the derived secret live in
// local buffers that are wiped on every path.
#ifndef QUORIX_PROVIDERS_KEM_DHKEM_H
#define QUORIX_PROVIDERS_KEM_DHKEM_H

#include <cstddef>
#include <cstring>

#include "include/internal/err.h"
#include "include/internal/hpke_util.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/params.h"
#include "include/korvane/proverr.h"
#include "providers/common/provider_ctx.h"

namespace krvn::prov::dhkem {

inline constexpr int kOpEncapsulate = 0x1000;
inline constexpr int kOpDecapsulate = 0x2000;
inline constexpr int kModeDhkem = 1;

// Bounds over every KEM row: P-521 has the longest keys and field, the
// SHA-512 KEMs the longest secrets.
inline constexpr size_t kMaxSecret = 64;
inline constexpr size_t kMaxPrivate = 66;
inline constexpr size_t kMaxPublic = 133;
inline constexpr size_t kMaxDh = 2 * kMaxPrivate;
inline constexpr size_t kMaxKemContext = 3 * kMaxPublic;

// What the two contexts share beside their keys.
struct Settings {
  KRVN_LIB_CTX *libctx;
  int mode;
  int op;
  // The fixed ephemeral input: a test hook, so that an encapsulation can be
  // replayed against published values. Secret, wiped whenever it goes.
  unsigned char *ikme;
  size_t ikmelen;
  const KRVN_HPKE_KEM_INFO *info;  // set with the recipient key
};

// 1 for "DHKEM" in any case, 0 for anything else or null.
int mode_of_name(const char *name);
void settings_clear(Settings *s);
int set_ctx_params(Settings *s, const KRVN_PARAM params[]);
const KRVN_PARAM *settable_ctx_params(void *ctx, void *provctx);

// The length steps of encapsulation and decapsulation: -1 to go on,
// otherwise the operation's answer.
int encap_lengths(const Settings &s, const unsigned char *enc, size_t *enclen, const unsigned char *secret,
                  size_t *secretlen);
int decap_lengths(const Settings &s, const unsigned char *secret, size_t *secretlen, size_t enclen,
                  size_t expected_enclen);

// The ephemeral key's input keying material: the hook's when set, else
// Nsk random bytes drawn into buf (kMaxPrivate bytes, the caller wipes it).
bool ephemeral_ikm(const Settings &s, unsigned char *buf, const unsigned char **ikm, size_t *ikmlen);

// secret (Nsecret bytes) = ExtractAndExpand(dh, kem_context).
bool extract_and_expand(const Settings &s, const unsigned char *dh, size_t dhlen, const unsigned char *kem_context,
                        size_t kem_context_len, unsigned char *secret);

// The context of one key type. T supplies:
//   Key, up_ref, free, recipient_ok(key, op), sender_ok(recipient, sender,
//   op), kem_info(key), enc_len(info), dh_len(info),
//   derive(settings, recipient, ikm, len) -> new key with both halves,
//   from_enc(settings, recipient, enc, len) -> new public key,
//   encode(key, out, npk, text) -> bool, dh(priv, peer, out, len) -> bool,
//   and the names of its encapsulate and decapsulate for error records.
template <class T>
struct Ctx {
  Settings s;
  typename T::Key *recipient;
  typename T::Key *sender;  // authenticated mode when set
};

template <class T>
void *newctx(void *provctx) {
  if (!krvn_prov_is_running()) return nullptr;
  auto *ctx = static_cast<Ctx<T> *>(KRVN_zalloc(sizeof(Ctx<T>)));
  if (ctx != nullptr) ctx->s.libctx = krvn_prov_ctx_get0_libctx(static_cast<PROV_CTX *>(provctx));
  return ctx;
}

template <class T>
void freectx(void *vctx) {
  auto *ctx = static_cast<Ctx<T> *>(vctx);
  if (ctx == nullptr) return;
  settings_clear(&ctx->s);
  T::free(ctx->recipient);
  T::free(ctx->sender);
  KRVN_free(ctx);
}

// Every check runs before the context changes, so a refused key leaves the
// keys of an earlier init in place.
template <class T>
int init(void *vctx, void *vrecipient, void *vsender, const KRVN_PARAM params[], int op) {
  auto *ctx = static_cast<Ctx<T> *>(vctx);
  auto *recipient = static_cast<typename T::Key *>(vrecipient);
  auto *sender = static_cast<typename T::Key *>(vsender);
  if (!krvn_prov_is_running() || ctx == nullptr || recipient == nullptr) return 0;
  if (!T::recipient_ok(recipient, op)) return 0;
  const KRVN_HPKE_KEM_INFO *info = T::kem_info(recipient);
  if (info == nullptr) return -2;
  if (sender != nullptr && !T::sender_ok(recipient, sender, op)) return 0;
  if (!T::up_ref(recipient)) return 0;
  if (sender != nullptr && !T::up_ref(sender)) {
    T::free(recipient);
    return 0;
  }
  T::free(ctx->recipient);
  T::free(ctx->sender);
  ctx->recipient = recipient;
  ctx->sender = sender;
  ctx->s.info = info;
  ctx->s.op = op;
  return set_ctx_params(&ctx->s, params);
}

template <class T>
int encapsulate_init(void *ctx, void *recipient, const KRVN_PARAM params[]) {
  return init<T>(ctx, recipient, nullptr, params, kOpEncapsulate);
}
template <class T>
int decapsulate_init(void *ctx, void *recipient, const KRVN_PARAM params[]) {
  return init<T>(ctx, recipient, nullptr, params, kOpDecapsulate);
}
template <class T>
int auth_encapsulate_init(void *ctx, void *recipient, void *sender, const KRVN_PARAM params[]) {
  return init<T>(ctx, recipient, sender, params, kOpEncapsulate);
}
template <class T>
int auth_decapsulate_init(void *ctx, void *recipient, void *sender, const KRVN_PARAM params[]) {
  return init<T>(ctx, recipient, sender, params, kOpDecapsulate);
}

template <class T>
int set_params(void *vctx, const KRVN_PARAM params[]) {
  auto *ctx = static_cast<Ctx<T> *>(vctx);
  return ctx != nullptr ? set_ctx_params(&ctx->s, params) : 0;
}

// The shared secret from the one or two DH results and the kem_context
// (enc, the recipient's key, in authenticated mode the sender's key), built
// by the caller in kem_context from its first Npk bytes on.
template <class T>
bool shared_secret(const Ctx<T> &ctx, const typename T::Key *priv1, const typename T::Key *peer1,
                   const typename T::Key *priv2, const typename T::Key *peer2, unsigned char *kem_context,
                   const char *recipient_text, unsigned char *secret) {
  const KRVN_HPKE_KEM_INFO *info = ctx.s.info;
  const size_t npk = info->Npk, dhlen = T::dh_len(info);
  if (npk > kMaxPublic || dhlen > kMaxPrivate) return false;
  size_t kclen = 2 * npk;
  unsigned char dh[kMaxDh];
  bool ok = T::encode(ctx.recipient, kem_context + npk, npk, recipient_text);
  if (ok && ctx.sender != nullptr) {
    ok = T::encode(ctx.sender, kem_context + kclen, npk, "Invalid sender auth public key");
    kclen += npk;
  }
  ok = ok && T::dh(priv1, peer1, dh, dhlen) && (priv2 == nullptr || T::dh(priv2, peer2, dh + dhlen, dhlen)) &&
       extract_and_expand(ctx.s, dh, priv2 == nullptr ? dhlen : 2 * dhlen, kem_context, kclen, secret);
  KORVANE_cleanse(dh, sizeof dh);
  return ok;
}

// With enc, both length pointers are required and checked before anything
// is written.
template <class T>
int encapsulate(void *vctx, unsigned char *enc, size_t *enclen, unsigned char *secret, size_t *secretlen) {
  auto *ctx = static_cast<Ctx<T> *>(vctx);
  if (ctx == nullptr || ctx->recipient == nullptr) return 0;
  if (ctx->s.mode != kModeDhkem) {
    KRVN_RAISE_FOR(T::kEncapsulateName, ERR_LIB_PROV, PROV_R_INVALID_MODE);
    return -2;
  }
  if (const int r = encap_lengths(ctx->s, enc, enclen, secret, secretlen); r >= 0) return r;
  const KRVN_HPKE_KEM_INFO *info = ctx->s.info;
  unsigned char ikmbuf[kMaxPrivate];
  const unsigned char *ikm = nullptr;
  size_t ikmlen = 0;
  typename T::Key *eph = nullptr;
  if (ephemeral_ikm(ctx->s, ikmbuf, &ikm, &ikmlen)) eph = T::derive(ctx->s, ctx->recipient, ikm, ikmlen);
  KORVANE_cleanse(ikmbuf, sizeof ikmbuf);
  if (eph == nullptr) return 0;
  unsigned char kem_context[kMaxKemContext];
  unsigned char out[kMaxSecret];
  const bool ok = T::encode(eph, kem_context, info->Npk, "Invalid public key") &&
                  shared_secret<T>(*ctx, eph, ctx->recipient, ctx->sender, ctx->recipient, kem_context,
                                   "Invalid public key", out);
  T::free(eph);
  if (ok) {
    std::memcpy(enc, kem_context, info->Nenc);
    std::memcpy(secret, out, info->Nsecret);
    *enclen = info->Nenc;
    *secretlen = info->Nsecret;
  }
  KORVANE_cleanse(out, sizeof out);
  return ok ? 1 : 0;
}

template <class T>
int decapsulate(void *vctx, unsigned char *secret, size_t *secretlen, const unsigned char *enc, size_t enclen) {
  auto *ctx = static_cast<Ctx<T> *>(vctx);
  if (ctx == nullptr || ctx->recipient == nullptr) return 0;
  if (ctx->s.mode != kModeDhkem) {
    KRVN_RAISE_FOR(T::kDecapsulateName, ERR_LIB_PROV, PROV_R_INVALID_MODE);
    return -2;
  }
  const KRVN_HPKE_KEM_INFO *info = ctx->s.info;
  if (const int r = decap_lengths(ctx->s, secret, secretlen, enclen, T::enc_len(info)); r >= 0) return r;
  if (enc == nullptr) return 0;
  typename T::Key *eph = T::from_enc(ctx->s, ctx->recipient, enc, enclen);
  if (eph == nullptr) return 0;
  unsigned char kem_context[kMaxKemContext];
  unsigned char out[kMaxSecret];
  std::memcpy(kem_context, enc, enclen);
  const bool ok = shared_secret<T>(*ctx, ctx->recipient, eph, ctx->sender != nullptr ? ctx->recipient : nullptr,
                                   ctx->sender, kem_context, "Invalid recipient public key", out);
  T::free(eph);
  if (ok) {
    std::memcpy(secret, out, info->Nsecret);
    *secretlen = info->Nsecret;
  }
  KORVANE_cleanse(out, sizeof out);
  return ok ? 1 : 0;
}

}  // namespace krvn::prov::dhkem

#define KRVN_DHKEM_TABLE(name, traits)                                                                   \
  extern "C" const KRVN_DISPATCH name[] = {                                                              \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEM_NEWCTX, krvn::prov::dhkem::newctx<traits>),                      \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEM_ENCAPSULATE_INIT, krvn::prov::dhkem::encapsulate_init<traits>),  \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEM_ENCAPSULATE, krvn::prov::dhkem::encapsulate<traits>),            \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEM_DECAPSULATE_INIT, krvn::prov::dhkem::decapsulate_init<traits>),  \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEM_DECAPSULATE, krvn::prov::dhkem::decapsulate<traits>),            \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEM_FREECTX, krvn::prov::dhkem::freectx<traits>),                    \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEM_SET_CTX_PARAMS, krvn::prov::dhkem::set_params<traits>),          \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEM_SETTABLE_CTX_PARAMS, krvn::prov::dhkem::settable_ctx_params),    \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEM_AUTH_ENCAPSULATE_INIT,                                           \
                          krvn::prov::dhkem::auth_encapsulate_init<traits>),                             \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEM_AUTH_DECAPSULATE_INIT,                                           \
                          krvn::prov::dhkem::auth_decapsulate_init<traits>),                             \
      KRVN_DISPATCH_END,                                                                                 \
  }

#endif
