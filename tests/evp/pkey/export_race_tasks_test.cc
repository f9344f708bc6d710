// Two tasks exporting one key into the same foreign key manager at once:
// both are inside the provider before either caches (the mock's import
// gate), so one loses the insertion and must free its copy.
#include <gtest/gtest.h>

#include <latch>
#include <thread>

#include "include/internal/evp_pkey.h"
#include "include/korvane/evp.h"
#include "include/korvane/init.h"
#include "runtime/per_opener.h"
#include "mock_keymgmt_support.h"

namespace {

TEST(ExportRace, TwoTasksEndWithOneCacheElement) {
  mock::load();
  EVP_KEYMGMT *b = mock::fetch("MOCK-KEY", "mockprov-b");
  ASSERT_NE(b, nullptr);
  for (const bool legacy : {false, true}) {
    SCOPED_TRACE(legacy ? "legacy key" : "provider key");
    EVP_PKEY *pk = nullptr;
    EVP_KEYMGMT *target = b;
    if (legacy) {
      pk = EVP_PKEY_new();
      ASSERT_EQ(EVP_PKEY_assign(pk, EVP_PKEY_HMAC, mock::new_legacy_hmac(3)), 1);
      target = mock::fetch("HMAC", "mockprov-b");
    } else {
      pk = mock::make_key("MOCK-KEY", "mockprov-a", 3);
    }
    ASSERT_NE(pk, nullptr);
    ASSERT_NE(target, nullptr);
    const int live = mock::counters.live;
    std::latch gate(2);
    mock::import_gate = &gate;
    const uintptr_t base = krvn::data::implicit_base();
    void *got[2] = {};
    std::thread tasks[2];
    for (int t = 0; t < 2; ++t)
      tasks[t] = std::thread([&, t] {
        krvn::data::Scope scope(base);
        EVP_KEYMGMT *slot = target;
        got[t] = legacy ? evp_pkey_export_to_provider(pk, nullptr, &slot, nullptr)
                        : evp_keymgmt_util_export_to_provider(pk, target, KRVN_KEYMGMT_SELECT_ALL);
        KORVANE_thread_stop();
      });
    for (std::thread &t : tasks) t.join();
    mock::import_gate = nullptr;
    ASSERT_NE(got[0], nullptr);
    EXPECT_EQ(got[0], got[1]);
    EXPECT_EQ(sk_KRVN_PKEY_EXPORT_num(pk->operation_cache), 1);
    EXPECT_EQ(mock::counters.live, live + 1);  // the loser's copy is gone
    EVP_PKEY_free(pk);
    if (target != b) EVP_KEYMGMT_free(target);
  }
  EVP_KEYMGMT_free(b);
}

}  // namespace
