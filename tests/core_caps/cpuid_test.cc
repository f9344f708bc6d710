#include <gtest/gtest.h>

#include "runtime/library_base.h"
#include "include/internal/cpuid.h"
#include "runtime/per_opener.h"
#include "platform/exec/exec_control.h"

namespace {

struct CpuCase {
  ULONG model;
  ULONG vector_unit;
  UWORD version;
  UWORD revision;
  uint32_t caps;
};

class CapabilityWord : public ::testing::TestWithParam<CpuCase> {
 protected:
  void SetUp() override { krvn::data::implicit_base(); }  // brings up the implicit opener and exec
  void TearDown() override { qx_exec_set_version(54, 46); }
};

TEST_P(CapabilityWord, FollowsProcessorTypeVectorUnitAndExecVersion) {
  const CpuCase &c = GetParam();
  qx_exec_set_cpu(CPUFAMILY_74XX, c.model, c.vector_unit);
  qx_exec_set_version(c.version, c.revision);
  KRVN_G(KORVANE_ppccap) = 0xFFFFFFFFu;
  krvn_cpuid_setup();
  EXPECT_EQ(KRVN_G(KORVANE_ppccap), c.caps);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CapabilityWord,
    ::testing::Values(
        // Type 7 with AltiVec: the vector bit needs exec 51.12 or later.
        CpuCase{7, VECTORTYPE_ALTIVEC, 51, 12, 0xB}, CpuCase{7, VECTORTYPE_ALTIVEC, 51, 11, 0x9},
        CpuCase{7, VECTORTYPE_ALTIVEC, 52, 0, 0xB}, CpuCase{7, VECTORTYPE_ALTIVEC, 50, 99, 0x9},
        CpuCase{7, VECTORTYPE_NONE, 54, 46, 0x9},
        // Type 8 has no floating-point unit at all.
        CpuCase{8, VECTORTYPE_NONE, 54, 46, 0x0}, CpuCase{8, VECTORTYPE_ALTIVEC, 54, 46, 0x2},
        // Type 5 has 64-bit floating point like type 7.
        CpuCase{5, VECTORTYPE_NONE, 51, 11, 0x9}, CpuCase{5, VECTORTYPE_ALTIVEC, 51, 12, 0xB},
        // Any other type only has the floating-point unit.
        CpuCase{0, VECTORTYPE_NONE, 54, 46, 0x8}, CpuCase{6, VECTORTYPE_ALTIVEC, 52, 0, 0xA},
        CpuCase{9, VECTORTYPE_NONE, 54, 46, 0x8},
        // A vector-unit number other than AltiVec's is no AltiVec.
        CpuCase{7, 2, 54, 46, 0x9}));

TEST(CapabilityWord, IsPerOpenerAndZeroUntilSetUp) {
  krvn::data::implicit_base();
  uintptr_t fresh = krvn::data::new_copy();
  ASSERT_NE(fresh, 0u);
  {
    krvn::data::Scope s(fresh);
    EXPECT_EQ(KRVN_G(KORVANE_ppccap), 0u);
    qx_exec_set_cpu(CPUFAMILY_74XX, 7, VECTORTYPE_ALTIVEC);
    krvn_cpuid_setup();
    EXPECT_EQ(KRVN_G(KORVANE_ppccap), 0xBu);
  }
  krvn::data::free_copy(fresh);
}

TEST(PlatformEntries, HaveNothingToReport) {
  EXPECT_EQ(KORVANE_rdtsc(), 0u);
  EXPECT_EQ(KORVANE_issetugid(), 0);
}

}  // namespace
