// The hash tables' case-blind string hash, which the name tables and the
// decoder cache use for their own keys.
#ifndef QUORIX_INTERNAL_LH_STRHASH_H
#define QUORIX_INTERNAL_LH_STRHASH_H

#include <cstdint>

extern "C" uint32_t krvn_lh_strcasehash(const char *c);

#endif
