// The IETF attribute syntax of attribute certificates: values of one kind
// (octets, object identifiers or UTF-8 text) with an optional policy
// authority.
#include "include/internal/asn1_item_funcs.h"
#include "include/internal/err.h"
#include "include/korvane/asn1.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/bio.h"
#include "include/korvane/err.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509v3.h"

// One value: type says which member of u is live, and encoding, decoding and freeing all go by it,
// so the two must be set together.
struct KRVN_IETF_ATTR_SYNTAX_VALUE_st {
  int type;
  union {
    ASN1_OCTET_STRING *octets;
    ASN1_OBJECT *oid;
    ASN1_UTF8STRING *string;
    // Shares storage with the three typed pointers, so a value can be stored or returned without
    // switching on type.
    void *ptr;
  } u;
};

// The record's own type is not part of the encoding: decoding takes it from the first value, and
// adding to an empty list sets it.
struct KRVN_IETF_ATTR_SYNTAX_st {
  GENERAL_NAMES *policyAuthority;
  int type;  // the kind every value has
  KORVANE_STACK_OF(KRVN_IETF_ATTR_SYNTAX_VALUE) *values;
};

namespace {

using Value = KRVN_IETF_ATTR_SYNTAX_VALUE;
using Syntax = KRVN_IETF_ATTR_SYNTAX;

// The selector is an index into this table, so the order of the rows must agree with the kind
// constants. The rows carry no tag of their own; the alternatives are told apart by their
// universal tags.
const ASN1_TEMPLATE kValueChoice[] = {
    KRVN_ASN1_TT(0, 0, KRVN_IETF_ATTR_SYNTAX_VALUE, u.octets, ASN1_OCTET_STRING),
    KRVN_ASN1_TT(0, 0, KRVN_IETF_ATTR_SYNTAX_VALUE, u.oid, ASN1_OBJECT),
    KRVN_ASN1_TT(0, 0, KRVN_IETF_ATTR_SYNTAX_VALUE, u.string, ASN1_UTF8STRING),
};

// The authority is optional under implicit tag 0 and stays null when absent; the sequence of
// values is required, though it may be empty.
const ASN1_TEMPLATE kSyntaxFields[] = {
    KRVN_ASN1_TT(ASN1_TFLG_IMPLICIT | ASN1_TFLG_SEQUENCE_OF | ASN1_TFLG_OPTIONAL, 0, KRVN_IETF_ATTR_SYNTAX,
                 policyAuthority, GENERAL_NAME),
    KRVN_ASN1_TT(ASN1_TFLG_SEQUENCE_OF, 0, KRVN_IETF_ATTR_SYNTAX, values, KRVN_IETF_ATTR_SYNTAX_VALUE),
};

bool known_kind(int type) {
  return type == KRVN_IETF_ATTR_OCTETS || type == KRVN_IETF_ATTR_OID || type == KRVN_IETF_ATTR_STRING;
}

}  // namespace

KRVN_ASN1_CHOICE_ITEM(KRVN_IETF_ATTR_SYNTAX_VALUE, KRVN_IETF_ATTR_SYNTAX_VALUE, type, kValueChoice, nullptr)
KRVN_ASN1_SEQUENCE_ITEM(KRVN_IETF_ATTR_SYNTAX, KRVN_IETF_ATTR_SYNTAX, kSyntaxFields, nullptr)

