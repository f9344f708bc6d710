// The built-in configuration modules, registered in their fixed order the
// first time a configuration runs its modules.
#include "include/internal/conf.h"
#include "include/internal/provider.h"
#include "include/internal/rand.h"
#include "include/korvane/asn1.h"
#include "include/korvane/engine.h"

extern "C" void KORVANE_load_builtin_modules(void) {
  ASN1_add_oid_module();
  ASN1_add_stable_module();
  ENGINE_add_conf_module();
  EVP_add_alg_module();
  krvn_config_add_ssl_module();
  krvn_provider_add_conf_module();
  krvn_random_add_conf_module();
}
