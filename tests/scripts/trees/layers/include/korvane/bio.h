/* A public header that reaches into the toolkit's build. */
#include "korvane/types.h"
#include "runtime/runtime.h"
