// DSA keys from parameter arrays: the domain parameters, then the values.
#include "crypto/dsa/dsa_local.h"
#include "include/internal/dsa.h"
#include "include/internal/ffc.h"
#include "include/korvane/dsa.h"
#include "include/korvane/params.h"

extern "C" {

// Fills a DSA key from a parameter array, the group in one call and the key values in another,
// each counted in dirty_cnt once stored.
int krvn_dsa_ffc_params_fromdata(DSA *dsa, const KRVN_PARAM *params) {
  if (!krvn_ffc_params_fromdata(&dsa->params, params)) return 0;
  dsa->dirty_cnt++;
  return 1;
}

int krvn_dsa_key_fromdata(DSA *dsa, const KRVN_PARAM *params, int include_private) {
  BIGNUM *pub = nullptr, *priv = nullptr;
  if (!krvn_ffc_key_values_fromdata(params, include_private, &pub, &priv)) return 0;
  // An array with neither value is a success that leaves the key untouched.
  if (pub == nullptr && priv == nullptr) return 1;
  // The key takes over both numbers; a null one keeps the value it had.
  return DSA_set0_key(dsa, pub, priv);
}

}  // extern "C"
