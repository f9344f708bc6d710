// Tasks asking one fresh certificate their questions at once: one of them
// fills the cache under the lock, and every task sees the whole of it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "include/korvane/crypto.h"
#include "include/korvane/init.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509v3.h"
#include "runtime/per_opener.h"
#include "tests/support/tasks_at_once.h"
#include "tests/x509v3/exts/cert_file.h"

namespace {

constexpr int kTasks = 12;

TEST(ExtensionCacheTasks, TwelveTasksFillOneCache) {
  qtest::Cert server = qtest::load_cert("server.der", std::string(QUORIX_VECTORS_DIR) + "/x509v3_purp/");
  ASSERT_TRUE(server);
  std::vector<int> right(kTasks, 0);
  qtest::run_tasks_at_once(kTasks, [&](int t) {
    const bool ok = X509_check_purpose_by_id(server.get(), X509_PURPOSE_SSL_SERVER, 0) == 1 &&
                    X509_key_usage_bits(server.get()) == KU_DIGITAL_SIGNATURE &&
                    X509_get0_subject_key_id(server.get()) != nullptr &&
                    X509_check_host(server.get(), "a.w.b.c", 0, 0, nullptr) == 1 &&
                    (X509_cached_extension_flags(server.get()) & EXFLAG_SET) != 0;
    right[t] = ok ? 1 : 0;
  });
  for (int t = 0; t < kTasks; ++t) EXPECT_EQ(right[t], 1) << t;
}

}  // namespace
