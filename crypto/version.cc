// Version numbers and the build texts.
#include <cstdint>
#include <cstdio>

#include "include/internal/cpuid.h"
#include "include/internal/install_dirs.h"
#include "runtime/runtime.h"
#include "include/korvane/version.h"

// The build passes its compiler and flags; a build that does not still
// names the compiler.
#ifndef KRVN_BUILD_CFLAGS
#define KRVN_BUILD_CFLAGS "gcc " __VERSION__
#endif

#define KRVN_CONFIG_DIR "Quorix:"
#define KRVN_ENGINES_DIR "Quorix:engines"
#define KRVN_MODULES_DIR "Quorix:modules"

namespace {

struct CpuLine {
  char text[128];
};
KRVN_GLOBAL(static, CpuLine, cpu_line, {});

// Formatted on every call: the capability word is set by the base stage of
// initialisation, which may run after an earlier call.
const char *cpu_info_text() {
  CpuLine &line = KRVN_G(cpu_line);
  std::snprintf(line.text, sizeof line.text, "CPUINFO: KORVANE_ppccap=0x%x",
                static_cast<unsigned>(KRVN_G(KORVANE_ppccap)));
  return line.text;
}

}  // namespace

extern "C" {

uint32_t Korvane_version_num(void) { return KORVANE_VERSION_NUMBER; }
unsigned int KORVANE_version_major(void) { return KORVANE_VERSION_MAJOR; }
unsigned int KORVANE_version_minor(void) { return KORVANE_VERSION_MINOR; }
unsigned int KORVANE_version_patch(void) { return KORVANE_VERSION_PATCH; }
const char *KORVANE_version_pre_release(void) { return ""; }
const char *KORVANE_version_build_metadata(void) { return ""; }

const char *Korvane_version(int type) {
  switch (type) {
    case KORVANE_VERSION:
      return KORVANE_VERSION_TEXT;
    case KORVANE_CFLAGS:
      return "compiler: " KRVN_BUILD_CFLAGS;
    case KORVANE_BUILT_ON:
      return "built on: Tue Feb 11 18:45:19 2025 UTC";
    case KORVANE_PLATFORM:
      return "platform: amiga-os4";
    case KORVANE_DIR:
      return "KORVANEDIR: \"" KRVN_CONFIG_DIR "\"";
    case KORVANE_ENGINES_DIR:
      return "ENGINESDIR: \"" KRVN_ENGINES_DIR "\"";
    case KORVANE_VERSION_STRING:
      return KORVANE_VERSION_STR;
    case KORVANE_FULL_VERSION_STRING:
      return KORVANE_FULL_VERSION_STR;
    case KORVANE_MODULES_DIR:
      return "MODULESDIR: \"" KRVN_MODULES_DIR "\"";
    case KORVANE_CPU_INFO:
      return cpu_info_text();
    case KORVANE_WINCTX:
      return "KRVN_WINCTX: Undefined";
    default:
      return "not available";
  }
}

const char *krvn_get_korvanedir(void) { return KRVN_CONFIG_DIR; }
const char *krvn_get_enginesdir(void) { return KRVN_ENGINES_DIR; }
const char *krvn_get_modulesdir(void) { return KRVN_MODULES_DIR; }
const char *krvn_get_wininstallcontext(void) { return "Undefined"; }

}  // extern "C"
