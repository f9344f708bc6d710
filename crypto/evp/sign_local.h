// What signing and verifying encodings share: the DER of the signed part,
// held in a buffer that is wiped when it goes, and the digest context
// bound to a key that the extended forms make and free.
#ifndef QUORIX_CRYPTO_EVP_SIGN_LOCAL_H
#define QUORIX_CRYPTO_EVP_SIGN_LOCAL_H

#include "include/internal/err.h"
#include "include/internal/owned.h"
#include "include/korvane/asn1.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "runtime/runtime.h"

namespace krvn::asn1sign {

// The encoding by a caller's encode function. Its length, or 0 with
// "internal error" recorded for func when the function gives none; a
// failed allocation leaves enc empty with the length returned.
inline int encode(i2d_of_void *i2d, const void *data, SecretBytes *enc, const char *func) {
  const int len = krvn_call(i2d, data, static_cast<unsigned char **>(nullptr));
  KRVN_RAISE_FOR_RETURN_IF(len <= 0, func, ERR_LIB_ASN1, ERR_R_INTERNAL_ERROR, 0);
  enc->reset(static_cast<unsigned char *>(KRVN_malloc(static_cast<size_t>(len))), static_cast<size_t>(len));
  unsigned char *p = enc->get();
  if (p != nullptr) krvn_call(i2d, data, &p);
  return len;
}

// The same by the item descriptor.
inline int encode(const ASN1_ITEM *it, const void *data, SecretBytes *enc, const char *func) {
  unsigned char *der = nullptr;
  const int len = ASN1_item_i2d(static_cast<const ASN1_VALUE *>(data), &der, it);
  enc->reset(der, len > 0 ? static_cast<size_t>(len) : 0);
  KRVN_RAISE_FOR_RETURN_IF(len <= 0, func, ERR_LIB_ASN1, ERR_R_INTERNAL_ERROR, 0);
  return len;
}

// A digest context made with its key context attached: the key context is
// not the digest context's to free, so both go here, the digest context
// first, while the key context it points at still stands.
inline void free_bound(EVP_MD_CTX *ctx) {
  EVP_PKEY_CTX *pctx = EVP_MD_CTX_get_pkey_ctx(ctx);
  EVP_MD_CTX_free(ctx);
  EVP_PKEY_CTX_free(pctx);
}
using BoundMdCtx = Owned<EVP_MD_CTX, free_bound>;

}  // namespace krvn::asn1sign

#endif
