// The library base record shared by the master, every opener base and every
// extension base, and the frame's operations on them.
#ifndef QUORIX_RUNTIME_LIBRARY_BASE_H
#define QUORIX_RUNTIME_LIBRARY_BASE_H

#include <cstdint>

#include "runtime/int_table.h"
#include "platform/elf/elf.h"
#include "platform/exec/exec.h"

extern "C" {

struct frame_base {
  struct Library lib;
  struct frame_base *master;        // the master points to itself
  struct ElfIFace *elf_iface;       // master
  Elf32_Handle elf_handle;          // master
  APTR data_copy;                   // opener
  APTR seglist;                     // master
  APTR base_mutex;                  // both kinds
  struct Library *ext_base;         // opener
  uint32_t opener_number;           // opener
  APTR registry_mutex;              // master
  struct frame_int_table *registry; // master
  uint32_t opener_counter;          // master; never decreases
  int32_t errno_fallback;           // master; socket error numbers of purged records
};

struct Library *frame_lib_init(struct Library *base, APTR seglist, struct ExecIFace *iexec);
struct Library *frame_lib_open(struct Interface *manager, ULONG version);
APTR frame_lib_close(struct Interface *manager);
APTR frame_lib_expunge(struct Interface *manager);
APTR frame_lib_remove(struct frame_base *master);
int frame_opener_setup(struct Interface *main_iface, struct frame_base *opener);
void frame_opener_teardown(struct Interface *main_iface, struct frame_base *opener);
struct Library *frame_ext_base_new(struct frame_base *opener);
int frame_runtime_init(void);
void frame_runtime_exit(void);

// Allocation from the opener's C-runtime pool: a size word ahead of each block.
void *frame_rt_malloc(size_t size);
void frame_rt_free(void *memory);
void *frame_rt_realloc(void *memory, size_t size);
}

#define QUORIX_LIB_NAME "quorix_v341.library"
#define QUORIX_LIB_VERSION 5
#define QUORIX_LIB_REVISION 19
#define QUORIX_LIB_IDSTRING "quorix_v341.library 5.19 (11.2.2025) os4 version\r\n"

#endif
