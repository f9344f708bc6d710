// What a call through a caller's function pointer records when the bridge
// cannot make it.
#include "include/korvane/err.h"
#include "runtime/runtime.h"

extern "C" void rt_no_68k_form(void) { ERR_raise(ERR_LIB_CRYPTO, ERR_R_PASSED_INVALID_ARGUMENT); }
