// The registry of the application's loaders: the scheme syntax, the
// completeness rule, case-sensitive look-ups and the walk over it.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "include/internal/store.h"
#include "include/korvane/err.h"
#include "include/korvane/krvn_storeerr.h"
#include "include/korvane/store.h"
#include "tests/store/loaders/recording_loader.h"
#include "tests/support/err_records.h"

namespace {

// Exercises the application's loader registry: what it accepts, how it finds a loader by scheme
// and what a walk over it visits. Loaders go in through Registered::add and leave when their
// RecordingLoader is destroyed, so the tests do not see each other's entries. Refusals are checked
// by return value and by the single error they leave.
TEST(StoreRegistry, SchemeSyntax) {
  struct Case {
    const char *scheme;
    bool valid;
  };
  // A digit is accepted inside a scheme, as in "my-scheme+1.0", but not as its first character.
  // Underscores and spaces are refused.
  const Case cases[] = {{"my-scheme+1.0", true}, {"x", true}, {"1scheme", false}, {"my_scheme", false},
                        {"sch eme", false}};
  for (const Case &c : cases) {
    qtest::Registered reg;
    // Creating a loader with a bad scheme works; the syntax is checked only when it is registered.
    qtest::RecordingLoader l(c.scheme);
    EXPECT_EQ(reg.add(l), c.valid) << c.scheme;
    if (c.valid) {
      EXPECT_EQ(ERR_peek_error(), 0u);
    } else {
      EXPECT_EQ(qtest::one_error(),
                (qtest::OneError{ERR_LIB_KRVN_STORE, KRVN_STORE_R_INVALID_SCHEME, std::string("scheme=") + c.scheme}));
    }
  }
}

TEST(StoreRegistry, RefusesIncompleteLoadersAndNullScheme) {
  qtest::Registered reg;
  qtest::RecordingLoader no_error("noerror", false);
  EXPECT_FALSE(reg.add(no_error));
  EXPECT_EQ(qtest::one_error(), (qtest::OneError{ERR_LIB_KRVN_STORE, KRVN_STORE_R_LOADER_INCOMPLETE, ""}));
  // A null scheme, by contrast, is refused when the loader is created.
  EXPECT_EQ(KRVN_STORE_LOADER_new(nullptr, nullptr), nullptr);
  EXPECT_EQ(qtest::one_error(), (qtest::OneError{ERR_LIB_KRVN_STORE, KRVN_STORE_R_INVALID_SCHEME, ""}));
}

TEST(StoreRegistry, LookupsAreCaseSensitive) {
  qtest::Registered reg;
  qtest::RecordingLoader l("file");
  ASSERT_TRUE(reg.add(l));
  // The look-up returns the very loader that was registered, not a copy.
  EXPECT_EQ(krvn_store_get0_loader_int("file"), l.loader);
  EXPECT_EQ(krvn_store_get0_loader_int("File"), nullptr);
  EXPECT_EQ(qtest::one_error(),
            (qtest::OneError{ERR_LIB_KRVN_STORE, KRVN_STORE_R_UNREGISTERED_SCHEME, "scheme=File"}));
  // The failed call leaves "file" registered, so the destructor of l can still take it out.
  EXPECT_EQ(KRVN_STORE_unregister_loader("File"), nullptr);
  EXPECT_EQ(qtest::one_error(),
            (qtest::OneError{ERR_LIB_KRVN_STORE, KRVN_STORE_R_UNREGISTERED_SCHEME, "scheme=File"}));
}

TEST(StoreRegistry, WalkSeesEveryRegisteredLoader) {
  qtest::Registered reg;
  qtest::RecordingLoader a("alpha"), b("beta");
  ASSERT_TRUE(reg.add(a));
  ASSERT_TRUE(reg.add(b));
  // A set makes the comparison independent of the order in which the loaders are visited.
  std::set<std::string> seen;
  EXPECT_EQ(KRVN_STORE_do_all_loaders(
                [](const KRVN_STORE_LOADER *l, void *arg) {
                  static_cast<std::set<std::string> *>(arg)->insert(KRVN_STORE_LOADER_get0_scheme(l));
                },
                &seen),
            1);
  EXPECT_EQ(seen, (std::set<std::string>{"alpha", "beta"}));
  // An unregistered loader is the caller's again, and gone from the walk.
  EXPECT_EQ(KRVN_STORE_unregister_loader("beta"), b.loader);
  // Without this the destructor of b would try to unregister "beta" a second time, which fails
  // with an unregistered scheme error.
  b.registered = false;
  // The names from the first walk must go, or "beta" would still seem to be registered.
  seen.clear();
  KRVN_STORE_do_all_loaders(
      [](const KRVN_STORE_LOADER *l, void *arg) {
        static_cast<std::set<std::string> *>(arg)->insert(KRVN_STORE_LOADER_get0_scheme(l));
      },
      &seen);
  EXPECT_EQ(seen, (std::set<std::string>{"alpha"}));
}

}  // namespace
