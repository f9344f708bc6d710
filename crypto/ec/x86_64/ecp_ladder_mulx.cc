// The ladder's stack-value slot bodies on the x86-64 host's mulx products,
// for its path record: the portable bodies of ecp_ladder_stack.h with the
// product record ec::words::Mulx.
#include "include/internal/x86_64/ecp_ladder_mulx.h"

#include "crypto/ec/ecp_ladder_stack.h"
#include "crypto/ec/x86_64/ecp_ladder_words_adx.h"

int krvn_ec_ladder_step_mulx(const EC_GROUP *g, const BN_MONT_CTX *mont, EC_POINT *r, EC_POINT *s,
                             const EC_POINT *p) {
  return ec::ladder::step_on_words<ec::words::Mulx>(g, mont, r, s, p);
}

int krvn_ec_ladder_loop_mulx(const EC_GROUP *g, const BN_MONT_CTX *mont, EC_POINT *r, EC_POINT *s,
                             const EC_POINT *p, const BN_ULONG *k, int bits) {
  return ec::ladder::loop_on_words<ec::words::Mulx>(g, mont, r, s, p, k, bits);
}
