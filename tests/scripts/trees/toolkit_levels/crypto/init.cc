#include "include/internal/store.h"
