// The built-in DH method: key generation and the shared secret, and the
// two public forms of the secret (leading zeros stripped, or padded to
// the length of p).
#include <cstddef>
#include <cstdint>

#include "include/internal/constant_time.h"
#include "crypto/dh/dh_local.h"
#include "include/internal/dh.h"
#include "include/internal/err.h"
#include "include/internal/ffc.h"
#include "include/internal/owned.h"
#include "include/internal/ifc_ffc.h"
#include "include/korvane/bn.h"
#include "include/korvane/dh.h"
#include "include/korvane/err.h"
#include "runtime/runtime.h"

namespace {

// The key's cached Montgomery context of p, made on first use.
bool mont_of(const DH *dh, BN_CTX *ctx, BN_MONT_CTX **mont) {
  *mont = nullptr;
  if ((dh->flags & DH_FLAG_CACHE_MONT_P) == 0) return true;
  DH *key = const_cast<DH *>(dh);
  *mont = BN_MONT_CTX_set_locked(&key->method_mont_p, key->lock, dh->params.p, ctx);
  return *mont != nullptr;
}

// Every exponentiation with a private value takes the constant-time path,
// with or without the Montgomery cache; the flag changes no value.
void mark_secret(const BIGNUM *priv) { BN_set_flags(const_cast<BIGNUM *>(priv), BN_FLG_CONSTTIME); }

// 0 when the sizes allow the operation; otherwise the error is raised and
// the result says whether p was too small (0) or anything too large (-1).
int size_gate(const DH *dh, int *too_small) {
  *too_small = 0;
  if (BN_num_bits(dh->params.p) > DH_MAX_MODULUS_BITS) {
    ERR_raise(ERR_LIB_DH, DH_R_MODULUS_TOO_LARGE);
    return 1;
  }
  if (dh->params.q != nullptr && BN_num_bits(dh->params.q) > DH_MAX_MODULUS_BITS) {
    ERR_raise(ERR_LIB_DH, DH_R_Q_TOO_LARGE);
    return 1;
  }
  if (BN_num_bits(dh->params.p) < DH_MIN_MODULUS_BITS) {
    ERR_raise(ERR_LIB_DH, DH_R_MODULUS_TOO_SMALL);
    *too_small = 1;
    return 1;
  }
  return 0;
}

// A private value of l bits for p without q (PKCS #3).
bool draw_unbounded_private(const DH *dh, BN_CTX *ctx, BIGNUM *priv) {
  const int pbits = BN_num_bits(dh->params.p);
  if (dh->length != 0 && dh->length >= pbits) return false;
  const int l = dh->length != 0 ? dh->length : pbits - 1;
  if (BN_priv_rand_ex(priv, l, BN_RAND_TOP_ONE, BN_RAND_BOTTOM_ANY, 0, ctx) == 0) return false;
  // With p = 3 mod 8, 2 is a non-residue and g^x tells the low bit of x
  // through its Legendre symbol; an even x keeps every public value a
  // residue.
  if (BN_is_word(dh->params.g, 2) && !BN_is_bit_set(dh->params.p, 2)) {
    if (BN_clear_bit(priv, 0) == 0) return false;
  }
  return true;
}

bool draw_private(const DH *dh, BN_CTX *ctx, BIGNUM *priv) {
  const FFC_PARAMS *params = &dh->params;
  if (params->nid != 0) {
    const int s = krvn_ifc_ffc_compute_security_bits(BN_num_bits(params->p));
    if (params->q == nullptr || dh->length > BN_num_bits(params->q)) return false;
    return krvn_ffc_generate_private_key(ctx, params, dh->length, s, priv) != 0;
  }
  if (params->q == nullptr) return draw_unbounded_private(dh, ctx, priv);
  int res = 0;
  if (krvn_ffc_params_simple_validate(dh->libctx, params, FFC_PARAM_TYPE_DH, &res) == 0) {
    return false;
  }
  return krvn_ffc_generate_private_key(ctx, params, BN_num_bits(params->q), 80, priv) != 0;
}

int generate_key(DH *dh) {
  int too_small = 0;
  if (size_gate(dh, &too_small) != 0) return 0;
  BN_CTX *ctx = BN_CTX_new_ex(dh->libctx);
  BIGNUM *priv = dh->priv_key;
  BIGNUM *pub = dh->pub_key;
  bool ok = ctx != nullptr;
  if (ok && priv == nullptr) {
    priv = BN_secure_new();
    ok = priv != nullptr && draw_private(dh, ctx, priv);
  }
  if (ok && pub == nullptr) ok = (pub = BN_new()) != nullptr;
  if (ok) ok = krvn_dh_generate_public_key(ctx, dh, priv, pub) != 0;
  BN_CTX_free(ctx);
  if (!ok) {
    ERR_raise(ERR_LIB_DH, ERR_R_BN_LIB);
    if (priv != dh->priv_key) BN_clear_free(priv);
    if (pub != dh->pub_key) BN_free(pub);
    return 0;
  }
  DH_set0_key_pair(dh, pub, priv);
  return 1;
}

int dh_bn_mod_exp(const DH *, BIGNUM *r, const BIGNUM *a, const BIGNUM *p, const BIGNUM *m,
                  BN_CTX *ctx, BN_MONT_CTX *m_ctx) {
  return BN_mod_exp_mont(r, a, p, m, ctx, m_ctx);
}

int dh_init(DH *dh) {
  dh->flags |= DH_FLAG_CACHE_MONT_P;
  dh->dirty_cnt++;
  return 1;
}

int dh_finish(DH *dh) {
  BN_MONT_CTX_free(dh->method_mont_p);
  dh->method_mont_p = nullptr;
  return 1;
}

// The table's name slot is writable for tables built at run time; this
// one is never renamed or freed.
constexpr DH_METHOD kBuiltin = {
    const_cast<char *>("Korvane DH Method"), generate_key, krvn_dh_compute_key, dh_bn_mod_exp, dh_init, dh_finish,
    DH_FLAG_FIPS_METHOD, nullptr, nullptr,
};

}  // namespace

