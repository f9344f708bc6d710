// The policy tree a verification leaves on its context: levels, nodes,
// the authority and user sets and the dump; the notification and
// acceptance paths of the context's check; the check skipped for a CRL
// issuer's chain; and X509_policy_check on degenerate chains.
#include <gtest/gtest.h>

#include "include/internal/x509_policy.h"
#include "include/internal/x509_vfy.h"
#include "tests/x509v3/ext_text.h"
#include "tests/x509v3/policy_tree/policy_fixture.h"

namespace {

using qtest::oid_text;
using qtest::policy_oid;

// root -> ca_map (policy A mapped to B) -> leaf_map (policy B).
void build_mapping_chain(qtest::PolicyChains &chains) {
  chains.build("ca_map root ca ku_ca cpols_a pmap_a_b");
  chains.build("leaf_map ca_map cpols_b");
}

TEST(PolicyTree, LevelsNodesAndSets) {
  qtest::PolicyChains chains;
  build_mapping_chain(chains);
  // The anchor comes first, then the target followed by the intermediate. The three certificates
  // give the three levels counted below: 0 for the anchor, 1 for ca_map and 2 for leaf_map.
  qtest::PolicyRun run(chains, "root", "leaf_map ca_map");
  run.set_policies("A");
  ASSERT_EQ(X509_verify_cert(run.ctx.get()), 1);
  const X509_POLICY_TREE *tree = run.tree();
  ASSERT_NE(tree, nullptr);
  ASSERT_EQ(X509_policy_tree_level_count(tree), 3);
  EXPECT_EQ(X509_policy_tree_get0_level(tree, 3), nullptr);
  EXPECT_EQ(X509_policy_tree_get0_level(tree, -1), nullptr);

  X509_POLICY_LEVEL *top = X509_policy_tree_get0_level(tree, 0);
  ASSERT_EQ(X509_policy_level_node_count(top), 1);
  const X509_POLICY_NODE *any = X509_policy_level_get0_node(top, 0);
  EXPECT_EQ(oid_text(X509_policy_node_get0_policy(any)), policy_oid("ANY"));
  EXPECT_EQ(X509_policy_node_get0_parent(any), nullptr);

  X509_POLICY_LEVEL *mid = X509_policy_tree_get0_level(tree, 1);
  ASSERT_EQ(X509_policy_level_node_count(mid), 1);
  const X509_POLICY_NODE *a = X509_policy_level_get0_node(mid, 0);
  EXPECT_EQ(oid_text(X509_policy_node_get0_policy(a)), policy_oid("A"));
  EXPECT_EQ(X509_policy_node_get0_parent(a), any);
  EXPECT_EQ(X509_policy_node_get0_qualifiers(a), nullptr);
  EXPECT_EQ(X509_policy_level_get0_node(mid, 1), nullptr);

  X509_POLICY_LEVEL *leaf = X509_policy_tree_get0_level(tree, 2);
  ASSERT_EQ(X509_policy_level_node_count(leaf), 1);
  const X509_POLICY_NODE *b = X509_policy_level_get0_node(leaf, 0);
  // The leaf asserts B, yet its node hangs under the one for A: the mapping in ca_map made B the
  // policy that A's node expects from the next certificate.
  EXPECT_EQ(oid_text(X509_policy_node_get0_policy(b)), policy_oid("B"));
  EXPECT_EQ(X509_policy_node_get0_parent(b), a);

  // The authority set names the branch by its policy in the anchor's
  // domain; the user asked for that one.
  KORVANE_STACK_OF(X509_POLICY_NODE) *auth = X509_policy_tree_get0_policies(tree);
  // Both sets refer to nodes of the tree, not to copies. They pick a from level 1, not b from the
  // leaf, because a is where the branch leaves anyPolicy; set_policies("A") therefore matches
  // although the leaf itself names B.
  ASSERT_EQ(sk_X509_POLICY_NODE_num(auth), 1);
  EXPECT_EQ(sk_X509_POLICY_NODE_value(auth, 0), a);
  KORVANE_STACK_OF(X509_POLICY_NODE) *user = X509_policy_tree_get0_user_policies(tree);
  ASSERT_EQ(sk_X509_POLICY_NODE_num(user), 1);
  EXPECT_EQ(sk_X509_POLICY_NODE_value(user, 0), a);
}

TEST(PolicyTree, PrintedTree) {
  qtest::PolicyChains chains;
  build_mapping_chain(chains);
  qtest::PolicyRun run(chains, "root", "leaf_map ca_map");
  ASSERT_EQ(X509_verify_cert(run.ctx.get()), 1);
  X509_POLICY_TREE *tree = run.tree();
  ASSERT_NE(tree, nullptr);
  // Expected text of one node up to its qualifiers. The mapping shows in the lines added after it:
  // level 1 expects the OID ending in 48.2, which is the policy at level 2, while the leaf's node
  // is not mapped.
  const std::string any = "  Policy: X509v3 Any Policy\n    Non Critical\n    No Qualifiers\n";
  const std::string a = "  Policy: 2.16.840.1.101.3.2.1.48.1\n    Non Critical\n    No Qualifiers\n";
  const std::string b = "  Policy: 2.16.840.1.101.3.2.1.48.2\n    Non Critical\n    No Qualifiers\n";
  const std::string top = "Level 0, flags = 0\n" + any;
  // A null level prints the whole tree. The number in the heading is a count, not the last index:
  // 3 for levels 0 to 2 here, and 1 when level 0 is passed as the end below.
  EXPECT_EQ(qtest::printed([&](BIO *bio) { policy_tree_print(bio, "test", tree, nullptr); }),
            "Level print after test\nPrinting Up to Level 3\n" + top + "Level 1, flags = 200\n" + a +
                "  Expected: 2.16.840.1.101.3.2.1.48.2\n  Flags: 1\nLevel 2, flags = 200\n" + b +
                "  Not Mapped\n  Flags: 0\n");
  EXPECT_EQ(qtest::printed([&](BIO *bio) {
              policy_tree_print(bio, "level 0", tree, X509_policy_tree_get0_level(tree, 0));
            }),
            "Level print after level 0\nPrinting Up to Level 1\n" + top);
}

// Under a last level that keeps anyPolicy, an initial policy no
// certificate names gets a node of its own; anyPolicy among the initial
// policies makes the user set the authority set.
TEST(PolicyTree, UserSetUnderAnyPolicy) {
  qtest::PolicyChains chains;
  {
    qtest::PolicyRun run(chains, "root", "leaf_any_under_any ca_any");
    // With an explicit policy required, an empty user set would fail the verification, so the
    // result 1 already shows that C was accepted before the sets are looked at.
    X509_VERIFY_PARAM_set_flags(run.param(), X509_V_FLAG_EXPLICIT_POLICY);
    run.set_policies("C");
    ASSERT_EQ(X509_verify_cert(run.ctx.get()), 1);
    const X509_POLICY_TREE *tree = run.tree();
    KORVANE_STACK_OF(X509_POLICY_NODE) *auth = X509_policy_tree_get0_policies(tree);
    ASSERT_EQ(sk_X509_POLICY_NODE_num(auth), 1);
    const X509_POLICY_NODE *last_any = sk_X509_POLICY_NODE_value(auth, 0);
    EXPECT_EQ(last_any, X509_policy_level_get0_node(X509_policy_tree_get0_level(tree, 2), 0));
    KORVANE_STACK_OF(X509_POLICY_NODE) *user = X509_policy_tree_get0_user_policies(tree);
    ASSERT_EQ(sk_X509_POLICY_NODE_num(user), 1);
    const X509_POLICY_NODE *c = sk_X509_POLICY_NODE_value(user, 0);
    EXPECT_EQ(oid_text(X509_policy_node_get0_policy(c)), policy_oid("C"));
    // The added node is a sibling of the last anyPolicy node, not its child: both share the parent
    // one level up.
    EXPECT_EQ(X509_policy_node_get0_parent(c), X509_policy_node_get0_parent(last_any));
  }
  {
    qtest::PolicyRun run(chains, "root", "leaf_a_under_a ca_a");
    X509_VERIFY_PARAM_set_flags(run.param(), X509_V_FLAG_EXPLICIT_POLICY);
    run.set_policies("B ANY");
    ASSERT_EQ(X509_verify_cert(run.ctx.get()), 1);
    const X509_POLICY_TREE *tree = run.tree();
    // Checked first because two null sets would also compare equal below. That equality is between
    // stack pointers: with ANY given, the user set is no second stack, and naming B beside it
    // changes nothing.
    ASSERT_NE(X509_policy_tree_get0_policies(tree), nullptr);
    EXPECT_EQ(X509_policy_tree_get0_user_policies(tree), X509_policy_tree_get0_policies(tree));
  }
}

// A policy that reaches a certificate only through its anyPolicy takes
// that anyPolicy's qualifiers, shared with the certificate's cache.
TEST(PolicyTree, QualifiersFromAnyPolicy) {
  qtest::PolicyChains chains;
  chains.build("leaf_cps ca_a cpols_any_cps");
  qtest::PolicyRun run(chains, "root", "leaf_cps ca_a");
  X509_VERIFY_PARAM_set_flags(run.param(), X509_V_FLAG_EXPLICIT_POLICY);
  run.set_policies("A");
  ASSERT_EQ(X509_verify_cert(run.ctx.get()), 1);
  X509_POLICY_LEVEL *leaf = X509_policy_tree_get0_level(run.tree(), 2);
  // One node in all: A continues through the leaf's anyPolicy, which gets no node of its own here.
  ASSERT_EQ(X509_policy_level_node_count(leaf), 1);
  const X509_POLICY_NODE *a = X509_policy_level_get0_node(leaf, 0);
  EXPECT_EQ(oid_text(X509_policy_node_get0_policy(a)), policy_oid("A"));
  KORVANE_STACK_OF(POLICYQUALINFO) *quals = X509_policy_node_get0_qualifiers(a);
  ASSERT_EQ(sk_POLICYQUALINFO_num(quals), 1);
  const POLICYQUALINFO *q = sk_POLICYQUALINFO_value(quals, 0);
  // This OID marks a CPS pointer qualifier, and it decides which member of d is in use; cpsuri is
  // read below on that ground.
  EXPECT_EQ(oid_text(q->pqualid), "1.3.6.1.5.5.7.2.1");
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(ASN1_STRING_get0_data(q->d.cpsuri)),
                        static_cast<size_t>(ASN1_STRING_length(q->d.cpsuri))),
            "http://cps.example/");
}

