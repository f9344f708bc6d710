// The attribute record: one object identifier and the SET of its values, as
// carried by private-key information, certificate requests and signed data.
#ifndef QUORIX_INTERNAL_X509_ATTRIBUTE_H
#define QUORIX_INTERNAL_X509_ATTRIBUTE_H

#include "include/korvane/asn1.h"
#include "include/korvane/stack.h"
#include "include/korvane/x509.h"

struct x509_attributes_st {
  ASN1_OBJECT *object;
  KORVANE_STACK_OF(ASN1_TYPE) *set;
};

#endif
