// The ANSI X9.42 derivation of a key-encryption key from a DH shared
// secret, over the provider KDF with the DER OtherInfo.
#include <cstring>

#include "crypto/dh/dh_local.h"
#include "include/internal/dh.h"
#include "include/internal/owned.h"
#include "include/internal/provider.h"
#include "include/korvane/core_names.h"
#include "include/korvane/evp.h"
#include "include/korvane/objects.h"
#include "include/korvane/params.h"

namespace {

// The longest key-algorithm name handed to the KDF.
constexpr int kMaxNameLen = 50;

// The short name when the object has one, else its dotted digits; false
// when neither fits.
bool algorithm_name(const ASN1_OBJECT *obj, char (&buf)[kMaxNameLen]) {
  const char *sn = OBJ_nid2sn(OBJ_obj2nid(obj));
  if (sn != nullptr) {
    const size_t n = std::strlen(sn);
    // The terminator has to fit too, so 49 characters is the longest name taken; a longer one is
    // refused, not cut.
    if (n >= sizeof(buf)) return false;
    std::memcpy(buf, sn, n + 1);
    return true;
  }
  const int n = OBJ_obj2txt(buf, sizeof(buf), obj, 1);
  // OBJ_obj2txt returns the full text length even when it had to truncate, so a result of 50 or
  // more means the digits did not fit.
  return n > 0 && n < static_cast<int>(sizeof(buf));
}

}  // namespace

extern "C" {

// Runs the fetched KDF once over the shared secret Z. The owned handles release the context before
// the algorithm on each way out.
int krvn_dh_kdf_X9_42_asn1(unsigned char *out, size_t outlen, const unsigned char *Z, size_t Zlen,
                           const char *cek_alg, const unsigned char *ukm, size_t ukmlen,
                           const EVP_MD *md, KRVN_LIB_CTX *libctx, const char *propq) {
  krvn::Owned<EVP_KDF, EVP_KDF_free> kdf(EVP_KDF_fetch(libctx, "X942KDF-ASN1", propq));
  if (!kdf) return 0;
  krvn::Owned<EVP_KDF_CTX, EVP_KDF_CTX_free> kctx(EVP_KDF_CTX_new(kdf.get()));
  if (!kctx) return 0;
  // Room for digest, key, ukm, cipher name and the end marker, which is the most that is ever
  // written.
  KRVN_PARAM params[5];
  KRVN_PARAM *p = params;
  *p++ = KRVN_PARAM_construct_utf8_string(KRVN_KDF_PARAM_DIGEST,
                                          const_cast<char *>(EVP_MD_get0_name(md)), 0);
  *p++ = KRVN_PARAM_construct_octet_string(KRVN_KDF_PARAM_KEY, const_cast<unsigned char *>(Z),
                                           Zlen);
  // Without ukm the entry is left out, and the later ones move up a slot because p advances only
  // on a write.
  if (ukm != nullptr) {
    *p++ = KRVN_PARAM_construct_octet_string(KRVN_KDF_PARAM_UKM,
                                             const_cast<unsigned char *>(ukm), ukmlen);
  }
  *p++ = KRVN_PARAM_construct_utf8_string(KRVN_KDF_PARAM_CEK_ALG, const_cast<char *>(cek_alg), 0);
  *p = KRVN_PARAM_construct_end();
  // Any result that is not positive becomes 0, so callers see only 1 or 0.
  return EVP_KDF_derive(kctx.get(), out, outlen, params) > 0 ? 1 : 0;
}

int DH_KDF_X9_42(unsigned char *out, size_t outlen, const unsigned char *Z, size_t Zlen,
                 ASN1_OBJECT *key_oid, const unsigned char *ukm, size_t ukmlen, const EVP_MD *md) {
  char name[kMaxNameLen];
  // The null tests must come first, as algorithm_name reads key_oid and also fills the buffer used
  // below.
  if (key_oid == nullptr || md == nullptr || !algorithm_name(key_oid, name)) return 0;
  const KRVN_PROVIDER *prov = EVP_MD_get0_provider(md);
  // The KDF is fetched from the library context of the digest's provider, so both come from the
  // same one. A digest without a provider passes a null context.
  KRVN_LIB_CTX *libctx = prov != nullptr ? krvn_provider_libctx(prov) : nullptr;
  return krvn_dh_kdf_X9_42_asn1(out, outlen, Z, Zlen, name, ukm, ukmlen, md, libctx, nullptr);
}

}  // extern "C"
