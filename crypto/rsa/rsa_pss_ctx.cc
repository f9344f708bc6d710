// An RSASSA-PSS signature algorithm identifier turned into the settings of
// a verifying key context, so that a signature over an item is checked
// with the digest, salt length and mask digest its identifier names.
#include "include/internal/owned.h"
#include "include/internal/rsa_pss_params.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/objects.h"
#include "include/korvane/rsa.h"
#include "include/korvane/x509.h"

namespace {

using OwnedPss = krvn::Owned<RSA_PSS_PARAMS, RSA_PSS_PARAMS_free>;

// The key type of RSA-PSS keys is the object number of the algorithm.
bool is_pss(const X509_ALGOR *sigalg) {
  const ASN1_OBJECT *algoid = nullptr;
  X509_ALGOR_get0(&algoid, nullptr, nullptr, sigalg);
  return OBJ_obj2nid(algoid) == EVP_PKEY_RSA_PSS;
}

// Without a key the caller's context was set up for some digest already;
// the identifier's digest must be that one.
bool context_digest_matches(EVP_PKEY_CTX *pkctx, const EVP_MD *md) {
  const EVP_MD *checkmd = nullptr;
  if (EVP_PKEY_CTX_get_signature_md(pkctx, &checkmd) <= 0) return false;
  if (checkmd == nullptr || EVP_MD_get_type(md) != EVP_MD_get_type(checkmd)) {
    ERR_raise(ERR_LIB_RSA, RSA_R_DIGEST_DOES_NOT_MATCH);
    return false;
  }
  return true;
}

}  // namespace

extern "C" {

int krvn_rsa_pss_to_ctx(EVP_MD_CTX *ctx, EVP_PKEY_CTX *pkctx, const X509_ALGOR *sigalg, EVP_PKEY *pkey) {
  if (!is_pss(sigalg)) {
    ERR_raise(ERR_LIB_RSA, RSA_R_UNSUPPORTED_SIGNATURE_TYPE);
    return -1;
  }
  OwnedPss pss(krvn_rsa_pss_decode(sigalg));
  const EVP_MD *md = nullptr;
  const EVP_MD *mgf1md = nullptr;
  int saltlen = 0;
  if (krvn_rsa_pss_get_param(pss.get(), &md, &mgf1md, &saltlen) == 0) {
    ERR_raise(ERR_LIB_RSA, RSA_R_INVALID_PSS_PARAMETERS);
    return -1;
  }
  if (pkey != nullptr) {
    if (EVP_DigestVerifyInit(ctx, &pkctx, md, nullptr, pkey) <= 0) return -1;
  } else if (!context_digest_matches(pkctx, md)) {
    return -1;
  }
  if (EVP_PKEY_CTX_set_rsa_pad_mode(pkctx, RSA_PKCS1_PSS_PADDING) <= 0 ||
      EVP_PKEY_CTX_set_rsa_pss_saltlen(pkctx, saltlen) <= 0 || EVP_PKEY_CTX_set_rsa_mgf1_md(pkctx, mgf1md) <= 0)
    return -1;
  return 1;
}

}  // extern "C"
