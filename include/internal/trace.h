// The trace channels' part in the toolkit's clean-up.
#ifndef QUORIX_INTERNAL_TRACE_H
#define QUORIX_INTERNAL_TRACE_H

#include "include/korvane/trace.h"

extern "C" {

void krvn_trace_cleanup(void);

}  // extern "C"

#endif
