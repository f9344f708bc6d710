#include "include/internal/evp_pkey.h"
#include "include/internal/rsa.h"
