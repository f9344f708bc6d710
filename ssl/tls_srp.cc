// SRP in TLS: the password state a context hands to its connections, the
// server's group, salt and verifier, the private draws of both sides, the
// client's check of the server's group and the premaster secrets.
#include "include/internal/cleanse.h"
#include "include/internal/err.h"
#include "include/internal/owned.h"
#include "include/internal/ssl_ctrl.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/rand.h"
#include "include/korvane/srp.h"
#include "runtime/runtime.h"
#include "ssl/ssl_local.h"
#include "ssl/t1_groups.h"

namespace {

// The private value of either side: 48 random bytes, wiped once read.
constexpr size_t kPrivateBytes = 48;
// What the user-name step returns when the handshake goes on.
constexpr int kContinue = 0;

using OwnedSecretBn = krvn::Owned<BIGNUM, BN_clear_free>;

// Both the copy to a connection and the wiping in release walk this table. A number added to
// krvn_srp_ctx but not listed here would be neither inherited nor freed.
BIGNUM *krvn_srp_ctx::*const kNumbers[] = {&krvn_srp_ctx::N, &krvn_srp_ctx::g, &krvn_srp_ctx::s,
                                           &krvn_srp_ctx::B, &krvn_srp_ctx::A, &krvn_srp_ctx::a,
                                           &krvn_srp_ctx::b, &krvn_srp_ctx::v};

// Frees names and numbers, every number wiped; the state is left as a
// fresh one.
void release(krvn_srp_ctx &srp) {
  KRVN_free(srp.login);
  // The info string can hold the password, as srp_password_from_info_cb shows, so it goes through
  // the secret release and not a plain free like the login name.
  krvn::ssl::free_secret_string(srp.info);
  for (BIGNUM *krvn_srp_ctx::*n : kNumbers) BN_clear_free(srp.*n);
  // Resetting after the frees leaves no dangling pointers, so releasing twice is harmless. The
  // callbacks and mask go too, and the minimum strength returns to its default.
  srp = krvn_srp_ctx{};
  srp.strength = SRP_MINIMAL_N;
}

bool draw_private(SSL_CONNECTION *s, BIGNUM *&out) {
  unsigned char rnd[kPrivateBytes];
  if (RAND_priv_bytes_ex(s->ssl.ctx->libctx, rnd, sizeof rnd, 0) <= 0) return false;
  // An existing number is reused for the result and otherwise a new one is made; the value has up
  // to 384 bits. The random bytes are wiped before the result is checked, so a failed conversion
  // leaves none on the stack.
  out = BN_bin2bn(rnd, sizeof rnd, out);
  KORVANE_cleanse(rnd, sizeof rnd);
  return out != nullptr;
}

// Stores a copy of v in the existing number or a new one; a failed copy
// leaves none.
void set_number(BIGNUM *&to, const BIGNUM *v) {
  // Null means "keep what is there", which lets SSL_set_srp_server_param replace only some of the
  // values.
  if (v == nullptr) return;
  if (to != nullptr) {
    if (BN_copy(to, v) != nullptr) return;
    // Dropping the number after a failed copy turns the failure into a missing value, which the
    // caller's final null check reports.
    BN_clear_free(to);
    to = nullptr;
    return;
  }
  to = BN_dup(v);
}

// K as a big-endian premaster secret in a new buffer the caller wipes.
unsigned char *premaster_of(SSL_CONNECTION *s, const BIGNUM *K, size_t *len) {
  auto n = static_cast<size_t>(BN_num_bytes(K));
  // A zero K has no bytes, and a zero-size allocation may return null, which would look like a
  // failure; so at least one byte is requested. The reported length stays the true one, without
  // leading zeros: a K of 2040 bits gives 255 bytes even when N has 256.
  auto *buf = static_cast<unsigned char *>(KRVN_malloc(n == 0 ? 1 : n));
  if (buf == nullptr) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_CRYPTO_LIB);
    return nullptr;
  }
  BN_bn2bin(K, buf);
  *len = n;
  return buf;
}

// The master secret from the premaster, which is wiped and freed there.
int hand_over(SSL_CONNECTION *s, unsigned char *pms, size_t len) { return ssl_generate_master_secret(s, pms, len, 1); }

