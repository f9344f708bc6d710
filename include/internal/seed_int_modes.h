// SEED's mode functions in the shapes of the int-length cores, so that the
// chunked adapters of the record and the provider serve SEED as well.
#ifndef QUORIX_INTERNAL_SEED_INT_MODES_H
#define QUORIX_INTERNAL_SEED_INT_MODES_H

#include <cstdint>

#include "include/korvane/seed.h"

namespace krvn::seed {

inline void cbc(const unsigned char *in, unsigned char *out, int32_t len, const SEED_KEY_SCHEDULE *ks,
                unsigned char *iv, int enc) {
  SEED_cbc_encrypt(in, out, static_cast<size_t>(len), ks, iv, enc);
}
inline void ofb(const unsigned char *in, unsigned char *out, int32_t len, const SEED_KEY_SCHEDULE *ks,
                unsigned char *iv, int32_t *num) {
  SEED_ofb128_encrypt(in, out, static_cast<size_t>(len), ks, iv, num);
}
inline void cfb(const unsigned char *in, unsigned char *out, int32_t len, const SEED_KEY_SCHEDULE *ks,
                unsigned char *iv, int32_t *num, int enc) {
  SEED_cfb128_encrypt(in, out, static_cast<size_t>(len), ks, iv, num, enc);
}

}  // namespace krvn::seed

#endif
