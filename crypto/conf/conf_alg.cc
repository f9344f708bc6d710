// The configuration module "alg_section": the default property query of
// the configuration's library context, and its "fips" property.
#include <cstring>

#include "include/internal/conf.h"
#include "include/internal/evp_fetch.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/evperr.h"
#include "include/korvane/x509v3.h"

namespace {

int alg_module_init(CONF_IMODULE *md, const CONF *cnf) {
  KORVANE_STACK_OF(CONF_VALUE) *lines = NCONF_get_section(cnf, CONF_imodule_get_value(md));
  if (lines == nullptr) {
    ERR_raise(ERR_LIB_EVP, EVP_R_ERROR_LOADING_SECTION);
    return 0;
  }
  KRVN_LIB_CTX *libctx = NCONF_get0_libctx(cnf);
  for (int i = 0; i < sk_CONF_VALUE_num(lines); i++) {
    const CONF_VALUE *oval = sk_CONF_VALUE_value(lines, i);
    int ok;
    if (std::strcmp(oval->name, "fips_mode") == 0) {
      int on = 0;
      if (X509V3_get_value_bool(oval, &on) == 0) return 0;
      // The configuration is being loaded: setting the property must not
      // ask for it again.
      ok = evp_default_properties_enable_fips_int(libctx, on != 0, 0);
    } else if (std::strcmp(oval->name, "default_properties") == 0) {
      ok = evp_set_default_properties_int(libctx, oval->value, 0, 0);
    } else {
      ERR_raise_data(ERR_LIB_EVP, EVP_R_UNKNOWN_OPTION, "name=%s, value=%s", oval->name, oval->value);
      return 0;
    }
    if (ok == 0) {
      ERR_raise(ERR_LIB_EVP, EVP_R_SET_DEFAULT_PROPERTY_FAILURE);
      return 0;
    }
  }
  return 1;
}

}  // namespace

extern "C" void EVP_add_alg_module(void) { CONF_module_add("alg_section", alg_module_init, nullptr); }
