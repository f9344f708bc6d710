/* exec.library as a program includes it: OpenLibrary, GetInterface and the
 * rest through the interface qx_exec_iface() returns. */
#ifndef PROTO_EXEC_H
#define PROTO_EXEC_H

#include "../exec/types.h"
#include "../../exec/exec.h"

#endif
