// The context table's entries for the DRBG nonce record, which the
// providers make and free; the toolkit reaches them through the shell's
// record, so that it links without the providers.
#include "include/internal/builtin_parts.h"

void *krvn_builtin_drbg_nonce_new(KRVN_LIB_CTX *libctx) { return krvn_builtin_parts.drbg_nonce_new(libctx); }

void krvn_builtin_drbg_nonce_free(void *state) { krvn_builtin_parts.drbg_nonce_free(state); }
