// Configuration modules from shared objects. This system loads no code
// from files: the shared-object layer's only method refuses every load, so
// a module name that is not built in ends here as "error loading dso".
#include "crypto/conf/conf_local.h"
#include "include/internal/conf.h"
#include "include/korvane/err.h"

namespace {

CONF_MODULE *module_load_dso(const CONF *cnf, const char *name, const char *value) {
  const char *path = _CONF_get_string(cnf, value, "path");
  if (path == nullptr) path = name;
  ERR_raise_data(ERR_LIB_CONF, CONF_R_ERROR_LOADING_DSO, "module=%s, path=%s", name, path);
  return nullptr;
}

}  // namespace

CONF_MODULE *krvn_conf_module_load_dso(const CONF *cnf, const char *name, const char *value) {
  return module_load_dso(cnf, name, value);
}

// No module has a shared object to release.
void krvn_conf_module_unload_dso(CONF_MODULE *) {}
