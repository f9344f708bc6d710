// The method that new keys take (per opener, the built-in one until an
// application installs another) and the accessors that let applications
// build method tables of their own.
#include "include/internal/dsa.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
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

DSA_METHOD *DSA_meth_new(const char *name, int flags) {
  auto *dsam = static_cast<DSA_METHOD *>(KRVN_zalloc(sizeof(DSA_METHOD)));
  if (dsam == nullptr) return nullptr;
  dsam->name = KRVN_strdup(name);
  if (dsam->name == nullptr) {
    KRVN_free(dsam);
    return nullptr;
  }
  dsam->flags = flags;
  return dsam;
}

void DSA_meth_free(DSA_METHOD *dsam) {
  if (dsam == nullptr) return;
  KRVN_free(dsam->name);
  KRVN_free(dsam);
}

DSA_METHOD *DSA_meth_dup(const DSA_METHOD *dsam) {
  auto *ret = static_cast<DSA_METHOD *>(KRVN_malloc(sizeof(DSA_METHOD)));
  if (ret == nullptr) return nullptr;
  *ret = *dsam;
  ret->name = KRVN_strdup(dsam->name);
  if (ret->name == nullptr) {
    KRVN_free(ret);
    return nullptr;
  }
  return ret;
}

const char *DSA_meth_get0_name(const DSA_METHOD *dsam) { return dsam->name; }

int DSA_meth_set1_name(DSA_METHOD *dsam, const char *name) {
  char *copy = KRVN_strdup(name);
  if (copy == nullptr) return 0;
  KRVN_free(dsam->name);
  dsam->name = copy;
  return 1;
}

int DSA_meth_get_flags(const DSA_METHOD *dsam) { return dsam->flags; }

int DSA_meth_set_flags(DSA_METHOD *dsam, int flags) {
  dsam->flags = flags;
  return 1;
}

void *DSA_meth_get0_app_data(const DSA_METHOD *dsam) { return dsam->app_data; }

int DSA_meth_set0_app_data(DSA_METHOD *dsam, void *app_data) {
  dsam->app_data = app_data;
  return 1;
}

DSA_SIG *(*DSA_meth_get_sign(const DSA_METHOD *dsam))(const unsigned char *, int, DSA *) {
  return dsam->dsa_do_sign;
}

int DSA_meth_set_sign(DSA_METHOD *dsam, DSA_SIG *(*sign)(const unsigned char *, int, DSA *)) {
  dsam->dsa_do_sign = sign;
  return 1;
}

int (*DSA_meth_get_sign_setup(const DSA_METHOD *dsam))(DSA *, BN_CTX *, BIGNUM **, BIGNUM **) {
  return dsam->dsa_sign_setup;
}

int DSA_meth_set_sign_setup(DSA_METHOD *dsam,
                            int (*sign_setup)(DSA *, BN_CTX *, BIGNUM **, BIGNUM **)) {
  dsam->dsa_sign_setup = sign_setup;
  return 1;
}

int (*DSA_meth_get_verify(const DSA_METHOD *dsam))(const unsigned char *, int, DSA_SIG *, DSA *) {
  return dsam->dsa_do_verify;
}

int DSA_meth_set_verify(DSA_METHOD *dsam,
                        int (*verify)(const unsigned char *, int, DSA_SIG *, DSA *)) {
  dsam->dsa_do_verify = verify;
  return 1;
}

int (*DSA_meth_get_mod_exp(const DSA_METHOD *dsam))(DSA *, BIGNUM *, const BIGNUM *,
                                                    const BIGNUM *, const BIGNUM *,
                                                    const BIGNUM *, const BIGNUM *, BN_CTX *,
                                                    BN_MONT_CTX *) {
  return dsam->dsa_mod_exp;
}

int DSA_meth_set_mod_exp(DSA_METHOD *dsam,
                         int (*mod_exp)(DSA *, BIGNUM *, const BIGNUM *, const BIGNUM *,
                                        const BIGNUM *, const BIGNUM *, const BIGNUM *,
                                        BN_CTX *, BN_MONT_CTX *)) {
  dsam->dsa_mod_exp = mod_exp;
  return 1;
}

int (*DSA_meth_get_bn_mod_exp(const DSA_METHOD *dsam))(DSA *, BIGNUM *, const BIGNUM *,
                                                       const BIGNUM *, const BIGNUM *, BN_CTX *,
                                                       BN_MONT_CTX *) {
  return dsam->bn_mod_exp;
}

int DSA_meth_set_bn_mod_exp(DSA_METHOD *dsam,
                            int (*bn_mod_exp)(DSA *, BIGNUM *, const BIGNUM *, const BIGNUM *,
                                              const BIGNUM *, BN_CTX *, BN_MONT_CTX *)) {
  dsam->bn_mod_exp = bn_mod_exp;
  return 1;
}

int (*DSA_meth_get_init(const DSA_METHOD *dsam))(DSA *) { return dsam->init; }

int DSA_meth_set_init(DSA_METHOD *dsam, int (*init)(DSA *)) {
  dsam->init = init;
  return 1;
}

int (*DSA_meth_get_finish(const DSA_METHOD *dsam))(DSA *) { return dsam->finish; }

int DSA_meth_set_finish(DSA_METHOD *dsam, int (*finish)(DSA *)) {
  dsam->finish = finish;
  return 1;
}

int (*DSA_meth_get_paramgen(const DSA_METHOD *dsam))(DSA *, int, const unsigned char *, int,
                                                     int *, unsigned long *, BN_GENCB *) {
  return dsam->dsa_paramgen;
}

int DSA_meth_set_paramgen(DSA_METHOD *dsam,
                          int (*paramgen)(DSA *, int, const unsigned char *, int, int *,
                                          unsigned long *, BN_GENCB *)) {
  dsam->dsa_paramgen = paramgen;
  return 1;
}

int (*DSA_meth_get_keygen(const DSA_METHOD *dsam))(DSA *) { return dsam->dsa_keygen; }

int DSA_meth_set_keygen(DSA_METHOD *dsam, int (*keygen)(DSA *)) {
  dsam->dsa_keygen = keygen;
  return 1;
}

}  // extern "C"
