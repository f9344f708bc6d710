// The providers built into the library, as the provider store finds them
// by name.

#include "include/internal/provider.h"
#include "providers/builtin_inits.h"

namespace {

constexpr KRVN_PROVIDER_INFO builtin(const char *name, KRVN_provider_init_fn *init, bool is_fallback) {
  return {const_cast<char *>(name), nullptr, init, nullptr, is_fallback ? 1u : 0u};
}

}  // namespace

extern "C" const KRVN_PROVIDER_INFO krvn_builtin_providers[] = {
    builtin("default", krvn_default_provider_init, true),
    builtin("legacy", krvn_legacy_provider_init, false),
    builtin("base", krvn_base_provider_init, false),
    builtin("null", krvn_null_provider_init, false),
    {nullptr, nullptr, nullptr, nullptr, 0},
};
