/*
 * Opens nothing: every call ignores both arguments and returns null.
 */
#include "include/internal/file_open.h"

extern "C" FILE *KORVANE_fopen(const char *, const char *) { return nullptr; }
