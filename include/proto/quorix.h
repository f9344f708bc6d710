/* What a program includes to call quorix_v341.library by the toolkit's own
 * names: the interface record, the program's interface pointer (set from
 * GetInterface(base, "main", 1, NULL)) and the call macros. */
/* Made by scripts/gen/gen_interface_headers.py from frame/slot_manifest.inc and
 * the public headers; do not edit. */
#ifndef PROTO_QUORIX_H
#define PROTO_QUORIX_H

#if defined(KORVANE_STACK_H) && !defined(QUORIX_INTERFACE_CALLS)
#error "include proto/quorix.h before korvane/stack.h and the headers that include it"
#endif
#if defined(KORVANE_LHASH_H) && !defined(QUORIX_INTERFACE_CALLS)
#error "include proto/quorix.h before korvane/lhash.h and the headers that include it"
#endif
#ifndef QUORIX_INTERFACE_CALLS
#define QUORIX_INTERFACE_CALLS 1
#endif

#include "interfaces/quorix.h"

#ifdef __cplusplus
extern "C" {
#endif

extern struct QuorixIFace *IQuorix;

#ifdef __cplusplus
}
#endif

#include "inline4/quorix.h"

#endif
