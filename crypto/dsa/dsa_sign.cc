// The built-in DSA method: blinded signing with a random, digest-derived or
// deterministic nonce and a bounded retry, and verification; and the
// dispatch of the raw operations through a key's method.
//
// Every step that touches k or x runs at a length fixed by q: the exponent
// is always k + q or k + 2q (picked by a constant-time swap), k is
// inverted by Fermat's exponent, and x enters s only under a random blind.
#include <cstdint>

#include "include/internal/bignum.h"
#include "include/internal/deterministic_nonce.h"
#include "crypto/dsa/dsa_local.h"
#include "include/internal/dsa.h"
#include "include/internal/err.h"
#include "include/internal/owned.h"
#include "include/korvane/bn.h"
#include "include/korvane/dsa.h"
#include "include/korvane/err.h"
#include "runtime/runtime.h"

namespace {

constexpr int kMinSigningQBits = 128;
constexpr int kMaxModulusBits = 10000;
constexpr int kSigningAttempts = 10;

using OwnedBn = krvn::Owned<BIGNUM, BN_clear_free>;
using OwnedCtx = krvn::Owned<BN_CTX, BN_CTX_free>;

bool has_pqg(const DSA *dsa) {
  return dsa->params.p != nullptr && dsa->params.q != nullptr && dsa->params.g != nullptr;
}

bool positive(const BIGNUM *v) { return !BN_is_zero(v) && !BN_is_negative(v); }

// The cached Montgomery form of p, or null (nothing to fail) when the key
// does not cache it; *ok is false when making it failed.
BN_MONT_CTX *cached_mont(DSA *dsa, BN_CTX *ctx, bool *ok) {
  *ok = true;
  if ((dsa->flags & DSA_FLAG_CACHE_MONT_P) == 0) return nullptr;
  BN_MONT_CTX *mont = BN_MONT_CTX_set_locked(&dsa->method_mont_p, dsa->lock, dsa->params.p, ctx);
  *ok = mont != nullptr;
  return mont;
}

// k in [1, q): uniform without a digest, else from the digest (with the
// private value and random bytes, or deterministically by RFC 6979).
bool draw_nonce(BIGNUM *k, const DSA *dsa, BN_CTX *ctx, const unsigned char *dgst, int dlen,
                int nonce_type, const char *mdname, KRVN_LIB_CTX *libctx, const char *propq) {
  const BIGNUM *q = dsa->params.q;
  do {
    int ok;
    if (dgst == nullptr)
      ok = krvn_bn_priv_rand_range_fixed_top(k, q, 0, ctx);
    else if (nonce_type == KRVN_DSA_NONCE_RFC6979)
      ok = krvn_gen_deterministic_nonce_rfc6979(k, q, dsa->priv_key, dgst, static_cast<size_t>(dlen),
                                                mdname, libctx, propq);
    else
      ok = krvn_bn_gen_dsa_nonce_fixed_top(k, q, dsa->priv_key, dgst, static_cast<size_t>(dlen), ctx);
    if (!ok) return false;
  } while (krvn_bn_is_word_fixed_top(k, 0));
  return true;
}

// r = (g^k mod p) mod q and k^-1 mod q, replacing *rp and *kinvp; errors
// are recorded against func, the entry the caller came through.
int sign_setup(const char *func, DSA *dsa, BN_CTX *ctx_in, BIGNUM **kinvp, BIGNUM **rp,
               const unsigned char *dgst, int dlen, int nonce_type, const char *mdname,
               KRVN_LIB_CTX *libctx, const char *propq) {
  const BIGNUM *p = dsa->params.p, *q = dsa->params.q, *g = dsa->params.g;
  int reason = 0;
  if (!has_pqg(dsa))
    reason = DSA_R_MISSING_PARAMETERS;
  else if (!positive(p) || !positive(q) || !positive(g))
    reason = DSA_R_INVALID_PARAMETERS;
  else if (dsa->priv_key == nullptr)
    reason = DSA_R_MISSING_PRIVATE_KEY;
  if (reason != 0) {
    KRVN_RAISE_FOR(func, ERR_LIB_DSA, reason);
    return 0;
  }

  OwnedBn k(BN_new()), l(BN_new()), r(BN_new()), kinv(BN_new()), e(BN_new());
  OwnedCtx own_ctx;
  BN_CTX *ctx = ctx_in;
  if (ctx == nullptr) {
    own_ctx.reset(BN_CTX_new_ex(dsa->libctx));
    ctx = own_ctx.get();
  }
  const int q_bits = BN_num_bits(q);
  const int q_words = bn_get_top(q);
  bool mont_ok = false;
  BN_MONT_CTX *mont = nullptr;
  bool ok = k && l && r && kinv && e && ctx != nullptr && q_bits >= kMinSigningQBits &&
            bn_expand_words(k.get(), q_words + 2) != nullptr &&
            bn_expand_words(l.get(), q_words + 2) != nullptr &&
            draw_nonce(k.get(), dsa, ctx, dgst, dlen, nonce_type, mdname, libctx, propq);
  if (ok) {
    BN_set_flags(k.get(), BN_FLG_CONSTTIME);
    BN_set_flags(l.get(), BN_FLG_CONSTTIME);
    mont = cached_mont(dsa, ctx, &mont_ok);
    ok = mont_ok;
  }
  // The exponent always has bits(q) + 1 bits, whatever k is: k + q when
  // that reaches the bit, else k + 2q.
  ok = ok && BN_add(l.get(), k.get(), q) && BN_add(k.get(), l.get(), q);
  if (ok) {
    BN_consttime_swap(static_cast<BN_ULONG>(BN_is_bit_set(l.get(), q_bits)), k.get(), l.get(),
                      q_words + 2);
    if (dsa->meth->bn_mod_exp != nullptr)
      ok = krvn_call(dsa->meth->bn_mod_exp, dsa, r.get(), g, k.get(), p, ctx, mont) != 0;
    else
      ok = BN_mod_exp_mont_consttime(r.get(), g, k.get(), p, ctx, mont) != 0;
  }
  ok = ok && BN_mod(r.get(), r.get(), q, ctx);
  // Fermat: k^(q-2) mod q runs in time set by q alone.
  ok = ok && BN_copy(e.get(), q) != nullptr && BN_sub_word(e.get(), 2) &&
       BN_mod_exp_mont_consttime(kinv.get(), k.get(), e.get(), q, ctx, nullptr);
  if (!ok) {
    KRVN_RAISE_FOR(func, ERR_LIB_DSA, ERR_R_BN_LIB);
    return 0;
  }
  BN_clear_free(*kinvp);
  *kinvp = kinv.release();
  BN_clear_free(*rp);
  *rp = r.release();
  return 1;
}

// s = k^-1 (m + x r) mod q, computed as blind^-1 k^-1 (blind m + blind x r)
// so that x meets only a random multiple of itself.
bool blinded_s(BIGNUM *s, const DSA *dsa, const BIGNUM *m, const BIGNUM *r, const BIGNUM *kinv,
               BN_CTX *ctx) {
  krvn::BnCtxScope frame(ctx);
  BIGNUM *blind = frame.get();
  BIGNUM *blindm = frame.get();
  BIGNUM *tmp = frame.get();
  if (tmp == nullptr) return false;
  const BIGNUM *q = dsa->params.q;
  do {
    if (!BN_priv_rand_ex(blind, BN_num_bits(q) - 1, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY, 0, ctx))
      return false;
  } while (BN_is_zero(blind));
  BN_set_flags(blind, BN_FLG_CONSTTIME);
  BN_set_flags(blindm, BN_FLG_CONSTTIME);
  BN_set_flags(tmp, BN_FLG_CONSTTIME);
  return BN_mod_mul(tmp, blind, dsa->priv_key, q, ctx) && BN_mod_mul(tmp, tmp, r, q, ctx) &&
         BN_mod_mul(blindm, blind, m, q, ctx) && BN_mod_add_quick(s, tmp, blindm, q) &&
         BN_mod_mul(s, s, kinv, q, ctx) && BN_mod_inverse(blind, blind, q, ctx) != nullptr &&
         BN_mod_mul(s, s, blind, q, ctx);
}

DSA_SIG *dsa_do_sign(const unsigned char *dgst, int dlen, DSA *dsa) {
  return krvn_dsa_do_sign_int(dgst, dlen, dsa, KRVN_DSA_NONCE_RANDOM, nullptr, nullptr, nullptr);
}

int dsa_sign_setup_no_digest(DSA *dsa, BN_CTX *ctx_in, BIGNUM **kinvp, BIGNUM **rp) {
  return sign_setup(__func__, dsa, ctx_in, kinvp, rp, nullptr, 0, KRVN_DSA_NONCE_RANDOM, nullptr,
                    nullptr, nullptr);
}

int dsa_do_verify(const unsigned char *dgst, int dgst_len, DSA_SIG *sig, DSA *dsa) {
  KRVN_RAISE_RETURN_IF(!has_pqg(dsa), ERR_LIB_DSA, DSA_R_MISSING_PARAMETERS, -1);
  const BIGNUM *p = dsa->params.p, *q = dsa->params.q, *g = dsa->params.g;
  const int q_bits = BN_num_bits(q);
  KRVN_RAISE_RETURN_IF(q_bits != 160 && q_bits != 224 && q_bits != 256, ERR_LIB_DSA,
                       DSA_R_BAD_Q_VALUE, -1);
  KRVN_RAISE_RETURN_IF(BN_num_bits(p) > kMaxModulusBits, ERR_LIB_DSA, DSA_R_MODULUS_TOO_LARGE, -1);
  // Without y there is nothing to verify against; refuse instead of
  // exponentiating a missing number.
  KRVN_RAISE_RETURN_IF(dsa->pub_key == nullptr, ERR_LIB_DSA, DSA_R_MISSING_PARAMETERS, -1);
  const BIGNUM *r = sig->r, *s = sig->s;
  if (r == nullptr || s == nullptr || !positive(r) || !positive(s) || BN_ucmp(r, q) >= 0 ||
      BN_ucmp(s, q) >= 0)
    return 0;

  OwnedCtx ctx(BN_CTX_new_ex(dsa->libctx));
  if (!ctx) {
    ERR_raise(ERR_LIB_DSA, ERR_R_BN_LIB);
    return -1;
  }
  krvn::BnCtxScope frame(ctx.get());
  BIGNUM *u1 = frame.get();
  BIGNUM *u2 = frame.get();
  BIGNUM *t1 = frame.get();
  if (dgst_len > q_bits / 8) dgst_len = q_bits / 8;
  bool ok = t1 != nullptr && dgst_len >= 0 && BN_mod_inverse(u2, s, q, ctx.get()) != nullptr &&
            BN_bin2bn(dgst, dgst_len, u1) != nullptr && BN_mod_mul(u1, u1, u2, q, ctx.get()) &&
            BN_mod_mul(u2, r, u2, q, ctx.get());
  bool mont_ok = false;
  BN_MONT_CTX *mont = ok ? cached_mont(dsa, ctx.get(), &mont_ok) : nullptr;
  ok = ok && mont_ok;
  if (ok) {
    if (dsa->meth->dsa_mod_exp != nullptr)
      ok = krvn_call(dsa->meth->dsa_mod_exp, dsa, t1, g, u1, dsa->pub_key, u2, p, ctx.get(), mont) != 0;
    else
      ok = BN_mod_exp2_mont(t1, g, u1, dsa->pub_key, u2, p, ctx.get(), mont) != 0;
  }
  ok = ok && BN_mod(u1, t1, q, ctx.get());
  if (!ok) {
    ERR_raise(ERR_LIB_DSA, ERR_R_BN_LIB);
    return -1;
  }
  return BN_ucmp(u1, r) == 0 ? 1 : 0;
}

int dsa_init(DSA *dsa) {
  dsa->flags |= DSA_FLAG_CACHE_MONT_P;
  dsa->dirty_cnt++;
  return 1;
}

int dsa_finish(DSA *dsa) {
  BN_MONT_CTX_free(dsa->method_mont_p);
  dsa->method_mont_p = nullptr;
  return 1;
}

const DSA_METHOD kBuiltinMethod = {
    const_cast<char *>("Korvane DSA method"),
    dsa_do_sign,
    dsa_sign_setup_no_digest,
    dsa_do_verify,
    nullptr,
    nullptr,
    dsa_init,
    dsa_finish,
    DSA_FLAG_FIPS_METHOD,
    nullptr,
    nullptr,
    nullptr,
};

}  // namespace