// The context setters go to the version-3 layer's control itself:
// through the general control, number 78 would be the command that clears
// mode bits.
int set_on_context(SSL_CTX *ctx, int cmd, long larg, void *parg) {
  return static_cast<int>(ssl3_ctx_ctrl(ctx, cmd, larg, parg));
}
template <class F>
int set_callback_on_context(SSL_CTX *ctx, int cmd, F *cb) {
  // The callback travels as a generic function pointer and has to be cast back to its real type
  // before it is called. The command number is all that tells which type that is.
  return static_cast<int>(ssl3_ctx_callback_ctrl(ctx, cmd, reinterpret_cast<void (*)()>(cb)));
}

krvn_srp_ctx *srp_of(SSL *s) {
  SSL_CONNECTION *sc = krvn::ssl::connection_of(s);
  return sc == nullptr ? nullptr : &sc->srp_ctx;
}

// The connection's value, or its context's when the connection has none.
template <class T>
T *own_or_context(SSL *s, T *krvn_srp_ctx::*field) {
  // Null when the object has no connection behind it. The getters pass that null on to their
  // callers.
  krvn_srp_ctx *srp = srp_of(s);
  if (srp == nullptr) return nullptr;
  // The pointer still belongs to the connection or the context, so callers must not free it, and
  // it goes stale when the value is replaced.
  return srp->*field != nullptr ? srp->*field : s->ctx->srp_ctx.*field;
}

}  // namespace

namespace krvn::ssl {

// Needs the client's A and the server's own b, B and verifier, so
// ssl_srp_server_param_with_username_intern must have run before. The scrambling value u and the
// key K are wiped when the function returns.
unsigned char *srp_server_premaster(SSL_CONNECTION *s, size_t *len) {
  krvn_srp_ctx &srp = s->srp_ctx;
  // A client value that is 0 mod N would fix the shared secret; the
  // exchange is refused as an illegal parameter.
  if (SRP_Verify_A_mod_N(srp.A, srp.N) == 0) {
    KRVN_SSLFATAL(s, SSL_AD_ILLEGAL_PARAMETER, SSL_R_BAD_SRP_PARAMETERS);
    return nullptr;
  }
  OwnedSecretBn u(SRP_Calc_u_ex(srp.A, srp.B, srp.N, s->ssl.ctx->libctx, s->ssl.ctx->propq));
  if (!u) return nullptr;
  OwnedSecretBn K(SRP_Calc_server_key(srp.A, srp.v, u.get(), srp.b, srp.N));
  if (!K) return nullptr;
  return premaster_of(s, K.get(), len);
}

unsigned char *srp_client_premaster(SSL_CONNECTION *s, size_t *len) {
  krvn_srp_ctx &srp = s->srp_ctx;
  SSL_CTX *ctx = s->ssl.ctx;
  // The server's B is checked before u is computed from it; a B that is 0 mod N leaves u null and
  // ends in the same fatal error as a missing password callback.
  OwnedSecretBn u(SRP_Verify_B_mod_N(srp.B, srp.N) != 0
                      ? SRP_Calc_u_ex(srp.A, srp.B, srp.N, ctx->libctx, ctx->propq)
                      : nullptr);
  if (!u || srp.SRP_give_srp_client_pwd_callback == nullptr) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return nullptr;
  }
  // The callback hands over ownership of the string, which is wiped and freed here, so it must
  // return an allocated copy and not a pointer it goes on using.
  char *pass = krvn_call(srp.SRP_give_srp_client_pwd_callback, s->user_ssl, srp.SRP_cb_arg);
  if (pass == nullptr) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, SSL_R_CALLBACK_FAILED);
    return nullptr;
  }
  OwnedSecretBn x(SRP_Calc_x_ex(srp.s, srp.login, pass, ctx->libctx, ctx->propq));
  // The password is no longer needed once x is derived, so it is released before the key
  // computation, whether or not x succeeded.
  free_secret_string(pass);
  OwnedSecretBn K(x ? SRP_Calc_client_key_ex(srp.N, srp.B, srp.g, x.get(), srp.a, u.get(), ctx->libctx, ctx->propq)
                    : nullptr);
  if (!K) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return nullptr;
  }
  return premaster_of(s, K.get(), len);
}

}  // namespace krvn::ssl

