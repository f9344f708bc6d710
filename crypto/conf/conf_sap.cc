// Configuration at initialisation: the default file (or the caller's
// settings) loaded once per opener, and loading into a library context.
#include <cstdlib>
#include <cstring>

#include "include/internal/conf.h"
#include "include/korvane/init.h"
#include "include/korvane/lib_ctx.h"
#include "runtime/runtime.h"

KRVN_GLOBAL(static, int, krvn_config_inited, 0);

extern "C" {

int krvn_config_int(const KORVANE_INIT_SETTINGS *settings) {
  if (KRVN_G(krvn_config_inited) != 0) return 1;
  const int ret = settings != nullptr
                      ? CONF_modules_load_file_ex(KRVN_LIB_CTX_get0_global_default(), settings->filename,
                                                  settings->appname, settings->flags)
                      : CONF_modules_load_file_ex(KRVN_LIB_CTX_get0_global_default(), nullptr, nullptr,
                                                  kConfDefaultFlags);
  KRVN_G(krvn_config_inited) = 1;
  return ret;
}

void krvn_no_config_int(void) { KRVN_G(krvn_config_inited) = 1; }

void KORVANE_config(const char *appname) {
  KORVANE_INIT_SETTINGS settings = {nullptr, nullptr, kConfDefaultFlags};
  if (appname != nullptr) {
    // The settings record is the C library's, as KORVANE_INIT_new makes it.
    const size_t n = std::strlen(appname) + 1;
    settings.appname = static_cast<char *>(std::malloc(n));
    if (settings.appname != nullptr) std::memcpy(settings.appname, appname, n);
  }
  KORVANE_init_crypto(KORVANE_INIT_LOAD_CONFIG, &settings);
  std::free(settings.appname);
}

int KRVN_LIB_CTX_load_config(KRVN_LIB_CTX *ctx, const char *config_file) {
  return CONF_modules_load_file_ex(ctx, config_file, nullptr, 0) > 0 ? 1 : 0;
}

}  // extern "C"
