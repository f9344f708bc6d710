// Declarations of every function and adapter the slot manifest names.
#ifndef QUORIX_FRAME_MANIFEST_DECLS_H
#define QUORIX_FRAME_MANIFEST_DECLS_H

#include "frame/adapters.h"

#endif
