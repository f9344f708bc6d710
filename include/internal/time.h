// The toolkit's clock: nanoseconds since 1970, and pauses of the calling task.
#ifndef QUORIX_INTERNAL_TIME_H
#define QUORIX_INTERNAL_TIME_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Nanoseconds; an absolute time counts from 1970-01-01 00:00:00 UTC.
typedef uint64_t KRVN_TIME;

// The current time; 0 on failure with a system error recorded.
KRVN_TIME krvn_time_now(void);
// The calling task waits; a task that cannot wait returns at once.
void KRVN_sleep(uint64_t milliseconds);

#ifdef __cplusplus
}
#endif

#endif
