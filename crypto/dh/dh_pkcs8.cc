// A DH key from PKCS#8 private-key information: PKCS #3 or X9.42 parameters
// beside the private value, the public value computed from it.
#include "crypto/dh/dh_local.h"
#include "include/internal/dh.h"
#include "include/internal/err.h"
#include "include/internal/ffc.h"
#include "include/korvane/dh.h"
#include "include/korvane/dherr.h"
#include "include/korvane/err.h"
#include "include/korvane/x509.h"

namespace {

constexpr int kNidDhKeyAgreement = 28;   // PKCS #3 parameters
constexpr int kNidDhPublicNumber = 920;  // X9.42 parameters

}  // namespace

extern "C" DH *krvn_dh_key_from_pkcs8(const PKCS8_PRIV_KEY_INFO *p8inf, KRVN_LIB_CTX *libctx, const char * /*propq*/) {
  int nid = 0;
  const unsigned char *pm = nullptr;
  long pmlen = 0;
  BIGNUM *priv = nullptr;
  const int status = krvn_ffc_pkcs8_private(p8inf, 1, &nid, &pm, &pmlen, &priv);
  if (status == KRVN_FFC_PKCS8_BN_ERROR) KRVN_RAISE_RETURN(ERR_LIB_DH, DH_R_BN_ERROR, nullptr);
  DH *dh = nullptr;
  if (status == KRVN_FFC_PKCS8_OK) {
    if (nid == kNidDhKeyAgreement) dh = d2i_DHparams(nullptr, &pm, pmlen);
    if (nid == kNidDhPublicNumber) dh = d2i_DHxparams(nullptr, &pm, pmlen);
  }
  if (dh == nullptr) {
    BN_clear_free(priv);
    KRVN_RAISE_RETURN(ERR_LIB_DH, DH_R_DECODE_ERROR, nullptr);
  }
  krvn_dh_set0_libctx(dh, libctx);
  DH_set0_key_pair(dh, nullptr, priv);
  if (!DH_generate_key(dh)) {
    DH_free(dh);
    return nullptr;
  }
  return dh;
}
