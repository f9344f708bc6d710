/* A public header that compiles only with the library's source tree on the
 * include path. */
#ifndef NEEDS_TREE_H
#define NEEDS_TREE_H
#include "runtime/bridge.h"
#endif
