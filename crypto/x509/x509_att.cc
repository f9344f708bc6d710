// Attribute lists (search, fetch, delete, add with and without the
// duplicate check) and the single attribute's identifier and values.
#include "include/internal/err.h"
#include "include/internal/x509_attribute.h"
#include "include/korvane/asn1.h"
#include "include/korvane/err.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509err.h"

using AttrList = KORVANE_STACK_OF(X509_ATTRIBUTE);

namespace {

// Falls back to an empty string because the duplicate errors below print the result with %s, which
// must not be given a null pointer.
const char *short_name(const ASN1_OBJECT *obj) {
  const char *sn = OBJ_nid2sn(OBJ_obj2nid(obj));
  return sn != nullptr ? sn : "";
}

// A null list holds nothing: the search answers -1 for it, so the callers can pass *x before any
// list exists.
bool holds(const AttrList *x, const ASN1_OBJECT *obj) { return X509at_find_attr_by_object(x, obj, -1) != -1; }

// Appends a copy of what was made from the bytes, then frees that.
AttrList *add_created(AttrList **x, X509_ATTRIBUTE *made) {
  // A failed creation passes through as null and leaves the caller's list untouched.
  if (made == nullptr) return nullptr;
  // Takes the add without the duplicate check; a caller that wants the check has to make it first.
  AttrList *ret = krvn_x509at_add1_attr(x, made);
  X509_ATTRIBUTE_free(made);
  return ret;
}

}  // namespace

