#pragma once
#include "crypto/bn/bn_local.h"
