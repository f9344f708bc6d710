#include "filter_local.h"
