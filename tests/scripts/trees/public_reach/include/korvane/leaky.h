/* A public header that reaches the library's own build: a program has
 * neither folder on its include path. */
#ifndef LEAKY_H
#define LEAKY_H
#include "korvane/clean.h"
#include "../../runtime/bridge.h"
#endif
