// Linked into test programs whose tests draw random bytes: the main task is
// registered for the whole run, as a program's would be.
#include <gtest/gtest.h>

#include <optional>

#include "tests/support/registered_task.h"

namespace {

class MainTask : public ::testing::Environment {
 public:
  void SetUp() override { task_.emplace(); }
  void TearDown() override { task_.reset(); }

 private:
  std::optional<qtest::RegisteredTask> task_;
};

[[maybe_unused]] ::testing::Environment *const kMainTask = ::testing::AddGlobalTestEnvironment(new MainTask);

}  // namespace
