// The runtime's timer-device services for one task.
#ifndef QUORIX_RUNTIME_TIMER_H
#define QUORIX_RUNTIME_TIMER_H

struct task_record;
struct TimeRequest;
struct IOStdReq;

extern "C" {
// Closes the task's timer requests, their reply port and the timer interface
// held in the record, and clears those fields; a record without them is left alone.
void rt_timer_close(struct task_record *record);
// The task's timer.device requests, opened on first use and kept in the
// record: unit 0 (system time, pauses; also obtains the device's interface)
// and unit 5 (entropy). Null when the request cannot be made.
struct TimeRequest *rt_timer_clock_request(struct task_record *record);
struct IOStdReq *rt_timer_entropy_request(struct task_record *record);
}

#endif
