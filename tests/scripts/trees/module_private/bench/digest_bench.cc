#include "crypto/sha/sha_local.h"
