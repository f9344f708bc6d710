// A signer's signed and unsigned attributes: adding or replacing one by
// type, replacing a whole list, reading the first value of a type, and the
// attributes of the standard types (content type, signing time, message
// digest, S/MIME capabilities).
#include "crypto/pkcs7/pk7_local.h"
#include "include/internal/err.h"
#include "include/internal/x509_attribute.h"
#include "include/korvane/asn1.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509.h"
#include "runtime/runtime.h"

using namespace krvn::pkcs7;

namespace {

using AttrList = KORVANE_STACK_OF(X509_ATTRIBUTE);

// Puts one attribute into the list, in place of the first one of the same type if there is one. On
// success the value belongs to the attribute; on failure it is still the caller's, which is why
// the callers below free it only when 0 comes back. A list created here stays, possibly empty,
// even when a later step fails.
int add_attribute(AttrList **list, int nid, int atrtype, void *value) {
  if (*list == nullptr) *list = sk_X509_ATTRIBUTE_new_null();
  if (*list == nullptr) return 0;
  int at = -1;
  for (int i = 0; i < sk_X509_ATTRIBUTE_num(*list) && at < 0; ++i)
    if (OBJ_obj2nid(sk_X509_ATTRIBUTE_value(*list, i)->object) == nid) at = i;
  const bool appended = at < 0;
  if (appended) {
    // The slot is reserved before the attribute is made, so that nothing can fail once the
    // attribute has taken the value. With two attributes and a new type, the empty slot is index
    // 2; if creation fails, it is deleted and the list is back to two.
    if (sk_X509_ATTRIBUTE_push(*list, nullptr) == 0) return 0;
    at = sk_X509_ATTRIBUTE_num(*list) - 1;
  }
  X509_ATTRIBUTE *attr = X509_ATTRIBUTE_create(nid, atrtype, value);
  if (attr == nullptr) {
    if (appended) sk_X509_ATTRIBUTE_delete(*list, at);
    return 0;
  }
  // The old attribute is freed only now that its successor exists, so a failed replacement leaves
  // it in place. For a reserved slot this frees null, which does nothing.
  X509_ATTRIBUTE_free(sk_X509_ATTRIBUTE_value(*list, at));
  sk_X509_ATTRIBUTE_set(*list, at, attr);
  return 1;
}

// A copy of every attribute of sk; an attribute that cannot be copied ends
// the copy, so that nothing of the caller's list is left in the signer's.
int replace_list(AttrList **list, AttrList *sk) {
  // The old list goes first, so sk must not be the very list being replaced. A null sk leaves an
  // empty list, and after a failure the list holds the copies made so far.
  sk_X509_ATTRIBUTE_pop_free(*list, X509_ATTRIBUTE_free);
  *list = sk_X509_ATTRIBUTE_new_null();
  if (*list == nullptr) return 0;
  for (int i = 0; i < sk_X509_ATTRIBUTE_num(sk); ++i) {
    X509_ATTRIBUTE *copy = X509_ATTRIBUTE_dup(sk_X509_ATTRIBUTE_value(sk, i));
    if (copy == nullptr || sk_X509_ATTRIBUTE_push(*list, copy) == 0) {
      // A copy that was not pushed has no other owner.
      X509_ATTRIBUTE_free(copy);
      return 0;
    }
  }
  return 1;
}

// Only the first attribute of the type counts, and of that only its first value. The result is
// null both when the type is missing and when its value set is empty; otherwise it still belongs
// to the list.
ASN1_TYPE *first_value(const AttrList *list, int nid) {
  for (int i = 0; i < sk_X509_ATTRIBUTE_num(list); ++i) {
    const X509_ATTRIBUTE *attr = sk_X509_ATTRIBUTE_value(list, i);
    if (OBJ_obj2nid(attr->object) == nid) return sk_ASN1_TYPE_value(attr->set, 0);
  }
  return nullptr;
}

}  // namespace

