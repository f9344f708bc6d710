/*
 * Pins the version numbers, the texts Korvane_version returns for each type, and the installation
 * directories. Most expectations are literals, so a new release or another directory means editing
 * them here. The compiler text is checked by shape alone, and the CPU line by writing the
 * capability word it is made from and restoring that word afterwards.
 */
#include <gtest/gtest.h>

#include <string>

#include "include/internal/cpuid.h"
#include "include/internal/install_dirs.h"
#include "include/korvane/version.h"

namespace {

TEST(Version, NumbersAndPackedNumber) {
  // Major sits at bit 28, minor at bit 20 and patch at bit 4: 3 << 28 is 805306368, 4 << 20 is
  // 4194304 and 1 << 4 is 16, together 809500688.
  EXPECT_EQ(Korvane_version_num(), 0x30400010u);
  EXPECT_EQ(Korvane_version_num(), 809500688u);
  EXPECT_EQ(KORVANE_version_major(), 3u);
  EXPECT_EQ(KORVANE_version_minor(), 4u);
  EXPECT_EQ(KORVANE_version_patch(), 1u);
  // The packed number carries the same three parts.
  EXPECT_EQ(Korvane_version_num() >> 28, KORVANE_version_major());
  // The shift leaves 0x304; the mask drops the major number and keeps 4.
  EXPECT_EQ((Korvane_version_num() >> 20) & 0xFF, KORVANE_version_minor());
  EXPECT_EQ((Korvane_version_num() >> 4) & 0xFF, KORVANE_version_patch());
  EXPECT_STREQ(KORVANE_version_pre_release(), "");
  EXPECT_STREQ(KORVANE_version_build_metadata(), "");
}

TEST(Version, FixedTextsByType) {
  struct {
    int type;
    const char *text;
  } cases[] = {
      {KORVANE_VERSION, "Korvane 3.4.1 11 Feb 2025"},
      {KORVANE_BUILT_ON, "built on: Tue Feb 11 18:45:19 2025 UTC"},
      {KORVANE_PLATFORM, "platform: amiga-os4"},
      {KORVANE_DIR, "KORVANEDIR: \"Quorix:\""},
      {KORVANE_ENGINES_DIR, "ENGINESDIR: \"Quorix:engines\""},
      {KORVANE_VERSION_STRING, "3.4.1"},
      {KORVANE_FULL_VERSION_STRING, "3.4.1"},
      {KORVANE_MODULES_DIR, "MODULESDIR: \"Quorix:modules\""},
      {KORVANE_WINCTX, "KRVN_WINCTX: Undefined"},
      {11, "not available"},
      {-1, "not available"},
      {1000, "not available"},
  };
  for (const auto &c : cases) EXPECT_STREQ(Korvane_version(c.type), c.text) << c.type;
  EXPECT_EQ(KORVANE_VERSION, 0);
  // With the last type at 10, the case 11 above is the first number past the table.
  EXPECT_EQ(KORVANE_WINCTX, 10);
}

TEST(Version, CompilerTextIsOneLineNamingTheCompiler) {
  std::string text = Korvane_version(KORVANE_CFLAGS);
  // rfind with position 0 can match at the start alone, so this is a prefix test.
  EXPECT_EQ(text.rfind("compiler: ", 0), 0u) << text;
  EXPECT_GT(text.size(), std::string("compiler: ").size());
  EXPECT_EQ(text.find('\n'), std::string::npos);
}

TEST(Version, CpuLineShowsTheCapabilityWord) {
  uint32_t saved = KRVN_G(KORVANE_ppccap);
  KRVN_G(KORVANE_ppccap) = 0xA;
  EXPECT_STREQ(Korvane_version(KORVANE_CPU_INFO), "CPUINFO: KORVANE_ppccap=0xa");
  KRVN_G(KORVANE_ppccap) = 0;
  // A second word gives a second text, so the line follows the current value. Zero keeps its
  // prefix, which printf's %#x would drop.
  EXPECT_STREQ(Korvane_version(KORVANE_CPU_INFO), "CPUINFO: KORVANE_ppccap=0x0");
  KRVN_G(KORVANE_ppccap) = saved;
}

TEST(Version, DirectoryGetters) {
  EXPECT_STREQ(krvn_get_korvanedir(), "Quorix:");
  EXPECT_STREQ(krvn_get_enginesdir(), "Quorix:engines");
  EXPECT_STREQ(krvn_get_modulesdir(), "Quorix:modules");
  EXPECT_STREQ(krvn_get_wininstallcontext(), "Undefined");
}

}  // namespace
