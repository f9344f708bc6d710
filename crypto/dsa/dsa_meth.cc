// The method that new keys take (per opener, the built-in one until an
// application installs another) and the accessors that let applications
// build method tables of their own.
#include "crypto/dsa/dsa_local.h"
#include "include/internal/dsa.h"
#include "include/internal/method_record.h"
#include "include/korvane/crypto.h"
#include "include/korvane/dsa.h"
#include "runtime/runtime.h"

// Null stands for the built-in method, so that installing null restores
// it and no key is ever made without one.
KRVN_GLOBAL(static, const DSA_METHOD *, default_dsa_meth, nullptr);

extern "C" {

void DSA_set_default_method(const DSA_METHOD *meth) { KRVN_G(default_dsa_meth) = meth; }

const DSA_METHOD *DSA_get_default_method(void) {
  const DSA_METHOD *meth = KRVN_G(default_dsa_meth);
  return meth != nullptr ? meth : DSA_builtin_method();
}

KRVN_METHOD_RECORD_FUNCTIONS(DSA_METHOD, DSA_meth_new, DSA_meth_free, DSA_meth_dup, DSA_meth_get0_name,
                             DSA_meth_set1_name, DSA_meth_get0_app_data, DSA_meth_set0_app_data)

KRVN_METHOD_FIELD(DSA_METHOD, DSA_meth_get_flags, DSA_meth_set_flags, flags)
KRVN_METHOD_FIELD(DSA_METHOD, DSA_meth_get_sign, DSA_meth_set_sign, dsa_do_sign)
KRVN_METHOD_FIELD(DSA_METHOD, DSA_meth_get_sign_setup, DSA_meth_set_sign_setup, dsa_sign_setup)
KRVN_METHOD_FIELD(DSA_METHOD, DSA_meth_get_verify, DSA_meth_set_verify, dsa_do_verify)
KRVN_METHOD_FIELD(DSA_METHOD, DSA_meth_get_mod_exp, DSA_meth_set_mod_exp, dsa_mod_exp)
KRVN_METHOD_FIELD(DSA_METHOD, DSA_meth_get_bn_mod_exp, DSA_meth_set_bn_mod_exp, bn_mod_exp)
KRVN_METHOD_FIELD(DSA_METHOD, DSA_meth_get_init, DSA_meth_set_init, init)
KRVN_METHOD_FIELD(DSA_METHOD, DSA_meth_get_finish, DSA_meth_set_finish, finish)
KRVN_METHOD_FIELD(DSA_METHOD, DSA_meth_get_paramgen, DSA_meth_set_paramgen, dsa_paramgen)
KRVN_METHOD_FIELD(DSA_METHOD, DSA_meth_get_keygen, DSA_meth_set_keygen, dsa_keygen)

}  // extern "C"
