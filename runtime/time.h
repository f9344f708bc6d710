// The C runtime's clocks: UTC seconds and microseconds since 1970 from the
// system's local clocks (counted from 1978), and pauses of the calling task.
// The C-runtime functions carry the rt_ prefix, as the allocator does:
// the host's C library owns the plain names.
#ifndef QUORIX_RUNTIME_TIME_H
#define QUORIX_RUNTIME_TIME_H

#include <cstdint>

extern "C" {

struct rt_timeval {
  int32_t tv_sec;
  int32_t tv_usec;
};

struct rt_timezone {
  int32_t tz_minuteswest;
  int32_t tz_dsttime;
};

// Seconds from 1970-01-01 to 1978-01-01 (2922 days).
#define RT_EPOCH_OFFSET 252460800u

// UTC seconds since 1970 from dos.library's date stamp; also stored at
// `out` when given. Needs no device and does not fail.
uint32_t rt_time(uint32_t *out);
// 0, or -1 when the calling task has no clock request (unregistered task,
// or the device cannot be opened).
int rt_gettimeofday(struct rt_timeval *tv, struct rt_timezone *tz);
// The calling task waits; without a clock request it returns at once.
void rt_sleep(uint64_t milliseconds);
}

#endif
