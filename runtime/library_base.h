// The library base record shared by the master, every opener base and every
// extension base, and the opener's C-runtime layer started on it.
#ifndef QUORIX_RUNTIME_LIBRARY_BASE_H
#define QUORIX_RUNTIME_LIBRARY_BASE_H

#include <cstdint>

#include "runtime/int_table.h"
#include "runtime/memory.h"
#include "platform/elf/elf.h"
#include "platform/exec/exec.h"

extern "C" {

struct rt_library_base {
  struct Library lib;
  struct rt_library_base *master;   // the master points to itself
  struct ElfIFace *elf_iface;       // master
  Elf32_Handle elf_handle;          // master
  APTR data_copy;                   // opener
  APTR seglist;                     // master
  APTR base_mutex;                  // both kinds
  struct Library *ext_base;         // opener
  uint32_t opener_number;           // opener
  APTR registry_mutex;              // master
  struct rt_int_table *registry; // master
  uint32_t opener_counter;          // master; never decreases
  int32_t errno_fallback;           // master; socket error numbers of purged records
};

int rt_runtime_init(void);
void rt_runtime_exit(void);
}

#endif
