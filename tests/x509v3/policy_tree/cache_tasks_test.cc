// Tasks checking the policies of one fresh chain at once: one of them
// builds each certificate's policy cache under its lock, and every task
// gets the same tree from it.
#include <gtest/gtest.h>

#include <vector>

#include "include/korvane/init.h"
#include "runtime/per_opener.h"
#include "tests/support/tasks_at_once.h"
#include "tests/x509v3/policy_tree/policy_fixture.h"

namespace {

constexpr int kTasks = 12;

TEST(PolicyCacheTasks, TwelveTasksShareOneCache) {
  qtest::PolicyChains chains;
  chains.build("ca_map root ca ku_ca cpols_a pmap_a_b");
  chains.build("leaf_map ca_map cpols_b");
  qtest::CertsPtr certs(sk_X509_new_null());
  for (const char *name : {"leaf_map", "ca_map", "root"})
    X509_add_cert(certs.get(), chains.get(name), X509_ADD_FLAG_UP_REF);
  qtest::OidsPtr initial = qtest::policy_oids("A");
  std::vector<int> right(kTasks, 0);
  qtest::run_tasks_at_once(kTasks, [&](int t) {
    X509_POLICY_TREE *tree = nullptr;
    int explicit_policy = 0;
    const int ret = X509_policy_check(&tree, &explicit_policy, certs.get(), initial.get(), X509_V_FLAG_EXPLICIT_POLICY);
    KORVANE_STACK_OF(X509_POLICY_NODE) *user = X509_policy_tree_get0_user_policies(tree);
    right[t] = ret == 1 && explicit_policy == 1 && X509_policy_tree_level_count(tree) == 3 &&
                       sk_X509_POLICY_NODE_num(user) == 1 &&
                       qtest::oid_text(X509_policy_node_get0_policy(sk_X509_POLICY_NODE_value(user, 0))) ==
                           qtest::policy_oid("A")
                   ? 1
                   : 0;
    X509_policy_tree_free(tree);
  });
  for (int t = 0; t < kTasks; ++t) EXPECT_EQ(right[t], 1) << t;
}

}  // namespace
