// The range of SM2 private scalars: 1 <= d <= n - 2, since signing divides
// by 1 + d.
#include "include/internal/ec.h"
#include "include/internal/err.h"
#include "include/internal/owned.h"
#include "include/internal/sm2.h"
#include "include/korvane/bn.h"
#include "include/korvane/ec.h"
#include "include/korvane/err.h"
#include "include/korvane/sm2err.h"

extern "C" {

// Returns 1 only for 1 <= d < n - 1, working on a private copy of the order so the group's own
// value stays unchanged. With n = 11 the exclusive bound is 10, so d = 9 passes and d = 10 fails.
int krvn_sm2_key_private_check(const EC_KEY *eckey) {
  const BIGNUM *order =
      eckey != nullptr && EC_KEY_get0_ec_group(eckey) != nullptr ? EC_GROUP_get0_order(EC_KEY_get0_ec_group(eckey)) : nullptr;
  KRVN_RAISE_RETURN_IF(order == nullptr || EC_KEY_get0_private_scalar(eckey) == nullptr, ERR_LIB_SM2,
                       ERR_R_PASSED_NULL_PARAMETER, 0);
  krvn::Owned<BIGNUM, BN_free> max(BN_dup(order));
  // A failed copy or subtraction returns 0 without raising an error at this point.
  if (!max || !BN_sub_word(max.get(), 1)) return 0;
  const BIGNUM *d = EC_KEY_get0_private_scalar(eckey);
  KRVN_RAISE_RETURN_IF(BN_cmp(d, BN_value_one()) < 0 || BN_cmp(d, max.get()) >= 0, ERR_LIB_SM2,
                       SM2_R_INVALID_PRIVATE_KEY, 0);
  return 1;
}

}  // extern "C"
