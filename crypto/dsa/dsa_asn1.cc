// The DER forms of DSA keys and parameters, decoded straight into key
// objects (the codec makes and frees them as keys), with the private value
// read and written in constant time.
#include <cstddef>

#include "include/internal/asn1_item_funcs.h"
#include "crypto/dsa/dsa_local.h"
#include "include/internal/dsa.h"
#include "include/korvane/asn1.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/dsa.h"

namespace {

// The codec's record is a whole key: made and released by the key's own
// functions, so that a decoded key has its method, lock and parameters.
int dsa_cb(int operation, ASN1_VALUE **pval, const ASN1_ITEM *, void *) {
  if (operation == ASN1_OP_NEW_PRE) {
    *pval = reinterpret_cast<ASN1_VALUE *>(DSA_new());
    return *pval != nullptr ? 2 : 0;
  }
  if (operation == ASN1_OP_FREE_PRE) {
    DSA_free(reinterpret_cast<DSA *>(*pval));
    *pval = nullptr;
    return 2;
  }
  return 1;
}

const ASN1_AUX kDsaAux = {nullptr, 0, 0, 0, dsa_cb, 0, nullptr};

const ASN1_TEMPLATE kPrivateFields[] = {
    KRVN_ASN1_TT(ASN1_TFLG_EMBED, 0, DSA, version, INT32),
    KRVN_ASN1_TT(0, 0, DSA, params.p, BIGNUM),
    KRVN_ASN1_TT(0, 0, DSA, params.q, BIGNUM),
    KRVN_ASN1_TT(0, 0, DSA, params.g, BIGNUM),
    KRVN_ASN1_TT(0, 0, DSA, pub_key, BIGNUM),
    KRVN_ASN1_TT(0, 0, DSA, priv_key, CBIGNUM),
};

const ASN1_TEMPLATE kPublicFields[] = {
    KRVN_ASN1_TT(0, 0, DSA, pub_key, BIGNUM),
    KRVN_ASN1_TT(0, 0, DSA, params.p, BIGNUM),
    KRVN_ASN1_TT(0, 0, DSA, params.q, BIGNUM),
    KRVN_ASN1_TT(0, 0, DSA, params.g, BIGNUM),
};

const ASN1_TEMPLATE kParamFields[] = {
    KRVN_ASN1_TT(0, 0, DSA, params.p, BIGNUM),
    KRVN_ASN1_TT(0, 0, DSA, params.q, BIGNUM),
    KRVN_ASN1_TT(0, 0, DSA, params.g, BIGNUM),
};

}  // namespace

// All three carry the item name "DSA", the name of the record they fill.
KRVN_ASN1_ITEM_DEF(DSAPrivateKey, ASN1_ITYPE_SEQUENCE, V_ASN1_SEQUENCE, kPrivateFields,
                   KRVN_ASN1_COUNT(kPrivateFields), &kDsaAux, (int32_t)sizeof(DSA), "DSA")
KRVN_ASN1_ITEM_DEF(DSAPublicKey, ASN1_ITYPE_SEQUENCE, V_ASN1_SEQUENCE, kPublicFields,
                   KRVN_ASN1_COUNT(kPublicFields), &kDsaAux, (int32_t)sizeof(DSA), "DSA")
KRVN_ASN1_ITEM_DEF(DSAparams, ASN1_ITYPE_SEQUENCE, V_ASN1_SEQUENCE, kParamFields,
                   KRVN_ASN1_COUNT(kParamFields), &kDsaAux, (int32_t)sizeof(DSA), "DSA")

namespace {

// Decodes into a fresh key; the caller's key is replaced only once the
// whole encoding has been read.
DSA *decode(DSA **a, const unsigned char **in, long len, const ASN1_ITEM *it) {
  DSA *ret = krvn::asn1::item_d2i<DSA>(nullptr, in, len, it);
  if (ret != nullptr && a != nullptr) {
    DSA_free(*a);
    *a = ret;
  }
  return ret;
}

}  // namespace

extern "C" {

DSA *d2i_DSAPrivateKey(DSA **a, const unsigned char **in, long len) {
  return decode(a, in, len, DSAPrivateKey_it());
}
int i2d_DSAPrivateKey(const DSA *a, unsigned char **out) {
  return krvn::asn1::item_i2d(a, out, DSAPrivateKey_it());
}
DSA *d2i_DSAPublicKey(DSA **a, const unsigned char **in, long len) {
  return decode(a, in, len, DSAPublicKey_it());
}
int i2d_DSAPublicKey(const DSA *a, unsigned char **out) {
  return krvn::asn1::item_i2d(a, out, DSAPublicKey_it());
}
DSA *d2i_DSAparams(DSA **a, const unsigned char **in, long len) {
  return decode(a, in, len, DSAparams_it());
}
int i2d_DSAparams(const DSA *a, unsigned char **out) {
  return krvn::asn1::item_i2d(a, out, DSAparams_it());
}

}  // extern "C"

extern "C" DSA *DSAparams_dup(const DSA *dsa) {
  return static_cast<DSA *>(ASN1_item_dup(DSAparams_it(), dsa));
}
