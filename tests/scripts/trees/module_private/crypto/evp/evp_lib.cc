#include "crypto/context_local.h"
