// AlgorithmIdentifier: an object and an optional ANY parameter, the
// SEQUENCE OF them, and the setters, getters and comparison that key,
// signature and encryption parameters are built with.
#include "include/internal/asn1_item_funcs.h"
#include "include/internal/x509_algor.h"
#include "include/korvane/asn1.h"
#include "include/korvane/asn1err.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509.h"

namespace {

// Pairs an algorithm object with an optional typed parameter and moves such pairs between memory,
// DER and digest handles. Building goes through X509_ALGOR_set0, which takes over the object and
// value it stores; X509_ALGOR_copy and X509_ALGOR_dup make independent copies instead. For MGF1
// the digest's identifier is packed to DER and becomes the SEQUENCE parameter of an outer
// identifier, and decoding unpacks that nesting again. SHA-1 is represented by a missing
// identifier, both when building and when looking a digest up.
constexpr int kNidMgf1 = 911;
// The parameter type that leaves the parameter out.
constexpr int kParameterAbsent = -1;

// Encoding follows the order of this table. OPTIONAL lets a null parameter be left out, which
// differs on the wire from an ASN.1 NULL parameter.
const ASN1_TEMPLATE kAlgorFields[] = {
    KRVN_ASN1_TT(0, 0, X509_ALGOR, algorithm, ASN1_OBJECT),
    KRVN_ASN1_TT(ASN1_TFLG_OPTIONAL, 0, X509_ALGOR, parameter, ASN1_ANY),
};

}  // namespace

KRVN_ASN1_SEQUENCE_ITEM(X509_ALGOR, X509_ALGOR, kAlgorFields, nullptr)
KRVN_ITEM_FUNCS(X509_ALGOR)

namespace {

// There is no struct around the list: a value of this item is the stack of identifiers itself.
const ASN1_TEMPLATE kAlgorsTemplate =
    KRVN_ASN1_TT_ITEM(ASN1_TFLG_SEQUENCE_OF, 0, "algorithms", X509_ALGOR);

}  // namespace

KRVN_ASN1_ITEM_TEMPLATE_ITEM(X509_ALGORS, kAlgorsTemplate)
KRVN_ITEM_CODEC_FUNCS(X509_ALGORS, X509_ALGORS)

extern "C" {

// V_ASN1_UNDEF removes the parameter, V_ASN1_EOC replaces the object but stores no value, and
// other types store pval under that type. On a return of 1 alg owns aobj, and pval too if it was
// stored; on 0 both still belong to the caller.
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
  // With no parameter *ppval is not written, so a caller must look at the type before using the
  // value. The value is also skipped when pptype is null. What is returned still belongs to alg.
  if (alg->parameter == nullptr) {
    *pptype = V_ASN1_UNDEF;
    return;
  }
  *pptype = alg->parameter->type;
  if (ppval != nullptr) *ppval = alg->parameter->value.ptr;
}

int X509_ALGOR_cmp(const X509_ALGOR *a, const X509_ALGOR *b) {
  const int rv = OBJ_cmp(a->algorithm, b->algorithm);
  // The parameters decide only between equal objects.
  if (rv != 0) return rv;
  if (a->parameter == nullptr && b->parameter == nullptr) return 0;
  return ASN1_TYPE_cmp(a->parameter, b->parameter);
}

int X509_ALGOR_copy(X509_ALGOR *dest, const X509_ALGOR *src) {
  if (src == nullptr || dest == nullptr) return 0;
  ASN1_OBJECT_free(dest->algorithm);
  // Each pointer is nulled as soon as its target is freed, so a failure further down leaves dest
  // incomplete but still fit for X509_ALGOR_free. Since dest is emptied before src is read, the
  // two must be different structures.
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

// Gives a new structure that the caller frees, or null when the object is not MGF1.
X509_ALGOR *krvn_x509_algor_mgf1_decode(X509_ALGOR *alg) {
  if (alg == nullptr || OBJ_obj2nid(alg->algorithm) != kNidMgf1) return nullptr;
  return static_cast<X509_ALGOR *>(ASN1_TYPE_unpack_sequence(X509_ALGOR_it(), alg->parameter));
}

// On success pval belongs to the result; on null it stays with the caller, which
// krvn_x509_algor_md_to_mgf1 relies on when it frees its string.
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

void X509_ALGOR_set_md(X509_ALGOR *alg, const EVP_MD *md) {
  if (alg == nullptr) return;
  // The digest's own flag decides between no parameter and an explicit NULL. The two give
  // different encodings, so the choice changes the bytes that get signed or compared.
  const int ptype = (EVP_MD_get_flags(md) & EVP_MD_FLAG_DIGALGID_ABSENT) != 0 ? kParameterAbsent : V_ASN1_NULL;
  X509_ALGOR_set0(alg, OBJ_nid2obj(EVP_MD_get_type(md)), ptype, nullptr);
}

const EVP_MD *krvn_x509_algor_get_md(X509_ALGOR *alg) {
  // A missing identifier stands for the SHA-1 default, matching what krvn_x509_algor_new_from_md
  // leaves out. An unknown digest is different: it gives null and raises an error.
  if (alg == nullptr) return EVP_sha1();
  const EVP_MD *md = EVP_get_digestbyname(OBJ_nid2sn(OBJ_obj2nid(alg->algorithm)));
  if (md == nullptr) ERR_raise(ERR_LIB_ASN1, ASN1_R_UNKNOWN_DIGEST);
  return md;
}

// For the default it returns 1 without writing *palg, so callers start from a null pointer and
// read null afterwards as "default".
int krvn_x509_algor_new_from_md(X509_ALGOR **palg, const EVP_MD *md) {
  // SHA-1 is the default that encodings leave out.
  if (md == nullptr || EVP_MD_is_a(md, "SHA1") != 0) return 1;
  *palg = X509_ALGOR_new();
  if (*palg == nullptr) return 0;
  X509_ALGOR_set_md(*palg, md);
  return 1;
}

int krvn_x509_algor_md_to_mgf1(X509_ALGOR **palg, const EVP_MD *mgf1md) {
  *palg = nullptr;
  // Testing for SHA-1 here as well keeps algtmp from being null at the packing step, because the
  // call below would report success without making anything.
  if (mgf1md == nullptr || EVP_MD_is_a(mgf1md, "SHA1") != 0) return 1;
  X509_ALGOR *algtmp = nullptr;
  if (krvn_x509_algor_new_from_md(&algtmp, mgf1md) == 0) return 0;
  ASN1_STRING *stmp = ASN1_item_pack(algtmp, X509_ALGOR_it(), nullptr);
  // The packed string holds its own bytes, so the inner identifier is no longer needed.
  X509_ALGOR_free(algtmp);
  if (stmp == nullptr) return 0;
  *palg = krvn_X509_ALGOR_from_nid(kNidMgf1, V_ASN1_SEQUENCE, stmp);
  if (*palg == nullptr) {
    ASN1_STRING_free(stmp);
    return 0;
  }
  return 1;
}

}  // extern "C"
