// The records of certificate-policy processing: the policy data a
// certificate's policy cache holds, the nodes, levels and tree that a
// verification builds over a chain, and the calls between their files.
#ifndef QUORIX_INTERNAL_X509_POLICY_H
#define QUORIX_INTERNAL_X509_POLICY_H

#include "include/korvane/x509v3.h"

#define POLICY_DATA_FLAG_MAPPED 0x1
#define POLICY_DATA_FLAG_MAPPED_ANY 0x2
#define POLICY_DATA_FLAG_SHARED_QUALIFIERS 0x4
#define POLICY_DATA_FLAG_EXTRA_NODE 0x8
#define POLICY_DATA_FLAG_CRITICAL 0x10
// Data made from a mapping, whether the mapped policy was asserted or
// stood in for by anyPolicy.
#define POLICY_DATA_FLAG_MAP_MASK (POLICY_DATA_FLAG_MAPPED | POLICY_DATA_FLAG_MAPPED_ANY)

typedef struct X509_POLICY_DATA_st {
  unsigned int flags;
  ASN1_OBJECT *valid_policy;
  KORVANE_STACK_OF(POLICYQUALINFO) *qualifier_set;
  KORVANE_STACK_OF(ASN1_OBJECT) *expected_policy_set;
} X509_POLICY_DATA;

KRVN_DEFINE_STACK_OF(X509_POLICY_DATA)

struct X509_POLICY_NODE_st {
  const X509_POLICY_DATA *data;
  X509_POLICY_NODE *parent;
  int nchild;
};

// What a certificate's policy extensions say, decoded once. The skips are
// -1 where the certificate sets no constraint.
typedef struct X509_POLICY_CACHE_st {
  X509_POLICY_DATA *anyPolicy;
  KORVANE_STACK_OF(X509_POLICY_DATA) *data;
  long any_skip;
  long explicit_skip;
  long map_skip;
} X509_POLICY_CACHE;

struct X509_POLICY_LEVEL_st {
  X509 *cert;
  KORVANE_STACK_OF(X509_POLICY_NODE) *nodes;
  X509_POLICY_NODE *anyPolicy;
  unsigned int flags;  // X509_V_FLAG_INHIBIT_ANY, X509_V_FLAG_INHIBIT_MAP
};

// The user asked for anyPolicy (or for nothing, which means the same).
#define POLICY_FLAG_ANY_POLICY 0x2

struct X509_POLICY_TREE_st {
  int node_count;
  int node_maximum;
  X509_POLICY_LEVEL *levels;
  int nlevel;
  KORVANE_STACK_OF(X509_POLICY_DATA) *extra_data;
  KORVANE_STACK_OF(X509_POLICY_NODE) *auth_policies;
  KORVANE_STACK_OF(X509_POLICY_NODE) *user_policies;
  unsigned int flags;
};

// Results of X509_policy_check.
#define X509_PCY_TREE_FAILURE -2
#define X509_PCY_TREE_INVALID -1
#define X509_PCY_TREE_INTERNAL 0
#define X509_PCY_TREE_VALID 1

// A tree never holds more nodes than this, so that a chain of crafted
// mappings cannot make verification grow without bound.
#define KRVN_POLICY_TREE_MAX_NODES 1000

extern "C" {

// The certificate's policy cache, built under its lock on first use; null
// when the lock or an allocation fails.
X509_POLICY_CACHE *krvn_policy_cache_set(X509 *x);
void krvn_policy_cache_free(X509_POLICY_CACHE *cache);
X509_POLICY_DATA *krvn_policy_cache_find_data(const X509_POLICY_CACHE *cache, const ASN1_OBJECT *id);

// New data for policy (taking over its OID and qualifiers) or, when id is
// given, for a copy of id. Null when both are null or on failure.
X509_POLICY_DATA *krvn_policy_data_new(POLICYINFO *policy, const ASN1_OBJECT *id, int crit);
void krvn_policy_data_free(X509_POLICY_DATA *data);

KORVANE_STACK_OF(X509_POLICY_NODE) *krvn_policy_node_cmp_new(void);
X509_POLICY_NODE *krvn_policy_tree_find_sk(KORVANE_STACK_OF(X509_POLICY_NODE) *nodes, const ASN1_OBJECT *id);
X509_POLICY_NODE *krvn_policy_level_find_node(const X509_POLICY_LEVEL *level, const X509_POLICY_NODE *parent,
                                              const ASN1_OBJECT *id);
// Whether node of level stands for id: by its own policy, or by what it
// maps to when mapping was allowed at that level.
int krvn_policy_node_match(const X509_POLICY_LEVEL *level, const X509_POLICY_NODE *node, const ASN1_OBJECT *id);
// A new node for data below parent, put in level (when given) and counted
// against the tree's limit; with extra set the tree takes the data over.
// Null at the limit or on failure, the data then still the caller's.
X509_POLICY_NODE *krvn_policy_level_add_node(X509_POLICY_LEVEL *level, X509_POLICY_DATA *data,
                                             X509_POLICY_NODE *parent, X509_POLICY_TREE *tree, int extra_data);
void krvn_policy_node_free(X509_POLICY_NODE *node);

// Whether the data came from a mapping that the level still honours.
int krvn_policy_node_mapped(const X509_POLICY_LEVEL *level, const X509_POLICY_NODE *node);

// A debugging dump of tree up to and including curr (null: every level).
void policy_tree_print(BIO *bio, const char *str, X509_POLICY_TREE *tree, X509_POLICY_LEVEL *curr);

}  // extern "C"

#endif
