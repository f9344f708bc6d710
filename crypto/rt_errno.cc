/*
 * Defines krvn_errno, a 32-bit integer that starts at zero.
 */
#include "include/internal/rt_errno.h"

KRVN_GLOBAL(, int32_t, krvn_errno, 0);
