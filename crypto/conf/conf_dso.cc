// Configuration modules from shared objects: a line naming no registered
// module loads the file its section's "path" (else its name) gives and
// registers what it exports. The shared-object layer of this system loads
// nothing, so such a line ends here as "error loading dso".
#include "crypto/conf/conf_local.h"
#include "include/internal/conf.h"
#include "include/korvane/dso.h"
#include "include/korvane/err.h"

namespace {

CONF_MODULE *module_load_dso(const CONF *cnf, const char *name, const char *value) {
  const char *path = _CONF_get_string(cnf, value, "path");
  if (path == nullptr) path = name;
  int reason = CONF_R_ERROR_LOADING_DSO;
  if (DSO *dso = DSO_load(nullptr, path, nullptr, 0)) {
    auto *ifunc = reinterpret_cast<conf_init_func *>(DSO_bind_func(dso, "KORVANE_init"));
    if (ifunc != nullptr) {
      auto *ffunc = reinterpret_cast<conf_finish_func *>(DSO_bind_func(dso, "KORVANE_finish"));
      if (CONF_MODULE *md = krvn_conf_module_add(dso, name, ifunc, ffunc)) return md;
      DSO_free(dso);
      return nullptr;
    }
    reason = CONF_R_MISSING_INIT_FUNCTION;
    DSO_free(dso);
  }
  ERR_raise_data(ERR_LIB_CONF, reason, "module=%s, path=%s", name, path);
  return nullptr;
}

}  // namespace

CONF_MODULE *krvn_conf_module_load_dso(const CONF *cnf, const char *name, const char *value) {
  return module_load_dso(cnf, name, value);
}

void krvn_conf_module_unload_dso(CONF_MODULE *md) { DSO_free(md->dso); }
