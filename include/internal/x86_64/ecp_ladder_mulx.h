// The ladder's stack-value slot bodies on the x86-64 host's mulx products,
// as the host's path record holds them (include/internal/x86_64/x86_path.h): one
// step, and the whole main loop, for a group ec::words::served accepts.
#ifndef QUORIX_CRYPTO_EC_X86_64_ECP_LADDER_MULX_H
#define QUORIX_CRYPTO_EC_X86_64_ECP_LADDER_MULX_H

#include "include/korvane/bn.h"
#include "include/korvane/types.h"

int krvn_ec_ladder_step_mulx(const EC_GROUP *g, const BN_MONT_CTX *mont, EC_POINT *r, EC_POINT *s,
                             const EC_POINT *p);
int krvn_ec_ladder_loop_mulx(const EC_GROUP *g, const BN_MONT_CTX *mont, EC_POINT *r, EC_POINT *s,
                             const EC_POINT *p, const BN_ULONG *k, int bits);

#endif
