// The information texts of the build. The processor and seed-source texts
// are made once per opener, on the first call.
#include <cstdio>
#include <cstring>

#include "include/internal/cpuid.h"
#include "include/internal/install_dirs.h"
#include "runtime/runtime.h"
#include "include/korvane/crypto.h"
#include "include/korvane/init.h"

namespace {

// Answers queries about the build with directory paths, fixed separators and two texts formatted
// at run time. KORVANE_info runs the formatting through a run-once flag before it reads the shared
// buffers. The strings it returns from them point into that storage and are not the caller's to
// free.
constexpr char kCpuPrefix[] = "CPUINFO: ";

struct info_texts {
  char cpu_line[128];
  char seed_sources[512];
};

}  // namespace

KRVN_GLOBAL(static, info_texts, info, {});
KRVN_GLOBAL(static, CRYPTO_ONCE, info_once, CRYPTO_ONCE_STATIC_INIT);

namespace {

void add_seed_source(char *buf, size_t size, const char *source) {
  // The buffer must already hold a terminated string, which is why init_info_texts empties it
  // first. A source that does not fit is cut short.
  size_t used = std::strlen(buf);
  std::snprintf(buf + used, size - used, "%s%s", used != 0 ? " " : "", source);
}

void init_info_texts() {
  info_texts &t = KRVN_G(info);
  std::snprintf(t.cpu_line, sizeof t.cpu_line, "%sKORVANE_ppccap=0x%x", kCpuPrefix,
                static_cast<unsigned>(KRVN_G(KORVANE_ppccap)));
  t.seed_sources[0] = '\0';
  add_seed_source(t.seed_sources, sizeof t.seed_sources, "os-specific");
}

}  // namespace

extern "C" const char *KORVANE_info(int type) {
  // Without the texts the two types they serve answer null.
  CRYPTO_THREAD_run_once(&KRVN_G(info_once), init_info_texts);
  const info_texts &t = KRVN_G(info);
  switch (type) {
    case KORVANE_INFO_CONFIG_DIR: return krvn_get_korvanedir();
    case KORVANE_INFO_ENGINES_DIR: return krvn_get_enginesdir();
    case KORVANE_INFO_MODULES_DIR: return krvn_get_modulesdir();
    case KORVANE_INFO_DSO_EXTENSION: return ".so";
    case KORVANE_INFO_DIR_FILENAME_SEPARATOR: return "/";
    case KORVANE_INFO_LIST_SEPARATOR: return ";";
    case KORVANE_INFO_SEED_SOURCE: return t.seed_sources[0] != '\0' ? t.seed_sources : nullptr;
    case KORVANE_INFO_CPU_SETTINGS:
      // The answer starts after the prefix; sizeof counts its terminator, hence the minus one.
      if (std::strlen(t.cpu_line) > sizeof kCpuPrefix - 1) return t.cpu_line + sizeof kCpuPrefix - 1;
      return nullptr;
    case KORVANE_INFO_WINDOWS_CONTEXT: return krvn_get_wininstallcontext();
    default: return nullptr;
  }
}
