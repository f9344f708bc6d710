// A DSA key from PKCS#8 private-key information: the parameters beside the
// private value, the public value computed from it.
#include "crypto/dsa/dsa_local.h"
#include "include/internal/dsa.h"
#include "include/internal/err.h"
#include "include/internal/ffc.h"
#include "include/korvane/bn.h"
#include "include/korvane/dsa.h"
#include "include/korvane/dsaerr.h"
#include "include/korvane/err.h"
#include "include/korvane/x509.h"

// Turns a PKCS#8 structure into a DSA key the caller owns, or returns null with a DSA error
// recorded. The helper splits out the private number and the encoded parameters, the parameters
// become the DSA object, and the public value is computed before both numbers are attached to it.
extern "C" DSA *krvn_dsa_key_from_pkcs8(const PKCS8_PRIV_KEY_INFO *p8inf, KRVN_LIB_CTX *libctx,
                                        const char * /*propq*/) {
  int nid = 0;
  const unsigned char *pm = nullptr;
  long pmlen = 0;
  BIGNUM *priv = nullptr;
  const int status = krvn_ffc_pkcs8_private(p8inf, 0, &nid, &pm, &pmlen, &priv);
  if (status == KRVN_FFC_PKCS8_BN_ERROR) KRVN_RAISE_RETURN(ERR_LIB_DSA, DSA_R_BN_ERROR, nullptr);
  // Any other failed status leaves dsa null and so shares the decode error with parameters that do
  // not parse.
  DSA *dsa = status == KRVN_FFC_PKCS8_OK ? d2i_DSAparams(nullptr, &pm, pmlen) : nullptr;
  if (dsa == nullptr) {
    BN_clear_free(priv);
    KRVN_RAISE_RETURN(ERR_LIB_DSA, DSA_R_DECODE_ERROR, nullptr);
  }
  krvn_dsa_set0_libctx(dsa, libctx);
  BN_CTX *ctx = BN_CTX_new_ex(libctx);
  BIGNUM *pub = BN_new();
  int reason = 0;
  if (ctx == nullptr || pub == nullptr)
    reason = ERR_R_BN_LIB;
  else if (!krvn_dsa_generate_public_key(ctx, dsa, priv, pub))
    reason = DSA_R_BN_ERROR;
  else if (!DSA_set0_key(dsa, pub, priv))
    reason = ERR_R_INTERNAL_ERROR;
  BN_CTX_free(ctx);
  // Until DSA_set0_key succeeds dsa owns neither number, so they are released separately.
  if (reason != 0) {
    BN_free(pub);
    BN_clear_free(priv);
    DSA_free(dsa);
    KRVN_RAISE_RETURN(ERR_LIB_DSA, reason, nullptr);
  }
  return dsa;
}
