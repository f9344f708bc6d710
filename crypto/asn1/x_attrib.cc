// The attribute record and its item: an object identifier and a SET OF ANY;
// making an attribute from a value, adding values, and one value as text.
#include <cstdint>

#include "include/internal/asn1_item_funcs.h"
#include "include/internal/err.h"
#include "include/internal/str_util.h"
#include "include/internal/x509_attribute.h"
#include "include/korvane/asn1.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/bio.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509.h"

namespace {

// Describes an attribute as an object with a SET OF values of arbitrary type, builds and extends
// such attributes, and prints a single value. X509_ATTRIBUTE_create adopts the caller's value,
// while X509_ATTRIBUTE_set1_data works from a copy and appends it to the set. Printing switches on
// the value's tag and hands the longer cases to small helpers, which return 1 for success and 0
// for failure. The attribute's NID matters to printing only for a SEQUENCE, where it tells a
// distinguished name from other content.
const ASN1_TEMPLATE kAttributeFields[] = {
    KRVN_ASN1_TT(0, 0, X509_ATTRIBUTE, object, ASN1_OBJECT),
    KRVN_ASN1_TT(ASN1_TFLG_SET_OF, 0, X509_ATTRIBUTE, set, ASN1_ANY),
};

}  // namespace

KRVN_ASN1_SEQUENCE_ITEM(X509_ATTRIBUTE, X509_ATTRIBUTE, kAttributeFields, nullptr)
KRVN_ITEM_FUNCS(X509_ATTRIBUTE)

namespace {

// Universal tags the public header does not name.
constexpr int kTagObjectDescriptor = 7;
constexpr int kTagReal = 9;
constexpr int kTagVideotexString = 21;
constexpr int kTagGraphicString = 25;
constexpr int kTagVisibleString = 26;
constexpr int kTagGeneralString = 27;

// Attribute kinds whose SEQUENCE value is a distinguished name.
constexpr int kNameValuedNids[] = {467, 471, 474, 485, 500, 875, 876, 877, 878};

bool name_valued(int nid) {
  for (int n : kNameValuedNids)
    if (n == nid) return true;
  return false;
}

// Pads an empty string to the given width. An indent of 0 writes nothing and returns 0, so callers
// treat only a negative result as failure.
int write_indent(BIO *bio, int indent) { return BIO_printf(bio, "%*s", indent, ""); }

// Upper-case pairs joined by ':'; nothing at all for empty content.
int print_hex(BIO *bio, const ASN1_STRING *s) {
  // Empty content must return here: printing an empty string gives a count of 0, which the last
  // line would report as failure.
  if (s->length == 0) return 1;
  char *text = krvn_buf2hexstr_sep(s->data, s->length, ':');
  if (text == nullptr) return 0;
  const int n = BIO_printf(bio, "%s", text);
  KRVN_free(text);
  return n > 0;
}

int print_integer(BIO *bio, const ASN1_TYPE *value, int indent) {
  if (write_indent(bio, indent) < 0) return 0;
  int64_t v = 0;
  // Both getters fail when the value is outside the signed 64-bit range. 2^63 is one past the
  // maximum, for example, and is printed as hex pairs instead.
  const int fits = value->type == V_ASN1_INTEGER ? ASN1_INTEGER_get_int64(&v, value->value.integer)
                                                 : ASN1_ENUMERATED_get_int64(&v, value->value.enumerated);
  if (fits != 0) return BIO_printf(bio, "%lld", static_cast<long long>(v)) > 0;
  // Too wide for a number: the reader's record stays, the bytes print.
  return print_hex(bio, value->value.asn1_string);
}

int print_object(BIO *bio, const ASN1_OBJECT *obj, int indent) {
  if (write_indent(bio, indent) < 0) return 0;
  char number[80];
  if (OBJ_obj2txt(number, sizeof number, obj, 1) <= 0) return 0;
  const int nid = OBJ_obj2nid(obj);
  const char *ln = nid != NID_undef ? OBJ_nid2ln(nid) : nullptr;
  const int n = ln != nullptr ? BIO_printf(bio, "%s (%s)", number, ln) : BIO_printf(bio, "%s", number);
  return n > 0;
}

int print_sequence(BIO *bio, int nid, const ASN1_STRING *s, int indent) {
  if (name_valued(nid)) {
    // d2i_X509_NAME moves the pointer it is given, so it gets a local copy and s->data keeps
    // pointing at the start of the content.
    const unsigned char *p = s->data;
    X509_NAME *name = d2i_X509_NAME(nullptr, &p, s->length);
    if (name == nullptr) {
      // The message goes into the printed output, yet the result is still 0.
      BIO_printf(bio, "(COULD NOT DECODE DISTINGUISHED NAME)\n");
      return 0;
    }
    const int n = X509_NAME_print_ex(bio, name, indent, XN_FLAG_SEP_CPLUS_SPC);
    X509_NAME_free(name);
    return n > 0;
  }
  return ASN1_parse_dump(bio, s->data, s->length, indent, 1) > 0;
}

}  // namespace

