// PKCS#8 PrivateKeyInfo: version, key algorithm, the private key's own DER
// in an OCTET STRING and optional attributes. The key bytes are secret, so
// every way they leave the record (release, replacement) wipes them first.
#include "include/internal/asn1_item_funcs.h"
#include "include/internal/x509_attribute.h"
#include "include/korvane/asn1.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/crypto.h"
#include "include/korvane/x509.h"

// Ties a PKCS#8 private key record to the template codec and gives callers setters and getters
// over it. The field table maps the members to a SEQUENCE in encoding order, and the aux record
// hooks a callback into freeing, at a point where the key buffer is still reachable. The setter
// takes over what it is given; the getters lend pointers into the record, which a later set or
// free makes stale.
struct pkcs8_priv_key_info_st {
  ASN1_INTEGER *version;
  X509_ALGOR *pkeyalg;
  ASN1_OCTET_STRING *pkey;
  KORVANE_STACK_OF(X509_ATTRIBUTE) * attributes;
};

namespace {

// Overwrites the bytes but leaves the buffer and its length in place. The length is a signed int,
// so the test above zero also keeps a negative one from turning into a huge size_t.
void wipe_key_bytes(ASN1_OCTET_STRING *pkey) {
  if (pkey != nullptr && pkey->data != nullptr && pkey->length > 0)
    KORVANE_cleanse(pkey->data, static_cast<size_t>(pkey->length));
}

int pkey_info_cb(int operation, ASN1_VALUE **pval, const ASN1_ITEM *, void *) {
  // Other operations just return 1, since 0 would make the decoder report an aux error.
  if (operation == ASN1_OP_FREE_PRE) wipe_key_bytes(reinterpret_cast<PKCS8_PRIV_KEY_INFO *>(*pval)->pkey);
  return 1;
}

const ASN1_AUX kPkeyInfoAux = {nullptr, 0, 0, 0, pkey_info_cb, 0, nullptr};

// The attributes' context tag 0 replaces the SET tag. They come last, and the decoder reads a last
// field as required while content remains, so leftover bytes that are not attributes fail the
// decode.
const ASN1_TEMPLATE kPkeyInfoFields[] = {
    KRVN_ASN1_TT(0, 0, PKCS8_PRIV_KEY_INFO, version, ASN1_INTEGER),
    KRVN_ASN1_TT(0, 0, PKCS8_PRIV_KEY_INFO, pkeyalg, X509_ALGOR),
    KRVN_ASN1_TT(0, 0, PKCS8_PRIV_KEY_INFO, pkey, ASN1_OCTET_STRING),
    KRVN_ASN1_TT(ASN1_TFLG_IMPLICIT | ASN1_TFLG_SET_OF | ASN1_TFLG_OPTIONAL, 0, PKCS8_PRIV_KEY_INFO, attributes,
                 X509_ATTRIBUTE),
};

}  // namespace

KRVN_ASN1_SEQUENCE_ITEM(PKCS8_PRIV_KEY_INFO, PKCS8_PRIV_KEY_INFO, kPkeyInfoFields, &kPkeyInfoAux)
KRVN_ITEM_FUNCS(PKCS8_PRIV_KEY_INFO)

extern "C" {

// A negative version or a null penc leaves that member as it was. The key goes in last and that
// step reports no failure, so on a return of 0 the record has not taken penc and the caller still
// owns it.
int PKCS8_pkey_set0(PKCS8_PRIV_KEY_INFO *priv, ASN1_OBJECT *aobj, int version, int ptype, void *pval,
                    unsigned char *penc, int penclen) {
  if (version >= 0 && !ASN1_INTEGER_set(priv->version, version)) return 0;
  if (!X509_ALGOR_set0(priv->pkeyalg, aobj, ptype, pval)) return 0;
  if (penc != nullptr) {
    // The bytes being replaced are a private key too.
    wipe_key_bytes(priv->pkey);
    ASN1_STRING_set0(priv->pkey, penc, penclen);
  }
  return 1;
}

int PKCS8_pkey_get0(const ASN1_OBJECT **ppkalg, const unsigned char **pk, int *ppklen, const X509_ALGOR **pa,
                    const PKCS8_PRIV_KEY_INFO *p8) {
  if (ppkalg != nullptr) *ppkalg = p8->pkeyalg->algorithm;
  if (pk != nullptr) *pk = ASN1_STRING_get0_data(p8->pkey);
  if (ppklen != nullptr) *ppklen = ASN1_STRING_length(p8->pkey);
  if (pa != nullptr) *pa = p8->pkeyalg;
  return 1;
}

const KORVANE_STACK_OF(X509_ATTRIBUTE) * PKCS8_pkey_get0_attrs(const PKCS8_PRIV_KEY_INFO *p8) { return p8->attributes; }

int PKCS8_pkey_add1_attr(PKCS8_PRIV_KEY_INFO *p8, X509_ATTRIBUTE *attr) {
  return X509at_add1_attr(&p8->attributes, attr) != nullptr;
}

int PKCS8_pkey_add1_attr_by_NID(PKCS8_PRIV_KEY_INFO *p8, int nid, int type, const unsigned char *bytes, int len) {
  return X509at_add1_attr_by_NID(&p8->attributes, nid, type, bytes, len) != nullptr;
}

int PKCS8_pkey_add1_attr_by_OBJ(PKCS8_PRIV_KEY_INFO *p8, const ASN1_OBJECT *obj, int type, const unsigned char *bytes,
                                int len) {
  return X509at_add1_attr_by_OBJ(&p8->attributes, obj, type, bytes, len) != nullptr;
}

}  // extern "C"
