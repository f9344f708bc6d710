// The fixture's runtime header.
#include "runtime/locks.h"
#include "platform/exec/exec.h"
