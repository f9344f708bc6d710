// ASN1_TYPE, the value of ANY: a type number and the value it owns.
//
// BOOLEAN keeps its truth value in the value word and NULL keeps at most
// the decoder's presence marker there; neither owns anything, so neither is
// ever freed or copied as a record.
#include <cstdint>

#include "crypto/asn1/asn1_local.h"
#include "include/korvane/asn1.h"
#include "include/korvane/objects.h"

namespace {

bool owns_record(const ASN1_TYPE *a) {
  return a->type != V_ASN1_BOOLEAN && a->type != V_ASN1_NULL && a->value.ptr != nullptr;
}

}  // namespace

extern "C" {

int ASN1_TYPE_get(const ASN1_TYPE *a) {
  if (a == nullptr) return 0;
  if (a->type == V_ASN1_BOOLEAN || a->type == V_ASN1_NULL || a->value.ptr != nullptr)
    return a->type;
  return 0;
}

void ASN1_TYPE_set(ASN1_TYPE *a, int type, void *value) {
  // Setting the value it already holds (under a new type, say) must not
  // free what is about to be stored.
  if (owns_record(a) && static_cast<void *>(a->value.ptr) != value) {
    ASN1_TYPE *self = a;
    krvn_asn1_primitive_free(reinterpret_cast<ASN1_VALUE **>(&self), nullptr, 0);
  }
  a->type = type;
  if (type == V_ASN1_BOOLEAN) {
    a->value.ptr = nullptr;
    a->value.boolean = value != nullptr ? 0xff : 0;
  } else {
    a->value.ptr = static_cast<char *>(value);
  }
}

int ASN1_TYPE_set1(ASN1_TYPE *a, int type, const void *value) {
  // A NULL's value word is at most a marker: there is no record to copy.
  if (value == nullptr || type == V_ASN1_BOOLEAN || type == V_ASN1_NULL) {
    ASN1_TYPE_set(a, type, const_cast<void *>(value));
    return 1;
  }
  void *copy;
  if (type == V_ASN1_OBJECT)
    copy = OBJ_dup(static_cast<const ASN1_OBJECT *>(value));
  else
    copy = ASN1_STRING_dup(static_cast<const ASN1_STRING *>(value));
  if (copy == nullptr) return 0;
  ASN1_TYPE_set(a, type, copy);
  return 1;
}

int ASN1_TYPE_cmp(const ASN1_TYPE *a, const ASN1_TYPE *b) {
  if (a == nullptr || b == nullptr || a->type != b->type) return -1;
  switch (a->type) {
    case V_ASN1_BOOLEAN:
      return a->value.boolean - b->value.boolean;
    case V_ASN1_NULL:
      return 0;
    default:
      break;
  }
  // A type without a value (fresh, or emptied) equals only another such.
  if (a->value.ptr == nullptr || b->value.ptr == nullptr)
    return a->value.ptr == b->value.ptr ? 0 : -1;
  if (a->type == V_ASN1_OBJECT) return OBJ_cmp(a->value.object, b->value.object);
  return ASN1_STRING_cmp(a->value.asn1_string, b->value.asn1_string);
}

}  // extern "C"
