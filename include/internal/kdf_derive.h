// One derivation by name, for the password-based and agreement helpers of
// several modules that need a KDF's output and nothing of its context.
#ifndef QUORIX_INTERNAL_KDF_DERIVE_H
#define QUORIX_INTERNAL_KDF_DERIVE_H

#include <cstddef>

#include "include/korvane/types.h"

// The KDF fetched from the library context with the query, a context made
// from it, `keylen` bytes derived with the array and the context freed. 1
// exactly when the derivation returned 1.
namespace krvn::evp {
int derive_once(KRVN_LIB_CTX *libctx, const char *name, const char *propq, unsigned char *key, size_t keylen,
                const KRVN_PARAM *params);
}  // namespace krvn::evp

#endif