extern "C" {

int ssl_ctx_srp_ctx_init_intern(SSL_CTX *ctx) {
  if (ctx == nullptr) return 0;
  // Overwrites the state without freeing anything, so it is meant for a context that holds no SRP
  // values yet; release is what empties one that does.
  ctx->srp_ctx = krvn_srp_ctx{};
  ctx->srp_ctx.strength = SRP_MINIMAL_N;
  return 1;
}

int ssl_ctx_srp_ctx_free_intern(SSL_CTX *ctx) {
  if (ctx == nullptr) return 0;
  release(ctx->srp_ctx);
  return 1;
}

int ssl_srp_ctx_init_intern(SSL_CONNECTION *s) {
  if (s == nullptr || s->ssl.ctx == nullptr) return 0;
  const krvn_srp_ctx &from = s->ssl.ctx->srp_ctx;
  krvn_srp_ctx &srp = s->srp_ctx;
  // As with the context, earlier values are not freed here. Each number and string is then
  // duplicated, so connection and context can be freed independently; only the callback argument
  // is shared by pointer.
  srp = krvn_srp_ctx{};
  srp.SRP_cb_arg = from.SRP_cb_arg;
  srp.TLS_ext_srp_username_callback = from.TLS_ext_srp_username_callback;
  srp.SRP_verify_param_callback = from.SRP_verify_param_callback;
  srp.SRP_give_srp_client_pwd_callback = from.SRP_give_srp_client_pwd_callback;
  srp.strength = from.strength;
  for (BIGNUM *krvn_srp_ctx::*n : kNumbers) {
    if (from.*n == nullptr) continue;
    if ((srp.*n = BN_dup(from.*n)) == nullptr) {
      ERR_raise(ERR_LIB_SSL, ERR_R_BN_LIB);
      // A partial copy is undone completely, callbacks included, so the connection never goes on
      // with half a configuration.
      release(srp);
      return 0;
    }
  }
  if ((from.login != nullptr && (srp.login = KRVN_strdup(from.login)) == nullptr) ||
      (from.info != nullptr && (srp.info = KRVN_strdup(from.info)) == nullptr)) {
    ERR_raise(ERR_LIB_SSL, ERR_R_INTERNAL_ERROR);
    release(srp);
    return 0;
  }
  // Copied last, after everything that can fail.
  srp.srp_Mask = from.srp_Mask;
  return 1;
}

int ssl_srp_ctx_free_intern(SSL_CONNECTION *s) {
  if (s == nullptr) return 0;
  release(s->srp_ctx);
  return 1;
}

// Returns 0 to go on; otherwise the handshake stops with the alert in ad. The username callback
// may set that alert itself and is the place to install the group, salt and verifier for the user,
// which are checked only after it returns.
int ssl_srp_server_param_with_username_intern(SSL_CONNECTION *s, int *ad) {
  krvn_srp_ctx &srp = s->srp_ctx;
  *ad = SSL_AD_UNKNOWN_PSK_IDENTITY;
  if (srp.TLS_ext_srp_username_callback != nullptr) {
    // Any answer other than "continue" is returned unchanged, together with the alert the callback
    // chose.
    int ret = krvn_call(srp.TLS_ext_srp_username_callback, s->user_ssl, ad, srp.SRP_cb_arg);
    if (ret != kContinue) return ret;
  }
  *ad = SSL_AD_INTERNAL_ERROR;
  if (srp.N == nullptr || srp.g == nullptr || srp.s == nullptr || srp.v == nullptr) return SSL3_AL_FATAL;
  if (!draw_private(s, srp.b)) return SSL3_AL_FATAL;
  // The old B belonged to the previous b, so it is replaced each time a new private value is
  // drawn.
  BN_free(srp.B);
  srp.B = SRP_Calc_B_ex(srp.b, srp.N, srp.g, srp.v, s->ssl.ctx->libctx, s->ssl.ctx->propq);
  return srp.B != nullptr ? kContinue : SSL3_AL_FATAL;
}

int ssl_srp_calc_a_param_intern(SSL_CONNECTION *s) {
  krvn_srp_ctx &srp = s->srp_ctx;
  // The group must be known by now, as A is computed from N and g with the fresh private value.
  if (!draw_private(s, srp.a)) return 0;
  BN_free(srp.A);
  srp.A = SRP_Calc_A(srp.a, srp.N, srp.g);
  return srp.A != nullptr ? 1 : 0;
}

int srp_verify_server_param(SSL_CONNECTION *s) {
  krvn_srp_ctx &srp = s->srp_ctx;
  // Accepts g below N and B from 1 to N - 1. These cheap range checks come first, so the callback
  // and the group lookup see only values in range.
  if (BN_ucmp(srp.g, srp.N) >= 0 || BN_ucmp(srp.B, srp.N) >= 0 || BN_is_zero(srp.B)) {
    KRVN_SSLFATAL(s, SSL_AD_ILLEGAL_PARAMETER, SSL_R_BAD_DATA);
    return 0;
  }
  // The strength is a minimum size of N in bits: with 2048 set, a 1536-bit group is refused.
  if (BN_num_bits(srp.N) < srp.strength) {
    KRVN_SSLFATAL(s, SSL_AD_INSUFFICIENT_SECURITY, SSL_R_INSUFFICIENT_SECURITY);
    return 0;
  }
  if (srp.SRP_verify_param_callback != nullptr) {
    // An application callback replaces the check against the known groups altogether, so it must
    // judge g and N itself. It accepts with a positive result; 0 or less refuses.
    if (krvn_call(srp.SRP_verify_param_callback, s->user_ssl, srp.SRP_cb_arg) <= 0) {
      KRVN_SSLFATAL(s, SSL_AD_INSUFFICIENT_SECURITY, SSL_R_CALLBACK_FAILED);
      return 0;
    }
  } else if (SRP_check_known_gN_param(srp.g, srp.N) == nullptr) {
    KRVN_SSLFATAL(s, SSL_AD_INSUFFICIENT_SECURITY, SSL_R_INSUFFICIENT_SECURITY);
    return 0;
  }
  return 1;
}

int srp_generate_server_master_secret(SSL_CONNECTION *s) {
  size_t len = 0;
  unsigned char *pms = krvn::ssl::srp_server_premaster(s, &len);
  // The buffer passes to hand_over, so it must not be touched or freed afterwards.
  return pms != nullptr ? hand_over(s, pms, len) : 0;
}

int srp_generate_client_master_secret(SSL_CONNECTION *s) {
  size_t len = 0;
  unsigned char *pms = krvn::ssl::srp_client_premaster(s, &len);
  return pms != nullptr ? hand_over(s, pms, len) : 0;
}

char *srp_password_from_info_cb(SSL *s, void *) {
  krvn_srp_ctx *srp = srp_of(s);
  // Returns a copy because srp_client_premaster frees what the password callback gives it; the
  // stored info stays for the next handshake.
  return srp != nullptr && srp->info != nullptr ? KRVN_strdup(srp->info) : nullptr;
}

int SSL_CTX_SRP_CTX_init(SSL_CTX *ctx) { return ssl_ctx_srp_ctx_init_intern(ctx); }

int SSL_CTX_SRP_CTX_free(SSL_CTX *ctx) { return ssl_ctx_srp_ctx_free_intern(ctx); }

int SSL_SRP_CTX_init(SSL *s) { return ssl_srp_ctx_init_intern(krvn::ssl::connection_of(s)); }

int SSL_SRP_CTX_free(SSL *s) { return ssl_srp_ctx_free_intern(krvn::ssl::connection_of(s)); }

int SSL_srp_server_param_with_username(SSL *s, int *ad) {
  SSL_CONNECTION *sc = krvn::ssl::connection_of(s);
  // Without a connection this reports a fatal result and leaves ad as the caller set it.
  return sc == nullptr ? SSL3_AL_FATAL : ssl_srp_server_param_with_username_intern(sc, ad);
}

// Looks up the group by name, then makes salt and verifier from user and password, so the password
// itself is not kept. Returns 1, or -1 on failure, never 0.
int SSL_set_srp_server_param_pw(SSL *s, const char *user, const char *pass, const char *grp) {
  SSL_CONNECTION *sc = krvn::ssl::connection_of(s);
  if (sc == nullptr) return -1;
  SRP_gN *group = SRP_get_default_gN(grp);
  if (group == nullptr) return -1;
  krvn_srp_ctx &srp = sc->srp_ctx;
  BN_free(srp.N);
  BN_free(srp.g);
  srp.N = BN_dup(group->N);
  srp.g = BN_dup(group->g);
  // The old verifier and salt belong to the previous user or group. They are cleared before the
  // new ones are made, so a failure cannot leave them paired with the new group.
  BN_clear_free(srp.v);
  srp.v = nullptr;
  BN_clear_free(srp.s);
  srp.s = nullptr;
  if (srp.N == nullptr || srp.g == nullptr ||
      !SRP_create_verifier_BN_ex(user, pass, &srp.s, &srp.v, srp.N, srp.g, s->ctx->libctx, s->ctx->propq))
    return -1;
  return 1;
}

// All values are copied and stay the caller's. The result looks at the state as a whole: passing
// only a new verifier gives 1 if group and salt were set earlier, and -1 if one of the four is
// still missing.
int SSL_set_srp_server_param(SSL *s, const BIGNUM *N, const BIGNUM *g, BIGNUM *sa, BIGNUM *v, char *info) {
  SSL_CONNECTION *sc = krvn::ssl::connection_of(s);
  if (sc == nullptr) return -1;
  krvn_srp_ctx &srp = sc->srp_ctx;
  set_number(srp.N, N);
  set_number(srp.g, g);
  set_number(srp.s, sa);
  set_number(srp.v, v);
  if (info != nullptr) {
    krvn::ssl::free_secret_string(srp.info);
    if ((srp.info = KRVN_strdup(info)) == nullptr) return -1;
  }
  return srp.N != nullptr && srp.g != nullptr && srp.s != nullptr && srp.v != nullptr ? 1 : -1;
}

int SSL_SRP_CALC_A_PARAM(SSL *s) {
  SSL_CONNECTION *sc = krvn::ssl::connection_of(s);
  return sc == nullptr ? 0 : ssl_srp_calc_a_param_intern(sc);
}

// This and the next three getters return the connection's own value first and fall back to the
// context, so a value set on the context after the connection was made is still found.
BIGNUM *SSL_get_srp_g(SSL *s) { return own_or_context(s, &krvn_srp_ctx::g); }

BIGNUM *SSL_get_srp_N(SSL *s) { return own_or_context(s, &krvn_srp_ctx::N); }

char *SSL_get_srp_username(SSL *s) { return own_or_context(s, &krvn_srp_ctx::login); }

char *SSL_get_srp_userinfo(SSL *s) { return own_or_context(s, &krvn_srp_ctx::info); }

// The setters from here on change the context only. A connection gets its copies in
// ssl_srp_ctx_init_intern, so callbacks and strength set later do not reach connections that
// already exist.
int SSL_CTX_set_srp_username(SSL_CTX *ctx, char *name) {
  return set_on_context(ctx, krvn::ssl::ctrl::SET_TLS_EXT_SRP_USERNAME, 0, name);
}

int SSL_CTX_set_srp_password(SSL_CTX *ctx, char *password) {
  return set_on_context(ctx, krvn::ssl::ctrl::SET_TLS_EXT_SRP_PASSWORD, 0, password);
}

int SSL_CTX_set_srp_strength(SSL_CTX *ctx, int strength) {
  return set_on_context(ctx, krvn::ssl::ctrl::SET_TLS_EXT_SRP_STRENGTH, strength, nullptr);
}

int SSL_CTX_set_srp_cb_arg(SSL_CTX *ctx, void *arg) {
  return set_on_context(ctx, krvn::ssl::ctrl::SET_SRP_ARG, 0, arg);
}

int SSL_CTX_set_srp_username_callback(SSL_CTX *ctx, int (*cb)(SSL *s, int *ad, void *arg)) {
  return set_callback_on_context(ctx, krvn::ssl::ctrl::SET_SRP_USERNAME_CB, cb);
}

int SSL_CTX_set_srp_verify_param_callback(SSL_CTX *ctx, int (*cb)(SSL *s, void *arg)) {
  return set_callback_on_context(ctx, krvn::ssl::ctrl::SET_SRP_VERIFY_PARAM_CB, cb);
}

// The callback must return an allocated string, which srp_client_premaster wipes and frees; null
// from it ends the handshake.
int SSL_CTX_set_srp_client_pwd_callback(SSL_CTX *ctx, char *(*cb)(SSL *s, void *arg)) {
  return set_callback_on_context(ctx, krvn::ssl::ctrl::SET_SRP_GIVE_CLIENT_PWD_CB, cb);
}

}  // extern "C"
