// The fixture's shell.
#include "runtime/locks.h"
#include "platform/exec/exec.h"
#include "korvane/bio.h"
