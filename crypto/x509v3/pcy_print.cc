// A dump of a policy tree, level by level, for following an evaluation
// by hand.
#include "include/internal/x509_policy.h"
#include "include/korvane/asn1.h"
#include "include/korvane/bio.h"
#include "include/korvane/x509v3.h"

namespace {

// Writes a readable dump of the tree to a BIO, one level at a time, showing each listed node with
// its expected policies and flags. The mapping test is the one krvn_policy_node_match uses, so the
// output shows which set the matching would consult.
void print_expected(BIO *bio, const X509_POLICY_LEVEL *level, const X509_POLICY_NODE *node) {
  if (!krvn_policy_node_mapped(level, node)) {
    BIO_puts(bio, "  Not Mapped\n");
    return;
  }
  const KORVANE_STACK_OF(ASN1_OBJECT) *expected = node->data->expected_policy_set;
  BIO_puts(bio, "  Expected: ");
  for (int i = 0; i < sk_ASN1_OBJECT_num(expected); i++) {
    if (i > 0) BIO_puts(bio, ", ");
    i2a_ASN1_OBJECT(bio, sk_ASN1_OBJECT_value(expected, i));
  }
  BIO_puts(bio, "\n");
}

}  // namespace

extern "C" void policy_tree_print(BIO *bio, const char *str, X509_POLICY_TREE *tree, X509_POLICY_LEVEL *curr) {
  // The end is one past the last level printed. If curr is level 2, the header says 3 and levels 0
  // to 2 follow; a null curr covers the whole tree.
  const X509_POLICY_LEVEL *end = curr != nullptr ? curr + 1 : tree->levels + tree->nlevel;
  BIO_printf(bio, "Level print after %s\n", str);
  BIO_printf(bio, "Printing Up to Level %ld\n", static_cast<long>(end - tree->levels));
  for (const X509_POLICY_LEVEL *level = tree->levels; level != end; level++) {
    BIO_printf(bio, "Level %ld, flags = %x\n", static_cast<long>(level - tree->levels), level->flags);
    for (int i = 0; i < sk_X509_POLICY_NODE_num(level->nodes); i++) {
      X509_POLICY_NODE *node = sk_X509_POLICY_NODE_value(level->nodes, i);
      X509_POLICY_NODE_print(bio, node, 2);
      print_expected(bio, level, node);
      BIO_printf(bio, "  Flags: %x\n", node->data->flags);
    }
    // The anyPolicy node is kept outside the list, so the loop above does not reach it.
    if (level->anyPolicy != nullptr) X509_POLICY_NODE_print(bio, level->anyPolicy, 2);
  }
}