// Record shared by note_policy and its test. The test sets refused to steer the callback, and the
// callback writes the other fields; depth starts at -1 because 0 is a real depth, that of the
// leaf.
struct Seen {
  int notified = 0;
  int refused = 0;
  int code = 0;
  int depth = -1;
};
Seen g_seen;

// ok is 2 for the policy notification, 0 for an error and 1 otherwise. Only a notification with
// refused set is turned down: ok 2 with refused 1 gives 0, while ok 0 gives 1 whatever refused
// holds, so errors are accepted once noted.
int note_policy(int ok, X509_STORE_CTX *ctx) {
  if (ok == 2) g_seen.notified++;
  if (ok == 0) {
    g_seen.code = X509_STORE_CTX_error_code(ctx);
    g_seen.depth = X509_STORE_CTX_get_error_depth(ctx);
  }
  return ok == 2 && g_seen.refused != 0 ? 0 : 1;
}

TEST(PolicyTree, NotifyAndAcceptedErrors) {
  qtest::PolicyChains chains;
  for (int refuse = 0; refuse <= 1; refuse++) {
    g_seen = Seen{0, refuse, 0, -1};
    qtest::PolicyRun run(chains, "root", "leaf_a_under_a ca_a");
    X509_VERIFY_PARAM_set_flags(run.param(), X509_V_FLAG_NOTIFY_POLICY);
    X509_STORE_CTX_set_verify_callback(run.ctx.get(), note_policy);
    EXPECT_EQ(X509_verify_cert(run.ctx.get()), refuse != 0 ? 0 : 1);
    EXPECT_EQ(g_seen.notified, 1);
    EXPECT_EQ(X509_STORE_CTX_get_current_cert(run.ctx.get()), nullptr);
  }
  // A callback that accepts the invalid policy lets the chain verify.
  g_seen = Seen{};
  chains.build("ca_dup root ca ku_ca cpols_a_dup");
  chains.build("leaf_dup ca_dup cpols_a");
  qtest::PolicyRun run(chains, "root", "leaf_dup ca_dup");
  X509_STORE_CTX_set_verify_callback(run.ctx.get(), note_policy);
  EXPECT_EQ(X509_verify_cert(run.ctx.get()), 1);
  EXPECT_EQ(g_seen.code, X509_V_ERR_INVALID_POLICY_EXTENSION);
  // Depth counts up from the leaf at 0, so 1 is ca_dup, which carries the duplicate policy.
  EXPECT_EQ(g_seen.depth, 1);
}

