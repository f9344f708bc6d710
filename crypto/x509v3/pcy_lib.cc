// What an application may read of a verification's policy tree: its
// levels, the nodes of a level and what a node says.
#include "include/internal/x509_policy.h"
#include "include/korvane/x509v3.h"

extern "C" {

// Gives read access to a policy tree: a caller takes the level count, fetches a level by index,
// walks its nodes by count and index, then asks a node for its policy, qualifiers or parent. What
// comes back points into existing structures, so the caller must not free it or keep it after the
// tree is gone. Null arguments give zero or null.
int X509_policy_tree_level_count(const X509_POLICY_TREE *tree) { return tree != nullptr ? tree->nlevel : 0; }

X509_POLICY_LEVEL *X509_policy_tree_get0_level(const X509_POLICY_TREE *tree, int i) {
  if (tree == nullptr || i < 0 || i >= tree->nlevel) return nullptr;
  return tree->levels + i;
}

KORVANE_STACK_OF(X509_POLICY_NODE) *X509_policy_tree_get0_policies(const X509_POLICY_TREE *tree) {
  return tree != nullptr ? tree->auth_policies : nullptr;
}

KORVANE_STACK_OF(X509_POLICY_NODE) *X509_policy_tree_get0_user_policies(const X509_POLICY_TREE *tree) {
  if (tree == nullptr) return nullptr;
  // With this flag set, the authority set also serves as the user set, and user_policies is not
  // consulted.
  return (tree->flags & POLICY_FLAG_ANY_POLICY) != 0 ? tree->auth_policies : tree->user_policies;
}

int X509_policy_level_node_count(X509_POLICY_LEVEL *level) {
  if (level == nullptr) return 0;
  const int listed = sk_X509_POLICY_NODE_num(level->nodes);
  return (level->anyPolicy != nullptr ? 1 : 0) + (listed > 0 ? listed : 0);
}

X509_POLICY_NODE *X509_policy_level_get0_node(const X509_POLICY_LEVEL *level, int i) {
  if (level == nullptr || i < 0) return nullptr;
  // An anyPolicy node takes index 0 and shifts the list by one: with three listed nodes the count
  // is 4, and index 3 reads list entry 2.
  if (level->anyPolicy != nullptr) {
    if (i == 0) return level->anyPolicy;
    i--;
  }
  return sk_X509_POLICY_NODE_value(level->nodes, i);
}

const ASN1_OBJECT *X509_policy_node_get0_policy(const X509_POLICY_NODE *node) {
  return node != nullptr ? node->data->valid_policy : nullptr;
}

KORVANE_STACK_OF(POLICYQUALINFO) *X509_policy_node_get0_qualifiers(const X509_POLICY_NODE *node) {
  return node != nullptr ? node->data->qualifier_set : nullptr;
}

const X509_POLICY_NODE *X509_policy_node_get0_parent(const X509_POLICY_NODE *node) {
  return node != nullptr ? node->parent : nullptr;
}

}  // extern "C"
