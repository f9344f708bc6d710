// The method that new keys take: per opener, the built-in one until an
// application installs another.
#include "include/internal/dh.h"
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
