#include "crypto/bio/filter_local.h"
