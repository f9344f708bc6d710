// The hand-over of a DH or DSA key to a key manager: one parameter array
// with the domain parameters and the values the key holds, and the
// selection that says which of them came.
#include "include/internal/ffc_ameth.h"
#include "include/internal/ffc.h"
#include "include/internal/owned.h"
#include "include/korvane/bn.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/params.h"
#include "runtime/runtime.h"

namespace {

using OwnedBuilder = krvn::Owned<KRVN_PARAM_BLD, KRVN_PARAM_BLD_free>;
using OwnedParams = krvn::Owned<KRVN_PARAM, KRVN_PARAM_free>;
using OwnedSecretBn = krvn::Owned<BIGNUM, BN_clear_free>;

}  // namespace

extern "C" int krvn_ffc_pkey_export(const FFC_PARAMS *params, const BIGNUM *pub, const BIGNUM *priv, int priv_len,
                                    void *to_keydata, void *importer) {
  OwnedBuilder bld(KRVN_PARAM_BLD_new());
  if (!bld) return 0;
  int selection = KRVN_KEYMGMT_SELECT_DOMAIN_PARAMETERS;
  if (KRVN_PARAM_BLD_push_BN(bld.get(), "p", params->p) == 0 ||
      KRVN_PARAM_BLD_push_BN(bld.get(), "g", params->g) == 0 ||
      (params->q != nullptr && KRVN_PARAM_BLD_push_BN(bld.get(), "q", params->q) == 0))
    return 0;
  if (priv_len > 0) {
    if (KRVN_PARAM_BLD_push_int(bld.get(), "priv_len", priv_len) == 0) return 0;
    selection |= KRVN_KEYMGMT_SELECT_OTHER_PARAMETERS;
  }
  if (pub != nullptr) {
    if (KRVN_PARAM_BLD_push_BN(bld.get(), "pub", pub) == 0) return 0;
    selection |= KRVN_KEYMGMT_SELECT_PUBLIC_KEY;
  }
  // Only a number in secure memory is built into the array's secure
  // block, the one part the array's free wipes: the private value goes
  // through such a copy whatever memory the key holds it in.
  OwnedSecretBn secret;
  if (priv != nullptr) {
    secret.reset(BN_secure_new());
    if (!secret || BN_copy(secret.get(), priv) == nullptr ||
        KRVN_PARAM_BLD_push_BN(bld.get(), "priv", secret.get()) == 0)
      return 0;
    selection |= KRVN_KEYMGMT_SELECT_PRIVATE_KEY;
  }
  OwnedParams array(KRVN_PARAM_BLD_to_param(bld.get()));
  if (!array) return 0;
  auto *import = reinterpret_cast<KRVN_FUNC_keymgmt_import_fn *>(importer);
  return krvn_call(import, to_keydata, selection, static_cast<const KRVN_PARAM *>(array.get()));
}
