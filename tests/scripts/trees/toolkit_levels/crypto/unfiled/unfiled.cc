#include "include/internal/rsa.h"
