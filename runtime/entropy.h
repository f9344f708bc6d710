// The platform's sources of seed material for the calling task: the timer
// device's entropy unit, the E-clock jitter of short timer waits, and the
// values that tell this task and this moment apart. A registered task uses
// the timer requests kept in its record; a task that never registered gets
// requests that last for the one call.
#ifndef QUORIX_RUNTIME_ENTROPY_H
#define QUORIX_RUNTIME_ENTROPY_H

#include <stddef.h>
#include <stdint.h>

extern "C" {
// Reads up to `len` bytes from the entropy unit into `out`: the count the
// unit delivered (at most `len`), or -1 when the unit cannot be opened or
// reports an error.
long rt_entropy_read(unsigned char *out, size_t len);
// 1 when the task's microsecond timer exists or can be made.
int rt_jitter_available(void);
// Fills `out` byte by byte with the low byte of the E-clock count, each
// read after a one-microsecond wait; gives how many bytes were filled (it
// stops at the first wait that fails, or at once without a timer).
size_t rt_jitter_fill(unsigned char *out, size_t len);
// The task's identity (a dos process's number, else the task's address)
// and the system time; 0 when the timer cannot be read.
int rt_task_moment(uint32_t *identity, uint32_t *seconds, uint32_t *microseconds);
}

#endif
