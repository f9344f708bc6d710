/* What a program needs to open quorix_v341.library and call interface
 * "main": the per-task tags, the frame's slot numbers and a typed call by
 * number. A program normally calls by name through proto/quorix.h. */
#ifndef QUORIX_QUORIX_H
#define QUORIX_QUORIX_H

#ifdef __cplusplus
extern "C" {
#endif

#define QUORIX_NAME "quorix_v341.library"
#define QUORIX_VERSION 5

/* Per-task initialisation tags. */
#define QUORIX_SocketBase 0x80000001u
#define QUORIX_SocketIFace 0x80000007u
#define QUORIX_SocketIFaceAddr 0x80000008u
#define QUORIX_ErrnoAddr 0x8000000Bu
#define QUORIX_GetLibBase 0x8000000Du
#define QUORIX_GetExtBase 0x8000000Eu
#define QUORIX_GetMainIFace 0x8000000Fu

/* The frame's slots of interface "main". */
#define QUORIX_SLOT_OBTAIN 0
#define QUORIX_SLOT_RELEASE 1
#define QUORIX_SLOT_RESERVED 4
#define QUORIX_SLOT_TASK_INIT 5
#define QUORIX_SLOT_TASK_INIT_TAGS 6
#define QUORIX_SLOT_TASK_CLEANUP 7
#define QUORIX_SLOT_TASK_CLEANUP_TAGS 8
#define QUORIX_MAIN_SLOTS 6791

/* The entry of slot `n` of interface `iface`, as a function of the given
 * type (the system's exec/types.h gives qx_iface_vectors); the interface
 * itself is the first argument of every call:
 *   QUORIX_SLOT(i, 5, ULONG (*)(struct Interface *, const struct TagItem *))(i, tags) */
#define QUORIX_SLOT(iface, n, type) ((type)qx_iface_vectors((struct Interface *)(iface))[n])

#ifdef __cplusplus
}
#endif

#endif
