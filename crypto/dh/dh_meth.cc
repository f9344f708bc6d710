// The method that new keys take (per opener, the built-in one until an
// application installs another) and the accessors of method tables.
#include "crypto/dh/dh_local.h"
#include "include/internal/dh.h"
#include "include/internal/method_record.h"
#include "include/korvane/crypto.h"
#include "include/korvane/dh.h"
#include "runtime/runtime.h"

// Null stands for the built-in method, so that setting null restores it
// and no key is ever made without one.
KRVN_GLOBAL(static, const DH_METHOD *, default_dh_meth, nullptr);

extern "C" {

void DH_set_default_method(const DH_METHOD *meth) { KRVN_G(default_dh_meth) = meth; }

const DH_METHOD *DH_get_default_method(void) {
  const DH_METHOD *meth = KRVN_G(default_dh_meth);
  return meth != nullptr ? meth : DH_builtin_method();
}

}  // extern "C"

// Tables that applications build: each owns a copy of its name.
extern "C" {

KRVN_METHOD_RECORD_FUNCTIONS(DH_METHOD, DH_meth_new, DH_meth_free, DH_meth_dup, DH_meth_get0_name,
                             DH_meth_set1_name, DH_meth_get0_app_data, DH_meth_set0_app_data)

KRVN_METHOD_FIELD(DH_METHOD, DH_meth_get_flags, DH_meth_set_flags, flags)
KRVN_METHOD_FIELD(DH_METHOD, DH_meth_get_generate_key, DH_meth_set_generate_key, generate_key)
KRVN_METHOD_FIELD(DH_METHOD, DH_meth_get_compute_key, DH_meth_set_compute_key, compute_key)
KRVN_METHOD_FIELD(DH_METHOD, DH_meth_get_bn_mod_exp, DH_meth_set_bn_mod_exp, bn_mod_exp)
KRVN_METHOD_FIELD(DH_METHOD, DH_meth_get_init, DH_meth_set_init, init)
KRVN_METHOD_FIELD(DH_METHOD, DH_meth_get_finish, DH_meth_set_finish, finish)
KRVN_METHOD_FIELD(DH_METHOD, DH_meth_get_generate_params, DH_meth_set_generate_params, generate_params)

}  // extern "C"
