// The encoder's primitive values: a header around the content octets of a
// primitive, multi-string or ANY item, and the content octets themselves.
#include <cstdint>
#include <cstring>

#include "crypto/asn1/asn1_local.h"
#include "runtime/runtime.h"
#include "include/korvane/asn1.h"
#include "include/korvane/asn1t.h"

namespace {

// The content result that asks for an indefinite-length placeholder.
constexpr int kPlaceholder = -2;
constexpr int kOmit = -1;

// A BOOLEAN slot holds the value itself, a signed 32-bit word at the
// slot's address (the record field is an ASN1_BOOLEAN).
int32_t boolean_in_slot(const ASN1_VALUE **pval) {
  int32_t v;
  std::memcpy(&v, static_cast<const void *>(pval), sizeof v);
  return v;
}

int boolean_content(const ASN1_VALUE **pval, unsigned char *cont, const ASN1_ITEM *it,
                    bool in_any) {
  const int32_t v = boolean_in_slot(pval);
  if (v == -1) return kOmit;
  // A field equal to its item's DEFAULT is left out.
  if (!in_any && it->utype == V_ASN1_BOOLEAN) {
    if (v != 0 && it->size > 0) return kOmit;
    if (v == 0 && it->size == 0) return kOmit;
  }
  if (cont != nullptr) cont[0] = static_cast<unsigned char>(v & 0xff);
  return 1;
}

int string_content(const ASN1_STRING *s, unsigned char *cont, const ASN1_ITEM *it) {
  if (it->size == ASN1_TFLG_NDEF && (s->flags & ASN1_STRING_FLAG_NDEF) != 0) {
    if (cont != nullptr) {
      // The streaming writer fills the content in later, at this position.
      auto *w = const_cast<ASN1_STRING *>(s);
      w->data = cont;
      w->length = 0;
    }
    return kPlaceholder;
  }
  if (cont != nullptr && s->length > 0) std::memcpy(cont, s->data, static_cast<size_t>(s->length));
  return s->length;
}

}  // namespace

extern "C" {

int asn1_ex_i2c(const ASN1_VALUE **pval, unsigned char *cont, int *putype, const ASN1_ITEM *it) {
  const auto *pf = it->itype == ASN1_ITYPE_PRIMITIVE
                       ? static_cast<const ASN1_PRIMITIVE_FUNCS *>(it->funcs)
                       : nullptr;
  if (pf != nullptr && pf->prim_i2c != nullptr)
    return krvn_call(pf->prim_i2c, pval, cont, putype, it);

  const bool boolean_item = it->itype == ASN1_ITYPE_PRIMITIVE && it->utype == V_ASN1_BOOLEAN;
  if (!boolean_item && *pval == nullptr) return kOmit;

  int utype;
  bool in_any = false;
  if (it->itype == ASN1_ITYPE_MSTRING) {
    utype = reinterpret_cast<const ASN1_STRING *>(*pval)->type;
    *putype = utype;
  } else if (it->utype == V_ASN1_ANY) {
    const auto *typ = reinterpret_cast<const ASN1_TYPE *>(*pval);
    utype = typ->type;
    *putype = utype;
    pval = const_cast<const ASN1_VALUE **>(&typ->value.asn1_value);
    in_any = true;
  } else {
    utype = it->utype;
  }

  switch (utype) {
    case V_ASN1_NULL:
      return 0;
    case V_ASN1_BOOLEAN:
      return boolean_content(pval, cont, it, in_any);
    default:
      break;
  }
  // Inside an ANY the value may be missing; there is nothing to write then.
  if (*pval == nullptr) return kOmit;
  switch (utype) {
    case V_ASN1_OBJECT: {
      const auto *obj = reinterpret_cast<const ASN1_OBJECT *>(*pval);
      if (obj->data == nullptr || obj->length == 0) return kOmit;
      if (cont != nullptr) std::memcpy(cont, obj->data, static_cast<size_t>(obj->length));
      return obj->length;
    }
    case V_ASN1_BIT_STRING: {
      auto *bs = reinterpret_cast<ASN1_BIT_STRING *>(const_cast<ASN1_VALUE *>(*pval));
      unsigned char *p = cont;
      return krvn_i2c_ASN1_BIT_STRING(bs, cont != nullptr ? &p : nullptr);
    }
    case V_ASN1_INTEGER:
    case V_ASN1_ENUMERATED: {
      const auto *ai = reinterpret_cast<const ASN1_INTEGER *>(*pval);
      unsigned char *p = cont;
      return krvn_i2c_ASN1_INTEGER(ai, cont != nullptr ? &p : nullptr);
    }
    default:
      return string_content(reinterpret_cast<const ASN1_STRING *>(*pval), cont, it);
  }
}

int asn1_i2d_ex_primitive(const ASN1_VALUE **pval, unsigned char **out, const ASN1_ITEM *it,
                          int tag, int aclass) {
  int utype = it->utype;
  int len = asn1_ex_i2c(pval, nullptr, &utype, it);
  // SEQUENCE, SET and other values are kept as their complete encoding.
  const bool whole = utype == V_ASN1_SEQUENCE || utype == V_ASN1_SET || utype == V_ASN1_OTHER;
  if (len == kOmit) return 0;
  // A content function's other negative results are failures, not lengths.
  if (len < 0 && len != kPlaceholder) return -1;
  int form = 0;
  if (len == kPlaceholder) {
    len = 0;
    form = 2;
  }
  if (tag == -1) tag = utype;
  // A value without a type (a multi-string never given one) has no
  // identifier octet; writing one from the negative number would give
  // bytes that no decoder reads back.
  if (!whole && tag < 0) return -1;
  if (out != nullptr) {
    if (!whole) ASN1_put_object(out, form, len, tag, aclass & ASN1_TFLG_TAG_CLASS);
    asn1_ex_i2c(pval, *out, &utype, it);
    if (form == 2)
      ASN1_put_eoc(out);
    else
      *out += len;
  }
  if (whole) return len;
  return ASN1_object_size(form, len, tag);
}

}  // extern "C"
