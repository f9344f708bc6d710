// X509_PKEY: the private-key holder the PEM reader fills, a plain record.
#include "include/internal/err.h"
#include "include/korvane/asn1.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/x509.h"

extern "C" {

X509_PKEY *X509_PKEY_new(void) {
  auto *ret = static_cast<X509_PKEY *>(KRVN_zalloc(sizeof(X509_PKEY)));
  if (ret == nullptr) return nullptr;
  ret->enc_algor = X509_ALGOR_new();
  ret->enc_pkey = ASN1_OCTET_STRING_new();
  if (ret->enc_algor == nullptr || ret->enc_pkey == nullptr) {
    X509_PKEY_free(ret);
    KRVN_RAISE_RETURN(ERR_LIB_ASN1, ERR_R_ASN1_LIB, nullptr);
  }
  return ret;
}

void X509_PKEY_free(X509_PKEY *a) {
  if (a == nullptr) return;
  X509_ALGOR_free(a->enc_algor);
  ASN1_OCTET_STRING_free(a->enc_pkey);
  EVP_PKEY_free(a->dec_pkey);
  // The bytes may be the decrypted key itself.
  if (a->key_free != 0) KRVN_clear_free(a->key_data, a->key_length > 0 ? static_cast<size_t>(a->key_length) : 0);
  KRVN_free(a);
}

}  // extern "C"
