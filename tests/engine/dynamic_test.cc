// The dynamic engine's commands and its loads, which the shared-object
// layer of this system always refuses; look-up of an unknown engine ends
// there too.
#include <algorithm>

#include "include/korvane/dsoerr.h"
#include "engine_fixture.h"

namespace {

using namespace etest;

struct Dynamic : Engines {
  ENGINE *dyn = nullptr;
  void SetUp() override {
    Engines::SetUp();
    engine_load_dynamic_int();
    dyn = ENGINE_by_id("dynamic");
    ASSERT_NE(dyn, nullptr);
    ASSERT_TRUE(queued().empty());
  }
  void TearDown() override {
    ENGINE_free(dyn);
    Engines::TearDown();
  }
  int cmd(const char *name, const char *arg) { return ENGINE_ctrl_cmd_string(dyn, name, arg, 0); }
};

TEST_F(Dynamic, LoadsOnceAndHandsOutCopies) {
  engine_load_dynamic_int();
  EXPECT_TRUE(queued().empty());
  ENGINE *listed = ENGINE_get_first();
  ASSERT_NE(listed, nullptr);
  EXPECT_NE(listed, dyn);
  EXPECT_STREQ(ENGINE_get_name(dyn), "Dynamic engine loading support");
  EXPECT_EQ(ENGINE_get_next(listed), nullptr);
  EXPECT_EQ(ENGINE_init(dyn), 0);
}

TEST_F(Dynamic, SettingsAreChecked) {
  EXPECT_EQ(cmd("SO_PATH", ""), 0);
  EXPECT_EQ(cmd("SO_PATH", "x.so"), 1);
  EXPECT_EQ(cmd("ID", "other"), 1);
  EXPECT_EQ(cmd("NO_VCHECK", "1"), 1);
  for (const char *ok : {"0", "1", "2"}) {
    EXPECT_EQ(cmd("LIST_ADD", ok), 1);
    EXPECT_EQ(cmd("DIR_LOAD", ok), 1);
  }
  EXPECT_TRUE(queued().empty());
  for (const char *bad : {"3", "-1"}) {
    EXPECT_EQ(cmd("LIST_ADD", bad), 0);
    EXPECT_EQ(cmd("DIR_LOAD", bad), 0);
  }
  EXPECT_EQ(ENGINE_ctrl(dyn, 205, 0, const_cast<char *>(""), nullptr), 0);
  EXPECT_EQ(ENGINE_ctrl(dyn, 207, 0, nullptr, nullptr), 0);
  EXPECT_EQ(queued(), (std::vector<Rec>{eng(ENGINE_R_INVALID_ARGUMENT), eng(ENGINE_R_INVALID_ARGUMENT),
                                        eng(ENGINE_R_INVALID_ARGUMENT), eng(ENGINE_R_INVALID_ARGUMENT),
                                        eng(ENGINE_R_INVALID_ARGUMENT), eng(ENGINE_R_CTRL_COMMAND_NOT_IMPLEMENTED)}));
}

TEST_F(Dynamic, FailedLoadLeavesCommandsWorking) {
  struct Case {
    bool dirs_only;
  };
  for (const Case &c : {Case{false}, Case{true}}) {
    ASSERT_EQ(cmd("SO_PATH", "Quorix:engines/none.so"), 1);
    if (c.dirs_only) {
      ASSERT_EQ(cmd("DIR_ADD", "Quorix:engines"), 1);
      ASSERT_EQ(cmd("DIR_LOAD", "2"), 1);
    }
    EXPECT_EQ(cmd("LOAD", nullptr), 0);
    std::vector<Rec> expect;
    // Searching the folders stops at the first name no merge gives.
    if (!c.dirs_only) expect.push_back({ERR_LIB_DSO, DSO_R_FUNCTIONALITY_NOT_SUPPORTED, ""});
    expect.push_back(eng(ENGINE_R_DSO_NOT_FOUND));
    EXPECT_EQ(queued(), expect) << c.dirs_only;
    EXPECT_EQ(cmd("LIST_ADD", "1"), 1);
    EXPECT_TRUE(queued().empty());
  }
}

TEST_F(Dynamic, LoadWithNothingNamedIsRefusedAndForgotten) {
  EXPECT_EQ(cmd("LOAD", nullptr), 0);
  EXPECT_EQ(queued(), (std::vector<Rec>{eng(ENGINE_R_INVALID_ARGUMENT)}));
  EXPECT_EQ(cmd("ID", "thing"), 1);
  EXPECT_TRUE(queued().empty());
}

TEST_F(Dynamic, UnknownIdEndsAfterTheDynamicLoadFailed) {
  EXPECT_EQ(ENGINE_by_id("no-such"), nullptr);
  const std::vector<Rec> q = queued();
  ASSERT_FALSE(q.empty());
  EXPECT_EQ(q.back(), eng(ENGINE_R_NO_SUCH_ENGINE, "id=no-such"));
  EXPECT_NE(std::find(q.begin(), q.end(), eng(ENGINE_R_DSO_NOT_FOUND)), q.end());
  // The copy that tried is gone; the listed engine is untouched.
  ENGINE *listed = ENGINE_get_first();
  EXPECT_EQ(listed->struct_ref, 2);
  EXPECT_EQ(ENGINE_get_next(listed), nullptr);
}

}  // namespace
