// A value's DER carried inside an OCTET STRING, or inside an ANY as a
// SEQUENCE, and decoded back out of it.
#include "crypto/asn1/asn1_local.h"
#include "include/internal/err.h"
#include "include/korvane/asn1.h"
#include "include/korvane/err.h"

extern "C" {

// Encodes a value as DER into an ASN1_STRING, or wraps that string in an ANY typed SEQUENCE; the
// unpack calls decode the stored bytes again with a given item. The sequence pair is a thin layer
// over the item pair. A caller may pass its own string or ANY to be refilled; a null slot receives
// the new object, which is also returned. On failure only what the call itself made is freed.
ASN1_STRING *ASN1_item_pack(void *obj, const ASN1_ITEM *it, ASN1_OCTET_STRING **oct) {
  const bool made_here = oct == nullptr || *oct == nullptr;
  ASN1_STRING *octmp = made_here ? ASN1_STRING_new() : *oct;
  KRVN_RAISE_RETURN_IF(octmp == nullptr, ERR_LIB_ASN1, ERR_R_ASN1_LIB, nullptr);
  // The old content goes before encoding starts, so a caller's own string is left empty if the
  // encoder fails.
  ASN1_STRING_set0(octmp, nullptr, 0);
  unsigned char *der = nullptr;
  const int len = ASN1_item_i2d(static_cast<const ASN1_VALUE *>(obj), &der, it);
  if (len <= 0 || der == nullptr) {
    if (len <= 0)
      ERR_raise(ERR_LIB_ASN1, ASN1_R_ENCODE_ERROR);
    else
      ERR_raise(ERR_LIB_ASN1, ERR_R_ASN1_LIB);
    if (made_here) ASN1_STRING_free(octmp);
    return nullptr;
  }
  ASN1_STRING_set0(octmp, der, len);
  if (oct != nullptr && *oct == nullptr) *oct = octmp;
  return octmp;
}

void *ASN1_item_unpack_ex(const ASN1_STRING *oct, const ASN1_ITEM *it, KRVN_LIB_CTX *libctx,
                          const char *propq) {
  KRVN_RAISE_RETURN_IF(oct == nullptr, ERR_LIB_ASN1, ERR_R_PASSED_NULL_PARAMETER, nullptr);
  const unsigned char *p = oct->data;
  ASN1_VALUE *ret = ASN1_item_d2i_ex(nullptr, &p, oct->length, it, libctx, propq);
  if (ret == nullptr) ERR_raise(ERR_LIB_ASN1, ASN1_R_DECODE_ERROR);
  return ret;
}

void *ASN1_item_unpack(const ASN1_STRING *oct, const ASN1_ITEM *it) {
  return ASN1_item_unpack_ex(oct, it, nullptr, nullptr);
}

ASN1_TYPE *ASN1_TYPE_pack_sequence(const ASN1_ITEM *it, void *s, ASN1_TYPE **t) {
  // Starting from null makes ASN1_item_pack allocate a fresh string. Until ASN1_TYPE_set hands it
  // to the ANY, this function has to free it.
  ASN1_OCTET_STRING *oct = nullptr;
  if (ASN1_item_pack(s, it, &oct) == nullptr) return nullptr;
  ASN1_TYPE *rt = t != nullptr ? *t : nullptr;
  if (rt == nullptr) {
    rt = ASN1_TYPE_new();
    if (rt == nullptr) {
      ASN1_OCTET_STRING_free(oct);
      return nullptr;
    }
    if (t != nullptr) *t = rt;
  }
  ASN1_TYPE_set(rt, V_ASN1_SEQUENCE, oct);
  return rt;
}

void *ASN1_TYPE_unpack_sequence(const ASN1_ITEM *it, const ASN1_TYPE *t) {
  if (t == nullptr || t->type != V_ASN1_SEQUENCE || t->value.sequence == nullptr) return nullptr;
  return ASN1_item_unpack(t->value.sequence, it);
}

}  // extern "C"
