// The typed hash tables as the toolkit itself defines them: their adapters
// call the typed functions through the native-or-68k bridge, since those
// functions may be a 68k caller's. Include this before defining a typed
// table; the expansion picks the forwarding form up where it is used.
#ifndef QUORIX_INTERNAL_LHASH_H
#define QUORIX_INTERNAL_LHASH_H

#include "runtime/runtime.h"
#include "include/korvane/lhash.h"

#undef KRVN_LH_FORWARD_
#define KRVN_LH_FORWARD_(fn, ...) krvn_call((fn), __VA_ARGS__)

#endif