extern "C" {

X509_ATTRIBUTE *X509_ATTRIBUTE_dup(const X509_ATTRIBUTE *a) {
  return static_cast<X509_ATTRIBUTE *>(ASN1_item_dup(X509_ATTRIBUTE_it(), a));
}

// The value is taken over only on success; after a null return the caller must still free it.
X509_ATTRIBUTE *X509_ATTRIBUTE_create(int nid, int atrtype, void *value) {
  ASN1_OBJECT *obj = OBJ_nid2obj(nid);
  if (obj == nullptr) return nullptr;
  X509_ATTRIBUTE *ret = X509_ATTRIBUTE_new();
  if (ret == nullptr) return nullptr;
  ret->object = obj;
  ASN1_TYPE *val = ASN1_TYPE_new();
  // The holder joins the set while still empty. If the push fails, freeing val and ret therefore
  // cannot touch the caller's value, and the step that hands the value over comes after the last
  // one that can fail.
  if (val == nullptr || sk_ASN1_TYPE_push(ret->set, val) == 0) {
    ASN1_TYPE_free(val);
    X509_ATTRIBUTE_free(ret);
    return nullptr;
  }
  ASN1_TYPE_set(val, atrtype, value);
  return ret;
}

// Appends a value; values already in the set stay. With MBSTRING_FLAG the data is text to be
// converted, with a length other than -1 it is raw content for a string of type attrtype, and with
// -1 it points to a ready value of that type, which is copied. Type 0 adds nothing and succeeds.
int X509_ATTRIBUTE_set1_data(X509_ATTRIBUTE *attr, int attrtype, const void *data, int len) {
  KRVN_RAISE_RETURN_IF(attr == nullptr, ERR_LIB_X509, ERR_R_PASSED_NULL_PARAMETER, 0);
  ASN1_STRING *str = nullptr;
  int atype = attrtype;
  if ((attrtype & MBSTRING_FLAG) != 0) {
    str = ASN1_STRING_set_by_NID(nullptr, static_cast<const unsigned char *>(data), len, attrtype,
                                 OBJ_obj2nid(attr->object));
    KRVN_RAISE_RETURN_IF(str == nullptr, ERR_LIB_X509, ERR_R_ASN1_LIB, 0);
    // attrtype was only an input format here. The conversion chose the real string type for this
    // attribute, and the value must carry that tag.
    atype = str->type;
  } else if (attrtype == 0) {
    // An attribute may have no value at all.
    return 1;
  } else if (len != -1) {
    str = ASN1_STRING_type_new(attrtype);
    if (str == nullptr || ASN1_STRING_set(str, data, len) == 0) {
      ASN1_STRING_free(str);
      KRVN_RAISE_RETURN(ERR_LIB_X509, ERR_R_ASN1_LIB, 0);
    }
  }
  ASN1_TYPE *ttmp = ASN1_TYPE_new();
  if (ttmp == nullptr) {
    ASN1_STRING_free(str);
    KRVN_RAISE_RETURN(ERR_LIB_X509, ERR_R_ASN1_LIB, 0);
  }
  // A null str means the length was -1, so data is a typed value and not bytes.
  if (str == nullptr) {
    if (ASN1_TYPE_set1(ttmp, attrtype, data) == 0) {
      ASN1_TYPE_free(ttmp);
      KRVN_RAISE_RETURN(ERR_LIB_X509, ERR_R_ASN1_LIB, 0);
    }
  } else {
    ASN1_TYPE_set(ttmp, atype, str);
  }
  // By now ttmp owns str, so freeing ttmp on failure releases both; freeing str as well would
  // release it twice.
  if (sk_ASN1_TYPE_push(attr->set, ttmp) == 0) {
    ASN1_TYPE_free(ttmp);
    KRVN_RAISE_RETURN(ERR_LIB_X509, ERR_R_CRYPTO_LIB, 0);
  }
  return 1;
}

int krvn_print_attribute_value(BIO *bio, int nid, const ASN1_TYPE *value, int indent) {
  // Meaningful only in the string-like cases. For a boolean or an object the same union holds
  // something else, and those cases read their own member.
  const ASN1_STRING *s = value->value.asn1_string;
  switch (value->type) {
    case V_ASN1_BOOLEAN:
      // The limits are the lengths of the words, 4 for TRUE and 5 for FALSE. Indentation only adds
      // to the count, so a smaller result means the write failed.
      return value->value.boolean != 0 ? BIO_printf(bio, "%*sTRUE", indent, "") >= 4
                                       : BIO_printf(bio, "%*sFALSE", indent, "") >= 5;
    case V_ASN1_INTEGER:
    case V_ASN1_ENUMERATED:
      return print_integer(bio, value, indent);
    case V_ASN1_BIT_STRING:
    case V_ASN1_OCTET_STRING:
    case kTagVideotexString:
      if (write_indent(bio, indent) < 0) return 0;
      return print_hex(bio, s);
    case V_ASN1_NULL:
      return BIO_printf(bio, "%*sNULL", indent, "") >= 4;
    case V_ASN1_OBJECT:
      return print_object(bio, value->value.object, indent);
    case kTagObjectDescriptor:
    case V_ASN1_UTF8STRING:
    case V_ASN1_NUMERICSTRING:
    case V_ASN1_PRINTABLESTRING:
    case V_ASN1_T61STRING:
    case V_ASN1_IA5STRING:
    case V_ASN1_UTCTIME:
    case V_ASN1_GENERALIZEDTIME:
    case kTagGraphicString:
    case kTagVisibleString:
    case kTagGeneralString:
      // The precision bounds the output by the stored length instead of relying on a terminator.
      // Zero is accepted because an empty string without indent prints nothing.
      return BIO_printf(bio, "%*s%.*s", indent, "", s->length, reinterpret_cast<const char *>(s->data)) >= 0;
    case kTagReal:
      return BIO_printf(bio, "%*sREAL", indent, "") >= 4;
    case V_ASN1_SEQUENCE:
      return print_sequence(bio, nid, s, indent);
    case V_ASN1_SET:
      return ASN1_parse_dump(bio, s->data, s->length, indent, 1) > 0;
    default:
      // An unknown tag is described in the output and counts as printed, so it returns 1.
      BIO_printf(bio, "%*s<Unsupported tag %d>", indent, "", value->type);
      return 1;
  }
}

}  // extern "C"
