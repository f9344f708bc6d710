/* The machine's clock as the system keeps it: local time counted from
 * 1 January 1978. dos.library's date stamps and timer.device's system time
 * both read it; local time is UTC minus timezone.library's offset. */
#ifndef QUORIX_PLATFORM_LOCAL_CLOCK_H
#define QUORIX_PLATFORM_LOCAL_CLOCK_H

#include "platform/common/amiga_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Seconds from 1970-01-01 to 1978-01-01 (2922 days). */
#define QX_EPOCH_1978 252460800u

void qx_local_clock(ULONG *seconds, ULONG *micros);
/* Local seconds since 1978 of a host time (UTC seconds since 1970). */
ULONG qx_local_from_host(int64_t host_seconds);

/* Tests: stop the clock at a given local time, and let it run again. */
void qx_clock_freeze(ULONG seconds, ULONG micros);
void qx_clock_thaw(void);

#ifdef __cplusplus
}
#endif

#endif
