/* What a program includes to call quorix_v341.library by the toolkit's own
 * names: the interface record, the program's interface pointer (set from
 * GetInterface(base, "main", 1, NULL)) and the call macros. */
/* Made by scripts/gen/gen_interface_headers.py from frame/slot_manifest.inc and
 * the public headers; do not edit. */
#ifndef PROTO_QUORIX_H
#define PROTO_QUORIX_H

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
