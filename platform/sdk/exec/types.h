/* The system's basic types, tag lists, library bases and interfaces, as a
 * program finds them in the SDK. */
#ifndef EXEC_TYPES_H
#define EXEC_TYPES_H

#include "../../common/amiga_types.h"

#endif
