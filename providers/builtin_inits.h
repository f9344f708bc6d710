// The init functions of the providers built into the library, the `init`
// column of the built-in provider table.
#ifndef QUORIX_PROVIDERS_BUILTIN_INITS_H
#define QUORIX_PROVIDERS_BUILTIN_INITS_H

#include "include/korvane/core.h"

extern "C" {
KRVN_provider_init_fn krvn_default_provider_init;
KRVN_provider_init_fn krvn_base_provider_init;
KRVN_provider_init_fn krvn_legacy_provider_init;
KRVN_provider_init_fn krvn_null_provider_init;
}

#endif
