#include "include/internal/x509_algor.h"
