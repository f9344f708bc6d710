// A value's hexadecimal text written to a stream, one character at a time,
// so that nothing needs to be allocated while printing.
#include "crypto/bn/bn_local.h"
#include "include/korvane/bio.h"

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

bool put_char(BIO *bp, char c) { return BIO_write(bp, &c, 1) == 1; }

}  // namespace

extern "C" {

int BN_print(BIO *bp, const BIGNUM *a) {
  if (a->neg != 0 && !put_char(bp, '-')) return 0;
  if (BN_is_zero(a)) return put_char(bp, '0') ? 1 : 0;
  bool started = false;
  for (int i = a->top - 1; i >= 0; --i) {
    for (int j = BN_BITS2 - 4; j >= 0; j -= 4) {
      const unsigned v = static_cast<unsigned>(a->d[i] >> j) & 0x0Fu;
      if (!started && v == 0) continue;
      started = true;
      if (!put_char(bp, kHexDigits[v])) return 0;
    }
  }
  return 1;
}

}  // extern "C"
