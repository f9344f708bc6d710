// Whether a key can sign at all, and whether it can sign over a given
// digest: answered without signing anything.
#include "include/internal/evp_legacy_keys.h"
#include "include/internal/evp_pkey.h"
#include "include/internal/owned.h"
#include "include/internal/provider.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/ec.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"

namespace {

// A legacy key signs by its algorithm; an EC key only when its curve's
// method does signatures at all.
int legacy_can_sign(const EVP_PKEY *pkey) {
  switch (EVP_PKEY_get_base_id(pkey)) {
    case EVP_PKEY_RSA:
    case EVP_PKEY_RSA_PSS:
    case EVP_PKEY_DSA:
    case EVP_PKEY_ED25519:
    case EVP_PKEY_ED448:
      return 1;
    case EVP_PKEY_EC: {
      const EC_KEY *eckey = evp_pkey_get0_EC_KEY_int(pkey);
      return eckey != nullptr && EC_KEY_can_sign(eckey) != 0 ? 1 : 0;
    }
    default:
      return 0;
  }
}

// A provider key signs when its key manager's provider context offers a
// signature under the name the key manager gives that operation.
int provider_can_sign(const EVP_PKEY *pkey) {
  const char *name = evp_keymgmt_util_query_operation_name(pkey->keymgmt, KRVN_OP_SIGNATURE);
  if (name == nullptr) return 0;
  KRVN_LIB_CTX *libctx = krvn_provider_libctx(EVP_KEYMGMT_get0_provider(pkey->keymgmt));
  EVP_SIGNATURE *signature = EVP_SIGNATURE_fetch(libctx, name, nullptr);
  if (signature == nullptr) return 0;
  EVP_SIGNATURE_free(signature);
  return 1;
}

}  // namespace

extern "C" {

int EVP_PKEY_can_sign(const EVP_PKEY *pkey) {
  return pkey->keymgmt == nullptr ? legacy_can_sign(pkey) : provider_can_sign(pkey);
}

// The trial init's errors are the answer's business alone: the caller's
// queue is left as it was.
int EVP_PKEY_digestsign_supports_digest(EVP_PKEY *pkey, KRVN_LIB_CTX *libctx, const char *name,
                                        const char *propq) {
  krvn::Owned<EVP_MD_CTX, EVP_MD_CTX_free> ctx(EVP_MD_CTX_new());
  if (!ctx) return -1;
  ERR_set_mark();
  const int ret = EVP_DigestSignInit_ex(ctx.get(), nullptr, name, libctx, propq, pkey, nullptr);
  ERR_pop_to_mark();
  return ret;
}

}  // extern "C"
