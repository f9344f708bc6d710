// DH keys to and from parameter arrays: the domain parameters with the
// private length, and the key values.
#include "crypto/dh/dh_local.h"
#include "include/internal/dh.h"
#include "include/internal/ffc.h"
#include "include/internal/params.h"
#include "include/korvane/bn.h"
#include "include/korvane/params.h"

namespace {

// Moves domain parameters and key values between a DH object and a parameter array, leaving the
// general finite-field values to the FFC helpers and adding the private length that is particular
// to DH. Import and export must agree on the priv_len name. An import that fails at the private
// length leaves dh with the domain parameters it has already read.
constexpr const char *kPrivLen = "priv_len";
constexpr const char *kPriv = "priv";
constexpr const char *kPub = "pub";

}  // namespace

extern "C" {

int krvn_dh_params_fromdata(DH *dh, const KRVN_PARAM params[]) {
  if (krvn_ffc_params_fromdata(&dh->params, params) == 0) return 0;
  krvn_dh_cache_named_group(dh);
  const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, kPrivLen);
  if (p != nullptr) {
    int priv_len = 0;
    if (KRVN_PARAM_get_int(p, &priv_len) == 0) return 0;
    // Applied after the group lookup, so a length given in the array is the one that stands.
    DH_set_length(dh, priv_len);
  }
  return 1;
}

int krvn_dh_params_todata(const DH *dh, KRVN_PARAM_BLD *bld, KRVN_PARAM params[]) {
  if (krvn_ffc_params_todata(&dh->params, bld, params) == 0) return 0;
  // A length of zero means none was set, so the entry is left out rather than exported as 0.
  if (dh->length > 0 &&
      krvn_param_build_set_int(bld, params, kPrivLen, dh->length) == 0) {
    return 0;
  }
  return 1;
}

int krvn_dh_key_fromdata(DH *dh, const KRVN_PARAM params[], int include_private) {
  BIGNUM *priv = nullptr, *pub = nullptr;
  const KRVN_PARAM *p;
  if (include_private != 0 &&
      (p = KRVN_PARAM_locate_const(params, kPriv)) != nullptr &&
      KRVN_PARAM_get_BN(p, &priv) == 0) {
    goto err;
  }
  if ((p = KRVN_PARAM_locate_const(params, kPub)) != nullptr &&
      KRVN_PARAM_get_BN(p, &pub) == 0) {
    goto err;
  }
  return DH_set0_key_pair(dh, pub, priv);
err:
  // priv may already hold a secret when reading pub fails, so it is wiped and not just freed.
  BN_clear_free(priv);
  BN_free(pub);
  return 0;
}

int krvn_dh_key_todata(const DH *dh, KRVN_PARAM_BLD *bld, KRVN_PARAM params[],
                       int include_private) {
  return krvn_ffc_key_values_todata(bld, params, dh->pub_key, dh->priv_key, include_private);
}

}  // extern "C"
