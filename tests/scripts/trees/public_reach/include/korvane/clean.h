#ifndef CLEAN_H
#define CLEAN_H
#include <stddef.h>
#endif
