#include <gtest/gtest.h>

#include <string>

#include "frame/task_entries.h"
#include "runtime/library_base.h"
#include "include/internal/cpuid.h"
#if defined(__x86_64__)
#include "include/internal/x86_64/x86_path.h"
#endif
#include "runtime/cpu.h"
#if defined(__x86_64__)
#include "runtime/x86_64/host_cpu.h"
#endif
#include "runtime/shared_state.h"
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

#if defined(__x86_64__)
// The host's word is the processor's own, and the IFMA ladder loop's
// opt-in comes from the environment alone: never there by default.
TEST(X86CapabilityWord, FollowsTheHostAndTheIfmaOptIn) {
  krvn::data::implicit_base();
  // The environment answers registered tasks only.
  ASSERT_EQ(frame_task_init(nullptr, nullptr), 0);
  rt_host_cpu_info host;
  rt_host_cpu_query(&host);
  const uint32_t machine = (host.mulx_adx != 0 ? KRVN_X86_ADX : 0u) | (host.avx512_ifma != 0 ? KRVN_X86_IFMA : 0u);
  for (const char *value : {static_cast<const char *>(nullptr), "off", "on", "ON", "on "}) {
    SCOPED_TRACE(value != nullptr ? value : "(unset)");
    if (value != nullptr)
      ASSERT_NE(IDOS->SetVar(IDOS, "QUORIX_X86_IFMA", value, -1, GVF_LOCAL_ONLY), DOSFALSE);
    else
      IDOS->DeleteVar(IDOS, "QUORIX_X86_IFMA", GVF_LOCAL_ONLY);
    krvn_cpuid_setup();
    const bool asked = value != nullptr && std::string(value) == "on";
    EXPECT_EQ(KRVN_G(KORVANE_x86cap), machine | (asked ? KRVN_X86_IFMA_LOOP : 0u));
    EXPECT_EQ(krvn_x86_current_path(), krvn_x86_path_for(KRVN_G(KORVANE_x86cap)));
  }
  IDOS->DeleteVar(IDOS, "QUORIX_X86_IFMA", GVF_LOCAL_ONLY);
  krvn_cpuid_setup();
  EXPECT_EQ(KRVN_G(KORVANE_x86cap), machine);
  frame_task_cleanup(nullptr);
}

// The record: none without mulx, the ladder loop only with both the IFMA
// bit and its opt-in; setting a word sets its record with it.
TEST(X86PathRecord, FollowsTheWord) {
  krvn::data::implicit_base();
  const uint32_t saved = KRVN_G(KORVANE_x86cap);
  constexpr uint32_t kAll = KRVN_X86_ADX | KRVN_X86_IFMA | KRVN_X86_IFMA_LOOP;
  for (uint32_t caps = 0; caps <= kAll; ++caps) {
    SCOPED_TRACE(caps);
    const krvn_x86_path *p = krvn_x86_path_for(caps);
    ASSERT_EQ(p != nullptr, (caps & KRVN_X86_ADX) != 0);
    krvn_cpuid_set_x86(caps);
    EXPECT_EQ(KRVN_G(KORVANE_x86cap), caps);
    EXPECT_EQ(krvn_x86_current_path(), p);
    if (p == nullptr) continue;
    EXPECT_NE(p->reduce, nullptr);
    EXPECT_NE(p->mont_sqr32, nullptr);
    const bool loop = caps == kAll;
    EXPECT_EQ(p->ladder_p256 != nullptr, loop);
    EXPECT_EQ(p->ladder_p384 != nullptr, loop);
  }
  krvn_cpuid_set_x86(saved);
}
#endif

TEST(PlatformEntries, HaveNothingToReport) {
  EXPECT_EQ(KORVANE_rdtsc(), 0u);
  EXPECT_EQ(KORVANE_issetugid(), 0);
}

}  // namespace
