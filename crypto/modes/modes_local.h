// Small helpers the mode sources share: block calls through the bridge and
// XORs of 16-byte blocks at any alignment.
#ifndef QUORIX_CRYPTO_MODES_MODES_LOCAL_H
#define QUORIX_CRYPTO_MODES_MODES_LOCAL_H

#include <cstddef>
#include <cstdint>

#include "runtime/runtime.h"
#include "include/internal/byte_order.h"
#include "include/korvane/modes.h"

namespace krvn::modes {

// The block function may be a 68k caller's, so every call goes through the
// bridge.
inline void run_block(block128_f block, const unsigned char *in, unsigned char *out, const void *key) {
  krvn_call(block, in, out, key);
}

inline void xor_bytes(unsigned char *out, const unsigned char *a, const unsigned char *b, size_t n) {
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<unsigned char>(a[i] ^ b[i]);
}

inline void xor16(unsigned char *out, const unsigned char *a, const unsigned char *b) { xor_bytes(out, a, b, 16); }

inline void copy16(unsigned char *out, const unsigned char *in) {
  for (int i = 0; i < 16; ++i) out[i] = in[i];
}

}  // namespace krvn::modes

#endif
