// The thread layer of one opener. Its locks, run-once flags and thread-local
// keys grow here; at opener set-up it has nothing to prepare yet.
#include "frame/toolkit_hooks.h"

extern "C" int krvn_threads_init(void) { return 1; }
extern "C" void krvn_threads_fini(void) {}
