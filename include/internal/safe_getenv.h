// The one way the toolkit reads an environment variable.
#ifndef QUORIX_INTERNAL_SAFE_GETENV_H
#define QUORIX_INTERNAL_SAFE_GETENV_H

extern "C" {
// The variable's value, valid until the task's next lookup; null when it
// does not exist or the task is not registered.
char *krvn_safe_getenv(const char *name);
}

#endif
