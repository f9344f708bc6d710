// SubjectPublicKeyInfo forms of the typed keys: each is the whole-key form
// around a temporary key object that borrows (writing) or lends (reading)
// the typed key.
#include "include/internal/ecx.h"
#include "include/internal/err.h"
#include "include/internal/evp_pkey.h"
#include "include/internal/x509_pubkey.h"
#include "include/korvane/dh.h"
#include "include/korvane/dsa.h"
#include "include/korvane/ec.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/rsa.h"
#include "include/korvane/x509.h"

namespace {

template <class K, int Type>
int typed_i2d(const K *key, unsigned char **out) {
  if (key == nullptr) return 0;
  EVP_PKEY *pkey = EVP_PKEY_new();
  KRVN_RAISE_RETURN_IF(pkey == nullptr, ERR_LIB_ASN1, ERR_R_EVP_LIB, -1);
  int ret = -1;
  if (EVP_PKEY_assign(pkey, Type, const_cast<K *>(key)) != 0) {
    ret = i2d_PublicKeyInfo(pkey, out);
    // Only lent: the caller keeps the key.
    pkey->pkey = nullptr;
  }
  EVP_PKEY_free(pkey);
  return ret;
}

// A lent record's typed key made without a key object; *made 0 when the
// key object has to make it.
template <class K>
using DirectFn = K *(*)(const X509_PUBKEY *, int *made);

template <class K>
K *no_direct(const X509_PUBKEY *, int *made) {
  *made = 0;
  return nullptr;
}

// The typed key a reader wants out of a decoded key object, with a
// reference of its own, or null when the key is of another type.
template <class K, K *(*Take)(EVP_PKEY *), void (*Free)(K *), DirectFn<K> Direct = no_direct<K>>
K *typed_d2i(K **slot, const unsigned char **in, long len) {
  const unsigned char *q = *in;
  const X509_PUBKEY *lent = len > 0 ? krvn_x509_pubkey_borrow(q, static_cast<size_t>(len)) : nullptr;
  // Without a loan a type with a direct form parses the two fields alone;
  // bytes that do not parse are left to the whole-key form, whose errors
  // are the ones recorded.
  X509_PUBKEY *parsed = nullptr;
  const unsigned char *end = q;
  if (lent == nullptr && Direct != no_direct<K> && len > 0) {
    ERR_set_mark();
    parsed = x509_pubkey_internal_d2i(&end, len, nullptr, nullptr);
    ERR_pop_to_mark();
  }
  const X509_PUBKEY *fields = lent != nullptr ? lent : parsed;
  int made = 0;
  K *key = fields != nullptr ? Direct(fields, &made) : nullptr;
  x509_pubkey_internal_free(parsed);
  if (made != 0 && parsed != nullptr) q = end;
  if (made == 0) {
    EVP_PKEY *pkey =
        lent != nullptr ? krvn_x509_pubkey_legacy_key(lent) : krvn_d2i_PublicKeyInfo_legacy(nullptr, &q, len);
    if (pkey == nullptr) return nullptr;
    key = Take(pkey);
    EVP_PKEY_free(pkey);
  }
  if (lent != nullptr) q += len;
  if (key == nullptr) return nullptr;
  *in = q;
  if (slot != nullptr) {
    Free(*slot);
    *slot = key;
  }
  return key;
}

template <int Id>
DH *take_dh(EVP_PKEY *pkey) {
  return EVP_PKEY_get_id(pkey) == Id ? EVP_PKEY_get1_DH(pkey) : nullptr;
}

DSA *take_dsa(EVP_PKEY *pkey) { return EVP_PKEY_get_id(pkey) == EVP_PKEY_DSA ? EVP_PKEY_get1_DSA(pkey) : nullptr; }

DSA *take_dsa_with_params(EVP_PKEY *pkey) {
  DSA *dsa = take_dsa(pkey);
  if (dsa == nullptr) return nullptr;
  const BIGNUM *p = nullptr, *q = nullptr, *g = nullptr;
  DSA_get0_pqg(dsa, &p, &q, &g);
  if (p != nullptr && q != nullptr && g != nullptr) return dsa;
  DSA_free(dsa);
  return nullptr;
}

template <int Id>
ECX_KEY *take_ecx(EVP_PKEY *pkey) {
  if (EVP_PKEY_get_id(pkey) != Id) return nullptr;
  auto *key = static_cast<ECX_KEY *>(evp_pkey_get_legacy(pkey));
  if (key == nullptr || krvn_ecx_key_up_ref(key) == 0) return nullptr;
  return key;
}

}  // namespace

