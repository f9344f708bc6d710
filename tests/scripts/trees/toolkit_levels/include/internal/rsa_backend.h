// A key-glue header may use the envelope.
#pragma once
#include "include/internal/evp_pkey.h"
