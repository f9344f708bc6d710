// The default provider stays loaded by hand for the whole program: some of
// its tests load providers by hand, which ends the default's activation on
// demand, and the tests run in any order.
#include <gtest/gtest.h>

#include "include/korvane/provider.h"

namespace {

class DefaultProvider : public ::testing::Environment {
 public:
  void SetUp() override { prov_ = KRVN_PROVIDER_load(nullptr, "default"); }
  void TearDown() override { KRVN_PROVIDER_unload(prov_); }

 private:
  KRVN_PROVIDER *prov_ = nullptr;
};

[[maybe_unused]] ::testing::Environment *const kDefaultProvider =
    ::testing::AddGlobalTestEnvironment(new DefaultProvider);

}  // namespace