extern "C" {

int i2d_RSA_PUBKEY(const RSA *a, unsigned char **out) { return typed_i2d<RSA, EVP_PKEY_RSA>(a, out); }
RSA *d2i_RSA_PUBKEY(RSA **a, const unsigned char **in, long len) {
  return typed_d2i<RSA, EVP_PKEY_get1_RSA, RSA_free, krvn_x509_pubkey_legacy_rsa>(a, in, len);
}

int i2d_DSA_PUBKEY(const DSA *a, unsigned char **out) { return typed_i2d<DSA, EVP_PKEY_DSA>(a, out); }
DSA *d2i_DSA_PUBKEY(DSA **a, const unsigned char **in, long len) {
  return typed_d2i<DSA, take_dsa, DSA_free>(a, in, len);
}
DSA *krvn_d2i_DSA_PUBKEY(DSA **a, const unsigned char **in, long len) {
  return typed_d2i<DSA, take_dsa_with_params, DSA_free>(a, in, len);
}

int i2d_EC_PUBKEY(const EC_KEY *a, unsigned char **out) { return typed_i2d<EC_KEY, EVP_PKEY_EC>(a, out); }
EC_KEY *d2i_EC_PUBKEY(EC_KEY **a, const unsigned char **in, long len) {
  return typed_d2i<EC_KEY, EVP_PKEY_get1_EC_KEY, EC_KEY_free, krvn_x509_pubkey_legacy_ec>(a, in, len);
}

int krvn_i2d_DH_PUBKEY(const DH *a, unsigned char **out) { return typed_i2d<DH, EVP_PKEY_DH>(a, out); }
DH *krvn_d2i_DH_PUBKEY(DH **a, const unsigned char **in, long len) {
  return typed_d2i<DH, take_dh<EVP_PKEY_DH>, DH_free>(a, in, len);
}
int krvn_i2d_DHx_PUBKEY(const DH *a, unsigned char **out) { return typed_i2d<DH, EVP_PKEY_DHX>(a, out); }
DH *krvn_d2i_DHx_PUBKEY(DH **a, const unsigned char **in, long len) {
  return typed_d2i<DH, take_dh<EVP_PKEY_DHX>, DH_free>(a, in, len);
}

#define KRVN_ECX_PUBKEY_FORMS(NAME, ID)                                                        \
  int krvn_i2d_##NAME##_PUBKEY(const ECX_KEY *a, unsigned char **out) {                        \
    return typed_i2d<ECX_KEY, ID>(a, out);                                                     \
  }                                                                                            \
  ECX_KEY *krvn_d2i_##NAME##_PUBKEY(ECX_KEY **a, const unsigned char **in, long len) {          \
    return typed_d2i<ECX_KEY, take_ecx<ID>, krvn_ecx_key_free>(a, in, len);                    \
  }

KRVN_ECX_PUBKEY_FORMS(X25519, ECX_NID_X25519)
KRVN_ECX_PUBKEY_FORMS(X448, ECX_NID_X448)
KRVN_ECX_PUBKEY_FORMS(ED25519, ECX_NID_ED25519)
KRVN_ECX_PUBKEY_FORMS(ED448, ECX_NID_ED448)

}  // extern "C"
