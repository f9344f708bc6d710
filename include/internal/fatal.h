// The requester behind the fatal stop. Programs reach the stop itself
// (KORVANE_die); the formatting form has no slot of its own, so only the
// toolkit calls it.
#ifndef QUORIX_INTERNAL_FATAL_H
#define QUORIX_INTERNAL_FATAL_H

#include "include/korvane/fatal.h"

extern "C" {

// Shows the formatted text (at most 511 characters) and waits for the user.
void KORVANE_showfatal(const char *fmta, ...) KORVANE_PRINTF(1, 2);

}  // extern "C"

#endif
