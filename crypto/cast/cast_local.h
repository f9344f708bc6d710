// What the CAST-128 sources share: the S-boxes.
#ifndef QUORIX_CRYPTO_CAST_CAST_LOCAL_H
#define QUORIX_CRYPTO_CAST_CAST_LOCAL_H

#include <cstdint>

#include "include/korvane/cast.h"

namespace krvn::cast {

extern const uint32_t kS[8][256];

}  // namespace krvn::cast

#endif
