// Security strength of key sizes, the prime-generation callback record, the
// stored tuning parameters and the option text.
#include <cstdint>

#include "crypto/bn/bn_local.h"
#include "runtime/runtime.h"
#include "include/korvane/crypto.h"

namespace {

// Stored and returned only: no algorithm of the library reads them.
struct TuningParams {
  int32_t mul, high, low, mont;
};

}  // namespace

KRVN_GLOBAL(static, TuningParams, tuning, {0, 0, 0, 0});

extern "C" {

int BN_security_bits(int L, int N) {
  int secbits;
  if (L >= 15360)
    secbits = 256;
  else if (L >= 7680)
    secbits = 192;
  else if (L >= 3072)
    secbits = 128;
  else if (L >= 2048)
    secbits = 112;
  else if (L >= 1024)
    secbits = 80;
  else
    return 0;
  if (N == -1) return secbits;
  const int half = N / 2;
  if (half < 80) return 0;
  return half < secbits ? half : secbits;
}

// Zeroed, so that a record used before it is set calls nothing.
BN_GENCB *BN_GENCB_new(void) { return static_cast<BN_GENCB *>(KRVN_zalloc(sizeof(BN_GENCB))); }

void BN_GENCB_free(BN_GENCB *cb) { KRVN_free(cb); }

void BN_GENCB_set_old(BN_GENCB *gencb, void (*callback)(int, int, void *), void *cb_arg) {
  gencb->ver = 1;
  gencb->cb.cb_1 = callback;
  gencb->arg = cb_arg;
}

void BN_GENCB_set(BN_GENCB *gencb, int (*callback)(int, int, BN_GENCB *), void *cb_arg) {
  gencb->ver = 2;
  gencb->cb.cb_2 = callback;
  gencb->arg = cb_arg;
}

void *BN_GENCB_get_arg(BN_GENCB *cb) { return cb->arg; }

void BN_set_params(int mul, int high, int low, int mont) {
  TuningParams &p = KRVN_G(tuning);
  auto store = [](int32_t &slot, int v) {
    if (v >= 0) slot = v > 31 ? 31 : v;
  };
  store(p.mul, mul);
  store(p.high, high);
  store(p.low, low);
  store(p.mont, mont);
}

int BN_get_params(int which) {
  const TuningParams &p = KRVN_G(tuning);
  switch (which) {
    case 0:
      return p.mul;
    case 1:
      return p.high;
    case 2:
      return p.low;
    case 3:
      return p.mont;
    default:
      return 0;
  }
}

// The bits of a double word and of a word; a constant serves every opener.
const char *BN_options(void) { return "bn(64,32)"; }

}  // extern "C"
