/* The fatal stop: an internal error shown to the user, then the calling
 * task stops. */
#ifndef KORVANE_FATAL_H
#define KORVANE_FATAL_H

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define KORVANE_NORETURN __attribute__((noreturn))
#define KORVANE_PRINTF(f, a) __attribute__((format(printf, f, a)))
#else
#define KORVANE_NORETURN
#define KORVANE_PRINTF(f, a)
#endif

KORVANE_NORETURN void KORVANE_die(const char *message, const char *file, int line);
/* 0: the toolkit never runs as a service. */
int KORVANE_isservice(void);

#define KRVN_die(message) KORVANE_die((message), __FILE__, __LINE__)

#ifdef __cplusplus
}
#endif

#endif