TEST(PolicyTree, SkippedForCrlIssuerContext) {
  qtest::PolicyChains chains;
  qtest::PolicyRun run(chains, "root", "leaf_a_under_nopol ca_nopol");
  // Verifies first without the explicit flag, which leaves a built chain on the context. With the
  // flag added afterwards, a check that really runs must fail, so the success below can come only
  // from the skip.
  ASSERT_EQ(X509_verify_cert(run.ctx.get()), 1);
  X509_VERIFY_PARAM_set_flags(run.param(), X509_V_FLAG_EXPLICIT_POLICY);
  X509_STORE_CTX *ctx = run.ctx.get();
  qtest::CtxPtr parent(X509_STORE_CTX_new());
  ctx->parent = parent.get();
  // The tree of the first verification is freed and its pointer cleared: otherwise the pointer
  // would dangle, and a null tree afterwards could not show that the check built none.
  X509_policy_tree_free(ctx->tree);
  ctx->tree = nullptr;
  EXPECT_EQ(krvn_x509_check_policy(ctx), 1);
  EXPECT_EQ(ctx->tree, nullptr);
  ctx->parent = nullptr;
  // The same chain checked for itself has no explicit policy.
  EXPECT_EQ(krvn_x509_check_policy(ctx), 0);
  EXPECT_EQ(X509_STORE_CTX_error_code(ctx), X509_V_ERR_NO_EXPLICIT_POLICY);
}

