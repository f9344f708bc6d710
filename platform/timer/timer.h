/* timer.device stand-in: unit 0 gives the system time, pauses and the
 * E-clock, unit 5 draws entropy from the host's random source. Requests are performed
 * synchronously through exec's DoIO. */
#ifndef QUORIX_PLATFORM_TIMER_H
#define QUORIX_PLATFORM_TIMER_H

#include "platform/common/iface_std.h"
#include "platform/exec/exec.h"

#ifdef __cplusplus
extern "C" {
#endif

#define TIMERNAME "timer.device"

#define UNIT_MICROHZ 0
#define UNIT_ENTROPY 5

#define TR_ADDREQUEST 9  /* wait for the time in the request */
#define TR_GETSYSTIME 10 /* local time since 1978 into the request */
#define TR_READENTROPY 12 /* the entropy unit's read */
/* The entropy unit answers TR_READENTROPY (and CMD_READ) on an IOStdReq:
 * io_Length bytes into io_Data, the count in io_Actual. */

#define TIMERERR_NOENTROPY 1 /* io_Error when the host's source cannot be read */

struct TimeVal {
  ULONG Seconds;
  ULONG Microseconds;
};

/* The E-clock: a free-running 64-bit counter in two words. */
struct EClockVal {
  ULONG ev_hi;
  ULONG ev_lo;
};

struct TimeRequest {
  struct IORequest Request;
  struct TimeVal Time;
};

struct TimerIFace {
  struct InterfaceData Data;
  QX_IFACE_STD_VECTORS(TimerIFace);
  /* Local time since 1978-01-01. */
  void (*GetSysTime)(struct TimerIFace *self, struct TimeVal *dest);
  /* The counter now; gives its frequency in ticks a second. */
  ULONG (*ReadEClock)(struct TimerIFace *self, struct EClockVal *dest);
};

/* Test controls. */
enum QxEntropyMode {
  QX_ENTROPY_NORMAL = 0,
  QX_ENTROPY_FAIL = 1,    /* reads end with TIMERERR_NOENTROPY and no bytes */
  QX_ENTROPY_SHORT = 2,   /* reads deliver half of what was asked */
  QX_ENTROPY_ZERO = 3,    /* reads succeed with no bytes */
  QX_ENTROPY_NO_UNIT = 4  /* unit 5 cannot be opened */
};
void qx_timer_set_entropy_mode(enum QxEntropyMode mode);

/* Reads of unit 5 and E-clock reads since the last clear. */
long qx_timer_entropy_reads(void);
long qx_timer_eclock_reads(void);
void qx_timer_clear_counts(void);
/* With a fixed E-clock every read gives the same count (0: the real one). */
void qx_timer_set_fixed_eclock(int on);

/* With waits off, pauses are recorded but end at once (default: on). */
void qx_timer_set_waits(int on);
/* Pauses asked for since the last clear, oldest first; returns how many
 * there were (only the first `max` are copied). */
int qx_timer_pauses(struct TimeVal *out, int max);
void qx_timer_clear_pauses(void);
/* Requests that have a unit open right now. */
long qx_timer_open_requests(ULONG unit);

#ifdef __cplusplus
}
#endif

#endif
