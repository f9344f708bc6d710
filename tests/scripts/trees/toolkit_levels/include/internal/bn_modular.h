// An arithmetic header may not.
#pragma once
#include "include/internal/asn1_method.h"
