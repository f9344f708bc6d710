// Environment variables for the toolkit, read through dos.library.
#ifndef QUORIX_RUNTIME_ENVIRONMENT_H
#define QUORIX_RUNTIME_ENVIRONMENT_H

extern "C" {
// The variable's value in the calling task's buffer, valid until the task's
// next call; null when the variable does not exist, memory is short or the
// task is not registered.
char *rt_getenv(const char *name);
}

#endif