extern "C" {

// The signature covers these attributes, so any change made after signing makes the signature
// fail. Those added by PKCS7_add_attribute lie outside it.
int PKCS7_add_signed_attribute(PKCS7_SIGNER_INFO *p7si, int nid, int type, void *data) {
  return add_attribute(&p7si->auth_attr, nid, type, data);
}

int PKCS7_add_attribute(PKCS7_SIGNER_INFO *p7si, int nid, int atrtype, void *value) {
  return add_attribute(&p7si->unauth_attr, nid, atrtype, value);
}

int PKCS7_set_signed_attributes(PKCS7_SIGNER_INFO *p7si, AttrList *sk) { return replace_list(&p7si->auth_attr, sk); }

int PKCS7_set_attributes(PKCS7_SIGNER_INFO *p7si, AttrList *sk) { return replace_list(&p7si->unauth_attr, sk); }

ASN1_TYPE *PKCS7_get_signed_attribute(const PKCS7_SIGNER_INFO *si, int nid) { return first_value(si->auth_attr, nid); }

ASN1_TYPE *PKCS7_get_attribute(const PKCS7_SIGNER_INFO *si, int nid) { return first_value(si->unauth_attr, nid); }

ASN1_OCTET_STRING *PKCS7_digest_from_attributes(AttrList *sk) {
  ASN1_TYPE *value = first_value(sk, kNidMessageDigest);
  // The type is checked before the union is read, so a digest attribute holding anything but an
  // octet string counts as missing.
  return value != nullptr && value->type == V_ASN1_OCTET_STRING ? value->value.octet_string : nullptr;
}

int PKCS7_add_attrib_content_type(PKCS7_SIGNER_INFO *si, ASN1_OBJECT *coid) {
  // A second content type is refused here, because add_attribute would silently replace the first.
  if (PKCS7_get_signed_attribute(si, kNidContentType) != nullptr) return 0;
  if (coid == nullptr) coid = OBJ_nid2obj(kNidData);
  return PKCS7_add_signed_attribute(si, kNidContentType, V_ASN1_OBJECT, coid);
}

int PKCS7_add0_attrib_signing_time(PKCS7_SIGNER_INFO *si, ASN1_TIME *t) {
  // Only a time made here is remembered in made. When adding fails, freeing made therefore leaves
  // a time supplied by the caller alone, as freeing null does nothing.
  ASN1_TIME *made = nullptr;
  if (t == nullptr) {
    made = ASN1_TIME_set(nullptr, static_cast<time_t>(rt_time(nullptr)));
    KRVN_RAISE_RETURN_IF(made == nullptr, ERR_LIB_PKCS7, ERR_R_X509_LIB, 0);
    t = made;
  }
  if (PKCS7_add_signed_attribute(si, kNidSigningTime, V_ASN1_UTCTIME, t) == 0) {
    ASN1_TIME_free(made);
    return 0;
  }
  return 1;
}

// The digest bytes are copied into a new octet string, so md stays the caller's. The string passes
// to the attribute on success and is freed here otherwise.
int PKCS7_add1_attrib_digest(PKCS7_SIGNER_INFO *si, const unsigned char *md, int mdlen) {
  ASN1_OCTET_STRING *os = ASN1_OCTET_STRING_new();
  if (os == nullptr) return 0;
  if (ASN1_OCTET_STRING_set(os, md, mdlen) == 0 ||
      PKCS7_add_signed_attribute(si, kNidMessageDigest, V_ASN1_OCTET_STRING, os) == 0) {
    ASN1_OCTET_STRING_free(os);
    return 0;
  }
  return 1;
}

int PKCS7_add_attrib_smimecap(PKCS7_SIGNER_INFO *si, KORVANE_STACK_OF(X509_ALGOR) *cap) {
  ASN1_STRING *seq = ASN1_STRING_new();
  KRVN_RAISE_RETURN_IF(seq == nullptr, ERR_LIB_PKCS7, ERR_R_ASN1_LIB, 0);
  unsigned char *der = nullptr;
  const int len = i2d_X509_ALGORS(cap, &der);
  if (len <= 0) {
    ASN1_STRING_free(seq);
    return 1;
  }
  // The encoded list is handed to the string without copying, so from here on freeing seq frees
  // der as well.
  ASN1_STRING_set0(seq, der, len);
  if (PKCS7_add_signed_attribute(si, kNidSmimeCapabilities, V_ASN1_SEQUENCE, seq) == 0) {
    ASN1_STRING_free(seq);
    return 0;
  }
  return 1;
}

// Decodes the stored sequence into a new list, which the caller must free. Decoding moves the
// pointer it reads through, hence the local p.
KORVANE_STACK_OF(X509_ALGOR) *PKCS7_get_smimecap(PKCS7_SIGNER_INFO *si) {
  ASN1_TYPE *cap = PKCS7_get_signed_attribute(si, kNidSmimeCapabilities);
  if (cap == nullptr || cap->type != V_ASN1_SEQUENCE) return nullptr;
  const unsigned char *p = ASN1_STRING_get0_data(cap->value.sequence);
  return d2i_X509_ALGORS(nullptr, &p, ASN1_STRING_length(cap->value.sequence));
}

// Appends one algorithm, with arg as an INTEGER parameter when it is positive: an arg of 128 gives
// the parameter 128, while 0 leaves the parameter absent. The list owns the entry once it is
// pushed.
int PKCS7_simple_smimecap(KORVANE_STACK_OF(X509_ALGOR) *sk, int nid, int arg) {
  X509_ALGOR *alg = X509_ALGOR_new();
  KRVN_RAISE_RETURN_IF(alg == nullptr, ERR_LIB_PKCS7, ERR_R_ASN1_LIB, 0);
  ASN1_OBJECT_free(alg->algorithm);
  alg->algorithm = OBJ_nid2obj(nid);
  if (arg > 0) {
    ASN1_INTEGER *bits = ASN1_INTEGER_new();
    // The parameter stays null when either allocation fails, so the one test below covers both.
    alg->parameter = bits != nullptr ? ASN1_TYPE_new() : nullptr;
    if (alg->parameter == nullptr || ASN1_INTEGER_set(bits, arg) == 0) {
      ASN1_INTEGER_free(bits);
      X509_ALGOR_free(alg);
      KRVN_RAISE_RETURN(ERR_LIB_PKCS7, ERR_R_ASN1_LIB, 0);
    }
    // From here the parameter owns the integer; until now it had to be freed separately.
    ASN1_TYPE_set(alg->parameter, V_ASN1_INTEGER, bits);
  }
  if (sk_X509_ALGOR_push(sk, alg) == 0) {
    X509_ALGOR_free(alg);
    KRVN_RAISE_RETURN(ERR_LIB_PKCS7, ERR_R_CRYPTO_LIB, 0);
  }
  return 1;
}

}  // extern "C"
