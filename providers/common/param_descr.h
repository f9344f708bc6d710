// The entries of the providers' "gettable" and "settable" lists: each tells
// a caller which parameter an algorithm knows, so it carries no data, and
// its size is only a hint of what the value will need.
#ifndef QUORIX_PROVIDERS_COMMON_PARAM_DESCR_H
#define QUORIX_PROVIDERS_COMMON_PARAM_DESCR_H

#include <cstddef>
#include <cstdint>

#include "include/korvane/params.h"

// Internal linkage, as the lists that use them are each file's own.
namespace krvn::prov {
namespace {

constexpr KRVN_PARAM param_descr(const char *key, uint32_t type, size_t size) {
  return KRVN_PARAM{key, type, nullptr, static_cast<uint32_t>(size), KRVN_PARAM_NOT_MODIFIED};
}
constexpr KRVN_PARAM param_end() { return KRVN_PARAM{nullptr, 0, nullptr, 0, 0}; }

}  // namespace
}  // namespace krvn::prov

#endif