extern "C" {

const DSA_METHOD *DSA_builtin_method(void) { return &kBuiltinMethod; }

DSA_SIG *krvn_dsa_do_sign_int(const unsigned char *dgst, int dlen, DSA *dsa, int nonce_type,
                              const char *digestname, KRVN_LIB_CTX *libctx, const char *propq) {
  KRVN_RAISE_RETURN_IF(!has_pqg(dsa), ERR_LIB_DSA, DSA_R_MISSING_PARAMETERS, nullptr);
  KRVN_RAISE_RETURN_IF(dsa->priv_key == nullptr, ERR_LIB_DSA, DSA_R_MISSING_PRIVATE_KEY, nullptr);
  KRVN_RAISE_RETURN_IF(dlen < 0 || (dgst == nullptr && dlen > 0), ERR_LIB_DSA,
                       ERR_R_PASSED_INVALID_ARGUMENT, nullptr);
  krvn::Owned<DSA_SIG, DSA_SIG_free> ret(DSA_SIG_new());
  OwnedCtx ctx(BN_CTX_new_ex(dsa->libctx));
  OwnedBn kinv;
  BIGNUM *m = nullptr;
  if (ret) {
    ret->r = BN_new();
    ret->s = BN_new();
  }
  if (!ret || ret->r == nullptr || ret->s == nullptr || !ctx) {
    ERR_raise(ERR_LIB_DSA, ERR_R_BN_LIB);
    return nullptr;
  }
  krvn::BnCtxScope frame(ctx.get());
  m = frame.get();
  if (m == nullptr) {
    ERR_raise(ERR_LIB_DSA, ERR_R_BN_LIB);
    return nullptr;
  }
  const BIGNUM *q = dsa->params.q;
  // Only the leftmost bytes of a digest longer than q count.
  const int mlen = dlen > BN_num_bytes(q) ? BN_num_bytes(q) : dlen;
  for (int attempt = 0; attempt < kSigningAttempts; ++attempt) {
    BIGNUM *kinv_raw = kinv.release();
    const int set = sign_setup(__func__, dsa, ctx.get(), &kinv_raw, &ret->r, dgst, dlen,
                               nonce_type, digestname, libctx, propq);
    kinv.reset(kinv_raw);
    if (!set) return nullptr;
    if (BN_bin2bn(dgst, mlen, m) == nullptr || !blinded_s(ret->s, dsa, m, ret->r, kinv.get(), ctx.get())) {
      ERR_raise(ERR_LIB_DSA, ERR_R_BN_LIB);
      return nullptr;
    }
    if (!BN_is_zero(ret->r) && !BN_is_zero(ret->s)) return ret.release();
  }
  ERR_raise(ERR_LIB_DSA, DSA_R_TOO_MANY_RETRIES);
  return nullptr;
}

// A method an application built may leave a slot empty: that operation
// then fails instead of jumping through null.
DSA_SIG *DSA_do_sign(const unsigned char *dgst, int dlen, DSA *dsa) {
  if (dsa->meth->dsa_do_sign == nullptr) return nullptr;
  return krvn_call(dsa->meth->dsa_do_sign, dgst, dlen, dsa);
}

int DSA_sign_setup(DSA *dsa, BN_CTX *ctx_in, BIGNUM **kinvp, BIGNUM **rp) {
  if (dsa->meth->dsa_sign_setup == nullptr) return 0;
  return krvn_call(dsa->meth->dsa_sign_setup, dsa, ctx_in, kinvp, rp);
}

int DSA_do_verify(const unsigned char *dgst, int dgst_len, DSA_SIG *sig, DSA *dsa) {
  if (dsa->meth->dsa_do_verify == nullptr) return -1;
  return krvn_call_or(-1, dsa->meth->dsa_do_verify, dgst, dgst_len, sig, dsa);
}

}  // extern "C"
