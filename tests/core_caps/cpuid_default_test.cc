#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "frame/frame_base.h"
#include "include/internal/cpuid.h"
#include "include/internal/per_opener.h"

namespace {

// The stand-in reports a 7450-type processor; it has AltiVec only on the
// PowerPC build and only unless QUORIX_VECTOR_UNIT=none.
TEST(CapabilityWord, TakesTheVectorUnitFromTheMachine) {
  krvn::data::implicit_base();
  krvn_cpuid_setup();
  bool altivec = false;
#if defined(__powerpc__) || defined(__ppc__)
  const char *v = std::getenv("QUORIX_VECTOR_UNIT");
  altivec = v == nullptr || std::strcmp(v, "none") != 0;
#endif
  EXPECT_EQ(KRVN_G(KORVANE_ppccap), altivec ? 0xBu : 0x9u);
}

}  // namespace
