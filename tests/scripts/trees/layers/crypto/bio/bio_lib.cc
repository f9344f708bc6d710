// A toolkit source: the runtime through its header and the public headers
// are its to include; the shell, the platform and a finer runtime header
// are not.
#include "crypto/bio/bio_local.h"
#include "korvane/bio.h"
#include "runtime/runtime.h"
#include "frame/slot_entry.h"
#include "platform/exec/exec.h"
#include "runtime/locks.h"
