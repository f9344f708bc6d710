// Eight tasks start the default provider in contexts of their own at once,
// in an opener whose exported cipher table is still empty: each context
// builds its cipher methods once from the table it finds, so a task that
// saw the table half filled would miss its last rows for good.
//
// The fill is held open in the middle: the program is linked with
// --wrap=krvn_cipher_capable_aes_cbc_hmac_sha1 (that row's capability, which
// the fill asks for after some seventy rows), and the first task to ask waits
// there until the other tasks have looked at the table, or a while if they
// cannot (they are waiting for the fill, as they must). A fill that lets
// others read the table meanwhile then shows it half filled every time,
// instead of only when the tasks happen to meet.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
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

extern "C" int __real_krvn_cipher_capable_aes_cbc_hmac_sha1(void);

namespace {

// Holds the first task that reaches the wrapped row while armed.
struct FillGate {
  std::atomic<bool> armed{false};
  std::atomic<bool> reached{false};
  std::mutex lock;
  std::condition_variable looked;
  int lookers_done = 0;
  int lookers = 0;

  void hold() {
    std::unique_lock<std::mutex> hold(lock);
    // Bounded: with the fill under its run-once the others cannot look
    // before it ends, so the wait only widens the window.
    looked.wait_for(hold, std::chrono::milliseconds(300), [&] { return lookers_done >= lookers; });
  }
  void done_looking() {
    {
      std::lock_guard<std::mutex> hold(lock);
      ++lookers_done;
    }
    looked.notify_all();
  }
};
FillGate gate;

}  // namespace

extern "C" int __wrap_krvn_cipher_capable_aes_cbc_hmac_sha1(void) {
  if (gate.armed.exchange(false)) {
    gate.reached = true;
    gate.hold();
  }
  return __real_krvn_cipher_capable_aes_cbc_hmac_sha1();
}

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
  gate.lookers = kTasks - 1;
  gate.armed = true;
  qtest::run_tasks_at_once(
      kTasks,
      [&](int t) {
        seen[t] = start_and_look(last);
        gate.done_looking();
      },
      base);
  gate.armed = false;
  // The fill ran in this test's opener and passed the held row.
  EXPECT_TRUE(gate.reached);
  for (int t = 0; t < kTasks; ++t) {
    EXPECT_TRUE(seen[t].fetched) << "task " << t << " fetching " << last;
    EXPECT_EQ(seen[t].rows, kOfferedRows) << "task " << t;
  }
}

}  // namespace
