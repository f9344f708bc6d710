// The policy tree over a chain: one level per certificate below the trust
// anchor, grown level by level from each certificate's policy cache,
// pruned of branches that end early, and then read for the
// authority-constrained policy set and the caller's part of it.
#include "include/internal/x509_cert.h"
#include "include/internal/x509_policy.h"
#include "include/internal/x509_purpose.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509_vfy.h"
#include "include/korvane/x509v3.h"

namespace {

constexpr int kNidAnyPolicy = 746;
// Internal outcomes of reading the chain, beside the public results.
constexpr int kTreeEmpty = 2;
constexpr int kTreeExplicit = 4;

bool self_issued(const X509 *x) { return (x->ex_flags & EXFLAG_SI) != 0; }

bool data_critical(const X509_POLICY_NODE *node) { return (node->data->flags & POLICY_DATA_FLAG_CRITICAL) != 0; }

// A counter of the path: it drops for a certificate that is not
// self-issued and never stays above what the certificate's own skip
// allows.
void count_down(long *counter, const X509 *x, long skip) {
  if (!self_issued(x)) --*counter;
  if (skip >= 0 && skip < *counter) *counter = skip;
}

// Reads the chain's caches: whether a certificate is invalid, whether
// some certificate ends every policy (EMPTY), and whether an explicit
// policy is required (EXPLICIT).
int scan_chain(KORVANE_STACK_OF(X509) *certs, unsigned int flags) {
  const int n = sk_X509_num(certs);
  long explicit_policy = (flags & X509_V_FLAG_EXPLICIT_POLICY) != 0 ? 0 : n;
  for (int i = n - 2; i >= 0; i--) {
    X509 *x = sk_X509_value(certs, i);
    krvn_x509v3_cache_extensions(x);
    if (krvn_policy_cache_set(x) == nullptr) return X509_PCY_TREE_INTERNAL;
  }
  int ret = X509_PCY_TREE_VALID;
  for (int i = n - 2; i >= 0 && (explicit_policy > 0 || (ret & kTreeEmpty) == 0); i--) {
    X509 *x = sk_X509_value(certs, i);
    if ((x->ex_flags & EXFLAG_INVALID_POLICY) != 0) return X509_PCY_TREE_INVALID;
    const X509_POLICY_CACHE *cache = x->policy_cache;
    if (cache->data == nullptr) ret |= kTreeEmpty;
    if (explicit_policy > 0) count_down(&explicit_policy, x, cache->explicit_skip);
  }
  if (explicit_policy == 0) ret |= kTreeExplicit;
  return ret;
}

// The levels with their certificates and the inhibit flags the any and
// map counters give each; level 0 holds the anchor's anyPolicy node.
X509_POLICY_TREE *tree_new(KORVANE_STACK_OF(X509) *certs, unsigned int flags) {
  const int n = sk_X509_num(certs);
  auto *tree = static_cast<X509_POLICY_TREE *>(KRVN_zalloc(sizeof(X509_POLICY_TREE)));
  if (tree == nullptr) return nullptr;
  tree->node_maximum = KRVN_POLICY_TREE_MAX_NODES;
  tree->levels = static_cast<X509_POLICY_LEVEL *>(KRVN_zalloc(sizeof(X509_POLICY_LEVEL) * n));
  if (tree->levels == nullptr) {
    KRVN_free(tree);
    return nullptr;
  }
  tree->nlevel = n;
  X509_POLICY_DATA *any = krvn_policy_data_new(nullptr, OBJ_nid2obj(kNidAnyPolicy), 0);
  if (any == nullptr || krvn_policy_level_add_node(tree->levels, any, nullptr, tree, 1) == nullptr) {
    krvn_policy_data_free(any);
    X509_policy_tree_free(tree);
    return nullptr;
  }
  long any_skip = (flags & X509_V_FLAG_INHIBIT_ANY) != 0 ? 0 : n;
  long map_skip = (flags & X509_V_FLAG_INHIBIT_MAP) != 0 ? 0 : n;
  X509_POLICY_LEVEL *level = tree->levels;
  for (int i = n - 2; i >= 0; i--) {
    X509 *x = sk_X509_value(certs, i);
    const X509_POLICY_CACHE *cache = x->policy_cache;
    ++level;
    X509_add_ref(x);
    level->cert = x;
    if (cache->anyPolicy == nullptr) level->flags |= X509_V_FLAG_INHIBIT_ANY;
    // A self-issued intermediate may still pass anyPolicy on.
    if (any_skip == 0) {
      if (!self_issued(x) || i == 0) level->flags |= X509_V_FLAG_INHIBIT_ANY;
    } else {
      count_down(&any_skip, x, cache->any_skip);
    }
    if (map_skip == 0)
      level->flags |= X509_V_FLAG_INHIBIT_MAP;
    else
      count_down(&map_skip, x, cache->map_skip);
  }
  return tree;
}

// Every node of the previous level that stands for data gets a child for
// it; failing those, the previous level's anyPolicy node does.
bool link_matching(X509_POLICY_LEVEL *curr, X509_POLICY_DATA *data, X509_POLICY_TREE *tree) {
  const X509_POLICY_LEVEL *last = curr - 1;
  bool matched = false;
  for (int i = 0; i < sk_X509_POLICY_NODE_num(last->nodes); i++) {
    X509_POLICY_NODE *node = sk_X509_POLICY_NODE_value(last->nodes, i);
    if (krvn_policy_node_match(last, node, data->valid_policy) == 0) continue;
    if (krvn_policy_level_add_node(curr, data, node, tree, 0) == nullptr) return false;
    matched = true;
  }
  return matched || last->anyPolicy == nullptr ||
         krvn_policy_level_add_node(curr, data, last->anyPolicy, tree, 0) != nullptr;
}

// A child for id below node, standing in for it under the certificate's
// anyPolicy.
bool add_unmatched(X509_POLICY_LEVEL *curr, const X509_POLICY_CACHE *cache, const ASN1_OBJECT *id,
                   X509_POLICY_NODE *node, X509_POLICY_TREE *tree) {
  X509_POLICY_DATA *data = krvn_policy_data_new(nullptr, id, data_critical(node));
  if (data == nullptr) return false;
  data->qualifier_set = cache->anyPolicy->qualifier_set;
  data->flags |= POLICY_DATA_FLAG_SHARED_QUALIFIERS;
  if (krvn_policy_level_add_node(curr, data, node, tree, 1) == nullptr) {
    krvn_policy_data_free(data);
    return false;
  }
  return true;
}

// The children anyPolicy gives a node of the previous level that has not
// all the children its policy (or what it maps to) asks for.
bool link_unmatched(X509_POLICY_LEVEL *curr, const X509_POLICY_CACHE *cache, X509_POLICY_NODE *node,
                    X509_POLICY_TREE *tree) {
  const X509_POLICY_LEVEL *last = curr - 1;
  if (!krvn_policy_node_mapped(last, node))
    return node->nchild != 0 || add_unmatched(curr, cache, node->data->valid_policy, node, tree);
  const KORVANE_STACK_OF(ASN1_OBJECT) *expected = node->data->expected_policy_set;
  if (node->nchild == sk_ASN1_OBJECT_num(expected)) return true;
  for (int i = 0; i < sk_ASN1_OBJECT_num(expected); i++) {
    const ASN1_OBJECT *id = sk_ASN1_OBJECT_value(expected, i);
    if (krvn_policy_level_find_node(curr, node, id) != nullptr) continue;
    if (!add_unmatched(curr, cache, id, node, tree)) return false;
  }
  return true;
}

bool link_any(X509_POLICY_LEVEL *curr, const X509_POLICY_CACHE *cache, X509_POLICY_TREE *tree) {
  const X509_POLICY_LEVEL *last = curr - 1;
  for (int i = 0; i < sk_X509_POLICY_NODE_num(last->nodes); i++)
    if (!link_unmatched(curr, cache, sk_X509_POLICY_NODE_value(last->nodes, i), tree)) return false;
  return last->anyPolicy == nullptr ||
         krvn_policy_level_add_node(curr, cache->anyPolicy, last->anyPolicy, tree, 0) != nullptr;
}

void remove_node(KORVANE_STACK_OF(X509_POLICY_NODE) *nodes, int i) {
  X509_POLICY_NODE *node = sk_X509_POLICY_NODE_delete(nodes, i);
  if (node->parent != nullptr) node->parent->nchild--;
  krvn_policy_node_free(node);
}

// Removes what level curr leaves without a future; kTreeEmpty when
// nothing reaches back to the anchor.
int prune(X509_POLICY_TREE *tree, X509_POLICY_LEVEL *curr) {
  if ((curr->flags & X509_V_FLAG_INHIBIT_MAP) != 0) {
    for (int i = sk_X509_POLICY_NODE_num(curr->nodes) - 1; i >= 0; i--)
      if ((sk_X509_POLICY_NODE_value(curr->nodes, i)->data->flags & POLICY_DATA_FLAG_MAP_MASK) != 0)
        remove_node(curr->nodes, i);
  }
  do {
    --curr;
    for (int i = sk_X509_POLICY_NODE_num(curr->nodes) - 1; i >= 0; i--)
      if (sk_X509_POLICY_NODE_value(curr->nodes, i)->nchild == 0) remove_node(curr->nodes, i);
    if (curr->anyPolicy != nullptr && curr->anyPolicy->nchild == 0) {
      if (curr->anyPolicy->parent != nullptr) curr->anyPolicy->parent->nchild--;
      krvn_policy_node_free(curr->anyPolicy);
      curr->anyPolicy = nullptr;
    }
  } while (curr != tree->levels);
  return curr->anyPolicy == nullptr ? kTreeEmpty : X509_PCY_TREE_VALID;
}

int evaluate(X509_POLICY_TREE *tree) {
  for (int i = 1; i < tree->nlevel; i++) {
    X509_POLICY_LEVEL *curr = tree->levels + i;
    const X509_POLICY_CACHE *cache = curr->cert->policy_cache;
    for (int j = 0; j < sk_X509_POLICY_DATA_num(cache->data); j++)
      if (!link_matching(curr, sk_X509_POLICY_DATA_value(cache->data, j), tree)) return X509_PCY_TREE_INTERNAL;
    if ((curr->flags & X509_V_FLAG_INHIBIT_ANY) == 0 && !link_any(curr, cache, tree)) return X509_PCY_TREE_INTERNAL;
    const int ret = prune(tree, curr);
    if (ret != X509_PCY_TREE_VALID) return ret;
  }
  return X509_PCY_TREE_VALID;
}

bool add_auth_node(KORVANE_STACK_OF(X509_POLICY_NODE) **nodes, X509_POLICY_NODE *node) {
  if (*nodes == nullptr) *nodes = krvn_policy_node_cmp_new();
  if (*nodes == nullptr) return false;
  return sk_X509_POLICY_NODE_find(*nodes, node) >= 0 || sk_X509_POLICY_NODE_push(*nodes, node) != 0;
}

// The nodes whose path to the anchor runs only through anyPolicy nodes,
// into *collected. When the last level keeps anyPolicy, that node alone
// is the authority set and *collected is a list of its own (*temporary
// set); otherwise *collected is the authority set.
bool authority_set(X509_POLICY_TREE *tree, KORVANE_STACK_OF(X509_POLICY_NODE) **collected, bool *temporary) {
  X509_POLICY_NODE *last_any = tree->levels[tree->nlevel - 1].anyPolicy;
  KORVANE_STACK_OF(X509_POLICY_NODE) *temp = nullptr;
  KORVANE_STACK_OF(X509_POLICY_NODE) **into = &tree->auth_policies;
  *temporary = last_any != nullptr;
  if (*temporary) {
    if (!add_auth_node(&tree->auth_policies, last_any)) return false;
    into = &temp;
  }
  for (int i = 1; i < tree->nlevel && tree->levels[i - 1].anyPolicy != nullptr; i++) {
    const X509_POLICY_NODE *any = tree->levels[i - 1].anyPolicy;
    const X509_POLICY_LEVEL *curr = tree->levels + i;
    for (int j = 0; j < sk_X509_POLICY_NODE_num(curr->nodes); j++) {
      X509_POLICY_NODE *node = sk_X509_POLICY_NODE_value(curr->nodes, j);
      if (node->parent == any && !add_auth_node(into, node)) {
        sk_X509_POLICY_NODE_free(temp);
        return false;
      }
    }
  }
  if (*into != nullptr) sk_X509_POLICY_NODE_sort(*into);
  *collected = *into;
  return true;
}

void free_user_node(X509_POLICY_NODE *node) {
  if ((node->data->flags & POLICY_DATA_FLAG_EXTRA_NODE) != 0) krvn_policy_node_free(node);
}

// The node the caller's policy id takes in the user set: the collected
// node of that policy or, under a last-level anyPolicy, a node made for it.
bool add_user_policy(X509_POLICY_TREE *tree, KORVANE_STACK_OF(X509_POLICY_NODE) *collected, const ASN1_OBJECT *id) {
  X509_POLICY_NODE *node = krvn_policy_tree_find_sk(collected, id);
  bool made = false;
  if (node == nullptr) {
    const X509_POLICY_NODE *any = tree->levels[tree->nlevel - 1].anyPolicy;
    if (any == nullptr) return true;
    X509_POLICY_DATA *extra = krvn_policy_data_new(nullptr, id, data_critical(any));
    if (extra == nullptr) return false;
    extra->qualifier_set = any->data->qualifier_set;
    extra->flags = POLICY_DATA_FLAG_SHARED_QUALIFIERS | POLICY_DATA_FLAG_EXTRA_NODE;
    node = krvn_policy_level_add_node(nullptr, extra, any->parent, tree, 1);
    if (node == nullptr) {
      krvn_policy_data_free(extra);
      return false;
    }
    made = true;
  }
  if (tree->user_policies == nullptr) tree->user_policies = sk_X509_POLICY_NODE_new_null();
  if (tree->user_policies != nullptr && sk_X509_POLICY_NODE_push(tree->user_policies, node) != 0) return true;
  // The extra data stays with the tree; the node would be lost.
  if (made) {
    if (node->parent != nullptr) node->parent->nchild--;
    krvn_policy_node_free(node);
  }
  return false;
}

// With no initial policies the caller asked for anyPolicy: RFC 5280
// 6.1.1 (c) makes that the default, so the user set is the authority set.
bool user_set(X509_POLICY_TREE *tree, KORVANE_STACK_OF(ASN1_OBJECT) *policy_oids,
              KORVANE_STACK_OF(X509_POLICY_NODE) *collected) {
  const int n = sk_ASN1_OBJECT_num(policy_oids);
  bool any = n <= 0;
  for (int i = 0; i < n && !any; i++) any = OBJ_obj2nid(sk_ASN1_OBJECT_value(policy_oids, i)) == kNidAnyPolicy;
  if (any) {
    tree->flags |= POLICY_FLAG_ANY_POLICY;
    return true;
  }
  for (int i = 0; i < n; i++)
    if (!add_user_policy(tree, collected, sk_ASN1_OBJECT_value(policy_oids, i))) return false;
  return true;
}

}  // namespace

