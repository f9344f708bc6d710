// What the PEM module offers the rest of the toolkit without a slot.
#ifndef QUORIX_INCLUDE_INTERNAL_PEM_H
#define QUORIX_INCLUDE_INTERNAL_PEM_H

#include "include/korvane/pem.h"

extern "C" {

// The length of the type prefix when `pem_str` is that prefix, one space and
// `suffix` (a prefix of at least one character), else 0.
int krvn_pem_check_suffix(const char *pem_str, const char *suffix);
}

#endif
