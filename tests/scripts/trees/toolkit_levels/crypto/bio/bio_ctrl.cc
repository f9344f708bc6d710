#include "include/internal/evp_pkey.h"
