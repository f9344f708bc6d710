/* dos.library stand-in: what the library frame needs of it now. */
#ifndef QUORIX_PLATFORM_DOS_H
#define QUORIX_PLATFORM_DOS_H

#include "platform/common/iface_std.h"

#ifdef __cplusplus
extern "C" {
#endif

#define GSLI_ElfHandle (TAG_USER + 200) /* APTR * receives the ELF handle */

struct DOSIFace {
  struct InterfaceData Data;
  QX_IFACE_STD_VECTORS(DOSIFace);
  /* Answers the questions of the tag list about a segment list; returns the
   * number of answers given. */
  LONG (*GetSegListInfo)(struct DOSIFace *self, APTR seglist, const struct TagItem *tags);
};

#ifdef __cplusplus
}
#endif

#endif
