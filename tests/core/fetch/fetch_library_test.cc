// The global query through the library file: each opener's default context
// is its own, so what one program sets another does not see.
#include <gtest/gtest.h>

#include "include/korvane/types.h"
#include "include/quorix/slots.h"
#include "tests/support/library_fixture.h"

namespace {

using namespace qtest;

using SetFn = int (*)(Interface *, KRVN_LIB_CTX *, const char *);
using EnableFn = int (*)(Interface *, KRVN_LIB_CTX *, int);
using IsEnabledFn = int (*)(Interface *, KRVN_LIB_CTX *);

// The null context stands for the default context of the opener that main belongs to.
int fips_enabled(Interface *main) {
  return QUORIX_SLOT(main, QUORIX_SLOT_EVP_default_properties_is_fips_enabled, IsEnabledFn)(main, nullptr);
}

TEST_F(LibraryTest, EachOpenerHasItsOwnGlobalQuery) {
  // One library is opened and closed before the count is taken, so objects that outlive a first
  // opening belong to the baseline and are not counted as leaks at the end.
  Library *warm = open();
  ASSERT_NE(warm, nullptr);
  close(warm);
  const long before = qx_exec_live_objects();
  Library *lib[2];
  Interface *m[2];
  for (int i = 0; i < 2; ++i) {
    ASSERT_NE(lib[i] = open(), nullptr);
    m[i] = main_of(lib[i]);
  }
  EXPECT_EQ(QUORIX_SLOT(m[0], QUORIX_SLOT_EVP_default_properties_enable_fips, EnableFn)(m[0], nullptr, 1), 1);
  EXPECT_EQ(fips_enabled(m[0]), 1);
  EXPECT_EQ(fips_enabled(m[1]), 0);
  // The two openers now swap states: m[1] gets fips through a plain query while a null query
  // clears it for m[0]. A shared context would give both the same answer.
  EXPECT_EQ(QUORIX_SLOT(m[1], QUORIX_SLOT_EVP_set_default_properties, SetFn)(m[1], nullptr, "fips=yes"), 1);
  EXPECT_EQ(QUORIX_SLOT(m[0], QUORIX_SLOT_EVP_set_default_properties, SetFn)(m[0], nullptr, nullptr), 1);
  EXPECT_EQ(fips_enabled(m[0]), 0);
  EXPECT_EQ(fips_enabled(m[1]), 1);
  for (Library *l : lib) close(l);
  EXPECT_EQ(qx_exec_live_objects(), before);
}

}  // namespace
