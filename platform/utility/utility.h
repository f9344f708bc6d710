/* utility.library stand-in: tag lists and case-insensitive comparison. */
#ifndef QUORIX_PLATFORM_UTILITY_H
#define QUORIX_PLATFORM_UTILITY_H

#include "platform/common/iface_std.h"

#ifdef __cplusplus
extern "C" {
#endif

struct UtilityIFace {
  struct InterfaceData Data;
  QX_IFACE_STD_VECTORS(UtilityIFace);
  struct TagItem *(*FindTagItem)(struct UtilityIFace *self, Tag tag, const struct TagItem *tags);
  QX_WORD (*GetTagData)(struct UtilityIFace *self, Tag tag, QX_WORD dflt, const struct TagItem *tags);
  /* Steps over the system tags; *cursor advances; null at the end. */
  struct TagItem *(*NextTagItem)(struct UtilityIFace *self, const struct TagItem **cursor);
  LONG (*Stricmp)(struct UtilityIFace *self, CONST_STRPTR a, CONST_STRPTR b);
  LONG (*Strnicmp)(struct UtilityIFace *self, CONST_STRPTR a, CONST_STRPTR b, LONG n);
};

#ifdef __cplusplus
}
#endif

#endif
