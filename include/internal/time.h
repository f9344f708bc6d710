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

// Durations and deadlines of the protocol code: all ones is infinite (no
// deadline), sums and products saturate there, differences stop at 0, so
// a timer far away never wraps round to one that has passed.
static inline KRVN_TIME krvn_time_infinite(void) { return ~(KRVN_TIME)0; }
static inline int krvn_time_is_infinite(KRVN_TIME t) { return t == ~(KRVN_TIME)0; }
static inline KRVN_TIME krvn_time_add(KRVN_TIME a, KRVN_TIME b) {
  return a > ~(KRVN_TIME)0 - b ? ~(KRVN_TIME)0 : a + b;
}
static inline KRVN_TIME krvn_time_subtract(KRVN_TIME a, KRVN_TIME b) { return a > b ? a - b : 0; }
static inline KRVN_TIME krvn_time_multiply(KRVN_TIME a, uint64_t b) {
  return b != 0 && a > ~(KRVN_TIME)0 / b ? ~(KRVN_TIME)0 : a * b;
}

#ifdef __cplusplus
}
#endif

#endif
