// The toolkit's own errno, beside the task's error number. The error queue
// copies the task's number into it when it looks up a task's state, and the
// C-runtime style helpers (number parsing, directory listing) report
// through it, so a caller can read why the last of them failed without the
// task's own errno being disturbed. It lives in the calling task's record
// (`rt_set_toolkit_errno`, `rt_get_toolkit_errno`): one word for the
// whole opener would be written by every task at once and say nothing.
#ifndef QUORIX_INTERNAL_RT_ERRNO_H
#define QUORIX_INTERNAL_RT_ERRNO_H

#include <cstdint>

#include "runtime/runtime.h"

// The C-runtime error numbers the toolkit sets itself (BSD numbering, as
// the platform's C runtime has them).
constexpr int32_t KRVN_EINVAL = 22;
constexpr int32_t KRVN_ERANGE = 34;
// what a socket reports when the peer has gone
constexpr int32_t KRVN_EPIPE = 32;
constexpr int32_t KRVN_ECONNRESET = 54;

#endif