extern "C" {

const DH_METHOD *DH_builtin_method(void) { return &kBuiltin; }

int krvn_dh_generate_public_key(BN_CTX *ctx, const DH *dh, const BIGNUM *priv_key,
                                BIGNUM *pub_key) {
  BN_MONT_CTX *mont = nullptr;
  if (!mont_of(dh, ctx, &mont)) return 0;
  mark_secret(priv_key);
  return krvn_call(dh->meth->bn_mod_exp, dh, pub_key, dh->params.g, priv_key, dh->params.p, ctx,
                   mont);
}

int krvn_dh_compute_key(unsigned char *key, const BIGNUM *pub_key, DH *dh) {
  int too_small = 0;
  if (size_gate(dh, &too_small) != 0) return too_small ? 0 : -1;
  krvn::Owned<BN_CTX, BN_CTX_free> ctx(BN_CTX_new_ex(dh->libctx));
  if (!ctx) return -1;
  krvn::BnCtxScope frame(ctx.get());
  BIGNUM *z = frame.get();
  BIGNUM *pminus1 = frame.get();
  if (pminus1 == nullptr) return -1;
  if (dh->priv_key == nullptr) {
    ERR_raise(ERR_LIB_DH, DH_R_NO_PRIVATE_VALUE);
    return -1;
  }
  BN_MONT_CTX *mont = nullptr;
  if (!mont_of(dh, ctx.get(), &mont)) return -1;
  int ret = -1;
  mark_secret(dh->priv_key);
  if (krvn_call(dh->meth->bn_mod_exp, dh, z, pub_key, dh->priv_key, dh->params.p, ctx.get(),
                mont) == 0) {
    ERR_raise(ERR_LIB_DH, ERR_R_BN_LIB);
  } else if (BN_copy(pminus1, dh->params.p) == nullptr || BN_sub_word(pminus1, 1) == 0) {
    ERR_raise(ERR_LIB_DH, ERR_R_BN_LIB);
  } else if (BN_cmp(z, BN_value_one()) <= 0 || BN_cmp(z, pminus1) == 0) {
    // A peer value of 1, p - 1 or 0 forces a secret anyone can predict.
    ERR_raise(ERR_LIB_DH, DH_R_INVALID_SECRET);
  } else {
    ret = BN_bn2binpad(z, key, BN_num_bytes(dh->params.p));
  }
  BN_clear(z);
  return ret;
}

int DH_generate_key(DH *dh) { return krvn_call(dh->meth->generate_key, dh); }

int DH_compute_key(unsigned char *key, const BIGNUM *pub_key, DH *dh) {
  const int ret = krvn_call_or(-1, dh->meth->compute_key, key, pub_key, dh);
  if (ret <= 0) return ret;
  // The count of leading zeros must not depend on the secret's bytes
  // through a branch: each byte is read, the count stops growing at the
  // first non-zero one.
  size_t npad = 0;
  uint32_t still_zero = ~0u;
  for (int i = 0; i < ret; i++) {
    still_zero &= krvn::ct::is_zero<uint32_t>(key[i]);
    npad += still_zero & 1u;
  }
  const size_t len = static_cast<size_t>(ret) - npad;
  for (size_t i = 0; i < len; i++) key[i] = key[i + npad];
  for (size_t i = len; i < static_cast<size_t>(ret); i++) key[i] = 0;
  return static_cast<int>(len);
}

int DH_compute_key_padded(unsigned char *key, const BIGNUM *pub_key, DH *dh) {
  const int rv = krvn_call_or(-1, dh->meth->compute_key, key, pub_key, dh);
  if (rv <= 0) return rv;
  const int pad = BN_num_bytes(dh->params.p) - rv;
  if (pad > 0) {
    for (int i = rv - 1; i >= 0; i--) key[i + pad] = key[i];
    for (int i = 0; i < pad; i++) key[i] = 0;
  }
  return rv + (pad > 0 ? pad : 0);
}

}  // extern "C"
