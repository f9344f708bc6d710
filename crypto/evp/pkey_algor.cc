// Algorithm-identifier parameters of a key context's operation, read from
// and handed to its provider as DER.
#include "crypto/evp/algor_params.h"
#include "include/korvane/core_names.h"
#include "include/korvane/evp.h"
#include "include/korvane/params.h"
#include "include/korvane/x509.h"

namespace {

// Key contexts know only the newer name.
constexpr const char *kAlgorParamNames[] = {KRVN_CIPHER_PARAM_ALGORITHM_ID_PARAMS};

}  // namespace

extern "C" {

int EVP_PKEY_CTX_set_algor_params(EVP_PKEY_CTX *ctx, const X509_ALGOR *alg) {
  return krvn::algor::set_params([ctx](const KRVN_PARAM *p) { return EVP_PKEY_CTX_set_params(ctx, p); },
                                 kAlgorParamNames, 1, alg);
}

int EVP_PKEY_CTX_get_algor_params(EVP_PKEY_CTX *ctx, X509_ALGOR *alg) {
  return krvn::algor::get_params([ctx](KRVN_PARAM *p) { return EVP_PKEY_CTX_get_params(ctx, p); },
                                 kAlgorParamNames, 1, alg);
}

int EVP_PKEY_CTX_get_algor(EVP_PKEY_CTX *ctx, X509_ALGOR **alg) {
  return krvn::algor::get_algor([ctx](KRVN_PARAM *p) { return EVP_PKEY_CTX_get_params(ctx, p); },
                                KRVN_CIPHER_PARAM_ALGORITHM_ID, alg);
}

}  // extern "C"
