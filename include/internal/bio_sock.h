// What the socket stream kinds share beyond the public socket operations.
#ifndef QUORIX_INTERNAL_BIO_SOCK_H
#define QUORIX_INTERNAL_BIO_SOCK_H

#include "include/internal/bio_addr.h"
#include "include/korvane/err.h"
#include "runtime/runtime.h"

// Records a failed call of the task's socket library: the system error with
// the task's current socket error number and the call named, as in
// KRVN_SOCK_RAISE("connect()") or, with the call's arguments,
// KRVN_SOCK_RAISE("connect(%s, %s)", host, service). The stream reason follows.
#define KRVN_SOCK_RAISE(call, ...) ERR_raise_data(ERR_LIB_SYS, frame_get_errno(), "calling " call, ##__VA_ARGS__)

#endif
