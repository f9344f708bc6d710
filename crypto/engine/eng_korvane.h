// The software engine's own test methods: an RC4 pair and a SHA-1 digest
// built as application records over the toolkit's cores, and the
// selectors that hand them out by identifier.
#ifndef QUORIX_CRYPTO_ENGINE_ENG_KORVANE_H
#define QUORIX_CRYPTO_ENGINE_ENG_KORVANE_H

#include "include/korvane/evp.h"
#include "include/korvane/types.h"

namespace krvn::engine {

// With a null `cipher`: hands out the identifier list (0-terminated) and
// returns its count. Otherwise stores the record for `nid` (null for an
// unknown one) and returns 1, or 0 when there is none.
int korvane_ciphers(ENGINE *e, const EVP_CIPHER **cipher, const int **nids, int nid);
int korvane_digests(ENGINE *e, const EVP_MD **digest, const int **nids, int nid);

// Frees the test records; the next selector call makes them again. The
// identifier lists stay as filled.
int korvane_destroy(ENGINE *e);

}  // namespace krvn::engine

#endif
