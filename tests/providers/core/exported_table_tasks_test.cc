// Eight tasks start the default provider in contexts of their own at once,
// in an opener whose exported cipher table is still empty: each context
// builds its cipher methods once from the table it finds, so a task that
// saw the table half filled would miss its last rows for good.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "include/korvane/core_dispatch.h"
#include "include/korvane/crypto.h"
#include "include/korvane/evp.h"
#include "include/korvane/init.h"
#include "include/korvane/lib_ctx.h"
#include "include/korvane/provider.h"
#include "providers/common/provider_util.h"
#include "providers/implementations/ciphers/ciphers.h"
#include "tests/support/fresh_opener.h"
#include "tests/support/tasks_at_once.h"

namespace {

// Four of the 130 rows answer 0 to their capability on every machine.
constexpr int kOfferedRows = 126;

// The first name of the last row the provider offers.
std::string last_offered_name() {
  const char *names = nullptr;
  for (const KRVN_ALGORITHM_CAPABLE *row = krvn_default_cipher_algs; row->alg.algorithm_names != nullptr; ++row)
    if (row->capable == nullptr || row->capable() != 0) names = row->alg.algorithm_names;
  std::string first = names != nullptr ? names : "";
  return first.substr(0, first.find(':'));
}

struct Seen {
  bool fetched = false;
  int rows = -1;
};

Seen start_and_look(const std::string &name) {
  Seen seen;
  KRVN_LIB_CTX *ctx = KRVN_LIB_CTX_new();
  if (ctx == nullptr) return seen;
  if (EVP_CIPHER *cipher = EVP_CIPHER_fetch(ctx, name.c_str(), nullptr)) {
    seen.fetched = true;
    const KRVN_PROVIDER *prov = EVP_CIPHER_get0_provider(cipher);
    int no_cache = 0;
    if (const KRVN_ALGORITHM *rows = KRVN_PROVIDER_query_operation(prov, KRVN_OP_CIPHER, &no_cache)) {
      seen.rows = 0;
      while (rows[seen.rows].algorithm_names != nullptr) ++seen.rows;
      KRVN_PROVIDER_unquery_operation(prov, KRVN_OP_CIPHER, rows);
    }
    EVP_CIPHER_free(cipher);
  }
  KRVN_LIB_CTX_free(ctx);
  return seen;
}

TEST(ExportedCipherTable, TasksStartingTheProviderAtOnceAllSeeEveryRow) {
  const std::string last = last_offered_name();
  ASSERT_FALSE(last.empty());
  qtest::FreshOpener opener;
  const uintptr_t base = opener.base();
  constexpr int kTasks = 8;
  std::vector<Seen> seen(kTasks);
  qtest::run_tasks_at_once(
      kTasks, [&](int t) { seen[t] = start_and_look(last); }, base);
  for (int t = 0; t < kTasks; ++t) {
    EXPECT_TRUE(seen[t].fetched) << "task " << t << " fetching " << last;
    EXPECT_EQ(seen[t].rows, kOfferedRows) << "task " << t;
  }
}

}  // namespace
