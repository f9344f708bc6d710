#include <gtest/gtest.h>

#include "runtime/library_base.h"
#include "include/internal/cpuid.h"
#include "runtime/per_opener.h"
#include "tests/support/machine_cpu.h"

namespace {

// The stand-in reports a 7450-type processor whose vector unit is the
// running machine's: AltiVec under qemu-ppc -cpu 7450, none on a G3 and on
// the host (or with QUORIX_VECTOR_UNIT=none).
TEST(CapabilityWord, TakesTheVectorUnitFromTheMachine) {
  krvn::data::implicit_base();
  krvn_cpuid_setup();
  EXPECT_EQ(KRVN_G(KORVANE_ppccap), qtest::machine_has_altivec() ? 0xBu : 0x9u);
}

}  // namespace
