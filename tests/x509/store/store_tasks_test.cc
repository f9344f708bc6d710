// Eight tasks adding to and searching one store at once: the lazy sort,
// the duplicate check and the references hold under contention.
#include <gtest/gtest.h>

#include <vector>

#include "include/korvane/crypto.h"
#include "include/korvane/init.h"
#include "runtime/per_opener.h"
#include "tests/support/tasks_at_once.h"
#include "tests/x509/store/store_fixture.h"

namespace {

// Loads six certificates once and lets the tasks share them and a single store, while each task
// searches through a context of its own. A task adds a certificate, finds it by subject and
// fetches the matching list, tallying failures in its own vector slot. The tallies and the entry
// count are judged after the run returns.
constexpr int kTasks = 8;
constexpr int kRounds = 200;

TEST(StoreTasks, AddingAndSearchingOneStore) {
  qtest::StorePtr store(X509_STORE_new());
  std::vector<qtest::CertPtr> certs;
  for (const char *name : {"ca_valid.pem", "ca_old.pem", "ca_older.pem", "leaf.pem", "other_a.pem", "other_b.pem"}) {
    certs.push_back(qtest::load_cert(name));
    ASSERT_NE(certs.back(), nullptr) << name;
  }
  std::vector<int> wrong(kTasks, 0);
  qtest::run_tasks_at_once(kTasks, [&](int t) {
    qtest::SearchContext sc(store.get());
    for (int r = 0; r < kRounds; ++r) {
      // The offset t staggers the tasks: in round 0 task 0 takes index 0 and task 7 takes 7 % 6 =
      // 1.
      X509 *x = certs[static_cast<size_t>((t + r) % certs.size())].get();
      if (X509_STORE_add_cert(store.get(), x) != 1) ++wrong[t];
      X509_OBJECT *obj = X509_STORE_CTX_get_obj_by_subject(&sc.ctx, X509_LU_X509, X509_get0_subject_name(x));
      if (obj == nullptr) ++wrong[t];
      X509_OBJECT_free(obj);
      KORVANE_STACK_OF(X509) *found = X509_STORE_CTX_get1_certs(&sc.ctx, X509_get0_subject_name(x));
      if (qtest::cert_count(found) < 1) ++wrong[t];
      sk_X509_pop_free(found, X509_free);
    }
  });
  for (int t = 0; t < kTasks; ++t) EXPECT_EQ(wrong[t], 0) << t;
  EXPECT_EQ(sk_X509_OBJECT_num(X509_STORE_get0_objects(store.get())), 6) << "every certificate once";
}

}  // namespace
