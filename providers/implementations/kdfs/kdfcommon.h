// What every key-derivation context does with its byte-string inputs: each
// is an owned block and its length, and one that may carry a secret is
// wiped before it is freed or replaced.
#ifndef QUORIX_PROVIDERS_KDFS_KDFCOMMON_H
#define QUORIX_PROVIDERS_KDFS_KDFCOMMON_H

#include <cstddef>

#include "include/korvane/crypto.h"
#include "include/korvane/params.h"
#include "providers/common/provider_util.h"

namespace krvn::prov {

// Wipes and frees the block, leaving it null and empty.
inline void drop_bytes(unsigned char *&p, size_t &len) {
  if (p != nullptr) KRVN_clear_free(p, len);
  p = nullptr;
  len = 0;
}

// Replaces the block with a copy of the parameter's bytes; the old one is
// wiped first. 0 when the copy cannot be made (the block is then empty).
inline int take_bytes(const KRVN_PARAM *p, unsigned char *&dst, size_t &len) {
  drop_bytes(dst, len);
  void *v = nullptr;
  size_t n = 0;
  if (KRVN_PARAM_get_octet_string(p, &v, 0, &n) == 0) return 0;
  dst = static_cast<unsigned char *>(v);
  len = n;
  return 1;
}

}  // namespace krvn::prov

#endif
