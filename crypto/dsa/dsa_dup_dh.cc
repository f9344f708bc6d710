// A DH key on a DSA key's group: the same parameters and copies of its values.
#include "include/internal/dh.h"
#include "crypto/dsa/dsa_local.h"
#include "include/internal/dsa.h"
#include "include/internal/ffc.h"
#include "include/korvane/bn.h"
#include "include/korvane/dh.h"
#include "include/korvane/dsa.h"

extern "C" DH *DSA_dup_DH(const DSA *r) {
  if (r == nullptr) return nullptr;
  // A private value alone would leave a DH key that cannot be used.
  if (r->priv_key != nullptr && r->pub_key == nullptr) return nullptr;
  DH *dh = DH_new();
  if (dh == nullptr) return nullptr;
  BIGNUM *pub = nullptr, *priv = nullptr;
  bool ok = krvn_ffc_params_copy(krvn_dh_ffc_params(dh), &r->params) != 0;
  if (ok && r->pub_key != nullptr) {
    pub = BN_dup(r->pub_key);
    if (r->priv_key != nullptr) {
      // Installing it marks it constant-time.
      priv = BN_secure_new();
      ok = priv != nullptr && BN_copy(priv, r->priv_key) != nullptr;
    }
    ok = ok && pub != nullptr && DH_set0_key_pair(dh, pub, priv);
  }
  if (!ok) {
    BN_free(pub);
    BN_clear_free(priv);
    DH_free(dh);
    return nullptr;
  }
  return dh;
}
