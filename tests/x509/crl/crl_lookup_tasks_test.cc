// Tasks looking up one shared list that nobody has sorted yet: the first
// look-ups race to sort it, and every task still finds every entry.
#include <gtest/gtest.h>

#include <vector>

#include "include/korvane/crypto.h"
#include "include/korvane/init.h"
#include "include/korvane/x509.h"
#include "runtime/per_opener.h"
#include "tests/support/tasks_at_once.h"
#include "tests/x509/crl/crl_fixture.h"

namespace {

constexpr int kEntries = 2000;
constexpr int kTasks = 4;

TEST(CrlLookupTasks, SharedUnsortedListAnswersEveryTask) {
  qtest::CrlPtr crl(X509_CRL_new());
  ASSERT_NE(crl, nullptr);
  // Serials 1, 3, 5, ... added from the top down.
  for (int i = kEntries - 1; i >= 0; --i) {
    X509_REVOKED *rev = X509_REVOKED_new();
    ASN1_INTEGER *serial = qtest::new_serial(2 * i + 1);
    ASSERT_EQ(X509_REVOKED_set_serialNumber(rev, serial), 1);
    ASN1_INTEGER_free(serial);
    ASSERT_EQ(X509_CRL_add0_revoked(crl.get(), rev), 1);
  }
  std::vector<int> found(kTasks, 0), wrong(kTasks, 0);
  qtest::run_tasks_at_once(kTasks, [&](int t) {
    for (int v = 0; v < 2 * kEntries + 1; ++v) {
      ASN1_INTEGER *serial = qtest::new_serial(v);
      X509_REVOKED *rev = nullptr;
      const int r = X509_CRL_get0_by_serial(crl.get(), &rev, serial);
      if (r == (v % 2 == 1 ? 1 : 0) && (r == 0 || ASN1_INTEGER_cmp(X509_REVOKED_get0_serialNumber(rev), serial) == 0))
        ++found[t];
      else
        ++wrong[t];
      ASN1_INTEGER_free(serial);
    }
  });
  for (int t = 0; t < kTasks; ++t) {
    EXPECT_EQ(found[t], 2 * kEntries + 1) << t;
    EXPECT_EQ(wrong[t], 0) << t;
  }
}

}  // namespace
