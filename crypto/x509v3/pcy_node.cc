// Nodes of a policy tree: lookup by policy, the matching rule between a
// node and a certificate's policy, and adding a node under the tree's
// node limit.
#include "include/internal/x509_policy.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509_vfy.h"
#include "include/korvane/x509v3.h"

namespace {

// Builds and searches the levels of a policy tree. A node only borrows its policy data and its
// parent, so freeing a node releases neither. Within a level the anyPolicy node has its own slot,
// while the others share a list compared by policy, and the list searches therefore do not find
// anyPolicy. Adding a node updates the counts last, once nothing can fail any more.
constexpr int kNidAnyPolicy = 746;

int node_cmp(const X509_POLICY_NODE *const *a, const X509_POLICY_NODE *const *b) {
  return OBJ_cmp((*a)->data->valid_policy, (*b)->data->valid_policy);
}

// Takes node back out of level after a later step failed.
void unlink_node(X509_POLICY_LEVEL *level, X509_POLICY_NODE *node) {
  if (level == nullptr) return;
  if (level->anyPolicy == node)
    level->anyPolicy = nullptr;
  else
    sk_X509_POLICY_NODE_delete_ptr(level->nodes, node);
}

}  // namespace

extern "C" {

KORVANE_STACK_OF(X509_POLICY_NODE) *krvn_policy_node_cmp_new(void) { return sk_X509_POLICY_NODE_new(node_cmp); }

void krvn_policy_node_free(X509_POLICY_NODE *node) { KRVN_free(node); }

X509_POLICY_NODE *krvn_policy_tree_find_sk(KORVANE_STACK_OF(X509_POLICY_NODE) *nodes, const ASN1_OBJECT *id) {
  // The search compares whole nodes, so a temporary node and data record on the stack carry id.
  // Only valid_policy is read by node_cmp, and the const cast does not lead to a write.
  X509_POLICY_DATA data{};
  data.valid_policy = const_cast<ASN1_OBJECT *>(id);
  X509_POLICY_NODE probe{&data, nullptr, 0};
  return sk_X509_POLICY_NODE_value(nodes, sk_X509_POLICY_NODE_find(nodes, &probe));
}

X509_POLICY_NODE *krvn_policy_level_find_node(const X509_POLICY_LEVEL *level, const X509_POLICY_NODE *parent,
                                              const ASN1_OBJECT *id) {
  // The same policy can occur under several parents, so a lookup by policy alone could return the
  // wrong node; the scan checks both.
  for (int i = 0; i < sk_X509_POLICY_NODE_num(level->nodes); i++) {
    X509_POLICY_NODE *node = sk_X509_POLICY_NODE_value(level->nodes, i);
    if (node->parent == parent && OBJ_cmp(node->data->valid_policy, id) == 0) return node;
  }
  return nullptr;
}

int krvn_policy_node_mapped(const X509_POLICY_LEVEL *level, const X509_POLICY_NODE *node) {
  return (level->flags & X509_V_FLAG_INHIBIT_MAP) == 0 && (node->data->flags & POLICY_DATA_FLAG_MAP_MASK) != 0;
}

int krvn_policy_node_match(const X509_POLICY_LEVEL *level, const X509_POLICY_NODE *node, const ASN1_OBJECT *id) {
  const X509_POLICY_DATA *data = node->data;
  // Suppose policy A maps to B. While mapping is allowed, B matches and A does not, unless A is
  // also in the expected set; once the level inhibits mapping, A matches and B does not.
  if (!krvn_policy_node_mapped(level, node)) return OBJ_cmp(data->valid_policy, id) == 0 ? 1 : 0;
  for (int i = 0; i < sk_ASN1_OBJECT_num(data->expected_policy_set); i++)
    if (OBJ_cmp(sk_ASN1_OBJECT_value(data->expected_policy_set, i), id) == 0) return 1;
  return 0;
}

X509_POLICY_NODE *krvn_policy_level_add_node(X509_POLICY_LEVEL *level, X509_POLICY_DATA *data,
                                             X509_POLICY_NODE *parent, X509_POLICY_TREE *tree, int extra_data) {
  // The limit is tested before the count grows: with a maximum of 3, a count of 2 admits one more
  // node and a count of 3 admits none.
  if (tree->node_count >= tree->node_maximum) return nullptr;
  auto *node = static_cast<X509_POLICY_NODE *>(KRVN_zalloc(sizeof(X509_POLICY_NODE)));
  if (node == nullptr) return nullptr;
  node->data = data;
  node->parent = parent;
  if (level != nullptr) {
    if (OBJ_obj2nid(data->valid_policy) == kNidAnyPolicy) {
      // A level holds at most one anyPolicy node, so a second one is refused rather than replacing
      // the first.
      if (level->anyPolicy != nullptr) {
        krvn_policy_node_free(node);
        return nullptr;
      }
      level->anyPolicy = node;
    } else {
      if (level->nodes == nullptr) level->nodes = krvn_policy_node_cmp_new();
      if (level->nodes == nullptr) {
        ERR_raise(ERR_LIB_X509V3, ERR_R_X509_LIB);
        krvn_policy_node_free(node);
        return nullptr;
      }
      if (sk_X509_POLICY_NODE_push(level->nodes, node) == 0) {
        ERR_raise(ERR_LIB_X509V3, ERR_R_CRYPTO_LIB);
        krvn_policy_node_free(node);
        return nullptr;
      }
    }
  }
  // A nonzero extra_data records data in the tree's own list. If that fails, the node must leave
  // the level before it is freed, or the level would keep a dangling pointer; data stays with the
  // caller.
  if (extra_data != 0) {
    if (tree->extra_data == nullptr) tree->extra_data = sk_X509_POLICY_DATA_new_null();
    if (tree->extra_data == nullptr || sk_X509_POLICY_DATA_push(tree->extra_data, data) == 0) {
      ERR_raise(ERR_LIB_X509V3, ERR_R_CRYPTO_LIB);
      unlink_node(level, node);
      krvn_policy_node_free(node);
      return nullptr;
    }
  }
  tree->node_count++;
  if (parent != nullptr) parent->nchild++;
  return node;
}

}  // extern "C"
