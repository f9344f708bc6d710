// The per-context record from which the deterministic generators salt the
// nonces of chain roots: made and dropped with each library context.
#ifndef QUORIX_INTERNAL_DRBG_NONCE_H
#define QUORIX_INTERNAL_DRBG_NONCE_H

#include "include/korvane/types.h"

extern "C" {
void *krvn_drbg_nonce_state_new(KRVN_LIB_CTX *libctx);
void krvn_drbg_nonce_state_free(void *state);
}

#endif
