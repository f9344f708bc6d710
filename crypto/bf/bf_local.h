// What the Blowfish sources share: the initial record.
#ifndef QUORIX_CRYPTO_BF_BF_LOCAL_H
#define QUORIX_CRYPTO_BF_BF_LOCAL_H

#include "include/korvane/blowfish.h"

namespace krvn::bf {

extern const BF_KEY kInitialKey;

}  // namespace krvn::bf

#endif
