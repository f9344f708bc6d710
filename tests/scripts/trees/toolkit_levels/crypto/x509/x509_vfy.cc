#include "include/internal/evp_pkey.h"
#include "include/internal/rsa.h"
#include "include/internal/x509_algor.h"
