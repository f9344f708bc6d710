// Generation of DSA domain parameters (FIPS 186-2 or 186-4) and of key
// pairs over them, through the key's method when it brings its own.
#include <cstdint>

#include "crypto/dsa/dsa_local.h"
#include "include/internal/dsa.h"
#include "include/internal/ffc.h"
#include "include/internal/owned.h"
#include "include/korvane/bn.h"
#include "include/korvane/dsa.h"
#include "runtime/runtime.h"

namespace {

// Makes DSA groups and the key pairs that use them. DSA_generate_parameters creates a key and
// passes it to DSA_generate_parameters_ex, which chooses the standard and has
// krvn_dsa_generate_ffc_parameters fill the group. DSA_generate_key needs that group in place; it
// draws the private value and derives the public one from it. A method with its own paramgen or
// keygen replaces the whole step, checks included.
constexpr int kFips1862 = 1;
// Below this size with a seed of at most 20 bytes the older standard (SHA-1,
// a 160-bit q) is what the caller asks for.
constexpr int kFips1864MinBits = 2048;
constexpr int kFips1862SeedLen = 20;
constexpr int kFips1862QBits = 160;
// The strength asked for when a private value is drawn, the same for every size of group.
constexpr int kKeygenStrength = 80;

}  // namespace

extern "C" {

int krvn_dsa_generate_ffc_parameters(DSA *dsa, int type, int pbits, int qbits, BN_GENCB *cb) {
  int res = 0;
  const size_t L = static_cast<size_t>(pbits), N = static_cast<size_t>(qbits);
  const int ret =
      type == kFips1862
          ? krvn_ffc_params_FIPS186_2_generate(dsa->libctx, &dsa->params, FFC_PARAM_TYPE_DSA, L, N, &res, cb)
          : krvn_ffc_params_FIPS186_4_generate(dsa->libctx, &dsa->params, FFC_PARAM_TYPE_DSA, L, N, &res, cb);
  // Only a positive result counts as a change to the key.
  if (ret > 0) dsa->dirty_cnt++;
  return ret;
}

int DSA_generate_parameters_ex(DSA *dsa, int bits, const unsigned char *seed_in, int seed_len,
                               int *counter_ret, unsigned long *h_ret, BN_GENCB *cb) {
  if (dsa->meth->dsa_paramgen != nullptr)
    return krvn_call(dsa->meth->dsa_paramgen, dsa, bits, seed_in, seed_len, counter_ret, h_ret, cb);
  // The seed is stored in the parameters, where the generator finds it. A negative length is
  // refused first, as the cast to size_t would turn it into a huge one.
  if (seed_in != nullptr &&
      (seed_len < 0 || !krvn_ffc_params_set_validate_params(&dsa->params, seed_in,
                                                            static_cast<size_t>(seed_len), -1)))
    return 0;
  // 1024 bits with a 20-byte seed take the older standard and a 160-bit q; 1024 bits with a
  // 32-byte seed, or 2048 bits with any seed, take the newer one. seed_len counts here even when
  // seed_in is null.
  const int ret = bits < kFips1864MinBits && seed_len <= kFips1862SeedLen
                      ? krvn_dsa_generate_ffc_parameters(dsa, kFips1862, bits, kFips1862QBits, cb)
                      : krvn_dsa_generate_ffc_parameters(dsa, 0, bits, 0, cb);
  if (ret <= 0) return 0;
  if (counter_ret != nullptr) *counter_ret = dsa->params.pcounter;
  if (h_ret != nullptr) *h_ret = static_cast<unsigned long>(dsa->params.h);
  return 1;
}

DSA *DSA_generate_parameters(int bits, unsigned char *seed_in, int seed_len, int *counter_ret,
                             unsigned long *h_ret, void (*callback)(int, int, void *),
                             void *cb_arg) {
  krvn::Owned<BN_GENCB, BN_GENCB_free> cb;
  // Without a callback cb stays empty and a null is passed on.
  if (callback != nullptr) {
    cb.reset(BN_GENCB_new());
    if (!cb) return nullptr;
    BN_GENCB_set_old(cb.get(), callback, cb_arg);
  }
  krvn::Owned<DSA, DSA_free> ret(DSA_new());
  if (!ret || !DSA_generate_parameters_ex(ret.get(), bits, seed_in, seed_len, counter_ret, h_ret, cb.get()))
    return nullptr;
  // The key now belongs to the caller; on the failure path above its holder frees it.
  return ret.release();
}

int krvn_dsa_generate_public_key(BN_CTX *ctx, const DSA *dsa, const BIGNUM *priv_key,
                                 BIGNUM *pub_key) {
  if (dsa->params.p == nullptr || dsa->params.g == nullptr) return 0;
  // The exponent is the secret, so the constant-time routine is used; the time of an ordinary one
  // could depend on its bits.
  return BN_mod_exp_mont_consttime(pub_key, dsa->params.g, priv_key, dsa->params.p, ctx, nullptr);
}

int DSA_generate_key(DSA *dsa) {
  if (dsa->meth->dsa_keygen != nullptr) return krvn_call(dsa->meth->dsa_keygen, dsa);
  krvn::Owned<BN_CTX, BN_CTX_free> ctx(BN_CTX_new_ex(dsa->libctx));
  if (!ctx || dsa->params.q == nullptr) return 0;
  // Numbers the key already has are overwritten in place. The holders own only newly made ones,
  // which are freed if a later step fails, so a key that had no values is not left with half a
  // pair.
  krvn::Owned<BIGNUM, BN_clear_free> own_priv(dsa->priv_key == nullptr ? BN_secure_new() : nullptr);
  krvn::Owned<BIGNUM, BN_free> own_pub(dsa->pub_key == nullptr ? BN_new() : nullptr);
  BIGNUM *priv = dsa->priv_key != nullptr ? dsa->priv_key : own_priv.get();
  BIGNUM *pub = dsa->pub_key != nullptr ? dsa->pub_key : own_pub.get();
  int res = 0;
  if (priv == nullptr || pub == nullptr ||
      !krvn_ffc_params_simple_validate(dsa->libctx, &dsa->params, FFC_PARAM_TYPE_DSA, &res))
    return 0;
  // Set before the value is drawn, so that the arithmetic that follows already sees the mark.
  BN_set_flags(priv, BN_FLG_CONSTTIME);
  if (!krvn_ffc_generate_private_key(ctx.get(), &dsa->params, BN_num_bits(dsa->params.q),
                                     kKeygenStrength, priv) ||
      !krvn_dsa_generate_public_key(ctx.get(), dsa, priv, pub))
    return 0;
  dsa->priv_key = priv;
  dsa->pub_key = pub;
  // The key owns the numbers now; without the release they would be freed here and again by
  // DSA_free. Releasing an empty holder does nothing.
  own_priv.release();
  own_pub.release();
  dsa->dirty_cnt++;
  return 1;
}

}  // extern "C"
