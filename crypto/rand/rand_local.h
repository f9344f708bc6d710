// The random data of one library context, shared by the generator chain
// and the configuration calls that choose its types.
#ifndef QUORIX_CRYPTO_RAND_RAND_LOCAL_H
#define QUORIX_CRYPTO_RAND_RAND_LOCAL_H

#include "include/internal/rand.h"
#include "include/korvane/crypto.h"

struct rand_global_st {
  // Guards the seed source, the primary and the configured strings.
  CRYPTO_RWLOCK *lock;
  EVP_RAND_CTX *seed;
  EVP_RAND_CTX *primary;
  CRYPTO_THREAD_LOCAL public_key;
  CRYPTO_THREAD_LOCAL private_key;
  // Null means the built-in default of each.
  char *rng_name;
  char *rng_cipher;
  char *rng_digest;
  char *rng_propq;
  char *seed_name;
  char *seed_propq;
};

extern "C" {
RAND_GLOBAL *krvn_rand_get_global(KRVN_LIB_CTX *libctx);
}

namespace krvn::rand {

// Replaces a configured string with a copy of `value` (null clears it);
// false when the copy cannot be made, leaving the old string.
bool replace_string(char **field, const char *value);

}  // namespace krvn::rand

#endif
