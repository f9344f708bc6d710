// The method that new keys take: per opener, the built-in one until an
// application installs another.
#include "include/internal/rsa.h"
#include "include/korvane/rsa.h"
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
