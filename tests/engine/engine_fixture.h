// Each test in an opener of its own, so the engine list starts empty, and
// the queue read back as (library, reason, data) records.
#ifndef QUORIX_TESTS_ENGINE_ENGINE_FIXTURE_H
#define QUORIX_TESTS_ENGINE_ENGINE_FIXTURE_H

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "crypto/engine/eng_local.h"
#include "include/korvane/engineerr.h"
#include "include/korvane/err.h"
#include "tests/support/err_records.h"
#include "tests/support/fresh_opener.h"

namespace etest {

using Rec = std::tuple<int, int, std::string>;

inline std::vector<Rec> queued() {
  std::vector<Rec> out;
  for (const auto &e : qtest::drain_errors()) out.emplace_back(ERR_GET_LIB(e.code), ERR_GET_REASON(e.code), e.data);
  return out;
}

inline Rec eng(int reason, std::string data = "") { return {ERR_LIB_ENGINE, reason, std::move(data)}; }

struct Engines : ::testing::Test {
  std::unique_ptr<qtest::FreshOpener> opener = std::make_unique<qtest::FreshOpener>();
  void SetUp() override { ERR_clear_error(); }
  // Library clean-up ends the random methods (which may keep an engine)
  // before the engine list lets go of its members.
  void TearDown() override { opener.reset(); }
};

// A bare record with an id and name, owned by the caller.
inline ENGINE *make_engine(const char *id, const char *name = "test engine") {
  ENGINE *e = ENGINE_new();
  EXPECT_NE(e, nullptr);
  EXPECT_EQ(ENGINE_set_id(e, id), 1);
  EXPECT_EQ(ENGINE_set_name(e, name), 1);
  return e;
}

}  // namespace etest

#endif
