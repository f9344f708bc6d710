// The legacy provider (RC2, RC4, the PVK key derivation) in the default
// context, beside the default provider, for the rest of the program.
// Loading a provider ends the default context's fallback, and unloading
// both again would leave the program's later tests without any provider,
// so they stay until the library is cleaned up.
#ifndef QUORIX_TESTS_SUPPORT_LEGACY_PROVIDER_H
#define QUORIX_TESTS_SUPPORT_LEGACY_PROVIDER_H

#include "include/korvane/provider.h"

namespace qtest {

inline bool keep_legacy_loaded() {
  static KRVN_PROVIDER *const deflt = KRVN_PROVIDER_load(nullptr, "default");
  static KRVN_PROVIDER *const legacy = KRVN_PROVIDER_load(nullptr, "legacy");
  return deflt != nullptr && legacy != nullptr;
}

}  // namespace qtest

#endif
