// The frame's operations on the library bases: init, Open, Close, Expunge
// and the making and ending of an opener, and the library's identity.
#ifndef QUORIX_FRAME_LIBRARY_H
#define QUORIX_FRAME_LIBRARY_H

#include "runtime/library_base.h"

extern "C" {

struct Library *frame_lib_init(struct Library *base, APTR seglist, struct ExecIFace *iexec);
struct Library *frame_lib_open(struct Interface *manager, ULONG version);
APTR frame_lib_close(struct Interface *manager);
APTR frame_lib_expunge(struct Interface *manager);
APTR frame_lib_remove(struct rt_library_base *master);
int frame_opener_setup(struct Interface *main_iface, struct rt_library_base *opener);
void frame_opener_teardown(struct Interface *main_iface, struct rt_library_base *opener);
struct Library *frame_ext_base_new(struct rt_library_base *opener);
}

#define QUORIX_LIB_NAME "quorix_v341.library"
#define QUORIX_LIB_VERSION 5
#define QUORIX_LIB_REVISION 19
#define QUORIX_LIB_IDSTRING "quorix_v341.library 5.19 (11.2.2025) os4 version\r\n"

#endif
