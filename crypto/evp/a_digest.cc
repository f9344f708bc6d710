// The digest of an object's DER encoding, by an encode function or by its
// item descriptor.
#include "include/internal/asn1_digest.h"
#include "include/internal/evp_md.h"
#include "include/internal/owned.h"
#include "include/korvane/asn1.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/crypto.h"
#include "include/korvane/engine.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "runtime/runtime.h"

extern "C" {

int ASN1_digest(i2d_of_void *i2d, const EVP_MD *type, char *data, unsigned char *md, unsigned int *len) {
  const int inl = krvn_call(i2d, static_cast<const void *>(data), static_cast<unsigned char **>(nullptr));
  if (inl <= 0) {
    ERR_raise(ERR_LIB_ASN1, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  krvn::OwnedBytes<> str(static_cast<unsigned char *>(KRVN_malloc(static_cast<size_t>(inl))));
  if (str.get() == nullptr) return 0;
  unsigned char *p = str.get();
  krvn_call(i2d, static_cast<const void *>(data), &p);
  return EVP_Digest(str.get(), static_cast<size_t>(inl), md, len, type, nullptr) != 0 ? 1 : 0;
}

int krvn_asn1_item_digest_ex(const ASN1_ITEM *it, const EVP_MD *md, void *asn, unsigned char *data, unsigned int *len,
                             KRVN_LIB_CTX *libctx, const char *propq) {
  unsigned char *encoded = nullptr;
  const int inl = ASN1_item_i2d(static_cast<const ASN1_VALUE *>(asn), &encoded, it);
  krvn::OwnedBytes<> str(encoded);
  if (inl < 0 || encoded == nullptr) return 0;
  // A record names its algorithm and a provider's implementation does the
  // work, unless an engine holds the digest: then the record goes to the
  // envelope as it is, which finds the engine again itself, so the
  // reference of this look-up is not kept.
  EVP_MD *fetched = nullptr;
  if (EVP_MD_get0_provider(md) == nullptr) {
    if (ENGINE *engine = ENGINE_get_digest_engine(EVP_MD_get_type(md)); engine != nullptr) {
      ENGINE_finish(engine);
    } else {
      fetched = EVP_MD_fetch(libctx, EVP_MD_get0_name(md), propq);
      if (fetched == nullptr) return 0;
      md = fetched;
    }
  }
  const int ret = EVP_Digest(encoded, static_cast<size_t>(inl), data, len, md, nullptr) != 0 ? 1 : 0;
  EVP_MD_free(fetched);
  return ret;
}

int ASN1_item_digest(const ASN1_ITEM *it, const EVP_MD *md, void *asn, unsigned char *data, unsigned int *len) {
  return krvn_asn1_item_digest_ex(it, md, asn, data, len, nullptr, nullptr);
}

}  // extern "C"
