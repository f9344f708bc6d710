// The records of a verification policy tree as far as the extension code
// reads them: a node borrows its policy data, which says where the policy
// came from and which qualifiers it carries.
#ifndef QUORIX_INTERNAL_X509_POLICY_H
#define QUORIX_INTERNAL_X509_POLICY_H

#include "include/korvane/x509v3.h"

#define POLICY_DATA_FLAG_MAPPED 0x1
#define POLICY_DATA_FLAG_MAPPED_ANY 0x2
#define POLICY_DATA_FLAG_SHARED_QUALIFIERS 0x4
#define POLICY_DATA_FLAG_EXTRA_NODE 0x8
#define POLICY_DATA_FLAG_CRITICAL 0x10

typedef struct X509_POLICY_DATA_st {
  unsigned int flags;
  ASN1_OBJECT *valid_policy;
  KORVANE_STACK_OF(POLICYQUALINFO) *qualifier_set;
  KORVANE_STACK_OF(ASN1_OBJECT) *expected_policy_set;
} X509_POLICY_DATA;

struct X509_POLICY_NODE_st {
  const X509_POLICY_DATA *data;
  X509_POLICY_NODE *parent;
  int nchild;
};

#endif
