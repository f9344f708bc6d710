// A key object to and from the PKCS#8 private-key structure: the decoder
// and encoder chains first, the key type's own method where no chain
// serves; and the two names a key answers to, its type and its provider.
#include <cstdint>

#include "include/internal/asn1_method.h"
#include "include/internal/err.h"
#include "include/internal/evp_pkey.h"
#include "include/internal/pkey_der.h"
#include "include/korvane/asn1.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/crypto.h"
#include "include/korvane/decoder.h"
#include "include/korvane/encoder.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/evperr.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509.h"
#include "runtime/runtime.h"

namespace {

// The whole key: both halves with every parameter.
constexpr int kWholeKey = KRVN_KEYMGMT_SELECT_ALL;

}  // namespace

extern "C" {

EVP_PKEY *evp_pkcs82pkey_legacy(const PKCS8_PRIV_KEY_INFO *p8, KRVN_LIB_CTX *libctx, const char *propq) {
  const ASN1_OBJECT *algoid = nullptr;
  if (p8 == nullptr || PKCS8_pkey_get0(&algoid, nullptr, nullptr, nullptr, p8) == 0) return nullptr;
  EVP_PKEY *pkey = EVP_PKEY_new();
  KRVN_RAISE_RETURN_IF(pkey == nullptr, ERR_LIB_EVP, ERR_R_EVP_LIB, nullptr);
  if (EVP_PKEY_set_type(pkey, OBJ_obj2nid(algoid)) == 0) {
    char name[80];
    i2t_ASN1_OBJECT(name, sizeof name, algoid);
    ERR_raise_data(ERR_LIB_EVP, EVP_R_UNSUPPORTED_PRIVATE_KEY_ALGORITHM, "TYPE=%s", name);
    EVP_PKEY_free(pkey);
    return nullptr;
  }
  const EVP_PKEY_ASN1_METHOD *ameth = pkey->ameth;
  int ok = 0;
  if (ameth->priv_decode_ex != nullptr) {
    ok = krvn_call(ameth->priv_decode_ex, pkey, p8, libctx, propq);
  } else if (ameth->priv_decode != nullptr) {
    ok = krvn_call(ameth->priv_decode, pkey, p8);
    if (ok == 0) ERR_raise(ERR_LIB_EVP, EVP_R_PRIVATE_KEY_DECODE_ERROR);
  } else {
    ERR_raise(ERR_LIB_EVP, EVP_R_METHOD_NOT_SUPPORTED);
  }
  if (ok == 0) {
    EVP_PKEY_free(pkey);
    return nullptr;
  }
  return pkey;
}

EVP_PKEY *EVP_PKCS82PKEY_ex(const PKCS8_PRIV_KEY_INFO *p8, KRVN_LIB_CTX *libctx, const char *propq) {
  const ASN1_OBJECT *algoid = nullptr;
  if (p8 == nullptr || PKCS8_pkey_get0(&algoid, nullptr, nullptr, nullptr, p8) == 0) return nullptr;
  char keytype[50];
  if (OBJ_obj2txt(keytype, sizeof keytype, algoid, 0) == 0) return nullptr;
  unsigned char *der = nullptr;
  const int len = i2d_PKCS8_PRIV_KEY_INFO(p8, &der);
  if (len <= 0 || der == nullptr) {
    KRVN_free(der);
    return nullptr;
  }

  // The decoders' refusals are of no interest once the key method has
  // read the key; when it fails too, both stories stay on the queue.
  ERR_set_mark();
  EVP_PKEY *pkey = nullptr;
  KRVN_DECODER_CTX *dctx =
      KRVN_DECODER_CTX_new_for_pkey(&pkey, "DER", "PrivateKeyInfo", keytype, kWholeKey, libctx, propq);
  // A name the decoders do not know may still be one a decoder for the
  // structure as such reads.
  if (dctx != nullptr && KRVN_DECODER_CTX_get_num_decoders(dctx) == 0) {
    KRVN_DECODER_CTX_free(dctx);
    dctx = KRVN_DECODER_CTX_new_for_pkey(&pkey, "DER", "PrivateKeyInfo", nullptr, kWholeKey, libctx, propq);
  }
  const unsigned char *p = der;
  size_t remaining = static_cast<size_t>(len);
  if (dctx == nullptr || KRVN_DECODER_from_data(dctx, &p, &remaining) == 0) {
    // A failed chain may still have left a key behind.
    EVP_PKEY_free(pkey);
    pkey = evp_pkcs82pkey_legacy(p8, libctx, propq);
  }
  if (pkey != nullptr)
    ERR_pop_to_mark();
  else
    ERR_clear_last_mark();
  KRVN_clear_free(der, static_cast<uint32_t>(len));
  KRVN_DECODER_CTX_free(dctx);
  return pkey;
}

EVP_PKEY *EVP_PKCS82PKEY(const PKCS8_PRIV_KEY_INFO *p8) { return EVP_PKCS82PKEY_ex(p8, nullptr, nullptr); }

PKCS8_PRIV_KEY_INFO *EVP_PKEY2PKCS8(const EVP_PKEY *pkey) {
  if (pkey == nullptr) return nullptr;
  if (pkey->keymgmt != nullptr) {
    KRVN_ENCODER_CTX *ectx = KRVN_ENCODER_CTX_new_for_pkey(pkey, kWholeKey, "DER", "PrivateKeyInfo", nullptr);
    unsigned char *der = nullptr;
    size_t derlen = 0;
    PKCS8_PRIV_KEY_INFO *p8 = nullptr;
    if (ectx != nullptr && KRVN_ENCODER_to_data(ectx, &der, &derlen) != 0 && der != nullptr) {
      const unsigned char *p = der;
      p8 = d2i_PKCS8_PRIV_KEY_INFO(nullptr, &p, static_cast<long>(derlen));
    }
    KRVN_clear_free(der, static_cast<uint32_t>(derlen));
    KRVN_ENCODER_CTX_free(ectx);
    return p8;
  }

  PKCS8_PRIV_KEY_INFO *p8 = PKCS8_PRIV_KEY_INFO_new();
  KRVN_RAISE_RETURN_IF(p8 == nullptr, ERR_LIB_EVP, ERR_R_ASN1_LIB, nullptr);
  const EVP_PKEY_ASN1_METHOD *ameth = pkey->ameth;
  int reason = 0;
  if (ameth == nullptr)
    reason = EVP_R_UNSUPPORTED_PRIVATE_KEY_ALGORITHM;
  else if (ameth->priv_encode == nullptr)
    reason = EVP_R_METHOD_NOT_SUPPORTED;
  else if (krvn_call(ameth->priv_encode, p8, pkey) == 0)
    reason = EVP_R_PRIVATE_KEY_ENCODE_ERROR;
  if (reason != 0) {
    ERR_raise(ERR_LIB_EVP, reason);
    PKCS8_PRIV_KEY_INFO_free(p8);
    return nullptr;
  }
  return p8;
}

const char *EVP_PKEY_get0_type_name(const EVP_PKEY *key) {
  if (key == nullptr) return nullptr;
  if (key->keymgmt != nullptr) return EVP_KEYMGMT_get0_name(key->keymgmt);
  const char *name = nullptr;
  if (key->ameth != nullptr) EVP_PKEY_asn1_get0_info(nullptr, nullptr, nullptr, nullptr, &name, key->ameth);
  return name;
}

const KRVN_PROVIDER *EVP_PKEY_get0_provider(const EVP_PKEY *key) {
  if (key == nullptr || key->keymgmt == nullptr) return nullptr;
  return EVP_KEYMGMT_get0_provider(key->keymgmt);
}

}  // extern "C"
