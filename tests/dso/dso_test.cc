/*
 * Exercises shared-library objects in a toolkit that has no loader behind them: names, flags and
 * reference counts work, while loading, binding and address lookups fail with a recorded reason.
 * Most checks make a call and then compare queued(), which empties the error queue, so a
 * comparison covers the calls made since the previous one. Moving or adding a call between two
 * comparisons therefore changes what the second must expect. Objects come from DSO_new and are
 * released with DSO_free before their test ends.
 */
#include "include/korvane/dso.h"

#include <gtest/gtest.h>

#include <string>

#include "include/korvane/crypto.h"
#include "include/korvane/dsoerr.h"
#include "include/korvane/err.h"
#include "tests/support/err_records.h"

namespace {

// Starts with an empty queue, because queued() compares everything on it, including errors left by
// earlier code.
struct Dso : ::testing::Test {
  void SetUp() override { ERR_clear_error(); }
};

// The reasons left on the queue, oldest first, each with the call it names.
std::vector<std::pair<int, std::string>> queued() {
  std::vector<std::pair<int, std::string>> out;
  for (const auto &e : qtest::drain_errors()) {
    // Holds for the null-argument errors too: they are filed under the DSO library, with a common
    // reason code.
    EXPECT_EQ(ERR_GET_LIB(e.code), ERR_LIB_DSO);
    EXPECT_EQ(e.file, "crypto/dso/dso_lib");
    out.emplace_back(ERR_GET_REASON(e.code), e.func);
  }
  return out;
}

using Queue = std::vector<std::pair<int, std::string>>;

// Takes ownership of s and frees it after copying. Null becomes "<null>", so a missing result can
// be compared like any other string.
std::string take(char *s) {
  std::string out = s != nullptr ? s : "<null>";
  KRVN_free(s);
  return out;
}

TEST_F(Dso, EveryLoadEndsAtTheMissingLoader) {
  // A null object is not what gets refused: the error is the missing loader, the same as for a
  // real object with a name.
  EXPECT_EQ(DSO_load(nullptr, "libfoo", nullptr, 0), nullptr);
  EXPECT_EQ(queued(), (Queue{{DSO_R_FUNCTIONALITY_NOT_SUPPORTED, "DSO_load"}}));

  DSO *dso = DSO_new();
  ASSERT_NE(dso, nullptr);
  // No name is passed and none is stored yet, so the call stops before it gets as far as the
  // loader.
  EXPECT_EQ(DSO_load(dso, nullptr, nullptr, 0), nullptr);
  EXPECT_EQ(queued(), (Queue{{DSO_R_NO_FILENAME, "DSO_load"}}));
  EXPECT_EQ(DSO_load(dso, "first", nullptr, 0), nullptr);
  EXPECT_EQ(queued(), (Queue{{DSO_R_FUNCTIONALITY_NOT_SUPPORTED, "DSO_load"}}));
  // The failed load kept its name: the object counts as loaded.
  EXPECT_STREQ(DSO_get_filename(dso), "first");
  // The stored name alone makes this fail, and the refusal must leave "first" in place.
  EXPECT_EQ(DSO_load(dso, "second", nullptr, 0), nullptr);
  EXPECT_EQ(queued(), (Queue{{DSO_R_DSO_ALREADY_LOADED, "DSO_load"}}));
  EXPECT_STREQ(DSO_get_filename(dso), "first");
  // Nothing was actually loaded, so the name can still be replaced.
  EXPECT_EQ(DSO_set_filename(dso, "third"), 1);
  EXPECT_STREQ(DSO_get_filename(dso), "third");
  EXPECT_EQ(DSO_free(dso), 1);
}

TEST_F(Dso, FlagsThroughControl) {
  DSO *dso = DSO_new();
  ASSERT_NE(dso, nullptr);
  EXPECT_EQ(DSO_ctrl(dso, DSO_CTRL_GET_FLAGS, 0, nullptr), 0);
  EXPECT_EQ(DSO_ctrl(dso, DSO_CTRL_SET_FLAGS, DSO_FLAG_NAME_TRANSLATION_EXT_ONLY, nullptr), 0);
  EXPECT_EQ(DSO_ctrl(dso, DSO_CTRL_OR_FLAGS, DSO_FLAG_NO_UNLOAD_ON_FREE, nullptr), 0);
  // SET replaces the flags and OR adds to them, so both bits show in 0x06. Setting and adding
  // answer 0 on success, which leaves -1 to mark an error.
  EXPECT_EQ(DSO_ctrl(dso, DSO_CTRL_GET_FLAGS, 0, nullptr), 0x06);
  EXPECT_EQ(queued(), Queue{});
  EXPECT_EQ(DSO_ctrl(dso, 4, 0, nullptr), -1);
  EXPECT_EQ(queued(), (Queue{{DSO_R_FUNCTIONALITY_NOT_SUPPORTED, "DSO_ctrl"}}));
  DSO_free(dso);
}

TEST_F(Dso, NamesAreCopiedWithoutTranslation) {
  DSO *dso = DSO_new();
  ASSERT_NE(dso, nullptr);
  EXPECT_EQ(take(DSO_convert_filename(dso, nullptr)), "<null>");
  EXPECT_EQ(queued(), (Queue{{DSO_R_NO_FILENAME, "DSO_convert_filename"}}));
  EXPECT_EQ(take(DSO_convert_filename(dso, "legacy")), "legacy");
  ASSERT_EQ(DSO_set_filename(dso, "own"), 1);
  // With a null name the object's own name is used; the same call failed above, before one was
  // set.
  EXPECT_EQ(take(DSO_convert_filename(dso, nullptr)), "own");
  // No method has a merger, so nothing merges, and that is no error.
  EXPECT_EQ(take(DSO_merge(dso, "name", "Quorix:modules")), "<null>");
  DSO_ctrl(dso, DSO_CTRL_OR_FLAGS, DSO_FLAG_NO_NAME_TRANSLATION, nullptr);
  // Nothing translates names here, so forbidding translation gives the same copy as before.
  EXPECT_EQ(take(DSO_convert_filename(dso, "legacy")), "legacy");
  EXPECT_EQ(take(DSO_merge(dso, "name", nullptr)), "<null>");
  EXPECT_EQ(queued(), Queue{});
  DSO_free(dso);
}

TEST_F(Dso, ReferencesKeepTheObject) {
  DSO *dso = DSO_new();
  ASSERT_NE(dso, nullptr);
  EXPECT_EQ(DSO_up_ref(dso), 1);
  ASSERT_EQ(DSO_set_filename(dso, "shared"), 1);
  // Drops one of two references, so the object and its name remain. The second free releases it,
  // and dso must not be used after that.
  EXPECT_EQ(DSO_free(dso), 1);
  EXPECT_STREQ(DSO_get_filename(dso), "shared");  // still alive
  EXPECT_EQ(DSO_free(dso), 1);
  // Freeing null succeeds, whereas taking a reference on null fails.
  EXPECT_EQ(DSO_free(nullptr), 1);
}

TEST_F(Dso, NullArgumentsAndMissingOperations) {
  EXPECT_EQ(DSO_up_ref(nullptr), 0);
  EXPECT_EQ(DSO_ctrl(nullptr, DSO_CTRL_GET_FLAGS, 0, nullptr), -1);
  EXPECT_EQ(DSO_get_filename(nullptr), nullptr);
  EXPECT_EQ(DSO_set_filename(nullptr, "x"), 0);
  EXPECT_EQ(DSO_merge(nullptr, "a", "b"), nullptr);
  EXPECT_EQ(DSO_convert_filename(nullptr, "x"), nullptr);
  EXPECT_EQ(DSO_bind_func(nullptr, "f"), nullptr);
  // The shared reason constant may carry flag bits beside the reason, so it is masked the same way
  // queued() masks the recorded codes.
  for (const auto &[reason, func] : queued()) EXPECT_EQ(reason, ERR_GET_REASON(ERR_R_PASSED_NULL_PARAMETER)) << func;

  DSO *dso = DSO_new();
  ASSERT_NE(dso, nullptr);
  EXPECT_EQ(DSO_bind_func(dso, "KRVN_provider_init"), nullptr);
  EXPECT_EQ(DSO_global_lookup("KRVN_provider_init"), nullptr);
  char path[64];
  EXPECT_EQ(DSO_pathbyaddr(reinterpret_cast<void *>(&DSO_new), path, sizeof path), -1);
  EXPECT_EQ(DSO_dsobyaddr(reinterpret_cast<void *>(&DSO_new), 0), nullptr);
  // Four calls leave four errors, but the last bears the name DSO_pathbyaddr: DSO_dsobyaddr asks
  // it for the path first and adds no error of its own.
  EXPECT_EQ(queued(), (Queue{{DSO_R_FUNCTIONALITY_NOT_SUPPORTED, "DSO_bind_func"},
                             {DSO_R_FUNCTIONALITY_NOT_SUPPORTED, "DSO_global_lookup"},
                             {DSO_R_FUNCTIONALITY_NOT_SUPPORTED, "DSO_pathbyaddr"},
                             {DSO_R_FUNCTIONALITY_NOT_SUPPORTED, "DSO_pathbyaddr"}}));
  DSO_free(dso);
}

}  // namespace
