// What DH and DSA private keys in PKCS#8 share: SEQUENCE parameters beside
// the private value as a DER INTEGER inside the key octets.
#include "include/internal/ffc.h"
#include "include/korvane/asn1.h"
#include "include/korvane/bn.h"
#include "include/korvane/crypto.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509.h"

// Moves a DH or DSA private key between its PKCS#8 form and a parameter string plus a BIGNUM.
// Reading sets *priv to null first and fills the other outputs only on success; the caller then
// owns *priv, while *params points into storage that p8 still owns. Writing takes over the params
// buffer whatever the result, and hands the encoded pieces to p8 as the last step.
extern "C" int krvn_ffc_pkcs8_private(const PKCS8_PRIV_KEY_INFO *p8, int allow_negative, int *nid,
                                      const unsigned char **params, long *params_len, BIGNUM **priv) {
  const unsigned char *p = nullptr;
  int plen = 0;
  const X509_ALGOR *palg = nullptr;
  *priv = nullptr;
  if (!PKCS8_pkey_get0(nullptr, &p, &plen, &palg, p8)) return KRVN_FFC_PKCS8_DECODE_ERROR;
  const ASN1_OBJECT *obj = nullptr;
  int ptype = 0;
  const void *pval = nullptr;
  X509_ALGOR_get0(&obj, &ptype, &pval, palg);
  // This check has to come before the cast below, as pval is an ASN1_STRING only for a type such
  // as SEQUENCE.
  if (ptype != V_ASN1_SEQUENCE) return KRVN_FFC_PKCS8_DECODE_ERROR;
  const auto *seq = static_cast<const ASN1_STRING *>(pval);
  ASN1_INTEGER *value = d2i_ASN1_INTEGER(nullptr, &p, plen);
  if (value == nullptr || (!allow_negative && value->type == V_ASN1_NEG_INTEGER)) {
    ASN1_STRING_clear_free(value);
    return KRVN_FFC_PKCS8_DECODE_ERROR;
  }
  BIGNUM *x = BN_secure_new();
  // The flag is set before the value is loaded, and the conversion fills this same x, so the
  // secret lands directly in secure memory.
  if (x != nullptr) BN_set_flags(x, BN_FLG_CONSTTIME);
  const bool ok = x != nullptr && ASN1_INTEGER_to_BN(value, x) != nullptr;
  // The copy is the private value: wiped as it goes.
  ASN1_STRING_clear_free(value);
  if (!ok) {
    BN_clear_free(x);
    return KRVN_FFC_PKCS8_BN_ERROR;
  }
  *nid = OBJ_obj2nid(obj);
  *params = ASN1_STRING_get0_data(seq);
  *params_len = ASN1_STRING_length(seq);
  *priv = x;
  return KRVN_FFC_PKCS8_OK;
}

extern "C" int krvn_ffc_pkcs8_set_private(PKCS8_PRIV_KEY_INFO *p8, int nid, unsigned char *params, int params_len,
                                          const BIGNUM *priv) {
  ASN1_STRING *seq = ASN1_STRING_new();
  if (seq == nullptr) {
    KRVN_free(params);
    return KRVN_FFC_PKCS8_ASN1_ERROR;
  }
  // From here seq owns params, so the later failure paths release both by freeing seq.
  ASN1_STRING_set0(seq, params, params_len);
  ASN1_INTEGER *value = priv != nullptr ? BN_to_ASN1_INTEGER(priv, nullptr) : nullptr;
  unsigned char *der = nullptr;
  const int der_len = value != nullptr ? i2d_ASN1_INTEGER(value, &der) : 0;
  // Both copies are the private value: wiped as they go.
  ASN1_STRING_clear_free(value);
  // A null priv ends here too, because its length stays 0.
  if (der_len <= 0) {
    ASN1_STRING_free(seq);
    return KRVN_FFC_PKCS8_BN_ERROR;
  }
  // Only success passes seq and der to p8; on failure both are still owned here, and der holds the
  // private value, so it is wiped before being freed.
  if (!PKCS8_pkey_set0(p8, OBJ_nid2obj(nid), 0, V_ASN1_SEQUENCE, seq, der, der_len)) {
    KORVANE_cleanse(der, static_cast<size_t>(der_len));
    KRVN_free(der);
    ASN1_STRING_free(seq);
    return KRVN_FFC_PKCS8_NOT_SET;
  }
  return KRVN_FFC_PKCS8_OK;
}
