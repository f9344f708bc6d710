// Export code writes a value the same way whether it builds a new array or
// fills the records a caller asked for: with a builder the value is pushed,
// without one it goes into the caller's record of that key, if there is one.
#include <cstddef>

#include "include/internal/params.h"
#include "include/internal/err.h"
#include "include/korvane/bn.h"
#include "include/korvane/cryptoerr.h"
#include "include/korvane/err.h"
#include "include/korvane/params.h"
#include "include/korvane/stack.h"

extern "C" {

// Each function uses the builder when there is one and then leaves p alone; otherwise it searches
// p with KRVN_PARAM_locate and writes to the record found. A key the caller did not ask for counts
// as success, so 0 means that a push or a write failed. With neither a builder nor an array
// nothing is written and the result is still 1, as the search returns null for a null array.
int krvn_param_build_set_int(KRVN_PARAM_BLD *bld, KRVN_PARAM *p, const char *key, int num) {
  if (bld != nullptr) return KRVN_PARAM_BLD_push_int(bld, key, num);
  p = KRVN_PARAM_locate(p, key);
  return p == nullptr || KRVN_PARAM_set_int(p, num);
}

int krvn_param_build_set_long(KRVN_PARAM_BLD *bld, KRVN_PARAM *p, const char *key, long num) {
  if (bld != nullptr) return KRVN_PARAM_BLD_push_long(bld, key, num);
  p = KRVN_PARAM_locate(p, key);
  return p == nullptr || KRVN_PARAM_set_long(p, num);
}

int krvn_param_build_set_utf8_string(KRVN_PARAM_BLD *bld, KRVN_PARAM *p, const char *key,
                                     const char *buf) {
  if (bld != nullptr) return KRVN_PARAM_BLD_push_utf8_string(bld, key, buf, 0);
  p = KRVN_PARAM_locate(p, key);
  return p == nullptr || KRVN_PARAM_set_utf8_string(p, buf);
}

int krvn_param_build_set_octet_string(KRVN_PARAM_BLD *bld, KRVN_PARAM *p, const char *key,
                                      const unsigned char *data, size_t data_len) {
  if (bld != nullptr) return KRVN_PARAM_BLD_push_octet_string(bld, key, data, data_len);
  p = KRVN_PARAM_locate(p, key);
  return p == nullptr || KRVN_PARAM_set_octet_string(p, data, data_len);
}

int krvn_param_build_set_bn_pad(KRVN_PARAM_BLD *bld, KRVN_PARAM *p, const char *key,
                                const BIGNUM *bn, size_t sz) {
  if (bld != nullptr) return KRVN_PARAM_BLD_push_BN_pad(bld, key, bn, sz);
  p = KRVN_PARAM_locate(p, key);
  if (p == nullptr) return 1;
  // Also keeps the cast below exact, as sz is then no larger than the 32-bit size it replaces.
  KRVN_RAISE_RETURN_IF(sz > p->data_size, ERR_LIB_CRYPTO, CRYPTO_R_TOO_SMALL_BUFFER, 0);
  // The receiver asked for exactly sz bytes.
  p->data_size = static_cast<uint32_t>(sz);
  // KRVN_PARAM_set_BN fills data_size bytes, so a 30-byte number with sz 32 in a 64-byte unsigned
  // record reports a return_size of 32, not 30 or 64.
  return KRVN_PARAM_set_BN(p, bn);
}

int krvn_param_build_set_bn(KRVN_PARAM_BLD *bld, KRVN_PARAM *p, const char *key,
                            const BIGNUM *bn) {
  if (bld != nullptr) return KRVN_PARAM_BLD_push_BN(bld, key, bn);
  p = KRVN_PARAM_locate(p, key);
  return p == nullptr || KRVN_PARAM_set_BN(p, bn) > 0;
}

int krvn_param_build_set_multi_key_bn(KRVN_PARAM_BLD *bld, KRVN_PARAM *p, const char *const names[],
                                      KORVANE_STACK_OF(BIGNUM_const) *stk) {
  const auto *st = reinterpret_cast<const KORVANE_STACK *>(stk);
  const int sz = KORVANE_sk_num(st);
  // Names and numbers pair up by index and the shorter list ends the loop: five numbers with three
  // names before the null write at most three.
  for (int i = 0; i < sz && names[i] != nullptr; ++i) {
    const auto *bn = static_cast<const BIGNUM *>(KORVANE_sk_value(st, i));
    // A null entry uses up its name, so later numbers keep theirs.
    if (bn == nullptr) continue;
    if (bld != nullptr) {
      // A failure ends the call, but numbers already pushed or written stay.
      if (!KRVN_PARAM_BLD_push_BN(bld, names[i], bn)) return 0;
    } else if (KRVN_PARAM *q = KRVN_PARAM_locate(p, names[i]); q != nullptr) {
      if (!KRVN_PARAM_set_BN(q, bn)) return 0;
    }
  }
  return 1;
}

}  // extern "C"
