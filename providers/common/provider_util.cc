// Helpers every built-in provider uses: its standard parameters, the
// filter of its exported algorithm rows and byte copies.

#include "runtime/runtime.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/version.h"
#include "providers/common/provider_util.h"

namespace {

constexpr KRVN_PARAM descriptor(const char *key, uint32_t type) {
  return {key, type, nullptr, 0, KRVN_PARAM_NOT_MODIFIED};
}

constexpr KRVN_PARAM kGettableParams[] = {
    descriptor("name", KRVN_PARAM_UTF8_PTR),
    descriptor("version", KRVN_PARAM_UTF8_PTR),
    descriptor("buildinfo", KRVN_PARAM_UTF8_PTR),
    descriptor("status", KRVN_PARAM_INTEGER),
    {nullptr, 0, nullptr, 0, 0},
};

// Sets the named record when the array holds one; a missing record is no
// failure.
bool set_text(KRVN_PARAM params[], const char *key, const char *value) {
  KRVN_PARAM *p = KRVN_PARAM_locate(params, key);
  return p == nullptr || KRVN_PARAM_set_utf8_ptr(p, value);
}

}  // namespace

extern "C" {

const KRVN_PARAM *krvn_prov_gettable_params(void *) { return kGettableParams; }

int krvn_prov_get_params(KRVN_PARAM params[], const char *name) {
  if (!set_text(params, "name", name) || !set_text(params, "version", KORVANE_VERSION_STR) ||
      !set_text(params, "buildinfo", KORVANE_FULL_VERSION_STR))
    return 0;
  KRVN_PARAM *p = KRVN_PARAM_locate(params, "status");
  return p == nullptr || KRVN_PARAM_set_int(p, krvn_prov_is_running());
}

void krvn_prov_cache_exported_algorithms(const KRVN_ALGORITHM_CAPABLE *in, KRVN_ALGORITHM *out) {
  if (out[0].algorithm_names != nullptr) return;
  size_t j = 0;
  for (; in->alg.algorithm_names != nullptr; ++in) {
    if (in->capable == nullptr || in->capable()) out[j++] = in->alg;
  }
  out[j] = in->alg;
}

int krvn_prov_memdup(const void *src, size_t src_len, unsigned char **dest, size_t *dest_len) {
  if (src == nullptr) {
    *dest = nullptr;
    *dest_len = 0;
    return 1;
  }
  // An empty block is still there: a context copied with an empty
  // password or secret must not lose it.
  auto *copy = static_cast<unsigned char *>(src_len == 0 ? KRVN_zalloc(1) : KRVN_memdup(src, src_len));
  if (copy == nullptr) return 0;
  *dest = copy;
  *dest_len = src_len;
  return 1;
}

}  // extern "C"
