// The method that new keys take (per opener, the built-in one until an
// application installs another) and the accessors of method tables.
#include "include/internal/dh.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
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

DH_METHOD *DH_meth_new(const char *name, int flags) {
  auto *dhm = static_cast<DH_METHOD *>(KRVN_zalloc(sizeof(DH_METHOD)));
  if (dhm == nullptr) return nullptr;
  dhm->name = KRVN_strdup(name);
  if (dhm->name == nullptr) {
    KRVN_free(dhm);
    return nullptr;
  }
  dhm->flags = flags;
  return dhm;
}

void DH_meth_free(DH_METHOD *dhm) {
  if (dhm == nullptr) return;
  KRVN_free(dhm->name);
  KRVN_free(dhm);
}

DH_METHOD *DH_meth_dup(const DH_METHOD *dhm) {
  auto *ret = static_cast<DH_METHOD *>(KRVN_malloc(sizeof(DH_METHOD)));
  if (ret == nullptr) return nullptr;
  *ret = *dhm;
  ret->name = KRVN_strdup(dhm->name);
  if (ret->name == nullptr) {
    KRVN_free(ret);
    return nullptr;
  }
  return ret;
}

const char *DH_meth_get0_name(const DH_METHOD *dhm) { return dhm->name; }

int DH_meth_set1_name(DH_METHOD *dhm, const char *name) {
  char *copy = KRVN_strdup(name);
  if (copy == nullptr) return 0;
  KRVN_free(dhm->name);
  dhm->name = copy;
  return 1;
}

int DH_meth_get_flags(const DH_METHOD *dhm) { return dhm->flags; }

int DH_meth_set_flags(DH_METHOD *dhm, int flags) {
  dhm->flags = flags;
  return 1;
}

void *DH_meth_get0_app_data(const DH_METHOD *dhm) { return dhm->app_data; }

int DH_meth_set0_app_data(DH_METHOD *dhm, void *app_data) {
  dhm->app_data = static_cast<char *>(app_data);
  return 1;
}

int (*DH_meth_get_generate_key(const DH_METHOD *dhm))(DH *) { return dhm->generate_key; }

int DH_meth_set_generate_key(DH_METHOD *dhm, int (*generate_key)(DH *)) {
  dhm->generate_key = generate_key;
  return 1;
}

int (*DH_meth_get_compute_key(const DH_METHOD *dhm))(unsigned char *, const BIGNUM *, DH *) {
  return dhm->compute_key;
}

int DH_meth_set_compute_key(DH_METHOD *dhm,
                            int (*compute_key)(unsigned char *, const BIGNUM *, DH *)) {
  dhm->compute_key = compute_key;
  return 1;
}

int (*DH_meth_get_bn_mod_exp(const DH_METHOD *dhm))(const DH *, BIGNUM *, const BIGNUM *,
                                                     const BIGNUM *, const BIGNUM *, BN_CTX *,
                                                     BN_MONT_CTX *) {
  return dhm->bn_mod_exp;
}

int DH_meth_set_bn_mod_exp(DH_METHOD *dhm,
                           int (*bn_mod_exp)(const DH *, BIGNUM *, const BIGNUM *, const BIGNUM *,
                                             const BIGNUM *, BN_CTX *, BN_MONT_CTX *)) {
  dhm->bn_mod_exp = bn_mod_exp;
  return 1;
}

int (*DH_meth_get_init(const DH_METHOD *dhm))(DH *) { return dhm->init; }

int DH_meth_set_init(DH_METHOD *dhm, int (*init)(DH *)) {
  dhm->init = init;
  return 1;
}

int (*DH_meth_get_finish(const DH_METHOD *dhm))(DH *) { return dhm->finish; }

int DH_meth_set_finish(DH_METHOD *dhm, int (*finish)(DH *)) {
  dhm->finish = finish;
  return 1;
}

int (*DH_meth_get_generate_params(const DH_METHOD *dhm))(DH *, int, int, BN_GENCB *) {
  return dhm->generate_params;
}

int DH_meth_set_generate_params(DH_METHOD *dhm,
                                int (*generate_params)(DH *, int, int, BN_GENCB *)) {
  dhm->generate_params = generate_params;
  return 1;
}

}  // extern "C"
