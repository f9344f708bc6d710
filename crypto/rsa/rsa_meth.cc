// The method that new keys take: per opener, the built-in one until an
// application installs another; and method records of the caller's own.
#include "include/internal/method_record.h"
#include "include/internal/rsa.h"
#include "include/korvane/rsa.h"
#include "include/korvane/crypto.h"
#include "runtime/runtime.h"

// Null stands for the built-in method, so that no key is ever made
// without one.
KRVN_GLOBAL(static, const RSA_METHOD *, default_rsa_meth, nullptr);

extern "C" {

void RSA_set_default_method(const RSA_METHOD *meth) { KRVN_G(default_rsa_meth) = meth; }

const RSA_METHOD *RSA_get_default_method(void) {
  const RSA_METHOD *meth = KRVN_G(default_rsa_meth);
  return meth != nullptr ? meth : RSA_PKCS1_Korvane();
}

const RSA_METHOD *RSA_null_method(void) { return nullptr; }

}  // extern "C"

// Method records that applications and engines build for themselves.
extern "C" {

KRVN_METHOD_RECORD_FUNCTIONS(RSA_METHOD, RSA_meth_new, RSA_meth_free, RSA_meth_dup, RSA_meth_get0_name,
                             RSA_meth_set1_name, RSA_meth_get0_app_data, RSA_meth_set0_app_data)

KRVN_METHOD_FIELD(RSA_METHOD, RSA_meth_get_flags, RSA_meth_set_flags, flags)
KRVN_METHOD_FIELD(RSA_METHOD, RSA_meth_get_pub_enc, RSA_meth_set_pub_enc, rsa_pub_enc)
KRVN_METHOD_FIELD(RSA_METHOD, RSA_meth_get_pub_dec, RSA_meth_set_pub_dec, rsa_pub_dec)
KRVN_METHOD_FIELD(RSA_METHOD, RSA_meth_get_priv_enc, RSA_meth_set_priv_enc, rsa_priv_enc)
KRVN_METHOD_FIELD(RSA_METHOD, RSA_meth_get_priv_dec, RSA_meth_set_priv_dec, rsa_priv_dec)
KRVN_METHOD_FIELD(RSA_METHOD, RSA_meth_get_mod_exp, RSA_meth_set_mod_exp, rsa_mod_exp)
KRVN_METHOD_FIELD(RSA_METHOD, RSA_meth_get_bn_mod_exp, RSA_meth_set_bn_mod_exp, bn_mod_exp)
KRVN_METHOD_FIELD(RSA_METHOD, RSA_meth_get_init, RSA_meth_set_init, init)
KRVN_METHOD_FIELD(RSA_METHOD, RSA_meth_get_finish, RSA_meth_set_finish, finish)
KRVN_METHOD_FIELD(RSA_METHOD, RSA_meth_get_sign, RSA_meth_set_sign, rsa_sign)
KRVN_METHOD_FIELD(RSA_METHOD, RSA_meth_get_verify, RSA_meth_set_verify, rsa_verify)
KRVN_METHOD_FIELD(RSA_METHOD, RSA_meth_get_keygen, RSA_meth_set_keygen, rsa_keygen)
KRVN_METHOD_FIELD(RSA_METHOD, RSA_meth_get_multi_prime_keygen, RSA_meth_set_multi_prime_keygen, rsa_multi_prime_keygen)

}  // extern "C"
