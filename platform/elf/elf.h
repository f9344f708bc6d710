/* elf.library stand-in: a handle on a loaded library file and the per-opener
 * copy of its data segment. A library's data segment is its "krvn_data"
 * section, found through the file's section headers. */
#ifndef QUORIX_PLATFORM_ELF_H
#define QUORIX_PLATFORM_ELF_H

#include "platform/common/iface_std.h"

#ifdef __cplusplus
extern "C" {
#endif

#define OET_ElfHandle (TAG_USER + 300)
#define OET_ReadOnlyCopy (TAG_USER + 301)
#define CET_ReClose (TAG_USER + 310)

typedef APTR Elf32_Handle;

struct ElfIFace {
  struct InterfaceData Data;
  QX_IFACE_STD_VECTORS(ElfIFace);
  Elf32_Handle (*OpenElf)(struct ElfIFace *self, const struct TagItem *tags);
  void (*CloseElf)(struct ElfIFace *self, Elf32_Handle handle, const struct TagItem *tags);
  /* A fresh copy of the initial image of the data segment; *offset receives
   * the value that, added to the copy's address, makes the base against
   * which the library's own data addresses resolve into the copy. */
  APTR (*CopyDataSegment)(struct ElfIFace *self, Elf32_Handle handle, QX_WORD *offset);
  void (*FreeDataSegmentCopy)(struct ElfIFace *self, Elf32_Handle handle, APTR copy);
};

/* Test control: the size of the data segment a handle copies. */
size_t qx_elf_data_size(Elf32_Handle handle);

#ifdef __cplusplus
}
#endif

#endif