TEST(PolicyTree, DegenerateChainsAndNullArguments) {
  qtest::PolicyChains chains;
  X509_POLICY_TREE *tree = nullptr;
  int explicit_policy = -1;
  qtest::CertsPtr certs(sk_X509_new_null());
  EXPECT_EQ(X509_policy_check(&tree, &explicit_policy, certs.get(), nullptr, X509_V_FLAG_EXPLICIT_POLICY), 0);
  X509_add_cert(certs.get(), chains.get("root"), X509_ADD_FLAG_UP_REF);
  // An empty stack is an error, but a chain of the anchor alone succeeds with no tree, even with
  // an explicit policy asked for: there is no certificate under the anchor to check.
  EXPECT_EQ(X509_policy_check(&tree, &explicit_policy, certs.get(), nullptr, X509_V_FLAG_EXPLICIT_POLICY), 1);
  EXPECT_EQ(tree, nullptr);
  EXPECT_EQ(explicit_policy, 0);
  EXPECT_EQ(X509_policy_tree_level_count(nullptr), 0);
  EXPECT_EQ(X509_policy_tree_get0_level(nullptr, 0), nullptr);
  EXPECT_EQ(X509_policy_tree_get0_policies(nullptr), nullptr);
  EXPECT_EQ(X509_policy_tree_get0_user_policies(nullptr), nullptr);
  EXPECT_EQ(X509_policy_level_node_count(nullptr), 0);
  EXPECT_EQ(X509_policy_level_get0_node(nullptr, 0), nullptr);
  EXPECT_EQ(X509_policy_node_get0_policy(nullptr), nullptr);
  EXPECT_EQ(X509_policy_node_get0_qualifiers(nullptr), nullptr);
  EXPECT_EQ(X509_policy_node_get0_parent(nullptr), nullptr);
  X509_policy_tree_free(nullptr);
}

}  // namespace
