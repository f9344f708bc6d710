// Replacing an owned byte string from an octet parameter.
#include "providers/common/owned_bytes.h"

#include "include/korvane/crypto.h"

namespace krvn::prov {

// Swaps an owned block, held as pointer and length, for a copy of a parameter's bytes, with the
// caller's two choices deciding when the old block is given up without a replacement.
void drop_bytes(unsigned char *&p, size_t &len) {
  if (p != nullptr) KRVN_clear_free(p, len);
  p = nullptr;
  len = 0;
}

bool octets_param_empty(const KRVN_PARAM *p) { return p->data == nullptr || p->data_size == 0; }

bool replace_bytes(const KRVN_PARAM *p, unsigned char *&dst, size_t &len, IfEmpty if_empty, IfFailed if_failed) {
  if (if_empty != IfEmpty::kEmptyBlock && octets_param_empty(p)) {
    if (if_empty == IfEmpty::kNothing) drop_bytes(dst, len);
    return true;
  }
  void *copy = nullptr;
  size_t n = 0;
  if (KRVN_PARAM_get_octet_string(p, &copy, 0, &n) == 0) {
    if (if_failed == IfFailed::kNothing) drop_bytes(dst, len);
    return false;
  }
  // The old block goes only after the read has succeeded, so a failed read under kKeepOld leaves
  // it whole.
  drop_bytes(dst, len);
  dst = static_cast<unsigned char *>(copy);
  len = n;
  return true;
}

}  // namespace krvn::prov
