/* Failure injection for the stand-ins: every operation that can fail on the
 * real system asks here first, so tests can walk a caller's failure paths. */
#ifndef QUORIX_PLATFORM_FAULT_H
#define QUORIX_PLATFORM_FAULT_H

#ifdef __cplusplus
extern "C" {
#endif

/* Let `successes` fallible operations succeed, then fail the next one;
 * -1 disarms. The count is per process (tests run one thing at a time). */
void qx_fault_arm(long successes);
void qx_fault_disarm(void);
/* 1 when the armed failure has fired since the last arm. */
int qx_fault_fired(void);
/* Called by stand-ins: nonzero means "fail this operation". `what` names it
 * for the record kept by qx_fault_last(). */
int qx_fault_hit(const char *what);
const char *qx_fault_last(void);

/* Nonzero while a failure is armed or named or a count runs. The stand-ins'
 * busiest calls read this word alone and ask the functions only when it is
 * set; their answers are the same either way. */
extern int qx_fault_active;
#define QX_FAULT_QUIET() (__atomic_load_n(&qx_fault_active, __ATOMIC_ACQUIRE) == 0)

/* Named failures that stay until cleared: e.g. "alloc", "mutex", "pool". */
void qx_fault_set(const char *what, int on);
int qx_fault_is_set(const char *what);

/* Counting what one task asks for: from qx_fault_count_start() on, every
 * operation the calling thread asks about is counted by its name (each asks
 * once a call), until qx_fault_count_stop() forgets the counts. Other
 * threads' operations are not counted. */
void qx_fault_count_start(void);
long qx_fault_count(const char *what);
void qx_fault_count_stop(void);

/* System libraries that OpenLibrary pretends are not installed. */
void qx_library_set_present(const char *name, int present);
int qx_library_present(const char *name);

#ifdef __cplusplus
}
#endif

#endif
