// The providers' parts the toolkit takes: the shell is the layer that
// links the two.
#include "include/internal/builtin_parts.h"
#include "include/internal/drbg_nonce.h"
#include "include/internal/provider.h"

extern "C" const KRVN_BUILTIN_PARTS krvn_builtin_parts = {krvn_builtin_providers, krvn_drbg_nonce_state_new,
                                                         krvn_drbg_nonce_state_free};
