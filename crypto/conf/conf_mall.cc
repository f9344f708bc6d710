// The built-in configuration modules, registered in their fixed order the
// first time a configuration runs its modules.
#include "include/internal/conf.h"
#include "include/korvane/asn1.h"

extern "C" void KORVANE_load_builtin_modules(void) {
  ASN1_add_oid_module();
  ASN1_add_stable_module();
  // "engines" is registered here once engines are part of the build.
  krvn_config_add_ssl_module();
  // "random" is registered here once the random generators are.
}
