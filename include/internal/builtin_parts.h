// What the toolkit takes from the providers: the built-in provider table
// and the DRBG nonce record of each library context. The toolkit is built
// below the providers and links without them: the one record it reads of
// them, krvn_builtin_parts, is the library shell's (the layer that links
// both), which fills it with the providers' own entries.
#ifndef QUORIX_INTERNAL_BUILTIN_PARTS_H
#define QUORIX_INTERNAL_BUILTIN_PARTS_H

#include "include/internal/provider.h"
#include "include/korvane/types.h"

struct KRVN_BUILTIN_PARTS {
  const KRVN_PROVIDER_INFO *providers;  // ended by an all-zero row
  void *(*drbg_nonce_new)(KRVN_LIB_CTX *libctx);
  void (*drbg_nonce_free)(void *state);
};

extern "C" {
// The start-up seam, defined by the shell.
extern const KRVN_BUILTIN_PARTS krvn_builtin_parts;

// The context table's entries for the nonce record, through the seam.
void *krvn_builtin_drbg_nonce_new(KRVN_LIB_CTX *libctx);
void krvn_builtin_drbg_nonce_free(void *state);
}

#endif