extern "C" {

int X509at_attr_count(const AttrList *x) { return sk_X509_ATTRIBUTE_num(x); }

// Gives -2 for a nid with no object and -1 for no match, so a test against -1 alone would take an
// unknown nid for a found one.
int X509at_find_attr_by_nid(const AttrList *x, int nid, int lastpos) {
  const ASN1_OBJECT *obj = OBJ_nid2obj(nid);
  if (obj == nullptr) return -2;
  return X509at_find_attr_by_object(x, obj, lastpos);
}

// Returns the first matching index after lastpos, or -1. Start with -1 and pass each result back
// to go on: after a match at 2 the search resumes at 3.
int X509at_find_attr_by_object(const AttrList *sk, const ASN1_OBJECT *obj, int lastpos) {
  if (sk == nullptr) return -1;
  // X509at_get0_data_by_OBJ passes -2 and -3 as modes. Without the clamp, -3 would start the loop
  // at index -2.
  if (lastpos < -1) lastpos = -1;
  const int n = sk_X509_ATTRIBUTE_num(sk);
  for (int i = lastpos + 1; i < n; i++)
    if (OBJ_cmp(sk_X509_ATTRIBUTE_value(sk, i)->object, obj) == 0) return i;
  return -1;
}

// The attribute returned still belongs to the list, so the caller must not free it.
X509_ATTRIBUTE *X509at_get_attr(const AttrList *x, int loc) {
  KRVN_RAISE_RETURN_IF(x == nullptr, ERR_LIB_X509, ERR_R_PASSED_NULL_PARAMETER, nullptr);
  KRVN_RAISE_RETURN_IF(loc < 0 || loc >= sk_X509_ATTRIBUTE_num(x), ERR_LIB_X509, ERR_R_PASSED_INVALID_ARGUMENT,
                       nullptr);
  return sk_X509_ATTRIBUTE_value(x, loc);
}

// Unlinks the attribute without freeing it: the caller owns what is returned. Later entries move
// down by one, so a loop that deletes must look at the same index again.
X509_ATTRIBUTE *X509at_delete_attr(AttrList *x, int loc) {
  KRVN_RAISE_RETURN_IF(x == nullptr, ERR_LIB_X509, ERR_R_PASSED_NULL_PARAMETER, nullptr);
  KRVN_RAISE_RETURN_IF(loc < 0 || loc >= sk_X509_ATTRIBUTE_num(x), ERR_LIB_X509, ERR_R_PASSED_INVALID_ARGUMENT,
                       nullptr);
  return sk_X509_ATTRIBUTE_delete(x, loc);
}

// Appends a copy with no duplicate check, making the list when *x is null. The caller keeps attr.
// *x is set only after the push has worked, so on failure it is what it was before.
AttrList *krvn_x509at_add1_attr(AttrList **x, X509_ATTRIBUTE *attr) {
  KRVN_RAISE_RETURN_IF(x == nullptr || attr == nullptr, ERR_LIB_X509, ERR_R_PASSED_NULL_PARAMETER, nullptr);
  AttrList *made = nullptr;
  AttrList *sk = *x;
  if (sk == nullptr) {
    made = sk_X509_ATTRIBUTE_new_null();
    KRVN_RAISE_RETURN_IF(made == nullptr, ERR_LIB_X509, ERR_R_CRYPTO_LIB, nullptr);
    sk = made;
  }
  X509_ATTRIBUTE *copy = X509_ATTRIBUTE_dup(attr);
  if (copy == nullptr || sk_X509_ATTRIBUTE_push(sk, copy) == 0) {
    // Serves both failures: copy is null if the duplication failed, and made is null if the list
    // was the caller's, which is therefore never freed here.
    X509_ATTRIBUTE_free(copy);
    sk_X509_ATTRIBUTE_free(made);
    KRVN_RAISE_RETURN(ERR_LIB_X509, ERR_R_CRYPTO_LIB, nullptr);
  }
  *x = sk;
  return sk;
}

// The checked form of the add: an identifier already in the list raises an error naming it, and
// the list stays unchanged.
AttrList *X509at_add1_attr(AttrList **x, X509_ATTRIBUTE *attr) {
  KRVN_RAISE_RETURN_IF(x == nullptr || attr == nullptr, ERR_LIB_X509, ERR_R_PASSED_NULL_PARAMETER, nullptr);
  if (holds(*x, attr->object)) {
    ERR_raise_data(ERR_LIB_X509, X509_R_DUPLICATE_ATTRIBUTE, "name=%s", short_name(attr->object));
    return nullptr;
  }
  return krvn_x509at_add1_attr(x, attr);
}

AttrList *krvn_x509at_add1_attr_by_OBJ(AttrList **x, const ASN1_OBJECT *obj, int type, const unsigned char *bytes,
                                       int len) {
  KRVN_RAISE_RETURN_IF(x == nullptr || obj == nullptr, ERR_LIB_X509, ERR_R_PASSED_NULL_PARAMETER, nullptr);
  return add_created(x, X509_ATTRIBUTE_create_by_OBJ(nullptr, obj, type, bytes, len));
}

// Checks for a duplicate before anything is built from the bytes, so a refused add costs no
// allocation of an attribute.
AttrList *X509at_add1_attr_by_OBJ(AttrList **x, const ASN1_OBJECT *obj, int type, const unsigned char *bytes,
                                  int len) {
  KRVN_RAISE_RETURN_IF(x == nullptr || obj == nullptr, ERR_LIB_X509, ERR_R_PASSED_NULL_PARAMETER, nullptr);
  if (holds(*x, obj)) {
    ERR_raise_data(ERR_LIB_X509, X509_R_DUPLICATE_ATTRIBUTE, "name=%s", short_name(obj));
    return nullptr;
  }
  return krvn_x509at_add1_attr_by_OBJ(x, obj, type, bytes, len);
}

AttrList *krvn_x509at_add1_attr_by_NID(AttrList **x, int nid, int type, const unsigned char *bytes, int len) {
  KRVN_RAISE_RETURN_IF(x == nullptr, ERR_LIB_X509, ERR_R_PASSED_NULL_PARAMETER, nullptr);
  // An unknown nid is reported by the creation call, which returns null.
  return add_created(x, X509_ATTRIBUTE_create_by_NID(nullptr, nid, type, bytes, len));
}

AttrList *X509at_add1_attr_by_NID(AttrList **x, int nid, int type, const unsigned char *bytes, int len) {
  KRVN_RAISE_RETURN_IF(x == nullptr, ERR_LIB_X509, ERR_R_PASSED_NULL_PARAMETER, nullptr);
  // The duplicate check compares objects, so the nid has to be resolved first.
  const ASN1_OBJECT *obj = OBJ_nid2obj(nid);
  KRVN_RAISE_RETURN_IF(obj == nullptr, ERR_LIB_X509, X509_R_UNKNOWN_NID, nullptr);
  if (holds(*x, obj)) {
    ERR_raise_data(ERR_LIB_X509, X509_R_DUPLICATE_ATTRIBUTE, "name=%s", OBJ_nid2sn(nid));
    return nullptr;
  }
  return krvn_x509at_add1_attr_by_NID(x, nid, type, bytes, len);
}

AttrList *krvn_x509at_add1_attr_by_txt(AttrList **x, const char *attrname, int type, const unsigned char *bytes,
                                       int len) {
  KRVN_RAISE_RETURN_IF(x == nullptr, ERR_LIB_X509, ERR_R_PASSED_NULL_PARAMETER, nullptr);
  return add_created(x, X509_ATTRIBUTE_create_by_txt(nullptr, attrname, type, bytes, len));
}

AttrList *X509at_add1_attr_by_txt(AttrList **x, const char *attrname, int type, const unsigned char *bytes,
                                  int len) {
  KRVN_RAISE_RETURN_IF(x == nullptr, ERR_LIB_X509, ERR_R_PASSED_NULL_PARAMETER, nullptr);
  // The text becomes an object only while the attribute is created, so here the attribute is built
  // first and checked afterwards.
  X509_ATTRIBUTE *made = X509_ATTRIBUTE_create_by_txt(nullptr, attrname, type, bytes, len);
  if (made == nullptr) return nullptr;
  // Goes through the checked add and not add_created, which would let a duplicate in.
  AttrList *ret = X509at_add1_attr(x, made);
  X509_ATTRIBUTE_free(made);
  return ret;
}

// A lastpos of -1 or more takes the first match after it; -2 also demands that it be the only
// match, and -3 or less that it hold exactly one value. With matches at 0 and 2, lastpos 0 picks
// index 2, while -2 gives null. The data returned still belongs to the attribute.
void *X509at_get0_data_by_OBJ(const AttrList *x, const ASN1_OBJECT *obj, int lastpos, int type) {
  const int i = X509at_find_attr_by_object(x, obj, lastpos);
  if (i == -1) return nullptr;
  // Searches on from the match just found; a second one makes the answer ambiguous.
  if (lastpos <= -2 && X509at_find_attr_by_object(x, obj, i) != -1) return nullptr;
  X509_ATTRIBUTE *at = sk_X509_ATTRIBUTE_value(x, i);
  if (lastpos <= -3 && X509_ATTRIBUTE_value_count(at) != 1) return nullptr;
  return X509_ATTRIBUTE_get0_data(at, 0, type, nullptr);
}

AttrList *krvn_x509at_dup(const AttrList *x) {
  const int n = sk_X509_ATTRIBUTE_num(x);
  // An empty list also copies to null, so null alone does not tell a caller that the copy failed.
  if (n <= 0) return nullptr;
  AttrList *ret = nullptr;
  for (int i = 0; i < n; i++) {
    // Uses the checked add, so a source list that repeats an identifier cannot be copied: the
    // second occurrence fails the whole copy.
    if (X509at_add1_attr(&ret, sk_X509_ATTRIBUTE_value(x, i)) == nullptr) {
      sk_X509_ATTRIBUTE_pop_free(ret, X509_ATTRIBUTE_free);
      return nullptr;
    }
  }
  return ret;
}

// Fills *attr when the caller supplies one, else makes a new attribute, which is also stored
// through attr if that is not null.
X509_ATTRIBUTE *X509_ATTRIBUTE_create_by_OBJ(X509_ATTRIBUTE **attr, const ASN1_OBJECT *obj, int atrtype,
                                             const void *data, int len) {
  X509_ATTRIBUTE *ret = attr != nullptr ? *attr : nullptr;
  X509_ATTRIBUTE *made = nullptr;
  if (ret == nullptr) {
    made = X509_ATTRIBUTE_new();
    KRVN_RAISE_RETURN_IF(made == nullptr, ERR_LIB_X509, ERR_R_ASN1_LIB, nullptr);
    ret = made;
  }
  if (X509_ATTRIBUTE_set1_object(ret, obj) == 0 || X509_ATTRIBUTE_set1_data(ret, atrtype, data, len) == 0) {
    // Frees only an attribute made here. One supplied by the caller survives, but may already
    // carry the new identifier if it was the data that failed.
    X509_ATTRIBUTE_free(made);
    return nullptr;
  }
  if (attr != nullptr && *attr == nullptr) *attr = ret;
  return ret;
}

X509_ATTRIBUTE *X509_ATTRIBUTE_create_by_NID(X509_ATTRIBUTE **attr, int nid, int atrtype, const void *data,
                                             int len) {
  const ASN1_OBJECT *obj = OBJ_nid2obj(nid);
  KRVN_RAISE_RETURN_IF(obj == nullptr, ERR_LIB_X509, X509_R_UNKNOWN_NID, nullptr);
  return X509_ATTRIBUTE_create_by_OBJ(attr, obj, atrtype, data, len);
}

X509_ATTRIBUTE *X509_ATTRIBUTE_create_by_txt(X509_ATTRIBUTE **attr, const char *atrname, int type,
                                             const unsigned char *bytes, int len) {
  // The 0 lets the text be a known name as well as a dotted number.
  ASN1_OBJECT *obj = OBJ_txt2obj(atrname, 0);
  if (obj == nullptr) {
    ERR_raise_data(ERR_LIB_X509, X509_R_INVALID_FIELD_NAME, "name=%s", atrname);
    return nullptr;
  }
  X509_ATTRIBUTE *ret = X509_ATTRIBUTE_create_by_OBJ(attr, obj, type, bytes, len);
  // The attribute holds its own copy of the object, so this one is freed whether or not the
  // creation worked.
  ASN1_OBJECT_free(obj);
  return ret;
}

int X509_ATTRIBUTE_set1_object(X509_ATTRIBUTE *attr, const ASN1_OBJECT *obj) {
  KRVN_RAISE_RETURN_IF(attr == nullptr || obj == nullptr, ERR_LIB_X509, ERR_R_PASSED_NULL_PARAMETER, 0);
  ASN1_OBJECT_free(attr->object);
  attr->object = OBJ_dup(obj);
  // If the copy fails, the attribute is left with no identifier, the old one being gone already.
  return attr->object != nullptr;
}

int X509_ATTRIBUTE_value_count(const X509_ATTRIBUTE *attr) {
  return attr != nullptr ? sk_ASN1_TYPE_num(attr->set) : 0;
}

ASN1_OBJECT *X509_ATTRIBUTE_get0_object(X509_ATTRIBUTE *attr) {
  KRVN_RAISE_RETURN_IF(attr == nullptr, ERR_LIB_X509, ERR_R_PASSED_NULL_PARAMETER, nullptr);
  return attr->object;
}

// An index out of range gives null without raising an error, unlike a null attribute.
ASN1_TYPE *X509_ATTRIBUTE_get0_type(X509_ATTRIBUTE *attr, int idx) {
  KRVN_RAISE_RETURN_IF(attr == nullptr, ERR_LIB_X509, ERR_R_PASSED_NULL_PARAMETER, nullptr);
  if (idx < 0 || idx >= sk_ASN1_TYPE_num(attr->set)) return nullptr;
  return sk_ASN1_TYPE_value(attr->set, idx);
}

// Hands out a pointer into the value at idx, still owned by the attribute, and only if atrtype is
// the type stored there. The last parameter is ignored.
void *X509_ATTRIBUTE_get0_data(X509_ATTRIBUTE *attr, int idx, int atrtype, void *) {
  const ASN1_TYPE *t = X509_ATTRIBUTE_get0_type(attr, idx);
  if (t == nullptr) return nullptr;
  // A BOOLEAN or NULL holds no pointer to hand out.
  KRVN_RAISE_RETURN_IF(atrtype == V_ASN1_BOOLEAN || atrtype == V_ASN1_NULL || atrtype != ASN1_TYPE_get(t),
                       ERR_LIB_X509, X509_R_WRONG_TYPE, nullptr);
  return t->value.ptr;
}

}  // extern "C"
