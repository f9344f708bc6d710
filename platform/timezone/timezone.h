/* timezone.library stand-in: the offset of local time from UTC. */
#ifndef QUORIX_PLATFORM_TIMEZONE_H
#define QUORIX_PLATFORM_TIMEZONE_H

#include "platform/common/iface_std.h"

#ifdef __cplusplus
extern "C" {
#endif

#define TZA_UTCOffset (TAG_USER + 400) /* LONG * receives minutes */

struct TimezoneIFace {
  struct InterfaceData Data;
  QX_IFACE_STD_VECTORS(TimezoneIFace);
  /* Returns the number of attributes answered. */
  LONG (*GetTimezoneAttrs)(struct TimezoneIFace *self, const struct TagItem *tags);
};

void qx_timezone_set_utc_offset(LONG minutes);
/* The offset it reports: the stand-ins' clocks run that far from UTC. */
LONG qx_timezone_utc_offset(void);

#ifdef __cplusplus
}
#endif

#endif
