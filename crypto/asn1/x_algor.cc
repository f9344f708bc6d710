// AlgorithmIdentifier: an object and an optional ANY parameter, the
// SEQUENCE OF them, and the setters, getters and comparison that key,
// signature and encryption parameters are built with.
#include "crypto/asn1/item_funcs.h"
#include "include/internal/x509_algor.h"
#include "include/korvane/asn1.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509.h"

namespace {

constexpr int kNidMgf1 = 911;

const ASN1_TEMPLATE kAlgorFields[] = {
    KRVN_ASN1_TT(0, 0, X509_ALGOR, algorithm, ASN1_OBJECT),
    KRVN_ASN1_TT(ASN1_TFLG_OPTIONAL, 0, X509_ALGOR, parameter, ASN1_ANY),
};

}  // namespace

KRVN_ASN1_SEQUENCE_ITEM(X509_ALGOR, X509_ALGOR, kAlgorFields, nullptr)
KRVN_ITEM_FUNCS(X509_ALGOR)

namespace {

const ASN1_TEMPLATE kAlgorsTemplate =
    KRVN_ASN1_TT_ITEM(ASN1_TFLG_SEQUENCE_OF, 0, "algorithms", X509_ALGOR);

}  // namespace

KRVN_ASN1_ITEM_TEMPLATE_ITEM(X509_ALGORS, kAlgorsTemplate)
KRVN_ITEM_CODEC_FUNCS(X509_ALGORS, X509_ALGORS)

extern "C" {

int X509_ALGOR_set0(X509_ALGOR *alg, ASN1_OBJECT *aobj, int ptype, void *pval) {
  if (alg == nullptr) return 0;
  // The only step that can fail comes first, so a failure changes nothing.
  if (ptype != V_ASN1_UNDEF && alg->parameter == nullptr) {
    alg->parameter = ASN1_TYPE_new();
    if (alg->parameter == nullptr) return 0;
  }
  ASN1_OBJECT_free(alg->algorithm);
  alg->algorithm = aobj;
  if (ptype == V_ASN1_EOC) return 1;
  if (ptype == V_ASN1_UNDEF) {
    ASN1_TYPE_free(alg->parameter);
    alg->parameter = nullptr;
  } else {
    ASN1_TYPE_set(alg->parameter, ptype, pval);
  }
  return 1;
}

void X509_ALGOR_get0(const ASN1_OBJECT **paobj, int *pptype, const void **ppval,
                     const X509_ALGOR *alg) {
  if (paobj != nullptr) *paobj = alg->algorithm;
  if (pptype == nullptr) return;
  if (alg->parameter == nullptr) {
    *pptype = V_ASN1_UNDEF;
    return;
  }
  *pptype = alg->parameter->type;
  if (ppval != nullptr) *ppval = alg->parameter->value.ptr;
}

int X509_ALGOR_cmp(const X509_ALGOR *a, const X509_ALGOR *b) {
  const int rv = OBJ_cmp(a->algorithm, b->algorithm);
  if (rv != 0) return rv;
  if (a->parameter == nullptr && b->parameter == nullptr) return 0;
  return ASN1_TYPE_cmp(a->parameter, b->parameter);
}

int X509_ALGOR_copy(X509_ALGOR *dest, const X509_ALGOR *src) {
  if (src == nullptr || dest == nullptr) return 0;
  ASN1_OBJECT_free(dest->algorithm);
  dest->algorithm = nullptr;
  ASN1_TYPE_free(dest->parameter);
  dest->parameter = nullptr;
  if (src->algorithm != nullptr) {
    dest->algorithm = OBJ_dup(src->algorithm);
    if (dest->algorithm == nullptr) return 0;
  }
  if (src->parameter != nullptr) {
    dest->parameter = ASN1_TYPE_new();
    if (dest->parameter == nullptr) return 0;
    if (ASN1_TYPE_set1(dest->parameter, src->parameter->type, src->parameter->value.ptr) == 0)
      return 0;
  }
  return 1;
}

X509_ALGOR *X509_ALGOR_dup(const X509_ALGOR *a) {
  return static_cast<X509_ALGOR *>(ASN1_item_dup(X509_ALGOR_it(), a));
}

X509_ALGOR *krvn_x509_algor_mgf1_decode(X509_ALGOR *alg) {
  if (alg == nullptr || OBJ_obj2nid(alg->algorithm) != kNidMgf1) return nullptr;
  return static_cast<X509_ALGOR *>(ASN1_TYPE_unpack_sequence(X509_ALGOR_it(), alg->parameter));
}

X509_ALGOR *krvn_X509_ALGOR_from_nid(int nid, int ptype, void *pval) {
  ASN1_OBJECT *algo = OBJ_nid2obj(nid);
  if (algo == nullptr) return nullptr;
  X509_ALGOR *alg = X509_ALGOR_new();
  if (alg == nullptr) return nullptr;
  if (X509_ALGOR_set0(alg, algo, ptype, pval) != 0) return alg;
  // The object was not taken: the caller's table entry must survive.
  alg->algorithm = nullptr;
  X509_ALGOR_free(alg);
  return nullptr;
}

}  // extern "C"