extern "C" {

int X509_policy_check(X509_POLICY_TREE **ptree, int *pexplicit_policy, KORVANE_STACK_OF(X509) *certs,
                      KORVANE_STACK_OF(ASN1_OBJECT) *policy_oids, unsigned int flags) {
  if (ptree == nullptr || pexplicit_policy == nullptr) {
    ERR_raise(ERR_LIB_X509V3, ERR_R_PASSED_NULL_PARAMETER);
    return X509_PCY_TREE_INTERNAL;
  }
  *ptree = nullptr;
  *pexplicit_policy = 0;
  const int n = sk_X509_num(certs);
  if (n <= 0) return X509_PCY_TREE_INTERNAL;
  // A trust anchor alone has no path to constrain.
  if (n == 1) return X509_PCY_TREE_VALID;
  const int scan = scan_chain(certs, flags);
  if (scan <= 0) return scan;
  if ((scan & kTreeExplicit) != 0) *pexplicit_policy = 1;
  if ((scan & kTreeEmpty) != 0) return (scan & kTreeExplicit) != 0 ? X509_PCY_TREE_FAILURE : X509_PCY_TREE_VALID;

  X509_POLICY_TREE *tree = tree_new(certs, flags);
  if (tree == nullptr) return X509_PCY_TREE_INTERNAL;
  const int ret = evaluate(tree);
  if (ret != X509_PCY_TREE_VALID) {
    X509_policy_tree_free(tree);
    if (ret == X509_PCY_TREE_INTERNAL) return ret;
    return (scan & kTreeExplicit) != 0 ? X509_PCY_TREE_FAILURE : X509_PCY_TREE_VALID;
  }
  KORVANE_STACK_OF(X509_POLICY_NODE) *collected = nullptr;
  bool temporary = false;
  if (!authority_set(tree, &collected, &temporary)) {
    X509_policy_tree_free(tree);
    return X509_PCY_TREE_INTERNAL;
  }
  const bool ok = user_set(tree, policy_oids, collected);
  if (temporary) sk_X509_POLICY_NODE_free(collected);
  if (!ok) {
    X509_policy_tree_free(tree);
    return X509_PCY_TREE_INTERNAL;
  }
  *ptree = tree;
  if ((scan & kTreeExplicit) != 0 && sk_X509_POLICY_NODE_num(X509_policy_tree_get0_user_policies(tree)) <= 0)
    return X509_PCY_TREE_FAILURE;
  return X509_PCY_TREE_VALID;
}

void X509_policy_tree_free(X509_POLICY_TREE *tree) {
  if (tree == nullptr) return;
  sk_X509_POLICY_NODE_free(tree->auth_policies);
  sk_X509_POLICY_NODE_pop_free(tree->user_policies, free_user_node);
  for (int i = 0; i < tree->nlevel; i++) {
    X509_POLICY_LEVEL *level = tree->levels + i;
    X509_free(level->cert);
    sk_X509_POLICY_NODE_pop_free(level->nodes, krvn_policy_node_free);
    krvn_policy_node_free(level->anyPolicy);
  }
  sk_X509_POLICY_DATA_pop_free(tree->extra_data, krvn_policy_data_free);
  KRVN_free(tree->levels);
  KRVN_free(tree);
}

}  // extern "C"
