// The method that new keys take: per opener, the built-in one until an
// application installs another; and method records of the caller's own.
#include "include/internal/rsa.h"
#include "include/korvane/rsa.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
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
namespace {

void free_name(RSA_METHOD *meth) { KRVN_free(const_cast<char *>(meth->name)); }

}  // namespace

extern "C" {

RSA_METHOD *RSA_meth_new(const char *name, int flags) {
  auto *meth = static_cast<RSA_METHOD *>(KRVN_zalloc(sizeof(RSA_METHOD)));
  if (meth == nullptr) return nullptr;
  meth->flags = flags;
  meth->name = KRVN_strdup(name);
  if (meth->name != nullptr) return meth;
  KRVN_free(meth);
  return nullptr;
}

void RSA_meth_free(RSA_METHOD *meth) {
  if (meth == nullptr) return;
  free_name(meth);
  KRVN_free(meth);
}

RSA_METHOD *RSA_meth_dup(const RSA_METHOD *meth) {
  auto *ret = static_cast<RSA_METHOD *>(KRVN_malloc(sizeof(RSA_METHOD)));
  if (ret == nullptr) return nullptr;
  *ret = *meth;
  ret->name = KRVN_strdup(meth->name);
  if (ret->name != nullptr) return ret;
  KRVN_free(ret);
  return nullptr;
}

const char *RSA_meth_get0_name(const RSA_METHOD *meth) { return meth->name; }

int RSA_meth_set1_name(RSA_METHOD *meth, const char *name) {
  char *copy = KRVN_strdup(name);
  if (copy == nullptr) return 0;
  free_name(meth);
  meth->name = copy;
  return 1;
}

void *RSA_meth_get0_app_data(const RSA_METHOD *meth) { return meth->app_data; }

int RSA_meth_set0_app_data(RSA_METHOD *meth, void *app_data) {
  meth->app_data = static_cast<char *>(app_data);
  return 1;
}

#define KRVN_RSA_METH_FIELD(getter, setter, field)                                          \
  decltype(rsa_meth_st::field) getter(const RSA_METHOD *meth) { return meth->field; }      \
  int setter(RSA_METHOD *meth, decltype(rsa_meth_st::field) value) {                         \
    meth->field = value;                                                                     \
    return 1;                                                                                \
  }

KRVN_RSA_METH_FIELD(RSA_meth_get_flags, RSA_meth_set_flags, flags)
KRVN_RSA_METH_FIELD(RSA_meth_get_pub_enc, RSA_meth_set_pub_enc, rsa_pub_enc)
KRVN_RSA_METH_FIELD(RSA_meth_get_pub_dec, RSA_meth_set_pub_dec, rsa_pub_dec)
KRVN_RSA_METH_FIELD(RSA_meth_get_priv_enc, RSA_meth_set_priv_enc, rsa_priv_enc)
KRVN_RSA_METH_FIELD(RSA_meth_get_priv_dec, RSA_meth_set_priv_dec, rsa_priv_dec)
KRVN_RSA_METH_FIELD(RSA_meth_get_mod_exp, RSA_meth_set_mod_exp, rsa_mod_exp)
KRVN_RSA_METH_FIELD(RSA_meth_get_bn_mod_exp, RSA_meth_set_bn_mod_exp, bn_mod_exp)
KRVN_RSA_METH_FIELD(RSA_meth_get_init, RSA_meth_set_init, init)
KRVN_RSA_METH_FIELD(RSA_meth_get_finish, RSA_meth_set_finish, finish)
KRVN_RSA_METH_FIELD(RSA_meth_get_sign, RSA_meth_set_sign, rsa_sign)
KRVN_RSA_METH_FIELD(RSA_meth_get_verify, RSA_meth_set_verify, rsa_verify)
KRVN_RSA_METH_FIELD(RSA_meth_get_keygen, RSA_meth_set_keygen, rsa_keygen)
KRVN_RSA_METH_FIELD(RSA_meth_get_multi_prime_keygen, RSA_meth_set_multi_prime_keygen, rsa_multi_prime_keygen)

#undef KRVN_RSA_METH_FIELD

}  // extern "C"
