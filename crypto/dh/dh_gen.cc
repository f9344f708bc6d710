// Generation of DH domain parameters: a safe prime with a small generator,
// or FIPS 186 parameters with a prime-order subgroup.
#include "crypto/dh/dh_local.h"
#include "include/internal/dh.h"
#include "include/internal/err.h"
#include "include/internal/ffc.h"
#include "include/internal/ifc_ffc.h"
#include "include/internal/owned.h"
#include "include/korvane/bn.h"
#include "include/korvane/dh.h"
#include "include/korvane/err.h"
#include "runtime/runtime.h"

namespace {

// The residue class of p in which 2 and 5 are quadratic residues, so that
// they generate the subgroup of prime order (p - 1) / 2; other generators
// get p = 11 mod 12.
void congruence(int generator, BN_ULONG *add, BN_ULONG *rem) {
  // In each case p is -1 modulo a multiple of 12, which keeps (p - 1) / 2 clear of the factors 2
  // and 3. For generator 2, p = 24k + 23 gives 12k + 11.
  if (generator == 2) {
    *add = 24;
    *rem = 23;
  } else if (generator == 5) {
    *add = 60;
    *rem = 59;
  } else {
    *add = 12;
    *rem = 11;
  }
}

// Returns false without raising a DH error; dh_builtin_genparams does that. A failure can leave
// new p and g values in ret, which stay owned by it.
bool safe_prime_params(DH *ret, int prime_len, int generator, BN_GENCB *cb) {
  krvn::Owned<BN_CTX, BN_CTX_free> ctx(BN_CTX_new_ex(ret->libctx));
  if (!ctx) return false;
  krvn::BnCtxScope frame(ctx.get());
  BIGNUM *add = frame.get();
  BIGNUM *rem = frame.get();
  if (rem == nullptr) return false;
  if (ret->params.p == nullptr && (ret->params.p = BN_new()) == nullptr) return false;
  if (ret->params.g == nullptr && (ret->params.g = BN_new()) == nullptr) return false;
  BN_ULONG a = 0, r = 0;
  congruence(generator, &a, &r);
  if (BN_set_word(add, a) == 0 || BN_set_word(rem, r) == 0) return false;
  // The argument 1 asks for a safe prime, so (p - 1) / 2 is prime as well; add and rem hold p to
  // the chosen residue class.
  if (BN_generate_prime_ex2(ret->params.p, prime_len, 1, add, rem, cb, ctx.get()) == 0) {
    return false;
  }
  // The callback can still stop the generation here, before g and the length are set.
  if (BN_GENCB_call(cb, 3, 0) == 0) return false;
  if (BN_set_word(ret->params.g, static_cast<BN_ULONG>(generator)) == 0) return false;
  // A private length of twice the strength, rounded up to a multiple of 25.
  const int s = krvn_ifc_ffc_compute_security_bits(prime_len);
  // For a 2048-bit p with a strength of 112 bits, 224 + 24 = 248, 248 / 25 = 9 in integer
  // division, and the length is 225.
  ret->length = (2 * s + 24) / 25 * 25;
  ret->dirty_cnt++;
  return true;
}

}  // namespace

extern "C" {

int dh_builtin_genparams(DH *ret, int prime_len, int generator, BN_GENCB *cb) {
  // A method with its own generator receives the arguments as they came; the limits below apply
  // only to the built-in path.
  if (ret->meth->generate_params != nullptr) {
    return krvn_call(ret->meth->generate_params, ret, prime_len, generator, cb);
  }
  if (prime_len > DH_MAX_MODULUS_BITS) {
    ERR_raise(ERR_LIB_DH, DH_R_MODULUS_TOO_LARGE);
    return 0;
  }
  if (prime_len < DH_MIN_MODULUS_BITS) {
    ERR_raise(ERR_LIB_DH, DH_R_MODULUS_TOO_SMALL);
    return 0;
  }
  // This also keeps negative values from the unsigned conversion that stores g.
  if (generator <= 1) {
    ERR_raise(ERR_LIB_DH, DH_R_BAD_GENERATOR);
    return 0;
  }
  if (!safe_prime_params(ret, prime_len, generator, cb)) {
    ERR_raise(ERR_LIB_DH, ERR_R_BN_LIB);
    return 0;
  }
  return 1;
}

DH *DH_generate_parameters(int prime_len, int generator, void (*callback)(int, int, void *),
                           void *cb_arg) {
  krvn::Owned<BN_GENCB, BN_GENCB_free> cb(BN_GENCB_new());
  if (!cb) return nullptr;
  DH *ret = DH_new();
  if (ret == nullptr) return nullptr;
  BN_GENCB_set_old(cb.get(), callback, cb_arg);
  // ret is a plain pointer, unlike cb, so the failure path has to free it by hand.
  if (dh_builtin_genparams(ret, prime_len, generator, cb.get()) == 0) {
    DH_free(ret);
    return nullptr;
  }
  return ret;
}

int krvn_dh_generate_ffc_parameters(DH *dh, int type, int pbits, int qbits, BN_GENCB *cb) {
  int res = 0;
  const size_t L = static_cast<size_t>(pbits), N = static_cast<size_t>(qbits);
  // Any type other than DH_PARAMGEN_TYPE_FIPS_186_2 takes the FIPS 186-4 path. The generator's
  // result is passed on unchanged, and only a positive one counts as a change to the key.
  const int ret =
      type == DH_PARAMGEN_TYPE_FIPS_186_2
          ? krvn_ffc_params_FIPS186_2_generate(dh->libctx, &dh->params, FFC_PARAM_TYPE_DH, L, N,
                                               &res, cb)
          : krvn_ffc_params_FIPS186_4_generate(dh->libctx, &dh->params, FFC_PARAM_TYPE_DH, L, N,
                                               &res, cb);
  if (ret > 0) dh->dirty_cnt++;
  return ret;
}

int krvn_dh_get_named_group_uid_from_size(int pbits) {
  // Only these exact sizes have a group; 2047, for example, gives 0.
  switch (pbits) {
    case 2048:
      return 1126;
    case 3072:
      return 1127;
    case 4096:
      return 1128;
    case 6144:
      return 1129;
    case 8192:
      return 1130;
    default:
      return 0;
  }
}

}  // extern "C"