extern "C" {

// The new value has no alternative chosen yet; add1_value fills in type and pointer.
KRVN_IETF_ATTR_SYNTAX_VALUE *KRVN_IETF_ATTR_SYNTAX_VALUE_new(void) {
  return krvn::asn1::item_new<Value>(KRVN_IETF_ATTR_SYNTAX_VALUE_it());
}

void KRVN_IETF_ATTR_SYNTAX_VALUE_free(KRVN_IETF_ATTR_SYNTAX_VALUE *a) {
  krvn::asn1::item_free(a, KRVN_IETF_ATTR_SYNTAX_VALUE_it());
}

KRVN_IETF_ATTR_SYNTAX *KRVN_IETF_ATTR_SYNTAX_new(void) {
  return krvn::asn1::item_new<Syntax>(KRVN_IETF_ATTR_SYNTAX_it());
}

void KRVN_IETF_ATTR_SYNTAX_free(KRVN_IETF_ATTR_SYNTAX *a) { krvn::asn1::item_free(a, KRVN_IETF_ATTR_SYNTAX_it()); }

int i2d_KRVN_IETF_ATTR_SYNTAX(const KRVN_IETF_ATTR_SYNTAX *a, unsigned char **out) {
  return krvn::asn1::item_i2d(a, out, KRVN_IETF_ATTR_SYNTAX_it());
}

// The encoding allows each value its own kind; the syntax does not.
KRVN_IETF_ATTR_SYNTAX *d2i_KRVN_IETF_ATTR_SYNTAX(KRVN_IETF_ATTR_SYNTAX **a, const unsigned char **in, long len) {
  Syntax *ret = krvn::asn1::item_d2i(a, in, len, KRVN_IETF_ATTR_SYNTAX_it());
  if (ret == nullptr) return nullptr;
  for (int i = 0; i < sk_KRVN_IETF_ATTR_SYNTAX_VALUE_num(ret->values); ++i) {
    const Value *v = sk_KRVN_IETF_ATTR_SYNTAX_VALUE_value(ret->values, i);
    if (i == 0) {
      // The first value fixes the kind and each later one is held against it: octets, octets, text
      // fails at index 2. With no values the loop never runs and nothing is compared.
      ret->type = v->type;
    } else if (v->type != ret->type) {
      KRVN_IETF_ATTR_SYNTAX_free(ret);
      // When a is given, *a points to the record just freed, so it is cleared to keep the caller
      // from using or freeing it again.
      if (a != nullptr) *a = nullptr;
      KRVN_RAISE_RETURN(ERR_LIB_X509V3, ERR_R_PASSED_INVALID_ARGUMENT, nullptr);
    }
  }
  return ret;
}

const GENERAL_NAMES *KRVN_IETF_ATTR_SYNTAX_get0_policyAuthority(const KRVN_IETF_ATTR_SYNTAX *a) {
  return a->policyAuthority;
}

// Takes ownership of names and frees the authority held before; null simply removes it.
void KRVN_IETF_ATTR_SYNTAX_set0_policyAuthority(KRVN_IETF_ATTR_SYNTAX *a, GENERAL_NAMES *names) {
  GENERAL_NAMES_free(a->policyAuthority);
  a->policyAuthority = names;
}

int KRVN_IETF_ATTR_SYNTAX_get_value_num(const KRVN_IETF_ATTR_SYNTAX *a) {
  return a->values == nullptr ? 0 : sk_KRVN_IETF_ATTR_SYNTAX_VALUE_num(a->values);
}

// The result still belongs to the record. An index out of range or a value of no known kind gives
// null, and *type is then left untouched.
void *KRVN_IETF_ATTR_SYNTAX_get0_value(const KRVN_IETF_ATTR_SYNTAX *a, int ind, int *type) {
  const Value *v = sk_KRVN_IETF_ATTR_SYNTAX_VALUE_value(a->values, ind);
  if (v == nullptr || !known_kind(v->type)) return nullptr;
  if (type != nullptr) *type = v->type;
  return v->u.ptr;
}

// The pointer itself is stored, not a copy: after a return of 1 the record owns data and frees it.
// When the kind is refused, data stays with the caller.
int KRVN_IETF_ATTR_SYNTAX_add1_value(KRVN_IETF_ATTR_SYNTAX *a, int type, void *data) {
  if (data == nullptr) return 0;
  // A new record comes with an empty list: its first value, not the
  // list's creation, sets the kind.
  if (a->values == nullptr) {
    a->values = sk_KRVN_IETF_ATTR_SYNTAX_VALUE_new_null();
    if (a->values == nullptr) KRVN_RAISE_RETURN(ERR_LIB_X509V3, ERR_R_CRYPTO_LIB, 0);
  }
  // This runs before the kind is checked, so an unknown kind may be noted here and then refused
  // below. The list is still empty in that case, and the next call sets the kind anew.
  if (sk_KRVN_IETF_ATTR_SYNTAX_VALUE_num(a->values) == 0) a->type = type;
  if (type != a->type) KRVN_RAISE_RETURN(ERR_LIB_X509V3, ERR_R_PASSED_INVALID_ARGUMENT, 0);
  Value *v = KRVN_IETF_ATTR_SYNTAX_VALUE_new();
  if (v == nullptr) KRVN_RAISE_RETURN(ERR_LIB_X509V3, ERR_R_CRYPTO_LIB, 0);
  if (!known_kind(type)) {
    // The value does not hold data yet, so this frees the wrapper alone.
    KRVN_IETF_ATTR_SYNTAX_VALUE_free(v);
    KRVN_RAISE_RETURN(ERR_LIB_X509V3, ERR_R_PASSED_INVALID_ARGUMENT, 0);
  }
  v->type = type;
  v->u.ptr = data;
  if (sk_KRVN_IETF_ATTR_SYNTAX_VALUE_push(a->values, v) == 0) {
    // The value holds data by now: both go.
    KRVN_IETF_ATTR_SYNTAX_VALUE_free(v);
    return 0;
  }
  return 1;
}

// A write of the indent that writes nothing (indent 0) is no failure.
int KRVN_IETF_ATTR_SYNTAX_print(BIO *bp, KRVN_IETF_ATTR_SYNTAX *a, int indent) {
  for (int i = 0; i < sk_GENERAL_NAME_num(a->policyAuthority); ++i) {
    // Padding an empty string to a width writes the indent: 4 gives four spaces.
    if (BIO_printf(bp, "%*s", indent, "") < 0 ||
        GENERAL_NAME_print_text(bp, sk_GENERAL_NAME_value(a->policyAuthority, i)) <= 0 ||
        BIO_printf(bp, "\n") <= 0)
      return 0;
  }
  for (int i = 0; i < KRVN_IETF_ATTR_SYNTAX_get_value_num(a); ++i) {
    const Value *v = sk_KRVN_IETF_ATTR_SYNTAX_VALUE_value(a->values, i);
    // The selector is checked before u is read, because the branches below trust it to tell an
    // object identifier from a string.
    if (v == nullptr || !known_kind(v->type) || v->u.ptr == nullptr) return 0;
    if (BIO_printf(bp, "%*s", indent, "") < 0) return 0;
    if (v->type == KRVN_IETF_ATTR_OID) {
      char oidstr[80];
      // The last argument 0 asks for the object's name where one is known, else its dotted form.
      // Text too long for the buffer is cut to 79 characters and a terminator. Octets and UTF-8
      // text are both ASN1_STRING underneath, so the other branch prints either through u.octets.
      OBJ_obj2txt(oidstr, sizeof oidstr, v->u.oid, 0);
      if (BIO_printf(bp, "%.*s", static_cast<int>(sizeof oidstr), oidstr) < 0) return 0;
    } else if (ASN1_STRING_print(bp, v->u.octets) <= 0) {
      return 0;
    }
  }
  // One newline closes all the values, and is written even when there are none. With indent 2, the
  // texts ab and cd share a line, each after two spaces.
  return BIO_printf(bp, "\n") > 0 ? 1 : 0;
}

}  // extern "C"
