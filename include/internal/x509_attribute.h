// The attribute record: one object identifier and the SET of its values, as
// carried by private-key information, certificate requests and signed data.
#ifndef QUORIX_INTERNAL_X509_ATTRIBUTE_H
#define QUORIX_INTERNAL_X509_ATTRIBUTE_H

#include "include/korvane/asn1.h"
#include "include/korvane/bio.h"
#include "include/korvane/stack.h"
#include "include/korvane/x509.h"

struct x509_attributes_st {
  ASN1_OBJECT *object;
  KORVANE_STACK_OF(ASN1_TYPE) *set;
};

extern "C" {

// One value as text at indent, by its ASN.1 kind; nid chooses how a
// SEQUENCE is read. 1 when printed, 0 on failure.
int krvn_print_attribute_value(BIO *bio, int nid, const ASN1_TYPE *value, int indent);

// The add forms without the duplicate check: several attributes of one
// identifier are allowed. Each appends a copy (or the attribute made from
// the bytes) and returns the list, created when *x held null.
KORVANE_STACK_OF(X509_ATTRIBUTE) *krvn_x509at_add1_attr(KORVANE_STACK_OF(X509_ATTRIBUTE) **x,
                                                       X509_ATTRIBUTE *attr);
KORVANE_STACK_OF(X509_ATTRIBUTE) *krvn_x509at_add1_attr_by_OBJ(KORVANE_STACK_OF(X509_ATTRIBUTE) **x,
                                                              const ASN1_OBJECT *obj, int type,
                                                              const unsigned char *bytes, int len);
KORVANE_STACK_OF(X509_ATTRIBUTE) *krvn_x509at_add1_attr_by_NID(KORVANE_STACK_OF(X509_ATTRIBUTE) **x, int nid,
                                                              int type, const unsigned char *bytes, int len);
KORVANE_STACK_OF(X509_ATTRIBUTE) *krvn_x509at_add1_attr_by_txt(KORVANE_STACK_OF(X509_ATTRIBUTE) **x,
                                                              const char *attrname, int type,
                                                              const unsigned char *bytes, int len);
// Copies of every attribute, with the duplicate check; null for an empty
// or null list and on failure.
KORVANE_STACK_OF(X509_ATTRIBUTE) *krvn_x509at_dup(const KORVANE_STACK_OF(X509_ATTRIBUTE) *x);

}

#endif
